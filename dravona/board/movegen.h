// Move generators and the legal-move questions built on them.
#pragma once

#include "board/position.h"

namespace dravona {

// Room a move array must have: no position with at most sixteen men a side
// has more pseudo-legal moves (fifteen queens and a king give fewer than 420).
constexpr u32 GEN_MOVES_MAX = 512;

u32* generate_captures(u32* list, position_record* pos, u32 colour);
u32* generate_non_captures(u32* list, position_record* pos, u32 colour);
u32* generate_all(u32* list, position_record* pos, u32 colour);
u32* generate_check_evasion(u32* list, position_record* pos, u32 colour);
u32* generate_checks_targeted(u32* list, position_record* pos, u64 excluded);
u32* gen_multiprom_captures(u32* list, const u8* board, u64 pawns, u32 colour);
// All pseudo-legal moves in one list: check evasions for a king under
// attack, otherwise captures first and quiet moves after them.
u32* generate_plain(u32* list, position_record* pos);

// Counts the legal moves of the side to move, stopping once `enough` are
// found; the last move counted goes to *last when it is not null.
u32 count_legal_moves(position_record* pos, u32 enough, u32* last);
u32 legal_avail(position_record* pos, u32* only_move);
int legal_avail_fast(position_record* pos);
int not_checkmated(position_record* pos);

}  // namespace dravona
