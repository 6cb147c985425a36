// Passed pawns, the advance test, the final White-view corrections of the
// evaluation and the race helpers shared with the endgame evaluators.
#pragma once

#include "board/position.h"

namespace dravona {

// White-view passed-pawn score, already blended by the material left.
i32 pawn_passed_wscore_stat(position_record* pos);
// Whether a pawn of colour s may step onto square f without losing material.
bool ready_to_advance(position_record* pos, u32 f, u32 pawn_code, u32 s);
// The corrected White-view sum of the regular terms.
i32 adjust_exceptions_w(position_record* pos, i32 w);

// State of the race of key passers against a lone rook, passed by value.
struct race_state {
    u64 P, O, OA, DP, K, R, DP2;
    u32 pawn_side, side_to_move;
};
int unstoppable_search(race_state st);
int pair_unstoppable(u32 pawn_side, u32 stm, const race_state& st, u64 pawn_attacks, u64 defender_men,
                     u64 defender_control);

bool runaway_pawn(const position_record* pos, u32 k, i32* moves);
bool outtaquadrant(u32 c, u32 pawn, u32 king, u32 stm, i32* moves);
bool outofreach(const position_record* pos, u32 king, u32 pawn);

inline i32 kingdist(u32 a, u32 b) {
    const i32 df = static_cast<i32>(sq_file(a)) - static_cast<i32>(sq_file(b));
    const i32 dr = static_cast<i32>(sq_rank(a)) - static_cast<i32>(sq_rank(b));
    const i32 x = df < 0 ? -df : df, y = dr < 0 ? -dr : dr;
    return x > y ? x : y;
}
i32 BP_distance_to_corner(u32 pawn_files, u32 c, u32 king);

}  // namespace dravona
