// The root's own move list: per-move scores, node counts and lines, kept
// across the iterations of one search.
#pragma once

#include "position.h"
#include "search_context.h"

namespace pelmoth {

// The one list, owned by the search thread; "go searchmoves" fills it early.
extern RootMoveList root_move_list;

void root_move_list_init(RootMoveList& list);
// `searchmoves`: a zero-terminated array, or null for every legal move.
void build_root_moves(RootMoveList& list, Position& pos, const Move* searchmoves);

// Sums the counters of the threads in use into ctx.stats and returns them.
SearchStats gather_thread_stats(RootContext& ctx);

}  // namespace pelmoth
