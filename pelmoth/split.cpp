/*
 * Decides whether a node may be offered to helper threads and lets a helper leave a shared node.
 * Leaving happens under the node's lock: the helper's worker flag is cleared before the working
 * count drops.
 */
#include "split.h"

#include "thread_pool.h"

namespace pelmoth {

bool split(SearchContext&, SearchStackEntry*, int, int, int, int&, Move&, int&, MovePicker&, Move, int) {
    return false;
}

bool split_allowed(const SearchContext& ctx, int depth, int node_type) {
    if (threads_in_use.load(std::memory_order_relaxed) < 2) return false;
    // For example, with min_split_depth 4 a PV node needs depth 6 and other nodes depth 8.
    const int least = 2 * min_split_depth.load(std::memory_order_relaxed) - (node_type == NODE_PV ? 2 : 0);
    return depth >= least && !ctx.record->stop.load(std::memory_order_relaxed) && any_helper_available(ctx.index);
}

void work_at_split_point(int thread, SplitPoint& sp) {
    std::lock_guard<std::mutex> hold(sp.lock);
    sp.workers[thread].store(0, std::memory_order_release);
    sp.working.fetch_sub(1, std::memory_order_acq_rel);
}

}  // namespace pelmoth
