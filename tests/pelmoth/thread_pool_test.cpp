// The helper threads: their sleep between searches, their wake-up, the
// booking rules a master applies, the split thresholds, the shutdown that
// joins every helper, and the pool at work in real searches: a cut-off at a
// shared node, and two threads helping each other at their own nodes.
#include "search/thread_pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "search/search.h"
#include "search/search_node.h"
#include "search/search_signals.h"
#include "search_test_util.h"

namespace pelmoth_test {
namespace {

using namespace pelmoth;

// Waits (bounded) until thread t reports state s.
bool reaches(int t, i32 s) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (thread_records[t].state.load() != s) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Hand-set thread states and open shared nodes, for the booking rules; the
// pool's own threads are not running meanwhile.
class Booking : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(thread_pool_running());
        saved_threads_ = threads_in_use.load();
        for (int t = 0; t < MAX_THREADS; ++t) {
            thread_records[t].state.store(0);
            thread_records[t].active_splits.store(0);
            thread_records[t].split_point.store(nullptr);
            for (SplitPoint& sp : split_points[t]) {
                sp.working.store(0);
                for (auto& w : sp.workers) w.store(0);
            }
        }
    }
    void TearDown() override {
        SetUp();
        threads_in_use.store(saved_threads_);
    }
    // Thread t waits at its own open node `level`, where `worker` helps.
    static void open_split(int t, int level, int worker) {
        thread_records[t].active_splits.store(level + 1);
        split_points[t][level].workers[worker].store(1);
    }
    int saved_threads_ = 1;
};

TEST_F(Booking, OneThreadNeverShares) {
    threads_in_use.store(1);
    for (int t = 0; t < MAX_THREADS; ++t) thread_records[t].state.store(1);
    EXPECT_FALSE(any_helper_available(0));
    SearchContext ctx;
    ctx.record = &thread_records[0];
    for (int depth : {8, 12, 40, 200}) {
        EXPECT_FALSE(split_allowed(ctx, depth, NODE_PV)) << depth;
        EXPECT_FALSE(split_allowed(ctx, depth, NODE_CUT)) << depth;
    }
}

TEST_F(Booking, OnlyAnIdleOtherThreadMayHelp) {
    threads_in_use.store(4);
    // Every state but idle (1) refuses: asleep, booked, has work, working, gone.
    for (i32 s : {0, 2, 3, 4, 5}) {
        thread_records[2].state.store(s);
        EXPECT_FALSE(helper_is_available(2, 0)) << s;
    }
    thread_records[2].state.store(1);
    EXPECT_TRUE(helper_is_available(2, 0));
    thread_records[0].state.store(1);
    EXPECT_FALSE(helper_is_available(0, 0)) << "a master never books itself";
}

TEST_F(Booking, TwoThreadsBookTheOtherEvenAtItsOwnSplit) {
    threads_in_use.store(2);
    thread_records[1].state.store(1);
    open_split(1, 0, 1);  // thread 1 waits at its own node, thread 0 not among its workers
    EXPECT_TRUE(helper_is_available(1, 0));
    EXPECT_TRUE(any_helper_available(0));
    thread_records[0].state.store(1);
    open_split(0, 2, 0);
    EXPECT_TRUE(any_helper_available(1));
}

TEST_F(Booking, AWaitingMasterHelpsOnlyItsOwnHelpers) {
    threads_in_use.store(4);
    thread_records[3].state.store(1);
    EXPECT_TRUE(helper_is_available(3, 0)) << "no open node of its own";
    open_split(3, 0, 2);
    EXPECT_FALSE(helper_is_available(3, 0));
    EXPECT_TRUE(helper_is_available(3, 2));
    // Only the innermost open node counts.
    open_split(3, 1, 1);
    EXPECT_FALSE(helper_is_available(3, 2));
    EXPECT_TRUE(helper_is_available(3, 1));
    open_split(3, MAX_SPLITS - 1, 0);
    EXPECT_TRUE(helper_is_available(3, 0));
    EXPECT_FALSE(helper_is_available(3, 1));
}

TEST_F(Booking, OnlyThreadsInUseAreOffered) {
    threads_in_use.store(4);
    thread_records[4].state.store(1);
    thread_records[15].state.store(1);
    EXPECT_FALSE(any_helper_available(0));
    thread_records[3].state.store(1);
    EXPECT_TRUE(any_helper_available(0));
    EXPECT_FALSE(any_helper_available(3)) << "the only idle thread is the master";
}

