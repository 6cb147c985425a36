// Where the node searches offer their remaining moves to idle helper threads.
// The booking of helpers at a shared node is not built yet: `split` declines,
// so every node is searched by the thread that reached it.
#pragma once

#include <atomic>
#include <mutex>

#include "move_picker.h"
#include "search_context.h"

namespace pelmoth {

enum : int { NODE_CUT = 0, NODE_ALL = 1, NODE_PV = 2 };

// A shared node. The stop test walks the `parent` chain: a cut-off anywhere on
// it stops every thread working below.
struct SplitPoint {
    std::atomic<SplitPoint*> parent{nullptr};
    std::atomic<bool> cutoff{false};
    std::atomic<i32> node_type{NODE_CUT};
    std::atomic<u8> workers[MAX_THREADS]{};  // 1 while that thread works here
    std::atomic<i32> working{0};             // threads still at work, the master included
    std::mutex lock;
};

// Shares the node's remaining moves; true when it did, and then best,
// best_move and count hold the node's result.
bool split(SearchContext& ctx, SearchStackEntry* ss, int depth, int alpha, int beta, int& best, Move& best_move,
           int& count, MovePicker& picker, Move threat, int node_type);

// Whether a node of this kind at this depth may be offered.
bool split_allowed(const SearchContext& ctx, int depth, int node_type);

// One thread's share of the work at `sp`; returns when it has left the node.
void work_at_split_point(int thread, SplitPoint& sp);

}  // namespace pelmoth
