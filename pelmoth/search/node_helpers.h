// Small decisions the node searches share: remembering killers and whether a
// move can be pruned because it does nothing about the threat a null move showed.
#pragma once

#include "board/position.h"
#include "search/search_stack.h"

namespace pelmoth {

// Newest killer first; a repeat of the newest leaves both in place.
void store_killer(SearchStackEntry& entry, Move m);

// `threat` is the reply that refuted the null move here (0 if none). True when
// `m` neither moves the threatened piece, nor guards the threatened square,
// nor blocks the threatening slider on a square where it holds its own.
bool move_ignores_threat(const Position& pos, Move m, Move threat);

// Extensions, in half plies, for the move `m` just made from the node of
// `parent` (its in_check and king_danger copies are read); `child` is the
// position after the move. The first serves PV nodes (0..2), the second the
// nodes expected to fail high (0..1).
int search_extension(const Position& child, const SearchStackEntry& parent, Move m);
int search_extension_nonpv(const Position& child, const SearchStackEntry& parent, Move m);

// Rank index (0 = the mover's first rank) of the target of a pawn move onto a
// square no enemy pawn can stop it from, else -1.
int passed_push_rank(const Position& child, Move m);

}  // namespace pelmoth
