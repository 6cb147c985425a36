// The poll of the search thread: node budget, hard and base limits, and the
// stop test along the split-point chain.
#include "search/search_control.h"

#include <chrono>
#include <thread>

#include "base/clock.h"
#include "search/iterative_deepening.h"
#include "search/root_moves.h"
#include "search_test_util.h"
#include "search/split.h"
#include "search/time_allotment.h"

namespace pelmoth_test {
namespace {

// A context whose clock started just now, with the given limits.
void start_clock(RootContext& ctx, int fixed, int hard, int base) {
    stop_search_flag.store(false);
    pondering.store(false);
    for (ThreadRecord& t : thread_records) t.stop.store(false);
    clear_thread_stats();
    ctx.record = &thread_records[0];
    ctx.limits = SearchLimits{};
    ctx.limits.fixed = fixed;
    ctx.hard_limit = hard;
    ctx.base_limit = base;
    ctx.unstable = ctx.failed_low = 0;
    ctx.progress = nullptr;
    ctx.iteration = MIN_SEARCHED_ITERATIONS + 1;  // past the iterations every search completes
    ctx.start_time = now_ms();
}

// Runs check_time `elapsed` ms after the start, again until a run sees no
// further millisecond pass, so that the time left is exactly hard - elapsed;
// returns its answer.
bool check_at_start(RootContext& ctx, int fixed, int hard, int base, int elapsed = 0) {
    for (;;) {
        start_clock(ctx, fixed, hard, base);
        ctx.start_time = now_ms() - elapsed;
        const bool stop = check_time(ctx);
        if (ctx.elapsed == elapsed) return stop;
    }
}

TEST(CheckTime, NodeBudget) {
    auto ctx = search_context();
    start_clock(*ctx, 1, 0, 0);
    ctx->limits.nodes = 1000;
    thread_records[0].stats.counters[0].store(999);
    EXPECT_FALSE(check_time(*ctx));
    EXPECT_EQ(ctx->poll_mask, 0u);  // one node left: poll at every node
    thread_records[0].stats.counters[0].store(1000);
    EXPECT_TRUE(check_time(*ctx));
    EXPECT_TRUE(stop_search_flag.load());
    EXPECT_TRUE(thread_records[5].stop.load());
}

// Past the first iterations the search keeps a margin before the hard limit:
// 30 ms, or an eighth of a hard limit shorter than 240 ms, so that a short
// clock's search is not cut at a fixed depth (a hard limit of 28 ms is a clock
// of 245 ms, 32 ms one of 260 ms).
TEST(CheckTime, HardLimitMargin) {
    struct Row {
        int hard, elapsed;
        bool stop;
    };
    const Row rows[] = {
        {1000, 970, false}, {1000, 971, true},  // 30 ms left go on, 29 stop
        {240, 210, false},  {240, 211, true},   // an eighth of 240 is 30
        {239, 210, false},  {239, 211, true},   // 29: 29 ms left go on
        {32, 28, false},    {32, 29, true},     // 4
        {28, 0, false},     {28, 25, false},    {28, 26, true},  // 3
        {7, 7, true},       {7, 6, false},      // 0: only the limit itself
    };
    for (const Row& r : rows) {
        auto ctx = search_context();
        EXPECT_EQ(check_at_start(*ctx, 0, r.hard, 100000, r.elapsed), r.stop) << r.hard << " " << r.elapsed;
        EXPECT_EQ(stop_search_flag.load(), r.stop) << r.hard << " " << r.elapsed;
    }
    auto ctx = search_context();
    EXPECT_FALSE(check_at_start(*ctx, 0, 1000, 100000, 970));
    EXPECT_EQ(ctx->poll_mask, 31u);
    EXPECT_FALSE(check_at_start(*ctx, 0, 100000, 100000));
    EXPECT_EQ(ctx->poll_mask, 2047u);
}

// The clocks on both sides of where a fixed 30 ms margin used to swallow the
// whole hard limit: a search past its first iterations, a millisecond before
// its target, still has time to go on.
TEST(CheckTime, ShortClocksSearchOnUntilTheirTarget) {
    for (const i32 clock_ms : {245, 260, 100, 40}) {
        SearchLimits L{};
        L.time[WHITE] = L.time[BLACK] = clock_ms;
        const TimeAllotment a = allot_time(L, WHITE, false);
        auto ctx = search_context();
        EXPECT_FALSE(check_at_start(*ctx, 0, a.hard, a.target, a.target - 1)) << clock_ms;
        EXPECT_TRUE(check_at_start(*ctx, 0, a.hard, a.target, a.target + 1)) << clock_ms;
    }
}

TEST(CheckTime, BaseLimitOnlyUnderAClockAndOnlyWhenStable) {
    auto ctx = search_context();
    // Past the base limit (-1 ms): a clock search stops...
    EXPECT_TRUE(check_at_start(*ctx, 0, 5000, -1));
    // ... unless the iteration is unstable or failed low ...
    start_clock(*ctx, 0, 5000, -1);
    ctx->unstable = 1;
    EXPECT_FALSE(check_time(*ctx));
    start_clock(*ctx, 0, 5000, -1);
    ctx->failed_low = 1;
    EXPECT_FALSE(check_time(*ctx));
    // ... and a fixed limit (movetime) never stops on it.
    EXPECT_FALSE(check_at_start(*ctx, 1, 5000, -1));
}

TEST(CheckTime, DepthLimitAndPonderingIgnoreTheClock) {
    auto ctx = search_context();
    start_clock(*ctx, 1, 0, 0);
    ctx->limits.depth = 64;
    EXPECT_FALSE(check_time(*ctx));
    EXPECT_EQ(ctx->poll_mask, 2047u);
    start_clock(*ctx, 0, 10, 0);
    pondering.store(true);
    EXPECT_FALSE(check_time(*ctx));
    EXPECT_EQ(ctx->poll_mask, 2047u);
    pondering.store(false);
    // A "stop" from the front end reaches every thread at the next poll.
    stop_search_flag.store(true);
    EXPECT_TRUE(check_time(*ctx));
    EXPECT_TRUE(thread_records[0].stop.load());
}

// The first iterations of a clock search run to the hard limit itself: neither
// the margin before it nor the base limit cuts them short.
TEST(CheckTime, FirstIterationsRunToTheHardLimit) {
    auto ctx = search_context();
    for (int iteration = 1; iteration <= MIN_SEARCHED_ITERATIONS; ++iteration) {
        bool stop;
        do {  // again until no millisecond passed: 29 ms are left exactly
            start_clock(*ctx, 0, 29, -1);
            ctx->iteration = iteration;
            stop = check_time(*ctx);
        } while (ctx->elapsed != 0);
        EXPECT_FALSE(stop) << iteration;
        EXPECT_FALSE(stop_search_flag.load());
    }
}

// Past the hard limit the second iteration stops, the first does not: until
// it is done the search has no move it looked at. Under a clock and under a
// movetime, just past the limit and long past it (a process that got no
// processor for seconds).
TEST(CheckTime, OnlyTheFirstIterationOutlastsTheHardLimit) {
    struct Row {
        int fixed, hard, elapsed;
    };
    const Row rows[] = {{0, 40, 41}, {0, 1, 2}, {0, 112, 5112}, {1, 20, 25}, {1, 1, 400}};
    for (const Row& r : rows) {
        for (const int iteration : {1, 2}) {
            auto ctx = search_context();
            start_clock(*ctx, r.fixed, r.hard, r.hard);
            ctx->iteration = iteration;
            ctx->start_time = now_ms() - r.elapsed;
            const bool stop = check_time(*ctx);
            EXPECT_EQ(stop, iteration == 2) << r.fixed << " " << r.hard << " " << r.elapsed << " " << iteration;
            EXPECT_EQ(stop_search_flag.load(), iteration == 2);
        }
    }
}

// Long past the hard limit, the first iteration still ends at once on a
// "stop" and on its node budget.
TEST(CheckTime, StopAndNodeBudgetStillEndTheFirstIteration) {
    auto ctx = search_context();
    start_clock(*ctx, 0, 40, 40);
    ctx->iteration = 1;
    ctx->start_time = now_ms() - 1000;
    stop_search_flag.store(true);
    EXPECT_TRUE(check_time(*ctx));
    EXPECT_TRUE(thread_records[7].stop.load());
    start_clock(*ctx, 0, 40, 40);
    ctx->iteration = 1;
    ctx->start_time = now_ms() - 1000;
    ctx->limits.nodes = 500;
    thread_records[0].stats.counters[0].store(500);
    EXPECT_TRUE(check_time(*ctx));
    EXPECT_TRUE(thread_records[7].stop.load());
}

// A node budget and a time limit given together: whichever comes first.
TEST(CheckTime, NodesAndMovetimeBothHold) {
    auto ctx = search_context();
    start_clock(*ctx, 1, 100, 100);
    ctx->limits.nodes = 2000000000;
    ctx->start_time = now_ms() - 200;
    EXPECT_TRUE(check_time(*ctx));
    EXPECT_TRUE(stop_search_flag.load());
    // Time left, nodes used up.
    start_clock(*ctx, 1, 100000, 100000);
    ctx->limits.nodes = 500;
    thread_records[0].stats.counters[0].store(500);
    EXPECT_TRUE(check_time(*ctx));
    // Both left: the poll comes by the nearer of the two.
    start_clock(*ctx, 1, 100000, 100000);
    ctx->limits.nodes = 100;
    EXPECT_FALSE(check_time(*ctx));
    EXPECT_EQ(ctx->poll_mask, 63u);
}

TEST(ThreadShouldStop, CutoffAnywhereUpTheChain) {
    auto ctx = search_context();
    ctx->record = &thread_records[1];
    thread_records[1].stop.store(false);
    SplitPoint outer, inner;
    inner.parent.store(&outer);
    thread_records[1].split_point.store(&inner);
    EXPECT_FALSE(thread_should_stop(*ctx));
    outer.cutoff.store(true);
    EXPECT_TRUE(thread_should_stop(*ctx));
    EXPECT_TRUE(thread_records[1].stop.load());
    thread_records[1].split_point.store(nullptr);
}

// Searches `fen` under a clock of `clock_ms` with the given limits and
// returns the answer, which must be a legal move.
Move search_on_clock(RootContext& ctx, const char* fen, i32 clock_ms, i32 hard, i32 base, i32 quick,
                     ProgressCallback progress = nullptr) {
    auto pos = board(fen);
    prepare_fixed_search(ctx, *pos, 0);
    ctx.limits = SearchLimits{};
    ctx.limits.time[WHITE] = ctx.limits.time[BLACK] = clock_ms;
    ctx.hard_limit = hard;
    ctx.base_limit = ctx.extended_limit = base;
    ctx.quick_limit = quick;
    ctx.progress = progress;
    build_root_moves(root_move_list, ctx.position, nullptr);
    Position root;
    position_copy(root, ctx.position, &root.ownState);
    const Move m = iterative_deepening(ctx, root);
    const std::vector<Move> legal = legal_moves(*pos);
    EXPECT_NE(std::find(legal.begin(), legal.end(), m), legal.end()) << fen;
    return m;
}

// A search under a clock ends by itself, with a legal move.
TEST(IterativeDeepening, ClockSearchEnds) {
    auto ctx = search_context();
    search_on_clock(*ctx, "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N2N2/PP2BPPP/R1BQ1RK1 w - - 0 9", 1000, 150, 60, 15);
    EXPECT_FALSE(stop_search_flag.load());  // cleared for the next search
}

// The search thread loses the processor at its first clock poll until well
// past a hard limit of 1 ms (the progress report that the poll makes sleeps
// through it). The search still completes its first iteration, stops in the
// second and answers with what it searched: not the queen's capture on d5,
// which the pawn on e6 takes back (the answer of a first iteration cut short).
TEST(IterativeDeepening, SearchThreadStarvedPastTheHardLimitStillSearchesItsFirstIteration) {
    auto ctx = search_context();
    static bool held;
    held = false;
    const Move m = search_on_clock(*ctx, "rnb1kbnr/ppp2ppp/4p3/3p4/8/8/PPP2PPP/RNBQKBNR w KQkq - 0 4", 900, 1, 0, 0,
                                   [](int, int, int, const Move* pv) {
                                       if (pv || held) return;
                                       held = true;
                                       std::this_thread::sleep_for(std::chrono::milliseconds(5));
                                   });
    EXPECT_TRUE(held);
    EXPECT_EQ(ctx->iteration, 2);  // stopped by the clock at the first poll of the second
    EXPECT_NE(move_text(m), "d1d5");
}

}  // namespace
}  // namespace pelmoth_test