TEST_F(Booking, SplitDepthThresholds) {
    struct Case {
        int minimum, kind, depth;
        bool allowed;
    };
    const Case cases[] = {
        {4, NODE_CUT, 7, false}, {4, NODE_CUT, 8, true},  {4, NODE_ALL, 8, true},   {4, NODE_PV, 5, false},
        {4, NODE_PV, 6, true},   {6, NODE_ALL, 11, false}, {6, NODE_ALL, 12, true}, {6, NODE_PV, 9, false},
        {6, NODE_PV, 10, true},  {10, NODE_CUT, 19, false}, {10, NODE_CUT, 20, true}, {10, NODE_PV, 18, true},
    };
    threads_in_use.store(2);
    thread_records[1].state.store(1);
    SearchContext ctx;
    ctx.record = &thread_records[0];
    const i32 saved = min_split_depth.load();
    for (const Case& c : cases) {
        min_split_depth.store(c.minimum);
        EXPECT_EQ(split_allowed(ctx, c.depth, c.kind), c.allowed) << c.minimum << " " << c.kind << " " << c.depth;
    }
    // A stopping thread offers nothing.
    thread_records[0].stop.store(true);
    EXPECT_FALSE(split_allowed(ctx, 40, NODE_PV));
    thread_records[0].stop.store(false);
    min_split_depth.store(saved);
}

TEST_F(Booking, EightOpenNodesAreTheLimit) {
    threads_in_use.store(4);
    thread_records[1].state.store(1);
    thread_records[0].active_splits.store(MAX_SPLITS);
    SearchContext ctx;
    ctx.record = &thread_records[0];
    ctx.index = 0;
    MovePicker picker{};
    int best = 0, count = 3;
    Move bestMove = 0;
    const u64 before = split_count.load();
    EXPECT_FALSE(split(ctx, ctx.root_entry(), 20, 0, 1, best, bestMove, count, picker, 0, NODE_CUT));
    EXPECT_EQ(split_count.load(), before);
    EXPECT_EQ(thread_records[0].active_splits.load(), MAX_SPLITS);
    EXPECT_EQ(thread_records[1].state.load(), 1) << "nobody was booked";
}

// The booking step of a split, with hand-set idle threads: never more than
// five helpers, the lowest idle numbers first, each handed the node's stack
// entries; threads not booked are left as they were.
TEST_F(Booking, AtMostFiveHelpersJoinOneNode) {
    struct Case {
        int threads, master;
        std::vector<int> idle, booked;
    };
    const std::vector<int> everyone = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    const Case cases[] = {
        {16, 0, everyone, {1, 2, 3, 4, 5}},
        {16, 7, everyone, {0, 1, 2, 3, 4}},  // a waiting thread 0 may help too
        {16, 0, {15, 3, 9}, {3, 9, 15}},
        {16, 0, {2, 4, 6, 8, 10, 12, 14}, {2, 4, 6, 8, 10}},
        {16, 0, {11, 12, 13, 14, 15}, {11, 12, 13, 14, 15}},
        {6, 0, everyone, {1, 2, 3, 4, 5}},
        {4, 0, everyone, {1, 2, 3}},  // only threads in use
        {16, 0, {}, {}},
    };
    SearchStackEntry stack[6]{};
    for (int i = 0; i < 6; ++i) stack[i].move = 0x100 + i, stack[i].killers[0] = 0x200 + i;
    const SearchStackEntry* ss = stack + 2;
    for (const Case& c : cases) {
        SetUp();
        threads_in_use.store(c.threads);
        for (int t : c.idle) thread_records[t].state.store(1);
        thread_records[c.master].state.store(3);  // the master's own split already set it
        SplitPoint& sp = split_points[c.master][0];
        sp.working.store(1);
        std::memset(sp.entries, 0, sizeof sp.entries);
        int booked[MAX_SPLIT_HELPERS] = {};
        int n;
        {
            std::lock_guard<std::mutex> hold(split_lock);
            n = book_helpers(sp, c.master, ss, booked);
        }
        EXPECT_EQ(std::vector<int>(booked, booked + n), c.booked) << c.threads << " " << c.master;
        EXPECT_EQ(sp.working.load(), 1 + n);
        for (int t = 0; t < MAX_THREADS; ++t) {
            if (t == c.master) continue;
            const bool in = std::find(c.booked.begin(), c.booked.end(), t) != c.booked.end();
            const bool wasIdle = std::find(c.idle.begin(), c.idle.end(), t) != c.idle.end();
            EXPECT_EQ(thread_records[t].state.load(), in ? 2 : wasIdle ? 1 : 0) << t;
            EXPECT_EQ(sp.workers[t].load(), in ? 1 : 0) << t;
            EXPECT_EQ(thread_records[t].split_point.load(), in ? &sp : nullptr) << t;
            // Two plies above the node, the node's own entry and its child's.
            for (int i = 0; i < SPLIT_ENTRIES; ++i) {
                EXPECT_EQ(sp.entries[t][i].move, in ? 0x100u + i : 0u) << t << " " << i;
                EXPECT_EQ(sp.entries[t][i].killers[0], in ? 0x200u + i : 0u) << t << " " << i;
            }
        }
        EXPECT_EQ(sp.workers[c.master].load(), 0) << "the master counts itself";
    }
}

