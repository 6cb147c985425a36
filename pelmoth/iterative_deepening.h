// The search thread's decision for one "go".
#pragma once

#include "position.h"
#include "search_context.h"

namespace pelmoth {

// Plays a book move or searches the root move list (already built) within
// ctx.limits and the allotted times; leaves best_move and ponder_move in ctx
// and returns the best move (0 without a legal move).
Move iterative_deepening(RootContext& ctx, Position& root);

}  // namespace pelmoth
