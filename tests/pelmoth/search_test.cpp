// The node searches through the fixed-depth driver: mate and draw scores, the
// fail-hard results of the zero-window searches, hostile table contents, and
// deterministic node counts.
#include "search.h"

#include <deque>

#include "iterative_deepening.h"
#include "qsearch.h"
#include "search_control.h"
#include "search_test_util.h"

namespace pelmoth_test {
namespace {

constexpr int MATE = 32767;

struct RootCase {
    const char* fen;
    int plies;
    int score;
    const char* best;  // nullptr: any move
};

TEST(Search, MateScoresCountThePlyOfTheMate) {
    const RootCase cases[] = {
        {"6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", 4, MATE - 1, "a1a8"},  // back-rank mate at once
        {"r5k1/8/8/8/8/8/5PPP/6K1 b - - 0 1", 4, MATE - 1, "a8a1"},  // the same for Black
        {"k7/8/2K5/8/8/8/8/7R w - - 0 1", 6, MATE - 3, nullptr},    // king up first, rook mates next
    };
    auto ctx = search_context();
    for (const RootCase& c : cases) {
        auto pos = board(c.fen);
        const FixedSearchResult r = search_fixed_depth(*ctx, *pos, c.plies);
        EXPECT_EQ(r.score, c.score) << c.fen;
        if (c.best) {
            EXPECT_EQ(move_text(r.best), c.best) << c.fen;
        }
    }
}

TEST(Search, MatedAndStalematedNodes) {
    auto ctx = search_context();
    auto mated = board("R5k1/5ppp/8/8/8/8/8/6K1 b - - 0 1");
    prepare_fixed_search(*ctx, *mated, 4);
    EXPECT_EQ(search_pv(*ctx, ctx->root_entry(), 8, -MATE, MATE), -MATE);
    auto stalemate = board("k7/8/1Q6/8/8/8/8/7K b - - 0 1");
    prepare_fixed_search(*ctx, *stalemate, 4);
    EXPECT_EQ(search_pv(*ctx, ctx->root_entry(), 8, -MATE, MATE), 0);
    // Without a legal move the whole search answers no move.
    EXPECT_EQ(search_fixed_depth(*ctx, *stalemate, 4).best, 0u);
    EXPECT_EQ(search_fixed_depth(*ctx, *mated, 4).best, 0u);
}

TEST(Search, RepetitionScoresTheDraw) {
    auto ctx = search_context();
    auto pos = board("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    std::deque<PositionState> states;
    play(*pos, states, {"g1f3", "g8f6", "f3g1"});
    // Black's knight going home repeats the start position.
    prepare_fixed_search(*ctx, *pos, 6);
    const Move only[] = {find_move(*pos, "f6g8"), 0};
    build_root_moves(root_move_list, ctx->position, only);
    Position root;
    position_copy(root, *pos, &root.ownState);
    EXPECT_EQ(iterative_deepening(*ctx, root), only[0]);
    EXPECT_EQ(root_move_list.best_score, 0);
}

// Zero-window searches fail hard: when nothing reaches beta they answer
// beta - 1, never a mate or stalemate score.
TEST(Search, FailHardEdges) {
    auto ctx = search_context();
    auto start = board("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");

    // Far below beta, no pawn about to promote and no queen to attack: the
    // shallow search fails low without a move.
    prepare_fixed_search(*ctx, *start, 4);
    const int e = ctx->position.state->eval;
    EXPECT_EQ(search_shallow(*ctx, ctx->root_entry(), 4, e + 2842, true), e + 2841);

    // Capture-and-check mode with no capture and no check to try.
    prepare_fixed_search(*ctx, *start, 4);
    EXPECT_EQ(search_cut_node(*ctx, ctx->root_entry(), 10, e + 1000, true), e + 999);

    // The exclusion search with only the excluded move legal.
    auto lone = board("k7/8/1K6/8/8/8/8/8 b - - 0 1");
    prepare_fixed_search(*ctx, *lone, 4);
    const Move only = find_move(*lone, "a8b8");
    EXPECT_EQ(search_all_node(*ctx, ctx->root_entry(), 10, 100, false, only), 99);
    EXPECT_EQ(search_all_node(*ctx, ctx->root_entry(), 10, -100, false, only), -101);
}

TEST(Search, MateDistanceBoundsAtDepth) {
    auto ctx = search_context();
    auto pos = board("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    prepare_fixed_search(*ctx, *pos, 4);
    PositionState st;
    do_move(ctx->position, find_move(ctx->position, "e2e4"), st);
    evaluate(*ctx->evaluator, ctx->position, -MATE, MATE);
    SearchStackEntry* ss = ctx->root_entry() + 1;
    // At ply 1 nothing scores above 32766: a zero-window beta of 32767 fails low.
    EXPECT_EQ(qsearch(*ctx, ss, 0, MATE), MATE - 1);
    EXPECT_EQ(search_shallow(*ctx, ss, 4, MATE, true), MATE - 1);
    EXPECT_EQ(search_cut_node(*ctx, ss, 12, MATE, true), MATE - 1);
    // ... and being mated at ply 1 is the least possible score.
    EXPECT_EQ(qsearch(*ctx, ss, 0, 1 - MATE), 1 - MATE);
    EXPECT_EQ(search_pv(*ctx, ss, 8, MATE - 1, MATE), MATE - 1);
}

}  // namespace
}  // namespace pelmoth_test
