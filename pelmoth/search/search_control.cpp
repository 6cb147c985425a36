#include "search/search_control.h"

#include <algorithm>

#include "base/clock.h"
#include "search/root_moves.h"
#include "search/search_tables.h"
#include "search/split.h"

namespace pelmoth {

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

namespace {

// What a search past its first iterations keeps back from the hard limit, to
// unwind and answer: 30 ms, but an eighth of a hard limit below 240 ms. A fixed
// 30 ms would swallow a whole short hard limit and cut every search on a short
// clock at the same depth, however much of its target was still unused.
long long stop_margin(int hard_limit) { return std::min(30, hard_limit / 8); }

// Whether the clock ends the search now, `left` being what remains of the hard
// limit. The clock never cuts the first iteration: until it is complete the
// only move at hand is one that no search has looked at, and it takes far less
// than a millisecond of processor time, however long the process had to wait
// for a processor (a busy machine can pass the whole hard limit before the
// search has run at all). Until the first iterations are complete the search
// keeps going to the hard limit itself, so that a short budget still plays a
// searched move.
bool out_of_time(const RootContext& root, long long left) {
    if (root.iteration <= 1) return false;
    if (left <= 0) return true;
    if (root.iteration <= MIN_SEARCHED_ITERATIONS) return false;
    if (left < stop_margin(root.hard_limit)) return true;
    return root.limits.fixed != 1 && !root.unstable && !root.failed_low && root.elapsed > root.base_limit;
}

}  // namespace

bool check_time(RootContext& root) {
    root.elapsed = ms_since(root.start_time);
    if (root.progress) root.progress(root.iteration, 0, 0, nullptr);
    // Every limit given holds: the first one reached ends the search.
    u32 mask = 2047;
    if (root.limits.nodes > 0) {
        gather_thread_stats(root);
        const u64 limit = static_cast<u64>(root.limits.nodes);
        if (root.stats.nodes >= limit) {
            abort_all_threads();
            return true;
        }
        mask = poll_mask_for_nodes(limit - root.stats.nodes);
    }
    // No hard limit (depth, nodes or "infinite" alone) leaves the clock alone,
    // and so does pondering.
    if (!pondering.load(std::memory_order_relaxed) && root.hard_limit > 0) {
        const long long left = static_cast<long long>(root.hard_limit) - root.elapsed;
        if (out_of_time(root, left)) {
            abort_all_threads();
            return true;
        }
        mask = std::min(mask, poll_mask_for_time(static_cast<int>(std::min<long long>(left, 2048))));
    }
    root.poll_mask = mask;
    return stop_requested();
}

void init_root_stack_entry(SearchContext& ctx, SearchStackEntry* ss) {
    const PositionState& st = *ctx.position.state;
    ss->move = ss->hash_move = 0;
    ss->reduction = 0;
    ss->king_danger[0] = st.evalAlert[0];
    ss->king_danger[1] = st.evalAlert[1];
    ss[2].killers[0] = ss[2].killers[1] = ss[2].mate_killer = 0;
}

bool count_node_and_poll(SearchContext& ctx) {
    std::atomic<u64>& nodes = ctx.record->stats.counters[0];
    const u64 n = nodes.load(std::memory_order_relaxed) + 1;
    nodes.store(n, std::memory_order_relaxed);  // only the owning thread writes its counter
    if (ctx.index != 0 || !ctx.root) return false;
    RootContext& root = *ctx.root;
    return (n & root.poll_mask) == 0 && check_time(root);
}

}  // namespace pelmoth
