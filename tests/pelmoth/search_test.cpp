// The node searches through the fixed-depth driver: mate and draw scores, the
// fail-hard results of the zero-window searches, hostile table contents, and
// deterministic node counts.
#include "search/search.h"

#include <deque>

#include "search/iterative_deepening.h"
#include "search/qsearch.h"
#include "search/search_control.h"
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

// Each zero-window kind trusts only the bounds the other kind could not have
// distorted: a cut-node ignores lower bounds stored by all-nodes, an all-node
// ignores upper bounds stored by cut-nodes.
TEST(Search, StoredBoundsByNodeKind) {
    auto ctx = search_context();
    auto pos = board("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    const u64 key = pos->state->key;
    const u32 low = static_cast<u32>(key), high = static_cast<u32>(key >> 32);
    const Move e4 = find_move(*pos, "e2e4");
    const struct {
        bool cut;
        bool byOtherKind;
        bool trusted;
    } rows[] = {{true, false, true}, {true, true, false}, {false, false, true}, {false, true, false}};
    for (const auto& r : rows) {
        prepare_fixed_search(*ctx, *pos, 4);
        // A claim no search of the start position could make.
        if (r.cut) {
            (r.byOtherKind ? tt_store_lower_all : tt_store_lower)(low, high, 20, 5000, 0, e4);
            const int v = search_cut_node(*ctx, ctx->root_entry(), 10, 100, true);
            EXPECT_EQ(v == 5000, r.trusted) << v;
        } else {
            (r.byOtherKind ? tt_store_upper_cut : tt_store_upper)(low, high, 20, -5000, 0);
            const int v = search_all_node(*ctx, ctx->root_entry(), 10, -100, true, 0);
            EXPECT_EQ(v == -5000, r.trusted) << v;
        }
    }
}

// A node reached by a reduced move gives up at once when its null move shows
// a threat: the reduced parent will search the move again at full depth.
TEST(Search, ThreatAfterAReducedMoveFailsLowAtOnce) {
    auto ctx = search_context();
    // White's queen stands attacked by a pawn: passing loses it.
    auto pos = board("4k3/8/8/8/3p4/2Q5/8/4K3 w - - 0 1");
    for (const int reduction : {1, 0}) {
        prepare_fixed_search(*ctx, *pos, 4);
        const int beta = ctx->position.state->eval - 200;
        ctx->root_entry()[-1].reduction = reduction;
        const int v = search_cut_node(*ctx, ctx->root_entry(), 10, beta, true);
        if (reduction) {
            EXPECT_EQ(v, beta - 1);
        } else {
            EXPECT_GE(v, beta);  // the queen simply steps away or takes
        }
    }
}

// Check sequences can keep the depth from falling, so the ply alone must end
// a line before the stack does: from MAX_SEARCH_PLY on every node answers
// with the static evaluation, and nodes just below it stay inside the stack.
TEST(Search, HardPlyLimit) {
    auto ctx = search_context();
    // Queens give check after check: no quiet position comes soon.
    auto pos = board("6k1/5ppp/8/8/8/8/q4PPP/3Q2K1 w - - 0 1");
    for (int ply = MAX_SEARCH_PLY - 4; ply <= MAX_SEARCH_PLY + 1; ++ply) {
        prepare_fixed_search(*ctx, *pos, 4);
        ctx->position.searchPly = ply;
        SearchStackEntry* ss = ctx->root_entry() + ply;
        const int e = ctx->position.state->eval;
        const int results[] = {
            search_pv(*ctx, ss, 12, -MATE, MATE), search_cut_node(*ctx, ss, 12, 0, true),
            search_all_node(*ctx, ss, 12, 0, true, 0), search_shallow(*ctx, ss, 6, 0, true),
            qsearch(*ctx, ss, 0, 0), qsearch_pv(*ctx, ss, 1, -MATE, MATE),
        };
        for (const int r : results) {
            EXPECT_LE(std::abs(r), MATE) << ply;
            if (ply >= MAX_SEARCH_PLY) {
                EXPECT_EQ(r, e) << ply;
            }
        }
        ctx->position.searchPly = 0;
    }
}

// One thread, fresh tables: a fixed-depth search is deterministic, so its node
// count is a signature of every pruning, reduction and ordering rule.
TEST(Search, FixedDepthNodeCounts) {
    struct Pinned {
        const char* fen;
        int plies;
        u64 nodes;
        const char* best;
    };
    const Pinned cases[] = {
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 8, 6249, "d2d4"},
        {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 6, 15345, "e2a6"},
        {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 10, 149202, "b4f4"},
    };
    auto ctx = search_context();
    tt_resize(8);
    for (const Pinned& c : cases) {
        auto pos = board(c.fen);
        const FixedSearchResult r = search_fixed_depth(*ctx, *pos, c.plies);
        EXPECT_EQ(r.nodes, c.nodes) << c.fen;
        EXPECT_EQ(move_text(r.best), c.best) << c.fen;
        // The same search again gives the same count.
        EXPECT_EQ(search_fixed_depth(*ctx, *pos, c.plies).nodes, r.nodes) << c.fen;
    }
}

}  // namespace
}  // namespace pelmoth_test
