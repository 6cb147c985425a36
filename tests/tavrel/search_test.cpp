// The node searches: the tables and rules they are built from, pinned with
// their figures, and the searches themselves on small positions.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "eval.h"
#include "lmr.h"
#include "tavrel_test_util.h"
#include "search.h"
#include "think.h"
#include "tt.h"
#include "uci.h"

namespace {

using namespace tavrel;
using tavrel_test::find_move;
using tavrel_test::from_fen;
using tavrel_test::square;
using tavrel_test::text;

// Searches run as the think driver sets them up, without polling the input.
class Search : public ::testing::Test {
protected:
    void SetUp() override {
        tavrel_test::init_tables();
        settings = settings_block{};
        tt_alloc(tt, 1);
        tt_clear(tt);
        build_futility_margins(settings.futility_margins);
        build_move_number_margins(settings.move_number_futility);
        build_threat_margins(settings.selective_threat_multiplier);
        reset_history_and_gains();
        lmr_tables_init();
        clear_killers();
        search_control = search_control_block{};
        search_control.polling_off = 1;
        search_control.hard_deadline = 1e18;
    }
    void TearDown() override {
        tt_free(tt);
        settings = settings_block{};
        search_control = search_control_block{};
    }

    // A line of moves played from `fen`; the positions stay linked through
    // their parents, as the game history is.
    const position& play(const char* fen, const std::vector<const char*>& moves) {
        line_.clear();
        line_.reserve(moves.size() + 1);
        line_.push_back(from_fen(fen));
        for (const char* m : moves) {
            position next;
            const move mv = find_move(line_.back(), m);
            EXPECT_NE(mv, 0u) << m;
            make_move(line_.back(), next, mv);
            next.in_check = attack_map_in_check(next, side_to_move(next));
            line_.push_back(next);
        }
        return line_.back();
    }
    std::vector<position> line_;
};

// ---- tables ----

TEST_F(Search, MarginTablesHoldTheirFigures) {
    const int futility[12] = {50, 60, 72, 86, 103, 124, 149, 179, 214, 257, 309, 371};
    for (int k = 0; k < 12; ++k) EXPECT_EQ(settings.futility_margins[k], futility[k]) << k;

    const struct {
        int k, margin;
    } move_number[] = {{0, 60}, {1, 40}, {2, 31}, {4, 20}, {9, 0}, {16, -20}, {100, -140}};
    for (const auto& c : move_number) EXPECT_EQ(move_number_margin[c.k], c.margin) << c.k;

    const int threat[20] = {0, 50, 59, 66, 71, 75, 78, 81, 84, 87, 89, 91, 93, 95, 97, 98, 100, 102, 103, 104};
    for (int k = 0; k < 20; ++k) EXPECT_EQ(threat_margin[k], threat[k]) << k;
}

TEST_F(Search, DeltaValuesRunFromOpeningToEndgameRow) {
    const int row0[7] = {0, 105, 390, 425, 620, 1180, 10000};
    const int row12[7] = {0, 93, 370, 400, 560, 1080, 10000};
    const int row24[7] = {0, 80, 350, 375, 500, 980, 10000};
    for (int k = 0; k < 7; ++k) {
        EXPECT_EQ(delta_piece_value[0][k], row0[k]) << k;
        EXPECT_EQ(delta_piece_value[12][k], row12[k]) << k;
        EXPECT_EQ(delta_piece_value[24][k], row24[k]) << k;
    }
    const int units[7] = {0, 2, 6, 7, 10, 19, 999};
    for (int k = 0; k < 7; ++k) EXPECT_EQ(exchange_unit[k], units[k]);
}

// ---- rules ----

TEST(SearchRules, NullMoveReductionAndChildDepth) {
    const struct {
        int depth, e_over_beta, r, child;
    } cases[] = {
        {6, 0, 3, -2}, {12, 0, 3, 4}, {16, 0, 4, 6}, {12, 111, 4, 2}, {12, 110, 3, 4}, {24, 0, 5, 12}, {7, 0, 3, -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(null_move_reduction(c.depth, 100 + c.e_over_beta, 100), c.r) << c.depth;
        EXPECT_EQ(null_move_child_depth(c.depth, 100 + c.e_over_beta, 100), c.child) << c.depth;
    }
}

TEST(SearchRules, ReducedDepthSkipsTwoAndThreeHalfPlies) {
    EXPECT_EQ(reduced_depth(10, 3), 5);
    EXPECT_EQ(reduced_depth(8, 2), 4);
    EXPECT_EQ(reduced_depth(7, 2), 0);   // 3
    EXPECT_EQ(reduced_depth(6, 2), 0);   // 2
    EXPECT_EQ(reduced_depth(6, 3), 1);
    EXPECT_EQ(reduced_depth(5, 4), -1);
}

TEST(SearchRules, HashBoundCutsAgainstBeta) {
    EXPECT_TRUE(tt_bound_cuts(BOUND_LOWER, 120, 100));
    EXPECT_TRUE(tt_bound_cuts(BOUND_LOWER, 100, 100));
    EXPECT_FALSE(tt_bound_cuts(BOUND_LOWER, 99, 100));
    EXPECT_TRUE(tt_bound_cuts(BOUND_UPPER, 99, 100));
    EXPECT_FALSE(tt_bound_cuts(BOUND_UPPER, 100, 100));
    EXPECT_TRUE(tt_bound_cuts(BOUND_EXACT, 99, 100));
    EXPECT_TRUE(tt_bound_cuts(BOUND_EXACT, 100, 100));
}

TEST_F(Search, StaticPruningThresholds) {
    // 20 + 5 × 5 + threat_margin[17] = 147.
    EXPECT_FALSE(static_cut_unconditional(247, 100));
    EXPECT_TRUE(static_cut_unconditional(248, 100));
    // Depth 4: 10 + 5 × 2 + threat_margin[T].
    EXPECT_TRUE(static_cut_threat(120, 100, 4, 0));
    EXPECT_FALSE(static_cut_threat(119, 100, 4, 0));
    EXPECT_TRUE(static_cut_threat(198, 100, 4, 6));
    EXPECT_FALSE(static_cut_threat(197, 100, 4, 6));
}

TEST_F(Search, ThreatEstimateIsTheWorstExchangeLoss) {
    const struct {
        const char* fen;
        int threat;
    } cases[] = {
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 0},
        {"4k3/8/8/4p3/3N4/8/8/4K3 w - - 0 1", 6},         // undefended knight attacked by a pawn
        {"4k3/8/8/4p3/3N4/2P5/8/4K3 w - - 0 1", 5},       // the pawn takes back
        {"4k3/8/8/4p3/3Q4/8/8/4K3 w - - 0 1", 19},        // queen attacked by a pawn
        {"4k3/8/8/8/8/8/p7/4K3 w - - 0 1", 15},           // a pawn about to promote
        {"4k3/p7/8/8/8/8/8/4K3 b - - 0 1", 0},            // Black's own pawn on its second rank
        {"4k3/8/8/3n4/8/8/8/3RK3 b - - 0 1", 6},           // Black's knight on an open file
        {"4k3/3n4/8/8/8/8/8/3RK3 b - - 0 1", 1},           // the king takes back the rook
    };
    for (const auto& c : cases) EXPECT_EQ(threat_estimate(from_fen(c.fen)), c.threat) << c.fen;
}

TEST_F(Search, PassedZoneIsTheOpponentHalfNoPawnCanReach) {
    const u64 hit = bit(square("d5")) | bit(square("e5")) | bit(square("f5")) | bit(square("d6")) | bit(square("e6")) | bit(square("f6"));
    EXPECT_EQ(passed_zone(from_fen("4k3/4p3/8/8/8/8/8/4K3 w - - 0 1")), 0xffffffff00000000ULL & ~hit);
    const u64 white = bit(square("a3")) | bit(square("b3")) | bit(square("a4")) | bit(square("b4"));
    EXPECT_EQ(passed_zone(from_fen("4k3/8/8/8/8/8/P7/4K3 b - - 0 1")), 0x00000000ffffffffULL & ~white);
}

TEST_F(Search, RepetitionWalksBackToTheLastSetUpOrNullMove) {
    const char* start = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
    // The knights go out and back: the child repeats the position set up from text.
    play(start, {"g1f3", "g8f6", "f3g1", "f6g8"});
    EXPECT_EQ(repeats_earlier_position(line_[3], line_[4]), 1);
    play(start, {"g1f3", "g8f6", "f3g1", "f6e4"});
    EXPECT_EQ(repeats_earlier_position(line_[3], line_[4]), 0);

    // The same placement four plies back, but across a null move: no repetition.
    std::vector<position> p(5);
    p[0] = from_fen(start);
    make_move(p[0], p[1], find_move(p[0], "g1f3"));
    make_move(p[1], p[2], 0);
    make_move(p[2], p[3], find_move(p[2], "f3g1"));
    make_move(p[3], p[4], 0);
    ASSERT_EQ(p[4].key, p[0].key);
    EXPECT_EQ(repeats_earlier_position(p[3], p[4]), 0);

    EXPECT_EQ(repetition_score(0), -5);
    EXPECT_EQ(repetition_score(4), -5);
    EXPECT_EQ(repetition_score(1), 5);
    settings.draw_score = 20;
    EXPECT_EQ(repetition_score(2), 20);
    EXPECT_EQ(repetition_score(3), -20);
}

TEST(SearchRules, MateAndCentipawnTexts) {
    const struct {
        int score;
        const char* text;
    } cases[] = {
        {31999, "mate 1"}, {31997, "mate 2"}, {31998, "mate 2"}, {-31998, "mate -1"}, {-31996, "mate -2"},
        {-32000, "mate -1"}, {150, "cp 150"}, {-7, "cp -7"}, {31800, "cp 31800"}, {31801, "mate 100"},
    };
    for (const auto& c : cases) {
        char out[SCORE_TEXT_SIZE];
        score_text(c.score, out);
        EXPECT_STREQ(out, c.text) << c.score;
    }
}

TEST(SearchRules, PvExtensions) {
    // In check with two replies: the first reply +2, the second +1.
    EXPECT_EQ(pv_extension(true, 2, true, false, false, -1, false), 2);
    EXPECT_EQ(pv_extension(true, 2, false, false, false, -1, false), 1);
    EXPECT_EQ(pv_extension(true, 3, true, false, false, -1, false), 1);
    EXPECT_EQ(pv_extension(true, 10, false, false, false, -1, false), 0);
    EXPECT_EQ(pv_extension(false, 10, false, true, false, -1, false), 1);
    EXPECT_EQ(pv_extension(false, 10, false, true, true, -1, false), 2);
    EXPECT_EQ(pv_extension(false, 10, false, false, false, 0, false), 2);   // even exchange
    EXPECT_EQ(pv_extension(false, 10, false, false, false, 2, false), 1);   // winning capture
    EXPECT_EQ(pv_extension(false, 10, false, false, false, -1, true), 1);   // singular
    EXPECT_EQ(pv_extension(false, 10, false, true, false, 3, true), 2);     // capped
}

TEST(SearchRules, EasyMoveStandsOutBy150) {
    const root_move clear_gap[2] = {{1, 120}, {2, -40}};
    const root_move close[2] = {{1, 120}, {2, -20}};
    const root_move just_over[2] = {{1, 120}, {2, -31}};   // 151 below
    const root_move exactly[2] = {{1, 120}, {2, -30}};     // 150 below: not enough
    const root_move alone[1] = {{7, 5}};
    EXPECT_EQ(easy_move_of(clear_gap, 2), 1u);
    EXPECT_EQ(easy_move_of(close, 2), 0u);
    EXPECT_EQ(easy_move_of(just_over, 2), 1u);
    EXPECT_EQ(easy_move_of(exactly, 2), 0u);
    // A forced move is easy: searching it longer cannot change the answer.
    EXPECT_EQ(easy_move_of(alone, 1), 7u);
    EXPECT_EQ(easy_move_of(alone, 0), 0u);
}

TEST(SearchRules, AspirationWindowAndItsWidening) {
    window w = aspiration_window(20, 10, 40);   // (10 + 30) / 2 + 16 = 36
    EXPECT_EQ(w.alpha, -16);
    EXPECT_EQ(w.beta, 56);
    w = aspiration_window(20, 20, 20);          // at least 16
    EXPECT_EQ(w.alpha, 4);
    EXPECT_EQ(w.beta, 36);
    w = aspiration_window(31995, 31995, 31995);
    EXPECT_EQ(w.beta, 32001);

    w = widen_after_fail_high(60, window{-16, 56});
    EXPECT_EQ(w.alpha, 59);
    EXPECT_EQ(w.beta, 167);   // 59 + 1.5 × 72
    w = widen_after_fail_low(-20, window{-16, 56});
    EXPECT_EQ(w.alpha, -127);
    EXPECT_EQ(w.beta, -19);
    w = widen_after_fail_high(31990, window{31900, 31980});
    EXPECT_EQ(w.beta, 32001);
    w = widen_after_fail_low(-31990, window{-31980, -31900});
    EXPECT_EQ(w.alpha, -32001);
}

TEST(SearchRules, PvTextEndsAtTheFirstNullMoveOrAtSixtyFourMoves) {
    const move pv[4] = {make_move_word(square("e2"), square("e4"), MK_DOUBLE_PUSH), make_move_word(square("e7"), square("e5")),
                        make_move_word(square("b7"), square("b8"), MK_PROMO_KNIGHT), 0};
    char text[PV_TEXT_SIZE];
    pv_to_text(pv, text);
    EXPECT_STREQ(text, "e2e4 e7e5 b7b8n ");
    const move none[1] = {0};
    pv_to_text(none, text);
    EXPECT_STREQ(text, "");

    // 64 moves without a terminator: all 64, and no more.
    std::vector<move> full(80, make_move_word(square("a7"), square("a8"), MK_PROMO_QUEEN));
    pv_to_text(full.data(), text);
    EXPECT_EQ(std::strlen(text), 64u * 6);
}

// ---- the searches ----

TEST_F(Search, HashEntryCutsAZeroWindowNodeOnlyWhenDeepEnough) {
    position pos = from_fen("r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3");
    tt_store(tt, pos.key, 6, 120, BOUND_LOWER, 0, 0);
    move best[2];
    search_control.node_count = 0;
    EXPECT_EQ(search_zw(pos, 100, 6, 1, best, 0, 0), 120);
    EXPECT_EQ(search_control.node_count, 0u);
    search_zw(pos, 100, 8, 1, best, 0, 0);
    EXPECT_GT(search_control.node_count, 0u);

    // A mate stored as a distance from the node comes back counted from the root.
    tt_clear(tt);
    tt_store(tt, pos.key, 10, 31999, BOUND_LOWER, 0, 0);
    EXPECT_EQ(search_zw(pos, 100, 6, 5, best, 0, 0), 31994);
}

TEST_F(Search, ZeroWindowAtDepthOneIsTheQuiescenceSearch) {
    const char* fens[] = {
        "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3",
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    };
    for (const char* fen : fens)
        for (int beta : {-200, 0, 35, 300}) {
            position a = from_fen(fen), b = from_fen(fen);
            move best[2];
            tt_clear(tt);
            const int zw = search_zw(a, beta, 1, 1, best, 0, 0);
            tt_clear(tt);
            const int q = search_quiesce(b, beta - 1, beta, 0, 1, best);
            EXPECT_EQ(zw, q) << fen << " beta " << beta;
        }
}

TEST_F(Search, CapturesOnlyPickerFallsBackOnTheEvaluation) {
    // Black is stalemated, a queen down.
    position pos = from_fen("7k/5Q2/6K1/8/8/8/8/8 b - - 0 1");
    const int eval = evaluate(pos);
    move best[2];
    // Far below beta the node keeps its evaluation, legal moves or none.
    EXPECT_EQ(search_zw(pos, eval + 500, 2, 1, best, 0, 0), eval);
    tt_clear(tt);
    // Close enough to beta it looks at every move, finds none: stalemate.
    EXPECT_EQ(search_zw(pos, eval + 50, 2, 1, best, 0, 0), 0);
}

TEST_F(Search, QuiescenceRules) {
    // Mated: at any depth the evasions are searched and none is found.
    position mated = from_fen("7k/6Q1/6K1/8/8/8/8/8 b - - 0 1");
    move best[2];
    EXPECT_EQ(search_quiesce(mated, -SCORE_INFINITY, SCORE_INFINITY, -60, 3, best), 3 - SCORE_MATE);
    // Not in check, deeper than -59: the evaluation at once, with a queen en prise.
    position free_queen = from_fen("1r2k3/8/8/3q4/4P3/8/8/R3K3 w - - 0 1");
    const int eval = evaluate(free_queen);
    EXPECT_EQ(search_quiesce(free_queen, -SCORE_INFINITY, SCORE_INFINITY, -60, 3, best), eval);
    EXPECT_GT(search_quiesce(free_queen, -SCORE_INFINITY, SCORE_INFINITY, -2, 3, best), eval + 300);
    EXPECT_EQ(text(best[0]), "e4d5");

    // Below -14 only the square the opponent's last move came from is looked at.
    const position& after = play("1r1qk3/8/8/8/4P3/8/8/R3K3 b - - 0 1", {"d8d5"});
    position pos = after;
    const int stand = evaluate(pos);
    EXPECT_EQ(search_quiesce(pos, -SCORE_INFINITY, SCORE_INFINITY, -16, 3, best), stand);
    EXPECT_GT(search_quiesce(pos, -SCORE_INFINITY, SCORE_INFINITY, -14, 3, best), stand + 300);
}

TEST_F(Search, RootOfAMatedStalematedOrRestrictedPosition) {
    move pv[PV_LENGTH];
    position mated = from_fen("7k/6Q1/6K1/8/8/8/8/8 b - - 0 1");
    EXPECT_EQ(search_root(mated, 2, -SCORE_INFINITY, SCORE_INFINITY, pv, ""), -SCORE_MATE);
    EXPECT_EQ(pv[0], 0u);
    position stalemate = from_fen("7k/5Q2/6K1/8/8/8/8/8 b - - 0 1");
    EXPECT_EQ(search_root(stalemate, 2, -SCORE_INFINITY, SCORE_INFINITY, pv, ""), 0);
    EXPECT_EQ(pv[0], 0u);

    position start = from_fen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    search_root(start, 2, -SCORE_INFINITY, SCORE_INFINITY, pv, "e2e4 ");
    EXPECT_EQ(text(pv[0]), "e2e4");
    search_root(start, 4, -SCORE_INFINITY, SCORE_INFINITY, pv, "a2a3 h2h3 ");
    EXPECT_TRUE(text(pv[0]) == "a2a3" || text(pv[0]) == "h2h3") << text(pv[0]);
    // A list that names no legal move searches nothing.
    EXPECT_EQ(search_root(start, 2, -SCORE_INFINITY, SCORE_INFINITY, pv, "e2e5 "), 0);
    EXPECT_EQ(pv[0], 0u);
    position checked = from_fen("4k3/8/8/8/8/8/4r3/4K3 w - - 0 1");
    EXPECT_EQ(search_root(checked, 2, -SCORE_INFINITY, SCORE_INFINITY, pv, "a1a2 "), -SCORE_MATE);
}

TEST_F(Search, RootScoresARepeatingMoveAsTheDrawScore) {
    const position& root = play("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", {"g1f3", "g8f6", "f3g1"});
    position pos = root;
    pos.pst_sum = compute_pst_sum(pos);
    pos.phase = compute_phase(pos);
    move pv[PV_LENGTH];
    EXPECT_EQ(search_root(pos, 2, -SCORE_INFINITY, SCORE_INFINITY, pv, "f6g8 "), -5);
    settings.draw_score = 30;
    EXPECT_EQ(search_root(pos, 4, -SCORE_INFINITY, SCORE_INFINITY, pv, "f6g8 "), 30);
}

TEST_F(Search, FirstIterationScoresEveryRootMoveAndFindsTheEasyMove) {
    // Only one move keeps the queen: it stands out.
    position pos = from_fen("4k3/8/8/3q4/4P3/8/8/4K3 w - - 0 1");
    move pv[PV_LENGTH];
    search_root(pos, 2, -SCORE_INFINITY, SCORE_INFINITY, pv, "e4d5 e4e5 e1d1 e1e2 e1f1 e1d2 e1f2 ");
    EXPECT_EQ(text(search_control.easy_move), "e4d5");
    EXPECT_EQ(root_list[0].m, search_control.easy_move);
    for (int i = 1; i < root_count; ++i) EXPECT_GE(root_list[i - 1].score, root_list[i].score);

    position start = from_fen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    std::string all;
    for (const char* m : {"a2a3", "b2b3", "c2c3", "d2d3", "e2e3", "f2f3", "g2g3", "h2h3", "a2a4", "b2b4", "c2c4", "d2d4",
                          "e2e4", "f2f4", "g2g4", "h2h4", "b1a3", "b1c3", "g1f3", "g1h3"})
        all += std::string(m) + " ";
    search_root(start, 2, -SCORE_INFINITY, SCORE_INFINITY, pv, all.c_str());
    EXPECT_EQ(root_count, 20);
    EXPECT_EQ(search_control.easy_move, 0u);
}

TEST_F(Search, PvNodeThatFailsLowCreditsItsBestQuietMove) {
    // Every White move of the start position is quiet and far below alpha. At
    // depth 4 the children are zero-window nodes whose own children are
    // quiescence nodes, so only this node touches White's history: its best
    // move gets (4 / 2)^2 = 4 good points, the quiet moves searched before it bad ones.
    position pos = from_fen(START_FEN);
    move pv[PV_LENGTH];
    const int v = search_pv(pos, 1000, 2000, 4, 1, pv);
    ASSERT_LE(v, 1000);   // failed low: no move reached alpha
    EXPECT_EQ(pv[0], 0u);
    u64 good = 0;
    for (int k = 0; k < 8; ++k)
        for (int s = 0; s < 64; ++s) good += history_good[WHITE][k][s];
    EXPECT_EQ(good, 4u);
}

TEST_F(Search, InCheckNodesLeaveTheOrdinaryKillersAlone) {
    // White is in check from a rook; it has a quiet king move and a block.
    position checked = from_fen("4k3/8/8/8/8/8/3R1PP1/r5K1 w - - 0 1");
    ASSERT_EQ(checked.in_check, 1);
    move best[2];
    for (int beta : {-500, 0, 500}) search_zw(checked, beta, 6, 3, best, 0, 0);
    EXPECT_EQ(killers[3][0], 0u);
    EXPECT_EQ(killers[3][1], 0u);
}

TEST_F(Search, DeepPliesStayInsideTheTables) {
    const char* fen = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";
    move best[2];
    move pv[PV_LENGTH];
    for (int ply : {120, 127, 128, 150, MAX_PLY - 3}) {
        position a = from_fen(fen), b = from_fen(fen), c = from_fen(fen);
        search_zw(a, 20, 8, ply, best, 0, 0);
        const int v = search_pv(b, -100, 100, 8, ply, pv);
        EXPECT_GT(v, -MATE_BOUND) << ply;
        EXPECT_LT(v, MATE_BOUND) << ply;
        search_quiesce(c, -100, 100, 0, ply, best);
    }
    // At the ply limit the static evaluation comes back without a search.
    position d = from_fen(fen);
    search_control.node_count = 0;
    EXPECT_EQ(search_pv(d, -100, 100, 8, MAX_PLY, pv), evaluate(d));
    EXPECT_EQ(search_control.node_count, 0u);
}

// The options store any int; none may overflow the search's arithmetic (the
// sanitizer build checks) or make it answer nonsense.
TEST_F(Search, ExtremeOptionValuesKeepTheArithmeticSound) {
    const char* fen = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";
    for (int v : {INT_MIN, -1000, 0, 1000, INT_MAX}) {
        settings.draw_score = v;
        settings.move_number_futility = v;
        settings.selective_threat_multiplier = v;
        settings.selective_increment = v;
        settings.selectivity_base_margin = v;
        settings.hard_moves_one = v;
        settings.hard_moves_two = v;
        settings.history_max_count = v;
        settings.hard_prune_threshold = v / 100.0;
        build_move_number_margins(settings.move_number_futility);
        build_threat_margins(settings.selective_threat_multiplier);
        tt_clear(tt);
        position pos = from_fen(fen);
        move pv[PV_LENGTH];
        const int score = search_pv(pos, -SCORE_INFINITY, SCORE_INFINITY, 10, 1, pv);
        EXPECT_GT(score, -MATE_BOUND) << v;
        EXPECT_LT(score, MATE_BOUND) << v;
        EXPECT_NE(pv[0], 0u) << v;
        EXPECT_GT(repetition_score(0), -MATE_BOUND) << v;
        EXPECT_LT(repetition_score(1), MATE_BOUND) << v;
    }
}

TEST_F(Search, AnAbortedSearchReturnsZeroAtOnce) {
    position pos = from_fen("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1");
    move best[2];
    move pv[PV_LENGTH];
    search_control.abort_flag = 1;
    search_control.node_count = 0;
    EXPECT_EQ(search_zw(pos, 50, 10, 1, best, 0, 0), 0);
    EXPECT_EQ(search_pv(pos, -50, 50, 10, 1, pv), 0);
    EXPECT_EQ(search_quiesce(pos, -50, 50, 0, 1, best), 0);
    EXPECT_EQ(search_root(pos, 6, -50, 50, pv, "e1g1 "), 0);
    EXPECT_EQ(search_control.node_count, 0u);
}

}  // namespace