// The real pool: helpers sleep while the engine is idle and beyond the
// threads in use, poll while a search runs, and all end and are joined.
TEST(ThreadPool, SleepsWakesAndEndsEveryHelper) {
    ASSERT_FALSE(thread_pool_running());
    const i32 savedThreads = threads_in_use.load();
    std::atomic<bool> idle{true};
    threads_in_use.store(0);
    init_thread_pool(idle);
    ASSERT_TRUE(thread_pool_running());
    EXPECT_EQ(thread_records[0].state.load(), 4);
    for (int t = 1; t < MAX_THREADS; ++t) EXPECT_EQ(thread_records[t].state.load(), 0) << t;

    for (int round = 0; round < 3; ++round) {
        threads_in_use.store(4 + 4 * round);
        idle.store(false);
        for (ThreadRecord& r : thread_records) r.stop.store(true);
        wake_helpers();
        for (ThreadRecord& r : thread_records) EXPECT_FALSE(r.stop.load());
        const int n = threads_in_use.load();
        for (int t = 1; t < n; ++t) EXPECT_TRUE(reaches(t, 1)) << t;
        for (int t = n; t < MAX_THREADS; ++t) EXPECT_TRUE(reaches(t, 0)) << t;
        EXPECT_TRUE(any_helper_available(0));
        idle.store(true);  // the search ended: everyone goes back to sleep
        for (int t = 1; t < MAX_THREADS; ++t) EXPECT_TRUE(reaches(t, 0)) << t;
    }

    // Shutdown while some helpers poll and the others sleep.
    idle.store(false);
    threads_in_use.store(6);
    wake_helpers();
    for (int t = 1; t < 6; ++t) EXPECT_TRUE(reaches(t, 1)) << t;
    release_thread_pool();
    EXPECT_FALSE(thread_pool_running());
    for (int t = 1; t < MAX_THREADS; ++t) EXPECT_EQ(thread_records[t].state.load(), 5) << t;
    threads_in_use.store(savedThreads);
}

// The real pool with Minimum Split Depth 4, its helpers awake and idle while
// the test thread searches as thread 0.
class PoolAtWork : public ::testing::Test {
protected:
    static constexpr int kMostThreads = 4;
    void SetUp() override {
        ASSERT_FALSE(thread_pool_running());
        search_tables_ready();
        saved_threads_ = threads_in_use.load();
        saved_depth_ = min_split_depth.load();
        for (int t = 0; t < kMostThreads; ++t) {
            allocated_[t] = !evaluator_ready(evaluators[t]);
            ASSERT_TRUE(evaluator_alloc_caches(evaluators[t]));
        }
        threads_in_use.store(0);
        init_thread_pool(idle_);
        min_split_depth.store(4);
    }
    void TearDown() override {
        idle_.store(true);
        release_thread_pool();
        stop_search_flag.store(false);
        for (ThreadRecord& r : thread_records) r.stop.store(false);
        for (int t = 0; t < kMostThreads; ++t)
            if (allocated_[t]) evaluator_free_caches(evaluators[t]);
        threads_in_use.store(saved_threads_);
        min_split_depth.store(saved_depth_);
    }
    // A search starts with n threads: the helpers in use poll for work.
    void use_threads(int n) {
        threads_in_use.store(n);
        idle_.store(false);
        wake_helpers();
        for (int t = 1; t < n; ++t) ASSERT_TRUE(reaches(t, 1)) << t;
    }
    static std::unique_ptr<RootContext> root_of(const char* fen) {
        auto ctx = search_context();
        prepare_fixed_search(*ctx, *board(fen), 6);
        return ctx;
    }
    // Thread 0's context at the root of `fen`, with `decoy` as the stored
    // hash move: it is searched first and fails low, so the node is shared
    // before the refutation comes up.
    static std::unique_ptr<RootContext> root_with_decoy(const char* fen, const char* decoy) {
        auto ctx = root_of(fen);
        const u64 key = ctx->position.state->key;
        tt_store_lower(key_low(key), key_high(key), 2, -MATE + 100, 0, find_move(ctx->position, decoy));
        return ctx;
    }
    std::atomic<bool> idle_{true};
    bool allocated_[kMostThreads] = {};
    int saved_threads_ = 1, saved_depth_ = 6;
};

