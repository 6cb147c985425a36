// Attack queries on a position: attacked sets, pins, discovered-check
// candidates and whether a move gives check.
#pragma once

#include "position.h"

namespace ostrevan {

bool any_square_attacked(const position& p, int side, u64 set);
u64 pinned_pieces(const position& p, int side);
u64 discovered_check_candidates(int side, const position& p);
bool move_gives_check(const position& p, packed_move m, u64 candidates);
// Pieces of either side attacking `sq` over `occ`.
u64 attackers_of(const position& p, int sq, u64 occ);

}  // namespace ostrevan
