// The search thread's decision: book moves, the wait while pondering or in
// "go infinite", and the root bookkeeping between iterations.
#include "iterative_deepening.h"

#include <atomic>
#include <chrono>
#include <thread>

#include "book.h"
#include "book_test_util.h"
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

}  // namespace
}  // namespace pelmoth_test