struct HangingQueen {
    const char* fen;
    const char* decoy;       // a quiet move that leaves the queen hanging
    const char* refutation;  // the capture of the queen
};

const HangingQueen kHangingQueens[] = {
    {"6k1/5ppp/8/3q4/8/8/5PPP/3R2K1 w - - 0 1", "g1h1", "d1d5"},               // the rook takes it
    {"r3k3/ppp2ppp/8/3q4/8/2N5/PPP2PPP/R3K2R w KQq - 0 1", "a2a3", "c3d5"},  // the knight takes it
};

// A zero-window node with a queen hanging and beta some two pawns above its
// static score: after the decoy fails low the node is shared, the capture
// reaches beta in whichever thread takes it, every thread leaves the node,
// and the master answers the capture with exactly beta (the reply fails low
// and zero-window searches fail hard) - the answer of a single thread.
TEST_F(PoolAtWork, ACutOffAtASharedNodeAnswersTheRefutation) {
    constexpr int depth = 12;
    SplitPoint& node = split_points[0][0];  // thread 0's outermost shared node
    for (int threads : {1, 2, kMostThreads}) {
        use_threads(threads);
        for (const HangingQueen& c : kHangingQueens) {
            for (int kind : {NODE_CUT, NODE_ALL}) {
                const std::string what =
                    std::to_string(threads) + " threads, kind " + std::to_string(kind) + ": " + c.fen;
                auto ctx = root_with_decoy(c.fen, c.decoy);
                SearchStackEntry* ss = ctx->root_entry();
                const int beta = ctx->position.state->eval + 500;
                const u64 splits = split_count.load();
                node.depth = 0;
                const int v = kind == NODE_CUT ? search_cut_node(*ctx, ss, depth, beta, true)
                                               : search_all_node(*ctx, ss, depth, beta, true, 0);
                EXPECT_EQ(v, beta) << what;
                EXPECT_EQ(move_text(ss->move), c.refutation) << what;
                if (threads == 1) {
                    EXPECT_EQ(split_count.load(), splits) << what;
                    continue;
                }
                // The node itself was shared and cut off there.
                EXPECT_GT(split_count.load(), splits) << what;
                EXPECT_EQ(node.depth, depth) << what;
                EXPECT_TRUE(node.cutoff.load()) << what;
                EXPECT_EQ(move_text(node.best_move), c.refutation) << what;
                EXPECT_EQ(node.working.load(), 0) << what;
                for (int t = 0; t < MAX_THREADS; ++t) EXPECT_EQ(node.workers[t].load(), 0) << what << " " << t;
                // Nobody works below it any more, and the cut-off stopped no
                // thread beyond the node.
                EXPECT_EQ(thread_records[0].active_splits.load(), 0) << what;
                EXPECT_EQ(thread_records[0].split_point.load(), nullptr) << what;
                for (int t = 0; t < threads; ++t) {
                    if (t > 0) {
                        EXPECT_TRUE(reaches(t, 1)) << what << " " << t;
                    }
                    EXPECT_EQ(thread_records[t].split_point.load(), nullptr) << what << " " << t;
                    EXPECT_FALSE(thread_records[t].stop.load()) << what << " " << t;
                }
            }
        }
    }
}

