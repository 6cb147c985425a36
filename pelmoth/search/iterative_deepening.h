// The search thread's decision for one "go".
#pragma once

#include "board/position.h"
#include "search/search_context.h"

namespace pelmoth {

// Plays a book move or searches the root move list (already built) within
// ctx.limits and the allotted times; leaves best_move and ponder_move in ctx
// and returns the best move (0 without a legal move).
Move iterative_deepening(RootContext& ctx, Position& root);

// The steps of the root search that decide its course.

// The window of one iteration and its widening steps on each side.
struct AspirationWindow {
    int alpha, beta;
    int dl, dh;  // the next step down and up
};
// The window after the root failed high with score s (at beta), or low (at alpha).
void widen_after_fail_high(AspirationWindow& w, int s);
void widen_after_fail_low(AspirationWindow& w, int s);

// After a finished iteration (root moves sorted, the best in front): notes the
// easy move after the first, and tells whether the search ends here.
bool iteration_ends_search(RootContext& ctx);

// The move the search plays when it ends: the best move, or a move that failed
// high at least twice in the unfinished iteration.
Move settle_best_move(RootContext& ctx);

}  // namespace pelmoth
