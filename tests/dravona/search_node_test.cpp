// The node searches and iterative deepening: single rules with their
// figures, and whole searches of small positions.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "board/makemove.h"
#include "search/move_pool.h"
#include "board/movegen.h"
#include "eval/evaluation.h"
#include "eval/material.h"
#include "search/absearch.h"
#include "search/history.h"
#include "search/iterate.h"
#include "search/node_common.h"
#include "search/quiescence.h"
#include "search/time_control.h"
#include "search/transposition.h"
#include "search_setup.h"
#include "tablebases/tb_settings.h"
#include "test_util.h"

namespace dravona {
namespace {

using test::load;
using test::Record;

constexpr u32 W = WHITE_BIT;

TEST(SearchRules, MateStepsAndFrames) {
    struct Case { i32 s, out, frame; } cases[] = {
        {32100, 32099, 32099}, {31701, 31700, 31702}, {31700, 31700, 31700}, {32098, 32097, 32099},
        {32099, 32098, 32099}, {-32100, -32099, -32100}, {-31701, -31700, -31702}, {0, 0, 0},
        {32161, 32161, 32099}, {-32161, -32161, -32161},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(adjust_out(c.s), c.out) << c.s;
        EXPECT_EQ(mate_frame(c.s), c.frame) << c.s;
    }
    EXPECT_EQ(quies_adjust_out(32100, 1), 32100);
    EXPECT_EQ(quies_adjust_out(32100, 2), 32099);
}

TEST(SearchRules, AspirationSteps) {
    // A root move failing high widens beta by 260, 732, 2347, then fully.
    i32 d = 100;
    const i32 steps[] = {260, 732, 2347, 32161, 32161};
    for (i32 want : steps) {
        d = adjust_delta(d);
        EXPECT_EQ(d, want);
    }
    EXPECT_EQ(adjust_beta(50, 40, 260), 310);
    EXPECT_EQ(adjust_beta(50, 2348, 260), 32161);    // beta already beyond a queen
    EXPECT_EQ(adjust_beta(50, -2348, 260), 32161);
    EXPECT_EQ(adjust_beta(31000, 40, 2347), 32161);  // no room left below infinity
}

TEST(SearchRules, PruningMarginsByDepth) {
    // Reverse futility at one ply: beta + 60, and 160 more without a pawn test.
    EXPECT_FALSE(reverse_futility_cut(64, 160, 100, false, 0));
    EXPECT_TRUE(reverse_futility_cut(64, 161, 100, false, 0));
    EXPECT_FALSE(reverse_futility_cut(64, 161, 100, true, 0));
    EXPECT_TRUE(reverse_futility_cut(64, 321, 100, true, 0));
    // Two to four plies: h and l by draft; l + threat must stay below e.
    EXPECT_TRUE(reverse_futility_cut(128, 281, 100, false, 0));
    EXPECT_TRUE(reverse_futility_cut(128, 161, 100, false, 0));
    EXPECT_FALSE(reverse_futility_cut(128, 161, 100, false, 1));
    EXPECT_FALSE(reverse_futility_cut(192, 280, 100, false, 0));
    EXPECT_TRUE(reverse_futility_cut(192, 731, 100, false, 5000));
    EXPECT_TRUE(reverse_futility_cut(256, 1361, 100, false, 5000));
    EXPECT_FALSE(reverse_futility_cut(256, 1360, 100, false, 1000));
    // Null-move reductions.
    struct R { draft d; i32 margin; draft r; } nr[] = {
        {256, 0, 192}, {257, 0, 256}, {448, 768, 256}, {449, 769, 384}, {640, 2304, 384}, {641, 2305, 512},
    };
    for (const R& c : nr) EXPECT_EQ(null_move_R(c.d, c.margin), c.r) << c.d;
    // Futility margins at one ply with all pieces: 256, 128 after three moves, 0 from the sixth.
    EXPECT_EQ(futility_margin(1, 0, 0), 256);
    EXPECT_EQ(futility_margin(1, 3, 0), 128);
    EXPECT_EQ(futility_margin(1, 6, 0), 0);
    EXPECT_EQ(futility_margin(1, 9, 0), 0);
    EXPECT_EQ(futility_margin(3, 0, 2), 1024 + 66);
    EXPECT_EQ(futility_margin(5, 100, 0), 2048);
}

TEST(SearchRules, QuiescenceModesByGap) {
    // 700 below alpha with 14 or more pieces: M = 256, d = 444: pawns are not
    // even generated (mode 10), with checks at the first quiescence ply.
    EXPECT_EQ(quies_pick_mode(700, 256, 2), 10);
    EXPECT_EQ(quies_pick_mode(700, 256, 1), 15);
    EXPECT_EQ(quies_pick_mode(0, 256, 3), 11);
    EXPECT_EQ(quies_pick_mode(256 + 2348, 256, 2), 7);
    EXPECT_EQ(quies_pick_mode(256 + 1212, 256, 2), 8);
    EXPECT_EQ(quies_pick_mode(256 + 733, 256, 2), 9);
    EXPECT_EQ(quies_pick_mode(256 + 261, 256, 2), 10);
    Record r;
    ASSERT_TRUE(load(&r.pos, test::START_FEN));
    EXPECT_EQ(quies_margin(&r.pos), 256);
    ASSERT_TRUE(load(&r.pos, "4k3/pppp4/8/8/8/8/PPPP4/R3K3 w - - 0 1"));
    EXPECT_EQ(quies_margin(&r.pos), 256 + 33 * 13);
    ASSERT_TRUE(load(&r.pos, "4k3/8/8/8/8/8/PPP5/4K3 w - - 0 1"));
    EXPECT_EQ(quies_margin(&r.pos), QUEEN_VALUE);
}

TEST(SearchRules, SquareOfThePawn) {
    // White pawn on e4 (rank 3 from 0, d = 4): the square reaches files a-h, ranks 4-8.
    EXPECT_EQ(wp_outofsquare(E4, A4), 0);
    EXPECT_EQ(wp_outofsquare(E4, A3), 1);
    EXPECT_EQ(wp_outofsquare(E4, H8), 0);
    EXPECT_EQ(wp_outofsquare(H6, F7), 0);
    EXPECT_EQ(wp_outofsquare(H6, E8), 1);
    EXPECT_EQ(wp_outofsquare(A7, B8), 0);
    EXPECT_EQ(wp_outofsquare(A7, C8), 1);
}

TEST(SearchRules, PromotionsWorthSearching) {
    Record r;
    ASSERT_TRUE(load(&r.pos, "8/3P4/5k2/8/8/8/8/4K3 w - - 0 1"));
    EXPECT_EQ(unproductive_promotion(&r.pos, make_move(D7, D8, MV_PROMO, W, PAWN, QUEEN)), 0);
    EXPECT_EQ(unproductive_promotion(&r.pos, make_move(D7, D8, MV_PROMO, W, PAWN, ROOK)), 1);
    EXPECT_EQ(unproductive_promotion(&r.pos, make_move(D7, D8, MV_PROMO, W, PAWN, BISHOP)), 1);
    EXPECT_EQ(unproductive_promotion(&r.pos, make_move(D7, D8, MV_PROMO, W, PAWN, KNIGHT)), 1);
    ASSERT_TRUE(load(&r.pos, "8/3P4/4k3/8/8/8/8/4K3 w - - 0 1"));   // Nd8 hits e6
    EXPECT_EQ(unproductive_promotion(&r.pos, make_move(D7, D8, MV_PROMO, W, PAWN, KNIGHT)), 0);
    EXPECT_EQ(unproductive_promotion(&r.pos, make_move(D2, D3, MV_NORMAL, W, PAWN)), 0);
}

struct Search : ::testing::Test {
    static void SetUpTestSuite() { test::search_tables_setup(); }
    Record r;
    std::unique_ptr<score_sheet> sheet = std::make_unique<score_sheet>();
    // The tablebases stay out of these searches (and their state untouched).
    int tb_was = 0;
    void TearDown() override { TB_on = tb_was; }
    void SetUp() override {
        tb_was = TB_on;
        TB_on = 0;
        test::search_tables_setup();
        test::search_tables_fresh();
        Previous_position = 0;
        TIMER_RANG = 0;
    }
    void set(const char* fen) {
        ASSERT_TRUE(load(&r.pos, fen));
        sheet_clear(sheet.get(), fen);
        Search_sheet = sheet.get();
    }
    id_result search(i32 depth, variation* pv) {
        search_param p = param_default;
        setparam_sd(&p, depth);
        p.post = 0;
        search_effort e{};
        return iterative_deepening(&r.pos, sheet.get(), pv, &e, 0, p);
    }
    i32 node(draft d, i32 alpha, i32 beta, i32* draw) {
        i32 stop = 0;
        TIMER_ALLOW_CHECK = 0;
        return absearch(&r.pos, d, 2, alpha, beta, nullptr, nullptr, &stop, draw, 0, 1, 0);
    }
};

// Extensions at a node, from the moves that led to it. Each case plays its
// moves from the FEN and asks for the extension at plies 5.
TEST_F(Search, ExtensionsFromTheMovesThatLedHere) {
    constexpr u32 B = BLACK_BIT;
    struct Case {
        const char* what;
        const char* fen;
        std::vector<u32> moves;
        i32 alpha;
        draft d;
        u32 flags;
        draft reduction;
        draft ext;
        u32 flags_after;
    };
    const u32 qd1h5 = make_move(D1, H5, MV_NORMAL, W, QUEEN), ke8d8 = make_move(E8, D8, MV_NORMAL, B, KING),
              qh5d1 = make_move(H5, D1, MV_NORMAL, W, QUEEN);
    const u32 ra1a8 = make_move(A1, A8, MV_NORMAL, W, ROOK);
    const u32 nxd5 = make_move(E3, D5, MV_NORMAL, W, KNIGHT, 0, KNIGHT),
              nxd5_back = make_move(F6, D5, MV_NORMAL, B, KNIGHT, 0, KNIGHT);
    const u32 e2e4 = make_move(E2, E4, MV_NORMAL, W, PAWN), e7e5 = make_move(E7, E5, MV_NORMAL, B, PAWN);
    const char* queen_fen = "4k3/pp6/8/8/8/8/PP6/3QK3 w - - 0 1";
    const char* rook_fen = "7k/6p1/8/8/8/8/6PP/R5K1 w - - 0 1";
    const char* knights_fen = "4k3/8/5n2/3n4/8/4N3/8/4K3 w - - 0 1";
    // The queen leaves e2 quietly, the rook that masked the e-file checks
    // from e2, and the queen takes it back there with check.
    const u32 qe2a2 = make_move(E2, A2, MV_NORMAL, W, QUEEN), re5e2 = make_move(E5, E2, MV_NORMAL, B, ROOK),
              qxe2 = make_move(A2, E2, MV_NORMAL, W, QUEEN, 0, ROOK);
    const char* cross_fen = "4k3/8/8/4r3/8/8/4Q2K/8 w - - 0 1";
    const Case cases[] = {
        // The queen checks, the king steps aside, the queen goes back with
        // check: two plies, although Black is far too low for the check rule.
        {"check repeated", queen_fen, {qd1h5, ke8d8, qh5d1}, 100, 512, 0, 0, 128, 2u << NF_EXT_SHIFT},
        {"check repeated, alpha 0", queen_fen, {qd1h5, ke8d8, qh5d1}, 0, 512, 0, 0, 0, 0},
        {"check repeated, parent one ply", queen_fen, {qd1h5, ke8d8, qh5d1}, 100, 512, 1u << NF_EXT_SHIFT, 0, 64,
         1u << NF_EXT_SHIFT},
        {"check repeated, parent two plies", queen_fen, {qd1h5, ke8d8, qh5d1}, 100, 512, 2u << NF_EXT_SHIFT, 0, 0, 0},
        // A check answering a check, by a piece going back where it came
        // from: its first move gave no check, so the rule does not apply.
        {"cross-check", cross_fen, {qe2a2, re5e2, qxe2}, 1000, 512, 0, 0, 0, 0},
        {"cross-check, reduction dropped", cross_fen, {qe2a2, re5e2, qxe2}, 1000, 512, 0, 64, 0, 0},
        // A check with one reply: two plies and the single-reply count goes
        // up; a count wrapping to 0 gives one ply.
        {"single reply", rook_fen, {ra1a8}, -5000, 512, 0, 0, 128, 1u | (2u << NF_EXT_SHIFT)},
        {"single reply, count wraps", rook_fen, {ra1a8}, -5000, 512, 3u, 0, 64, 1u << NF_EXT_SHIFT},
        {"check, window far above", rook_fen, {ra1a8}, 5000, 512, 0, 0, 0, 0},
        // A knight taken back by a knight on the same square: one ply below
        // three plies of draft only.
        {"recapture", knights_fen, {nxd5, nxd5_back}, -5000, 128, 0, 0, 64, 1u << NF_EXT_SHIFT},
        {"recapture, deep", knights_fen, {nxd5, nxd5_back}, -5000, 192, 0, 0, 0, 0},
        {"recapture drops the reduction", knights_fen, {nxd5, nxd5_back}, -5000, 128, 0, 64, 64, 1u << NF_EXT_SHIFT},
        // A quiet move keeps the reduction, which comes off the extension.
        {"quiet, reduced", test::START_FEN, {e2e4, e7e5}, 0, 512, 0, 64, -64, 0},
    };
    for (const Case& c : cases) {
        set(c.fen);
        for (u32 m : c.moves) makemove_full(&r.pos, m);
        const node_extension x =
            extension_rules(&r.pos, c.alpha, 5, c.d, c.flags, c.reduction, current_undo(r.pos).in_check != 0);
        EXPECT_EQ(x.ext, c.ext) << c.what;
        EXPECT_EQ(x.flags, c.flags_after) << c.what;
        for (auto m = c.moves.rbegin(); m != c.moves.rend(); ++m) unmakemove(&r.pos, *m);
    }
}

// A null move refuted by a pawn taking a knight: the node keeps the refutation
// where its own move pool looks for it, and the knight's escapes are then
// weighed four times.
TEST_F(Search, RefutedNullMoveOrdersTheEscapesAtItsNode) {
    constexpr u32 B = BLACK_BIT;
    set("r5k1/5ppp/8/3p4/4N3/8/5PPP/3R2K1 w - - 0 1");
    const i32 ev = evaluation(&r.pos, -32161, 32161);
    variation* line = variation_calloc(0);
    i32 stop = 0, draw = 0;
    TIMER_ALLOW_CHECK = 0;
    // Draft 6 plies: the null search gets 1 ply and needs ev >= beta - 250.
    absearch(&r.pos, 384, 2, ev - 1, ev, line, nullptr, &stop, &draw, 0, 1, 0);
    variation_free(0, line);
    EXPECT_EQ(r.pos.null_threat[3], make_move(D5, E4, MV_NORMAL, B, PAWN, 0, KNIGHT));

    const u32 escape = make_move(E4, C3, MV_NORMAL, W, KNIGHT), rook = make_move(D1, D3, MV_NORMAL, W, ROOK);
    histheur_table_clear();
    killer_table_clear_all();
    histheur_table_addmove(rook, 3);     // 9
    histheur_table_addmove(escape, 2);   // 4, times four = 16
    move_pool pool;
    pool_init(&pool, &r.pos, PICK_REGULAR, 6, 2);
    std::vector<u32> order;
    u32 m = 0;
    while (pool_pick(&m, &pool, &r.pos, 2))
        if (m == escape || m == rook) order.push_back(m);
    pool_done(&pool, &r.pos);
    ASSERT_EQ(order.size(), 2u);
    EXPECT_EQ(order[0], escape);
}

// A deep exact entry cuts a node from plies 3 on; the root's children
// (plies 2) search on, though they start from the entry's move.
TEST_F(Search, TableCutOnlyBelowTheRootsChildren) {
    set("r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10");
    const u32 move = make_move(A3, A4, MV_NORMAL, W, PAWN);
    auto node_at = [&](i32 plies) {
        test::search_tables_fresh();
        transref_store(&r.pos, 1234, 20 * 64, PEA_EXACT, move);
        i32 stop = 0, draw = 0;
        TIMER_ALLOW_CHECK = 0;
        return absearch(&r.pos, 3 * 64, plies, -32161, 32161, nullptr, nullptr, &stop, &draw, 0, 1, 0);
    };
    EXPECT_EQ(node_at(3), 1234);
    EXPECT_EQ(node_at(4), 1234);
    EXPECT_LT(node_at(2), 1000);   // the position is about level
}

TEST_F(Search, MatesInOneToThree) {
    struct Case { const char* fen; i32 plies; } cases[] = {
        {"6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1", 1},
        {"7k/8/8/8/8/8/1R6/2R3K1 w - - 0 1", 3},
        {"8/7k/8/8/8/8/1R6/2R3K1 w - - 0 1", 5},
        {"r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - 4 4", 1},
    };
    for (const Case& c : cases) {
        set(c.fen);
        variation pv{};
        const id_result res = search(8, &pv);
        EXPECT_EQ(res.score, 32100 - c.plies) << c.fen;
        ASSERT_GT(pv.n, 0u) << c.fen;
        // The line's moves are legal; when it reaches the end (a table cut
        // may shorten it), the side to move there is mated.
        u32 made[8];
        u32 n = 0;
        variation line = pv;
        while (line.n && n < static_cast<u32>(c.plies)) {
            const u32 m = variation_popfirst(&line);
            if (m == 0 || is_line_end(m)) break;
            ASSERT_TRUE(makemove_verify(&r.pos, m)) << c.fen;
            made[n++] = m;
        }
        ASSERT_GE(n, 1u);
        if (n == static_cast<u32>(c.plies)) {
            EXPECT_EQ(legal_avail(&r.pos, nullptr), 0u) << c.fen;
            EXPECT_TRUE(current_undo(r.pos).in_check) << c.fen;
        }
        while (n) unmakemove(&r.pos, made[--n]);
    }
}

TEST_F(Search, MatedAndStalematedRootsGiveNoMove) {
    for (const char* fen : {"R6k/6pp/8/8/8/8/8/6K1 b - - 0 1", "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1"}) {
        set(fen);
        variation pv{};
        const id_result res = search(5, &pv);
        EXPECT_EQ(pv.n, 0u) << fen;
        EXPECT_EQ(res.score, -32161) << fen;
        EXPECT_EQ(res.plies_completed, 0) << fen;
    }
}

TEST_F(Search, ExcludedAndIncludedRootMoves) {
    set("6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1");
    const u32 mate = make_move(D1, D8, MV_NORMAL, W, ROOK);
    INEX.key = r.pos.key;
    INEX.n_exclude = 1;
    INEX.exclude[0] = mate;
    variation pv{};
    search(4, &pv);
    ASSERT_GT(pv.n, 0u);
    EXPECT_NE(variation_firstmove(&pv), mate);
    INEX.n_exclude = 0;
    INEX.n_include = 1;
    INEX.include[0] = make_move(G1, F1, MV_NORMAL, W, KING);
    search(4, &pv);
    ASSERT_GT(pv.n, 0u);
    EXPECT_EQ(variation_firstmove(&pv), INEX.include[0]);
    INEX.n_include = 0;
    INEX.key = 0;
}

TEST_F(Search, DrawsByRuleAtTheNode) {
    i32 draw = 0;
    // Bare king to move with alpha >= 0: 0 at once.
    set("4k3/8/8/8/8/8/8/R3K3 b - - 0 1");
    EXPECT_EQ(node(320, 0, 100, &draw), 0);
    // King and rook against a bare king, strong side to move, evaluation
    // at least beta: beta.
    set("4k3/8/8/8/8/8/8/R3K3 w - - 0 1");
    const i32 ev = evaluation(&r.pos, -32161, 32161);
    ASSERT_GT(ev, 1);
    EXPECT_EQ(node(320, 0, ev, &draw), ev);
    // A bare enemy king with a window entirely at or below zero scores a draw.
    EXPECT_EQ(node(320, -500, -1, &draw), 0);
    // A repetition on the path scores 0 with the draw flag.
    set(test::START_FEN);
    const u32 moves[4] = {make_move(G1, F3, MV_NORMAL, W, KNIGHT), make_move(G8, F6, MV_NORMAL, BLACK_BIT, KNIGHT),
                          make_move(F3, G1, MV_NORMAL, W, KNIGHT), make_move(F6, G8, MV_NORMAL, BLACK_BIT, KNIGHT)};
    for (u32 m : moves) makemove_full(&r.pos, m);
    EXPECT_EQ(node(320, -100, 100, &draw), 0);
    EXPECT_EQ(draw, 1);
    for (int i = 3; i >= 0; --i) unmakemove(&r.pos, moves[i]);
}

TEST_F(Search, FiftyMoveRuleScalesShallowScores) {
    i32 draw = 0;
    // Below one ply (the key's low bits decide, so use draft 0): the
    // quiescence score, halved at a reversible count of 84.
    set("4k3/4p3/8/8/8/8/4P3/R3K3 w - - 60 80");
    const i32 v60 = node(0, -32161, 32161, &draw);
    EXPECT_EQ(draw, 0);
    set("4k3/4p3/8/8/8/8/4P3/R3K3 w - - 84 80");
    const i32 v84 = node(0, -32161, 32161, &draw);
    EXPECT_EQ(draw, 1);
    EXPECT_EQ(v84, v60 * 16 / 32);
    set("4k3/4p3/8/8/8/8/4P3/R3K3 w - - 68 80");
    EXPECT_EQ(node(0, -32161, 32161, &draw), v60);
}

TEST_F(Search, QuiescenceStandsPatAndSeesStalemate) {
    set("4k3/8/8/8/8/8/8/R3K3 w - - 0 1");
    i32 stop = 0;
    TIMER_ALLOW_CHECK = 0;
    // Stand pat at or above beta returns exactly beta.
    const i32 ev = evaluation(&r.pos, -32161, 32161);
    EXPECT_EQ(quies_search(&r.pos, 2, ev - 500, ev - 3, nullptr, &stop, 1, 0), ev - 3);
    // Black stalemated with a losing evaluation and alpha below 0: 0.
    set("k7/2Q5/1K6/8/8/8/8/8 b - - 0 1");
    EXPECT_EQ(quies_search(&r.pos, 2, -5000, 5000, nullptr, &stop, 1, 0), 0);
    // With alpha at 0 or more there is no stalemate test.
    EXPECT_EQ(quies_search(&r.pos, 2, 10, 5000, nullptr, &stop, 1, 0), 10);
    EXPECT_EQ(stop, 0);
}

TEST_F(Search, FullMoveStackIsNoMate) {
    set(test::START_FEN);
    move_stack& ms = *r.pos.move_stack;
    for (u32 i = 0; i < MVSTACK_LISTS; ++i) ASSERT_NE(reserve_mvmem(&ms, 1), nullptr);
    i32 draw = 0;
    const i32 v = node(320, -32161, 32161, &draw);
    EXPECT_GT(v, -31700);
    EXPECT_LT(v, 31700);
    EXPECT_EQ(ms.lists, MVSTACK_LISTS);
    move_stack_setup(&ms);
}

TEST_F(Search, StoppedSearchKeepsThePreviousIteration) {
    set("r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10");
    search_param p = param_default;
    setparam_sn(&p, 3000);   // stops inside an iteration
    p.post = 0;
    variation pv{};
    search_effort e{};
    const id_result res = iterative_deepening(&r.pos, sheet.get(), &pv, &e, 0, p);
    ASSERT_GT(pv.n, 0u);
    EXPECT_GE(res.plies_completed, 2);
    EXPECT_TRUE(makemove_verify(&r.pos, variation_firstmove(&pv)));
    unmakemove(&r.pos, variation_firstmove(&pv));
    EXPECT_EQ(var_level[0], 0u);
    EXPECT_EQ(r.pos.move_stack->lists, 0u);
    EXPECT_EQ(r.pos.rootlist, nullptr);
}

TEST_F(Search, NearlySpentClockStillGivesAMove) {
    set("r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10");
    search_param p = param_default;
    setparam_remmv_cs(&p, 0, 1, 0);   // 10 ms left
    correct_stolen_time();
    p.post = 0;
    variation pv{};
    search_effort e{};
    iterative_deepening(&r.pos, sheet.get(), &pv, &e, 0, p);
    ASSERT_GT(pv.n, 0u);
    EXPECT_TRUE(makemove_verify(&r.pos, variation_firstmove(&pv)));
    unmakemove(&r.pos, variation_firstmove(&pv));
}

}  // namespace
}  // namespace dravona
