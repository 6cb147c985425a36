// The compact position of the generator, the validator and the tablebase
// line: square and piece lists of at most a few men, with its own move
// generator, move making and mobility tests, and the one-ply search over the
// tables that picks the best move.
#pragma once

#include <atomic>

#include "board/position.h"
#include "tablebases/tb_types.h"

namespace dravona {

struct posit {
    u32 ws[TB_LIST];
    u32 bs[TB_LIST];
    u8 wp[TB_LIST];
    u8 bp[TB_LIST];
    u32 ep;         // NO_SQ for none
    u32 side;       // 0 White, 1 Black
    u32 castling;   // CASTLE_* bits
};

constexpr u32 POSIT_MOVES = 256;   // room of a move list, the closing 0 included

void posit_load(posit* p, u32 side, u32 castling, u32 ep, const u32* ws, const u32* bs,
                const u8* wp, const u8* bp);
void position_to_posit(const position_record* pos, posit* p);

// Every move of the side to move, ended by 0; gives the count.
u32 gen_allmoves(u32* moves, const posit* p);
void posit_makemove(posit* p, u32 move);
// Makes the move; true when the mover's king is safe afterwards.
bool posit_makemove_verify(posit* p, u32 move);

bool side_isincheck(u32 side, const u32* ws, const u32* bs, const u8* wp, const u8* bp);
// Whether the side has a legal move (no castling rights, no en passant):
// first the quick test, then, when it does not tell, the full test.
bool moves_avail(u32 side, const u32* ws, const u32* bs, const u8* wp, const u8* bp);
// Quick test: a free square beside the king that no enemy man reaches on an
// empty board. False only means that it cannot tell.
bool moves_avail_easy(u32 side, const u32* ws, const u32* bs, const u8* wp, const u8* bp);
// Full test: every move generated and made until one leaves the king safe.
bool moves_avail_full2(u32 side, const u32* ws, const u32* bs, const u8* wp, const u8* bp);
// How many mobility tests the quick test answered, and how many needed the full one.
extern std::atomic<u64> Moves_avail_quick;
extern std::atomic<u64> Moves_avail_full;
bool pieceoverlap(const u32* ws, const u32* bs);

// The best value among the successors' (not yet a ply up); TBI_FORBIDDEN when
// there is no legal move.
dtm_value bestfromposit(const posit* p);
// The move reaching that value (the last of equals); false when none.
bool bestfromposit_move(const posit* p, u32* move);

}  // namespace dravona
