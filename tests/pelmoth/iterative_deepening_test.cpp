// The search thread's decision: book moves, the wait while pondering or in
// "go infinite", and the root bookkeeping between iterations.
#include "search/iterative_deepening.h"

#include <atomic>
#include <chrono>
#include <thread>
#include <tuple>

#include "book/book.h"
#include "book_test_util.h"
#include "search/search_control.h"
#include "search_test_util.h"

namespace pelmoth_test {
namespace {

constexpr const char* START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// Sets up a fixed-depth search of `pos` and runs the iterative deepening.
Move run_search(RootContext& ctx, const Position& pos, int plies) {
    prepare_fixed_search(ctx, pos, plies);
    build_root_moves(root_move_list, ctx.position, nullptr);
    Position root;
    position_copy(root, ctx.position, &root.ownState);
    return iterative_deepening(ctx, root);
}

TEST(IterativeDeepening, BookMoveWithoutSearch) {
    auto ctx = search_context();
    auto pos = board(START);
    TempFile file("book");
    const Move e4 = find_move(*pos, "e2e4");
    write_native_book(file.str(), {{pos->state->key, e4, 1, 0}});
    ASSERT_TRUE(open_book(file.c_str(), *pos));
    own_book = true;
    out_of_book = 0;
    EXPECT_EQ(run_search(*ctx, *pos, 6), e4);
    EXPECT_EQ(thread_records[0].stats.counters[0].load(), 0u);  // not a node searched
    EXPECT_EQ(out_of_book.load(), 0);
    // "OwnBook" off: a search.
    own_book = false;
    EXPECT_NE(run_search(*ctx, *pos, 4), 0u);
    EXPECT_GT(thread_records[0].stats.counters[0].load(), 0u);
    // Five searches after the last book move the book is no longer asked.
    own_book = true;
    out_of_book = 5;
    run_search(*ctx, *pos, 2);
    EXPECT_GT(thread_records[0].stats.counters[0].load(), 0u);
    close_current_book();
    own_book = false;
}

// A finished search holds its move while the ponder byte (or "go infinite")
// stands, until "stop".
TEST(IterativeDeepening, ResultWaitsForStop) {
    auto ctx = search_context();
    auto pos = board(START);
    for (const bool infinite : {false, true}) {
        prepare_fixed_search(*ctx, *pos, 2);
        ctx->limits.infinite = infinite;
        pondering.store(!infinite);
        build_root_moves(root_move_list, ctx->position, nullptr);
        Position root;
        position_copy(root, ctx->position, &root.ownState);
        std::atomic<bool> done{false};
        Move result = 0;
        std::thread search([&] {
            result = iterative_deepening(*ctx, root);
            done.store(true);
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_FALSE(done.load()) << "infinite " << infinite;
        stop_search_flag.store(true);
        search.join();
        EXPECT_NE(result, 0u);
        EXPECT_FALSE(stop_search_flag.load());
        pondering.store(false);
    }
}

// With a single legal move the search still runs its iterations.
TEST(IterativeDeepening, SingleMoveStillSearched) {
    auto ctx = search_context();
    auto pos = board("k7/8/1K6/8/8/8/8/7R b - - 0 1");
    EXPECT_EQ(move_text(run_search(*ctx, *pos, 6)), "a8b8");
    EXPECT_EQ(ctx->iteration, 6);
}

// "searchmoves" limits the root to the listed moves; moves of no use in the
// position are dropped.
TEST(IterativeDeepening, SearchMovesOnly) {
    auto ctx = search_context();
    auto pos = board(START);
    prepare_fixed_search(*ctx, *pos, 4);
    const Move listed[] = {find_move(*pos, "a2a3"), make_move(sq("e2"), sq("e5"), WHITE_PAWN), find_move(*pos, "h2h3"),
                           find_move(*pos, "a2a3"), 0};
    build_root_moves(root_move_list, ctx->position, listed);
    ASSERT_EQ(root_move_list.count, 2);
    Position root;
    position_copy(root, ctx->position, &root.ownState);
    const std::string best = move_text(iterative_deepening(*ctx, root));
    EXPECT_TRUE(best == "a2a3" || best == "h2h3") << best;
}

// MultiPV: every line is reported, best first, and each iteration uses the
// full window.
TEST(IterativeDeepening, MultiPvReportsEachLine) {
    auto ctx = search_context();
    auto pos = board(START);
    prepare_fixed_search(*ctx, *pos, 5);
    ctx->multipv = 3;
    static std::vector<std::pair<int, int>> lines;  // (multipv index, score) of the last iteration
    static RootContext* current = nullptr;
    current = ctx.get();
    lines.clear();
    ctx->progress = [](int depth, int score, int bound, const Move* pv) {
        if (!pv || depth != 5 || bound != 4) return;
        lines.emplace_back(current->multipv_index, score);
    };
    build_root_moves(root_move_list, ctx->position, nullptr);
    Position root;
    position_copy(root, ctx->position, &root.ownState);
    iterative_deepening(*ctx, root);
    // The last report of the iteration holds three lines, sorted by score.
    ASSERT_GE(lines.size(), 3u);
    const size_t n = lines.size();
    EXPECT_EQ(lines[n - 3].first, 1);
    EXPECT_EQ(lines[n - 1].first, 3);
    EXPECT_GE(lines[n - 3].second, lines[n - 2].second);
    EXPECT_GE(lines[n - 2].second, lines[n - 1].second);
}


// Repeated fail highs from a window of 22 around 0, each right at the new beta:
// beta = s + step, the step growing by half (22, 33, 49, 73, 109, 163, 244, 366,
// 549, 823, 1234); once the step has reached 1075 beta opens to 32000, then to
// 32767.
TEST(Aspiration, WideningSteps) {
    AspirationWindow w{-22, 22, 22, 22};
    const int betas[] = {44, 77, 126, 199, 308, 471, 715, 1081, 1630, 2453, 32000, 32767};
    int s = 22;  // each re-search fails high again, right at its beta
    for (int expected : betas) {
        widen_after_fail_high(w, s);
        EXPECT_EQ(w.beta, expected) << s;
        s = w.beta;
    }
    EXPECT_EQ(w.alpha, -22);  // the other side stays
    EXPECT_EQ(w.dh, 1234);
    // Fail lows, mirrored: alpha = s - step, then -32000, then -32767.
    AspirationWindow low{-22, 22, 22, 22};
    const int alphas[] = {-44, -77, -126, -199, -308, -471, -715, -1081, -1630, -2453, -32000, -32767};
    s = -22;
    for (int expected : alphas) {
        widen_after_fail_low(low, s);
        EXPECT_EQ(low.alpha, expected) << s;
        s = low.alpha;
    }
    EXPECT_EQ(low.beta, 22);
    // A step past the end of the scores stops there.
    AspirationWindow mate{31000, 31500, 30, 30};
    widen_after_fail_high(mate, 32760);
    EXPECT_EQ(mate.beta, 32767);
    AspirationWindow lost{-31990, -31000, 40, 40};
    widen_after_fail_low(lost, -32760);
    EXPECT_EQ(lost.alpha, -32767);
}

// A root list of given moves and scores, best first.
void set_root_list(std::initializer_list<std::pair<Move, int>> moves) {
    root_move_list = RootMoveList{};
    for (const auto& [m, score] : moves) {
        RootMove& r = root_move_list.moves[root_move_list.count++];
        r.move = m;
        r.score = score;
        r.pv[0] = m;
    }
}

// A clock search after the given iteration, elapsed ms into a 1000 ms target.
void clock_search(RootContext& ctx, int iteration, int elapsed) {
    ctx.limits = SearchLimits{};
    ctx.iteration = iteration;
    ctx.elapsed = elapsed;
    ctx.base_limit = 1000;
    ctx.quick_limit = 250;
    ctx.hard_limit = 4000;
    ctx.unstable = ctx.failed_low = 0;
    ctx.easy_move = 0;
    ctx.stats = SearchStats{};
    pondering.store(false);
}

TEST(IterativeDeepening, EasyMoveRules) {
    auto ctx = search_context();
    // After the first iteration, a move 512 above the next is the easy move,
    // but only with the book left more than three searches ago.
    for (const auto& [book, second, easy] : {std::tuple{4, 487, true}, std::tuple{4, 488, false},
                                            std::tuple{3, 0, false}}) {
        clock_search(*ctx, 1, 0);
        set_root_list({{111, 1000}, {222, second}});
        out_of_book = book;
        EXPECT_FALSE(iteration_ends_search(*ctx));
        EXPECT_EQ(ctx->easy_move, easy ? 111u : 0u) << book << " " << second;
    }
    out_of_book = 0;
    // From iteration 11 the easy move is played past the quick time...
    set_root_list({{111, 100}, {222, 0}});
    clock_search(*ctx, 11, 251);
    ctx->best_move = ctx->easy_move = 111;
    EXPECT_TRUE(iteration_ends_search(*ctx));
    clock_search(*ctx, 10, 251);  // ... not before iteration 11
    ctx->best_move = ctx->easy_move = 111;
    EXPECT_FALSE(iteration_ends_search(*ctx));
    clock_search(*ctx, 11, 251);  // ... nor for another best move
    ctx->best_move = 222;
    ctx->easy_move = 111;
    EXPECT_FALSE(iteration_ends_search(*ctx));
    // ... and past half the quick time when it took over 90 % of the nodes.
    for (const auto& [moveNodes, ends] : {std::pair{u64{901}, true}, std::pair{u64{900}, false}}) {
        clock_search(*ctx, 12, 126);
        ctx->best_move = ctx->easy_move = 111;
        ctx->stats.nodes = 1000;
        root_move_list.moves[0].total_nodes = moveNodes;
        EXPECT_EQ(iteration_ends_search(*ctx), ends) << moveNodes;
    }
    // Neither while pondering, nor under a fixed limit.
    clock_search(*ctx, 12, 900);
    ctx->best_move = ctx->easy_move = 111;
    pondering.store(true);
    EXPECT_FALSE(iteration_ends_search(*ctx));
    pondering.store(false);
    ctx->limits.fixed = 1;
    EXPECT_FALSE(iteration_ends_search(*ctx));
}

// The end of an iteration: 65 % of the target, 85 % when unstable or failed
// low; never before the first iterations are complete.
TEST(IterativeDeepening, IterationEndsPastItsShareOfTheTarget) {
    auto ctx = search_context();
    set_root_list({{111, 10}, {222, 0}});
    struct Row {
        int iteration, elapsed;
        bool unstable;
        bool ends;
    };
    const Row rows[] = {
        {5, 651, false, true}, {5, 650, false, false}, {5, 851, true, true}, {5, 850, true, false},
        {MIN_SEARCHED_ITERATIONS - 1, 3000, false, false}, {MIN_SEARCHED_ITERATIONS, 651, false, true},
        {56, 0, false, true},  // the last iteration
    };
    for (const Row& r : rows) {
        clock_search(*ctx, r.iteration, r.elapsed);
        ctx->unstable = r.unstable;
        EXPECT_EQ(iteration_ends_search(*ctx), r.ends) << r.iteration << " " << r.elapsed;
    }
}

// A target of 0 (a clock without increment below 32 ms) asks for the first
// iterations alone: the search ends with them, before the millisecond clock
// has moved, and not sooner; pondering and fixed limits keep searching.
TEST(IterativeDeepening, TargetOfNothingEndsWithTheFirstIterations) {
    auto ctx = search_context();
    set_root_list({{111, 10}, {222, 0}});
    for (const auto& [iteration, ends] :
         {std::pair{MIN_SEARCHED_ITERATIONS - 1, false}, std::pair{MIN_SEARCHED_ITERATIONS, true}}) {
        clock_search(*ctx, iteration, 0);
        ctx->base_limit = ctx->quick_limit = 0;
        ctx->hard_limit = 1;
        EXPECT_EQ(iteration_ends_search(*ctx), ends) << iteration;
    }
    pondering.store(true);
    EXPECT_FALSE(iteration_ends_search(*ctx));
    pondering.store(false);
    ctx->limits.fixed = 1;
    EXPECT_FALSE(iteration_ends_search(*ctx));
}

// A stop in an unfinished iteration plays a move that failed high twice there
// (its re-search unresolved) instead of the last best move; once is not enough.
TEST(IterativeDeepening, MoveThatFailedHighTwicePlaysOnAStop) {
    auto ctx = search_context();
    set_root_list({{111, 10}, {222, 0}});
    root_move_list.moves[1].ponder_move = 333;
    for (const auto& [count, best] : {std::pair{2, 222u}, std::pair{1, 111u}}) {
        pondering.store(false);
        ctx->limits = SearchLimits{};
        ctx->best_move = 111;
        ctx->ponder_move = 444;
        ctx->fail_high_record = &root_move_list.moves[1];
        ctx->fail_high_count = count;
        EXPECT_EQ(settle_best_move(*ctx), best) << count;
        EXPECT_EQ(ctx->best_move, best);
        EXPECT_EQ(ctx->ponder_move, best == 222u ? 333u : 444u);
    }
    ctx->fail_high_record = nullptr;
}

// The first search after the book (or a new game) gets half as much again,
// when the hard limit leaves room for it.
TEST(IterativeDeepening, FirstSearchOutOfBookThinksLonger) {
    auto ctx = search_context();
    auto pos = board("r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N2N2/PP2BPPP/R1BQ1RK1 w - - 0 9");
    struct Row {
        int counter, hard;
        int base, extended;
    };
    const Row rows[] = {
        {0, 201, 90, 150},  // 2 x 100 < 201: 60 + 30, 100 + 50
        {0, 200, 60, 100},  // no room
        {1, 400, 60, 100},  // the second search after the book
    };
    for (const Row& r : rows) {
        prepare_fixed_search(*ctx, *pos, 0);
        ctx->limits = SearchLimits{};
        ctx->limits.time[WHITE] = ctx->limits.time[BLACK] = 100000;
        ctx->hard_limit = r.hard;
        ctx->base_limit = 60;
        ctx->extended_limit = 100;
        ctx->quick_limit = 15;
        build_root_moves(root_move_list, ctx->position, nullptr);
        Position root;
        position_copy(root, ctx->position, &root.ownState);
        out_of_book = r.counter;
        own_book = false;
        iterative_deepening(*ctx, root);
        EXPECT_EQ(ctx->base_limit, r.base) << r.counter << " " << r.hard;
        EXPECT_EQ(ctx->extended_limit, r.extended) << r.counter << " " << r.hard;
    }
    out_of_book = 0;
}

}  // namespace
}  // namespace pelmoth_test
