// The root's own move list: per-move scores, node counts and lines, kept
// across the iterations of one search.
#pragma once

#include "board/position.h"
#include "search/search_context.h"

namespace pelmoth {

// The one list, owned by the search thread; "go searchmoves" fills it early.
extern RootMoveList root_move_list;

void root_move_list_init(RootMoveList& list);
// `searchmoves`: a zero-terminated array, or null for every legal move.
void build_root_moves(RootMoveList& list, Position& pos, const Move* searchmoves);

// Sums the counters of the threads in use into ctx.stats and returns them.
SearchStats gather_thread_stats(RootContext& ctx);
// Zeroes every thread's counters and selective depth (before a search).
void clear_thread_stats();

// Stable insertion sorts: all records by score, then by this iteration's
// nodes; the first n records by score alone.
void sort_root_moves(RootMoveList& list);
void sort_root_moves_by_score(RootMoveList& list, int n);
// Moves the record of `m` to the front, keeping the others in order.
void root_move_to_front(RootMoveList& list, Move m);

// Searches the root moves from list.current on within (alpha, beta); the
// score, 0 when stopped.
int search_root(RootContext& ctx, SearchStackEntry* ss, int depth, int alpha, int beta);

}  // namespace pelmoth
