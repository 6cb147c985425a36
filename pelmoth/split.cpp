#include "split.h"

namespace pelmoth {

bool any_helper_available(const SearchContext&) { return false; }

bool split(SearchContext&, SearchStackEntry*, int, int, int, int&, Move&, int&, MovePicker&, Move, int) {
    return false;
}

bool split_allowed(const SearchContext& ctx, int depth, int node_type) {
    if (threads_in_use.load(std::memory_order_relaxed) < 2) return false;
    const int least = 2 * min_split_depth.load(std::memory_order_relaxed) - (node_type == NODE_PV ? 2 : 0);
    return depth >= least && !ctx.record->stop.load(std::memory_order_relaxed) && any_helper_available(ctx);
}

void wake_helpers() {
    const int n = threads_in_use.load(std::memory_order_relaxed);
    for (int t = 1; t < n && t < MAX_THREADS; ++t) thread_records[t].stop.store(false, std::memory_order_relaxed);
}

}  // namespace pelmoth
