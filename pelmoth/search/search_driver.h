// A search from a clean start to a fixed depth on thread 0's context, with
// fresh tables so that the node count depends on the position and depth only.
// Tests and the search bench drive the search through it.
#pragma once

#include "search/search_context.h"

namespace pelmoth {

struct FixedSearchResult {
    Move best;
    Move ponder;
    int score;
    u64 nodes;
};

// Clears the hash, history and evaluation tables and the thread counters, and
// sets ctx up as the root of a search of `pos` limited to `plies`. Afterwards
// ctx.position is the root and ctx.root_entry() its stack entry.
void prepare_fixed_search(RootContext& ctx, const Position& pos, int plies);

// Prepares as above, builds every legal root move and runs the iterative
// deepening to `plies`.
FixedSearchResult search_fixed_depth(RootContext& ctx, const Position& pos, int plies);

}  // namespace pelmoth
