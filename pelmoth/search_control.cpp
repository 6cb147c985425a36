/*
 * Decides when the search threads stop. Every node passes through count_node_and_poll, but only
 * thread 0 with a root context goes on to check_time, and only on nodes where the count meets
 * poll_mask. check_time weighs the node limit, pondering or a depth limit, and the hard and base
 * time limits. Each check also sets the next poll_mask. thread_should_stop lets any thread see its
 * own stop flag or a cut-off on a split point above it.
 */
#include "search_control.h"

#include "clock.h"
#include "root_moves.h"
#include "search_tables.h"
#include "split.h"

namespace pelmoth {

// The cut-off is copied into the thread's own stop flag, so the next call returns at the first
// test without walking the chain again.
bool thread_should_stop(SearchContext& ctx) {
    ThreadRecord& r = *ctx.record;
    if (r.stop.load(std::memory_order_relaxed)) return true;
    for (SplitPoint* sp = r.split_point.load(std::memory_order_relaxed); sp;
         sp = sp->parent.load(std::memory_order_relaxed)) {
        if (sp->cutoff.load(std::memory_order_relaxed)) {
            r.stop.store(true, std::memory_order_relaxed);
            return true;
        }
    }
    return false;
}

namespace {

bool stop_requested() {
    if (!stop_search_flag.load(std::memory_order_relaxed)) return false;
    abort_all_threads();  // a "stop" sets only the global byte; the threads learn it here
    return true;
}

}  // namespace

bool check_time(RootContext& root) {
    root.elapsed = ms_since(root.start_time);
    if (root.progress) root.progress(root.iteration, 0, 0, nullptr);
    if (root.limits.nodes > 0) {
        gather_thread_stats(root);
        const u64 limit = static_cast<u64>(root.limits.nodes);
        if (root.stats.nodes >= limit) {
            abort_all_threads();
            return true;
        }
        // The next poll spacing comes from the nodes still allowed; for example, limit 100000 with
        // 99000 counted passes 1000.
        root.poll_mask = poll_mask_for_nodes(limit - root.stats.nodes);
        return stop_requested();
    }
    // A depth limit alone ("go depth", "go infinite") leaves the clock alone;
    // a movetime given beside it still ends the search.
    if (pondering.load(std::memory_order_relaxed) || (root.limits.depth > 0 && root.hard_limit <= 0)) {
        // With a mask of 2047, the poll runs once every 2048 nodes, because the counter rises by
        // one per node.
        root.poll_mask = 2047;
        return stop_requested();
    }
    const int left = root.hard_limit - root.elapsed;
    // Less than 30 ms before the hard limit always stops, whatever the root's state.
    if (left < 30) {
        abort_all_threads();
        return true;
    }
    // Past the base limit the search stops, unless fixed is 1 or the root is unstable or failed
    // low; those cases may run on to the hard limit.
    if (root.limits.fixed != 1 && !root.unstable && !root.failed_low && root.elapsed > root.base_limit) {
        abort_all_threads();
        return true;
    }
    root.poll_mask = poll_mask_for_time(left);
    return stop_requested();
}

void init_root_stack_entry(SearchContext& ctx, SearchStackEntry* ss) {
    const PositionState& st = *ctx.position.state;
    ss->move = ss->hash_move = 0;
    ss->reduction = 0;
    ss->king_danger[0] = st.evalAlert[0];
    ss->king_danger[1] = st.evalAlert[1];
    // Clears the killers two plies ahead so the search below the root starts without stale ones.
    ss[2].killers[0] = ss[2].killers[1] = ss[2].mate_killer = 0;
}

bool count_node_and_poll(SearchContext& ctx) {
    std::atomic<u64>& nodes = ctx.record->stats.counters[0];
    const u64 n = nodes.load(std::memory_order_relaxed) + 1;
    nodes.store(n, std::memory_order_relaxed);  // only the owning thread writes its counter
    // Helpers and a context without a root only count nodes; the clock belongs to thread 0.
    if (ctx.index != 0 || !ctx.root) return false;
    RootContext& root = *ctx.root;
    // For example, with mask 2047 and n = 4096, the low bits are zero, so check_time runs.
    return (n & root.poll_mask) == 0 && check_time(root);
}

}  // namespace pelmoth