// Fills thread 0's outermost shared node as a split does and books the idle
// helpers there; thread 0 itself then counts as a worker of `sp`.
int open_node_by_hand(SplitPoint& sp, RootContext& ctx, MovePicker& picker, int depth) {
    SearchStackEntry* ss = ctx.root_entry();
    picker_init(picker, ctx.position, *ss, PICK_NORMAL);
    EXPECT_NE(picker_next(picker), 0u);  // the master's own first move
    std::lock_guard<std::mutex> hold(split_lock);
    sp.parent.store(nullptr);
    sp.master_position = &ctx.position;
    sp.depth = depth;
    sp.node_type.store(NODE_CUT);
    sp.beta = ctx.position.state->eval;
    sp.master_thread = 0;
    sp.best.store(-MATE);
    sp.best_move = 0;
    sp.move_count = 1;
    sp.threat = 0;
    sp.picker = &picker;
    sp.working.store(1);
    sp.cutoff.store(false);
    for (auto& w : sp.workers) w.store(0);
    thread_records[0].active_splits.store(1);
    thread_records[0].split_point.store(&sp);
    int booked[MAX_SPLIT_HELPERS];
    return book_helpers(sp, 0, ss, booked);
}

// With two threads, thread 1 waits at a node of its own for thread 0, which
// it booked there; thread 0 shares a node of its own meanwhile and books the
// waiting thread 1, which works there and goes back to waiting.
TEST_F(PoolAtWork, TwoThreadsBookTheOtherWhileItWaitsAtItsOwnNode) {
    use_threads(2);
    // Thread 0 hands thread 1 a deep node and becomes idle: thread 1 shares
    // a node below it and books thread 0 there.
    auto deep = root_of("r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4");
    MovePicker deepPicker;
    SplitPoint& outer = split_points[0][0];
    ASSERT_EQ(open_node_by_hand(outer, *deep, deepPicker, 12), 1);
    thread_records[0].state.store(1);
    thread_records[1].state.store(3);
    ASSERT_TRUE(reaches(0, 3)) << "thread 1 shared no node";
    SplitPoint& inner = split_points[1][0];
    ASSERT_EQ(thread_records[0].split_point.load(), &inner);
    ASSERT_EQ(inner.parent.load(), &outer);
    // Thread 1 runs out of moves there and waits for thread 0.
    ASSERT_TRUE(reaches(1, 1));
    EXPECT_EQ(thread_records[1].active_splits.load(), 1);
    EXPECT_EQ(inner.working.load(), 1);

    // Thread 0, at work for thread 1, shares a node of the hanging queen.
    thread_records[0].state.store(4);
    const HangingQueen& q = kHangingQueens[0];
    auto ctx = root_of(q.fen);
    SearchStackEntry* ss = ctx->root_entry();
    ss->hash_move = find_move(ctx->position, q.decoy);
    MovePicker picker;
    picker_init(picker, ctx->position, *ss, PICK_NORMAL);
    ASSERT_EQ(move_text(picker_next(picker)), q.decoy);  // searched by the master alone
    SplitPoint& mine = split_points[0][1];
    std::memset(mine.entries[1], 0xA5, sizeof mine.entries[1]);
    const int beta = ctx->position.state->eval + 500;
    int best = -MATE, count = 1;
    Move bestMove = 0;
    ASSERT_TRUE(split(*ctx, ss, 4, 0, beta, best, bestMove, count, picker, 0, NODE_CUT));
    // Thread 1 was booked: only a booking copies the node's entries.
    EXPECT_EQ(std::memcmp(mine.entries[1], ss - 2, sizeof mine.entries[1]), 0);
    EXPECT_EQ(mine.parent.load(), &inner);
    EXPECT_EQ(move_text(bestMove), q.refutation);
    EXPECT_GE(best, beta);
    EXPECT_GT(count, 1);
    // Both are back where they were: thread 1 waiting, thread 0 booked at its node.
    EXPECT_TRUE(reaches(1, 1));
    EXPECT_EQ(thread_records[1].split_point.load(), &inner);
    EXPECT_EQ(thread_records[0].split_point.load(), &inner);
    EXPECT_EQ(thread_records[0].active_splits.load(), 1);
    EXPECT_EQ(inner.working.load(), 1);

    // Everything unwinds: thread 0 leaves thread 1's node, then its own.
    abort_all_threads();
    work_at_split_point(0, inner);
    thread_records[0].split_point.store(&outer);
    thread_records[0].state.store(3);
    master_idle_loop(0, outer);
    EXPECT_EQ(outer.working.load(), 0);
    EXPECT_EQ(inner.working.load(), 0);
    EXPECT_EQ(thread_records[1].active_splits.load(), 0);
    thread_records[0].active_splits.store(0);
    thread_records[0].split_point.store(nullptr);
}

}  // namespace
}  // namespace pelmoth_test
