// Shared vocabulary of the endgame tablebases: result codes, the 16-bit
// distance value, square and piece lists and the prober's position form.
#pragma once

#include "base/types.h"

namespace dravona {

// Result of one position (the low three bits of a distance value).
using tb_info_code = u32;
constexpr u32 TBI_DRAW = 0;
constexpr u32 TBI_WMATE = 1;
constexpr u32 TBI_BMATE = 2;
constexpr u32 TBI_FORBIDDEN = 3;   // illegal or rejected position; failed probes report it too
constexpr u32 TBI_PENDING = 4;     // generator only: the value is not settled in this round
constexpr u32 TBI_UNKNOWN = 7;

// Distance value: plies << 3 | code.
using dtm_value = u32;
inline constexpr dtm_value packdist(u32 code, u32 plies) { return code | (plies << 3); }
inline constexpr void unpackdist(dtm_value v, u32* code, u32* plies) {
    *code = v & 7;
    *plies = v >> 3;
}

// Two kings on one square or on neighbouring squares: no legal position.
inline constexpr bool kings_close(u32 a, u32 b) {
    u32 df = sq_file(a) > sq_file(b) ? sq_file(a) - sq_file(b) : sq_file(b) - sq_file(a);
    u32 dr = sq_rank(a) > sq_rank(b) ? sq_rank(a) - sq_rank(b) : sq_rank(b) - sq_rank(a);
    return df <= 1 && dr <= 1;
}

// Men of one side: square list ended by NO_SQ, piece list ended by 0, king first.
constexpr u32 TB_LIST = 17;
constexpr u32 TB_MAX_MEN = 5;   // kings included

// A position as the prober reads it.
struct tb_piece_lists {
    u32 side;       // 0 White, 1 Black
    u32 ep;         // en-passant target square, NO_SQ for none
    u32 castling;   // any right makes every probe fail
    u32 ws[TB_LIST];
    u32 bs[TB_LIST];
    u8 wp[TB_LIST];
    u8 bp[TB_LIST];
};

}  // namespace dravona
