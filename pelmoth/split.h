// Where the node searches offer their remaining moves to idle helper threads.
// No helper threads exist yet: no helper is ever available, so no node is
// shared and every search runs on its own thread.
#pragma once

#include <atomic>

#include "move_picker.h"
#include "search_context.h"

namespace pelmoth {

enum : int { NODE_CUT = 0, NODE_ALL = 1, NODE_PV = 2 };

// The part of a shared node that the stop test reads: a cut-off there stops
// every thread working below it.
struct SplitPoint {
    std::atomic<SplitPoint*> parent{nullptr};
    std::atomic<bool> cutoff{false};
};

bool any_helper_available(const SearchContext& ctx);

// Shares the node's remaining moves; true when it did, and then best,
// best_move and count hold the node's result.
bool split(SearchContext& ctx, SearchStackEntry* ss, int depth, int alpha, int beta, int& best, Move& best_move,
           int& count, MovePicker& picker, Move threat, int node_type);

// Whether a node of this kind at this depth may be offered.
bool split_allowed(const SearchContext& ctx, int depth, int node_type);

// Clears the helpers' stop bytes at the start of a search.
void wake_helpers();

}  // namespace pelmoth
