// Small decisions the node searches share: remembering killers and whether a
// move can be pruned because it does nothing about the threat a null move showed.
#pragma once

#include "position.h"
#include "search_stack.h"

namespace pelmoth {

// Newest killer first; a repeat of the newest leaves both in place.
void store_killer(SearchStackEntry& entry, Move m);

// `threat` is the reply that refuted the null move here (0 if none). True when
// `m` neither moves the threatened piece, nor guards the threatened square,
// nor blocks the threatening slider on a square where it holds its own.
bool move_ignores_threat(const Position& pos, Move m, Move threat);

}  // namespace pelmoth
