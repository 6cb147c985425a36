// The node searches and iterative deepening: single rules with their
// figures, and whole searches of small positions.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "base/counters.h"
#include "board_check.h"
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

// Which moves a node may search with a late reduction, one condition at a
// time against a quiet move of the last phase at 129/64 plies.
TEST(SearchRules, MovesEligibleForALateReduction) {
    struct Case {
        const char* what;
        i32 phase;
        draft d;
        i32 pv_distance;
        bool check;
        i32 alpha;
        u32 men;
        bool eligible;
    } cases[] = {
        {"quiet move of the last phase", 2, 129, 0, false, 0, 32, true},
        {"deepest draft, far from the line", 2, 4032, 40, false, 0, 3, true},
        {"good capture or evasion (first phase)", 0, 129, 0, false, 0, 32, false},
        {"killer (second phase)", 1, 129, 0, false, 0, 32, false},
        {"exactly two plies", 2, 128, 0, false, 0, 32, false},
        {"path forbids reductions", 2, 129, -1, false, 0, 32, false},
        {"gives check", 2, 129, 0, true, 0, 32, false},
        {"alpha below -512 with five men", 2, 129, 0, false, -513, 5, false},
        {"alpha at -512 with five men", 2, 129, 0, false, -512, 5, true},
        {"alpha below -512 with six men", 2, 129, 0, false, -513, 6, true},
        {"alpha at -infinity with bare kings and a pawn", 2, 129, 0, false, -32161, 3, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(reduction_eligible(c.phase, c.d, c.pv_distance, c.check, c.alpha, c.men), c.eligible) << c.what;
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

// The draft of the table entry of the position after the move, -1 without
// one. A child cut to less than a ply goes to the quiescence search, which
// stores draft 0; a child searched with its whole ply stores its draft
// argument, or nothing when it is pruned outright.
i32 child_entry_draft(position_record* pos, u32 move) {
    makemove_full(pos, move);
    i32 score = 0, d = -1;
    u32 bound = 0, hm = 0;
    if (!tra_retrieve(pos, &score, &d, &bound, &hm)) d = -1;
    unmakemove(pos, move);
    return d;
}

u32 child_key_bits(position_record* pos, u32 move) {
    makemove_full(pos, move);
    const u32 bits = static_cast<u32>(pos->key & 63);
    unmakemove(pos, move);
    return bits;
}

// Counters of the cutoff statistics for the root's children (plies 2).
constexpr u32 CUTS_PLY2 = CNT_CUTS_BY_PLY + 2, MOVE_NUMBERS_PLY2 = CNT_CUT_MOVES_BY_PLY + 2;

void clear_cutoff_counters() {
    globc[0].c[CUTS_PLY2] = 0;
    globc[0].c[MOVE_NUMBERS_PLY2] = 0;
}

// White's rook stands where two pawns take it, with seven men on the board
// (no futility pruning, and Black has no piece for a null move). Searched at
// 130/64 plies with a window far above the evaluation, every move fails low;
// a child given a whole ply stores draft 66 or is pruned, while a child cut
// down by a whole ply has 2/64 left and goes to the quiescence search (its
// key's low bits are 2 or more), which stores draft 0. The killers and the
// history counters fix the order: first killer, second killer, then Rd8+,
// Ra5, Kf2 by history, then the rest.
struct Reductions : Search {
    static constexpr const char* FEN = "6k1/p7/2p1p3/3R4/8/8/6P1/6K1 w - - 0 1";
    const u32 rd1 = make_move(D5, D1, MV_NORMAL, W, ROOK), kf1 = make_move(G1, F1, MV_NORMAL, W, KING);
    const u32 rd8 = make_move(D5, D8, MV_NORMAL, W, ROOK), rg5 = make_move(D5, G5, MV_NORMAL, W, ROOK);
    const u32 ra5 = make_move(D5, A5, MV_NORMAL, W, ROOK), kf2 = make_move(G1, F2, MV_NORMAL, W, KING);
    const u32 kh1 = make_move(G1, H1, MV_NORMAL, W, KING);
    const u32 g3 = make_move(G2, G3, MV_NORMAL, W, PAWN), g4 = make_move(G2, G4, MV_NORMAL, W, PAWN);

    void order(std::initializer_list<u32> killers, std::initializer_list<std::pair<u32, i32>> history) {
        test::search_tables_fresh();
        for (u32 k : killers) killer_table_addmove(0, 2, k);
        for (auto [m, depth] : history) histheur_table_addmove(m, depth);
    }
    i32 run(const char* fen, draft d, i32 alpha_over_ev, i32 pv_distance) {
        set(fen);
        const i32 ev = evaluation(&r.pos, -32161, 32161);
        i32 stop = 0, draw = 0;
        TIMER_ALLOW_CHECK = 0;
        clear_cutoff_counters();
        return absearch(&r.pos, d, 2, ev + alpha_over_ev, ev + alpha_over_ev + 1, nullptr, nullptr, &stop, &draw,
                        0, pv_distance, 0) -
               ev;
    }
    // The moves whose child went to the quiescence search.
    std::vector<u32> cut_to_quiescence() {
        std::vector<u32> out;
        for (u32 m : test::legal_moves(&r.pos))
            if (child_entry_draft(&r.pos, m) == 0) out.push_back(m);
        return out;
    }
};

TEST_F(Reductions, LateQuietMovesLoseAPlyFromTheThirdEligibleOn) {
    set(FEN);
    // Ra5 would go to the quiescence search with half a ply off (34/64 is
    // not above its key's low bits), Kf2 keeps its ply with half a ply off.
    ASSERT_GE(child_key_bits(&r.pos, ra5), 34u);
    ASSERT_LT(child_key_bits(&r.pos, kf2), 34u);
    const std::vector<u32> all = test::legal_moves(&r.pos);
    ASSERT_EQ(all.size(), 20u);

    // Killers and checks are never reduced nor counted; Ra5, the first
    // eligible move, keeps its ply; Kf2, the second, loses half a ply; every
    // later quiet move loses a whole ply.
    order({kf1, rd1}, {{rd8, 3}, {ra5, 2}, {kf2, 1}});
    EXPECT_EQ(run(FEN, 130, 600, 1), 600);
    std::vector<u32> want;
    for (u32 m : all)
        if (m != kf1 && m != rd1 && m != rd8 && m != rg5 && m != ra5 && m != kf2) want.push_back(m);
    EXPECT_EQ(cut_to_quiescence(), want);
    EXPECT_EQ(child_entry_draft(&r.pos, rd8), 66);   // a check keeps its ply
    EXPECT_EQ(child_entry_draft(&r.pos, rg5), 66);

    // The same two moves as ordinary quiet moves come late and are reduced.
    order({}, {{rd8, 3}, {ra5, 2}, {kf2, 1}});
    run(FEN, 130, 600, 1);
    const std::vector<u32> cut = cut_to_quiescence();
    EXPECT_EQ(std::count(cut.begin(), cut.end(), kf1), 1);
    EXPECT_EQ(std::count(cut.begin(), cut.end(), rd1), 1);
    EXPECT_EQ(std::count(cut.begin(), cut.end(), ra5), 0);
    EXPECT_EQ(cut.size(), 16u);
}

TEST_F(Reductions, NoneAtTwoPliesOnAForbiddingPathOrInCheck) {
    struct Case { const char* what; const char* fen; draft d; i32 pv_distance; } cases[] = {
        {"two plies", FEN, 128, 1},
        {"path forbids reductions", FEN, 130, -1},
        // Five evasions of a rook check; the check extends the node to 130.
        {"in check", "6k1/p7/2p1p3/3R4/8/2B5/6P1/r5K1 w - - 0 1", 66, 1},
    };
    for (const Case& c : cases) {
        order({}, {});
        EXPECT_EQ(run(c.fen, c.d, 600, c.pv_distance), 600) << c.what;
        EXPECT_EQ(cut_to_quiescence(), std::vector<u32>{}) << c.what;
    }
}

// A window 600 below the evaluation: the king and pawn moves leave the rook
// to be taken and fail low, Rd1 saves it. Ordered fourth in the loop it is
// the third eligible move and loses a whole ply, its quiescence score beats
// alpha, and the search of it again with the whole ply leaves draft 66.
TEST_F(Reductions, AReducedMoveThatBeatsAlphaIsSearchedAgainInFull) {
    set(FEN);
    ASSERT_GE(child_key_bits(&r.pos, rd1), 2u);
    order({kf1, kh1}, {{g3, 3}, {g4, 2}, {rd1, 1}});
    EXPECT_GT(run(FEN, 130, -600, 1), -600);
    EXPECT_EQ(globc[0].c[CUTS_PLY2].load(), 1u);
    EXPECT_EQ(globc[0].c[MOVE_NUMBERS_PLY2].load(), 4u);   // second killer, g3, g4, Rd1
    EXPECT_EQ(child_entry_draft(&r.pos, rd1), 66);
    EXPECT_EQ(child_entry_draft(&r.pos, g4), 66);   // half a ply off: still a whole ply
}

// Rd8 mates; the pool lists it late. With a window that only a mate beats and
// beta below the mate, every node at the root's children that searches the
// mate is cut there, and the cutoff statistics tell at which move. The two
// pawn captures come before the mate even once it is a killer, so the mate
// counts as move 1 only when it is tried before the pool.
TEST_F(Search, IterativeDeepeningInsideAPvNode) {
    const char* fen = "6k1/5ppp/8/8/8/6p1/5PPP/3R2K1 w - - 0 1";
    const u32 h3 = make_move(H2, H3, MV_NORMAL, W, PAWN);
    enum First { NONE, HASH_MOVE, FOLLOWED };
    struct Run { u64 cuts, move_numbers; i32 v; };
    auto node_run = [&](draft d, bool pv, bool with_line, First first) {
        set(fen);
        test::search_tables_fresh();
        const i32 alpha = evaluation(&r.pos, -32161, 32161) + 500;
        const i32 beta = pv ? 20000 : alpha + 1;
        variation* line = with_line ? variation_calloc(0) : nullptr;
        variation* follow = nullptr;
        if (first == FOLLOWED) {
            follow = variation_calloc(0);
            variation_append(follow, h3);
        } else if (first == HASH_MOVE) {
            transref_store(&r.pos, 0, 0, PEA_EXACT, h3);
        }
        i32 stop = 0, draw = 0;
        TIMER_ALLOW_CHECK = 0;
        clear_cutoff_counters();
        const i32 v = absearch(&r.pos, d, 2, alpha, beta, line, follow, &stop, &draw, 0, 1, 0);
        if (follow) variation_free(0, follow);
        if (line) variation_free(0, line);
        return Run{globc[0].c[CUTS_PLY2].load(), globc[0].c[MOVE_NUMBERS_PLY2].load(), v};
    };
    // The node alone, and its inner search at one ply (192 - 128).
    const Run plain = node_run(192, true, false, NONE);
    const Run inner = node_run(64, true, true, NONE);
    ASSERT_EQ(plain.cuts, 1u);
    ASSERT_GT(plain.move_numbers, 1u);   // the pool does not list the mate first
    ASSERT_EQ(inner.cuts, 1u);
    // Open window, a line wanted and nothing known to start with: the inner
    // search runs first and cuts on its own; its answer is then the node's
    // first move, which cuts at once.
    const Run iid = node_run(192, true, true, NONE);
    EXPECT_EQ(iid.cuts, 2u);
    EXPECT_EQ(iid.move_numbers, inner.move_numbers + 1);
    EXPECT_EQ(iid.v, 32098);
    // No inner search: a null window, no line, only two plies, a hash move or
    // a followed line to try first.
    struct Case { const char* what; draft d; bool pv, line; First first; } none[] = {
        {"null window", 192, false, true, NONE},
        {"no line", 192, true, false, NONE},
        {"two plies", 128, true, true, NONE},
        {"hash move", 192, true, true, HASH_MOVE},
        {"followed line", 192, true, true, FOLLOWED},
    };
    for (const Case& c : none) EXPECT_EQ(node_run(c.d, c.pv, c.line, c.first).cuts, 1u) << c.what;

    // The depth that decides is the one before the node's own extension. In
    // check with two replies (Rxe1, Kf2) the node gains a ply; taking the rook
    // clears beta, so every node here that searches cuts on it.
    set("6k1/5ppp/8/8/8/8/4R1PP/4r1K1 w - - 0 1");
    auto checked_node = [&](draft d) {
        test::search_tables_fresh();
        const i32 ev = evaluation(&r.pos, -32161, 32161);
        variation* line = variation_calloc(0);
        i32 stop = 0, draw = 0;
        TIMER_ALLOW_CHECK = 0;
        clear_cutoff_counters();
        absearch(&r.pos, d, 2, ev, ev + 600, line, nullptr, &stop, &draw, 0, 1, 0);
        variation_free(0, line);
        return globc[0].c[CUTS_PLY2].load();
    };
    EXPECT_EQ(checked_node(128), 1u);   // 192 with the extension, 128 without
    EXPECT_EQ(checked_node(192), 2u);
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
    EXPECT_EQ(variation_level(0), 0u);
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
