/*
 * Opens a shared node under the split lock, books idle helpers for it, and hands the node's result
 * back to the master once every worker has left. split fills a SplitPoint from the master's own
 * stack of them and marks the master and the booked helpers as having work. It then waits in
 * master_idle_loop, where the master first works at the node itself. work_at_split_point builds
 * each worker's own context from the master's position and the copied stack entries. The remaining
 * functions take the node's lock to hand out moves, merge scores and count workers out.
 */
#include "search/split.h"

#include "eval/evaluate.h"
#include "search/search_control.h"
#include "search/thread_pool.h"

namespace pelmoth {

namespace {

// These must equal BOOKED and HAS_WORK in thread_pool.cpp, since both files write the same state
// word.
enum : i32 { BOOKED = 2, HAS_WORK = 3 };

// Thread 0's root data: its clock polls go on while it works at a node of
// another thread. Only thread 0 reads or writes it.
RootContext* zero_root = nullptr;

// Copies ss[-2] through ss[1] into the thread's row, so `ss` must point at least two entries into
// its stack.
void copy_entries(SplitPoint& sp, int thread, const SearchStackEntry* ss) {
    for (int i = 0; i < SPLIT_ENTRIES; ++i) sp.entries[thread][i] = ss[i - 2];
}

}  // namespace

int book_helpers(SplitPoint& sp, int master, const SearchStackEntry* ss, int booked[MAX_SPLIT_HELPERS]) {
    int n = 0;
    const int threads = threads_in_use.load(std::memory_order_relaxed);
    for (int t = 0; t < threads && t < MAX_THREADS && n < MAX_SPLIT_HELPERS; ++t) {
        if (!helper_is_available(t, master)) continue;
        copy_entries(sp, t, ss);
        sp.workers[t].store(1, std::memory_order_relaxed);
        thread_records[t].split_point.store(&sp, std::memory_order_relaxed);
        // Stored last, with release, so a thread that reads BOOKED finds its split point; a booked
        // thread is no longer IDLE, so no other master can book it.
        thread_records[t].state.store(BOOKED, std::memory_order_release);
        sp.working.fetch_add(1, std::memory_order_relaxed);
        booked[n++] = t;
    }
    return n;
}

bool split(SearchContext& ctx, SearchStackEntry* ss, int depth, int alpha, int beta, int& best, Move& best_move,
           int& count, MovePicker& picker, Move threat, int node_type) {
    const int me = ctx.index;
    ThreadRecord& r = *ctx.record;
    // Lets thread 0 keep polling the clock while it waits here or works at another thread's node.
    if (me == 0) zero_root = ctx.root;
    SplitPoint* sp;
    int booked[MAX_SPLIT_HELPERS];
    int helpers;
    {
        std::lock_guard<std::mutex> hold(split_lock);
        const int open = r.active_splits.load(std::memory_order_relaxed);
        // Nothing has changed yet, so on false the caller searches on alone; the helper test is
        // repeated under the lock because split_allowed made it without the lock.
        if (open >= MAX_SPLITS || !any_helper_available(me)) return false;
        split_count.fetch_add(1, std::memory_order_relaxed);
        sp = &split_points[me][open];
        // Chains nested shared nodes, so a cut-off above stops the threads working below.
        sp->parent.store(r.split_point.load(std::memory_order_relaxed), std::memory_order_relaxed);
        sp->master_position = &ctx.position;
        sp->depth = depth;
        sp->node_type.store(node_type, std::memory_order_relaxed);
        sp->alpha.store(alpha, std::memory_order_relaxed);
        sp->beta = beta;
        sp->master_thread = me;
        sp->best.store(best, std::memory_order_relaxed);
        sp->best_move = best_move;
        sp->move_count = count;
        sp->threat = threat;
        sp->picker = &picker;
        // The 1 is the master; book_helpers adds one per helper.
        sp->working.store(1, std::memory_order_relaxed);
        sp->cutoff.store(false, std::memory_order_relaxed);
        for (auto& w : sp->workers) w.store(0, std::memory_order_relaxed);
        copy_entries(*sp, me, ss);
        r.active_splits.store(open + 1, std::memory_order_release);
        r.split_point.store(sp, std::memory_order_relaxed);
        // The master's own wait loop sees HAS_WORK and works at this node first.
        r.state.store(HAS_WORK, std::memory_order_release);
        helpers = book_helpers(*sp, me, ss, booked);
    }
    // A booked helper starts only when its state turns HAS_WORK here, after the split lock is
    // free.
    for (int i = 0; i < helpers; ++i) thread_records[booked[i]].state.store(HAS_WORK, std::memory_order_release);

    master_idle_loop(me, *sp);

    // No booking can run while the master pops the node.
    std::lock_guard<std::mutex> hold(split_lock);
    {
        std::lock_guard<std::mutex> node(sp->lock);
        best = sp->best.load(std::memory_order_relaxed);
        best_move = sp->best_move;
        count = sp->move_count;
    }
    r.split_point.store(sp->parent.load(std::memory_order_relaxed), std::memory_order_relaxed);
    r.active_splits.store(r.active_splits.load(std::memory_order_relaxed) - 1, std::memory_order_release);
    return true;
}

bool split_allowed(const SearchContext& ctx, int depth, int node_type) {
    if (threads_in_use.load(std::memory_order_relaxed) < 2) return false;
    // With min_split_depth 4, a non-PV node needs depth 8 and a PV node needs depth 6.
    const int least = 2 * min_split_depth.load(std::memory_order_relaxed) - (node_type == NODE_PV ? 2 : 0);
    return depth >= least && !ctx.record->stop.load(std::memory_order_relaxed) && any_helper_available(ctx.index);
}

void work_at_split_point(int thread, SplitPoint& sp) {
    SearchContext ctx;
    ctx.record = &thread_records[thread];
    ctx.index = thread;
    ctx.evaluator = &evaluators[thread];
    // Thread 0 keeps polling the clock wherever it works.
    ctx.root = thread == 0 ? zero_root : nullptr;
    position_copy(ctx.position, *sp.master_position, &ctx.root_state);
    // The node's own entry lands at ROOT_STACK_INDEX.
    for (int i = 0; i < SPLIT_ENTRIES; ++i) ctx.stack[ROOT_STACK_INDEX - 2 + i] = sp.entries[thread][i];
    switch (sp.node_type.load(std::memory_order_relaxed)) {
        case NODE_PV: search_split_pv(ctx, sp); break;
        case NODE_ALL: search_split_all(ctx, sp); break;
        default: search_split_cut(ctx, sp); break;
    }
}

Move take_split_move(SplitPoint& sp, int& count, int& stage) {
    std::lock_guard<std::mutex> hold(sp.lock);
    const Move m = picker_next_locked(*sp.picker);
    // An empty picker leaves count and stage untouched.
    if (!m) return 0;
    stage = sp.picker->stage;
    // Incremented under the lock, so each move gets its own number across all workers.
    count = ++sp.move_count;
    return m;
}

void leave_split_point(SplitPoint& sp, int thread) {
    std::lock_guard<std::mutex> hold(sp.lock);
    // workers is cleared before working drops, so when the master sees 0, no thread is marked as
    // being here.
    sp.workers[thread].store(0, std::memory_order_release);
    sp.working.fetch_sub(1, std::memory_order_acq_rel);
}

void poll_clock_while_waiting() {
    if (zero_root) check_time(*zero_root);
}

void raise_split_best(SplitPoint& sp, int score) {
    std::lock_guard<std::mutex> hold(sp.lock);
    if (score > sp.best.load(std::memory_order_relaxed)) sp.best.store(score, std::memory_order_relaxed);
}

Offer offer_score(SplitPoint& sp, const SearchContext& ctx, int score, Move m, bool pv) {
    // The unlocked reject is tested again under the lock, because another worker may raise best in
    // between.
    if (score <= sp.best.load(std::memory_order_relaxed)) return Offer::none;
    std::lock_guard<std::mutex> hold(sp.lock);
    if (score <= sp.best.load(std::memory_order_relaxed) || stopping(ctx)) return Offer::none;
    sp.best.store(score, std::memory_order_relaxed);
    // At a PV node best rises even at or below alpha, but best_move and alpha follow only a score
    // above alpha.
    if (pv) {
        if (score <= sp.alpha.load(std::memory_order_relaxed)) return Offer::none;
        sp.best_move = m;
    }
    // With alpha 10, beta 50 and best 5, a PV score of 20 makes it best, best move and alpha and
    // reports raised. A score of 60 reports cutoff. A non-PV 20 only raises best.
    if (score >= sp.beta) {
        sp.best_move = m;
        sp.cutoff.store(true, std::memory_order_relaxed);
        return Offer::cutoff;
    }
    if (!pv) return Offer::none;
    sp.alpha.store(score, std::memory_order_relaxed);
    return Offer::raised;
}

}  // namespace pelmoth
