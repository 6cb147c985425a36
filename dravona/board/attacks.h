// Attack sets of both sides (rebuilt lazily through the validity flag and the
// per-square ray cache) and the attack and check tests of the board.
#pragma once

#include "board/position.h"

namespace dravona {

// Brings both sides' attack sets up to date when they are stale.
void update_threat_bb(position_record* pos);
// The same for the move generators, counting whether the sets were up to date.
void movegen_threat_bb(position_record* pos);
// Rebuilds both sides' attack sets unconditionally (no counting, no flag test).
void threat_rebuild(position_record* pos);

int incheck_expensive(position_record* pos);
int left_incheck_expensive(position_record* pos);
int attacked_at(const position_record* pos, u32 sq, u32 side);
int attacked_thru(const position_record* pos, u32 vacated, u32 target, u64 candidates);
int lastmove_checks(position_record* pos, u32 move);
int pseudo_verify(position_record* pos, u32 move);
int attackedby(const u8* board, u32 sq, u32 colour);

// Squares attacked by a side's pawns.
inline u64 pawn_attacks(u64 pawns, u32 side) {
    if (side == 0) return ((pawns & ~FILE_A) << 7) | ((pawns & ~FILE_H) << 9);
    return ((pawns & ~FILE_A) >> 9) | ((pawns & ~FILE_H) >> 7);
}

}  // namespace dravona
