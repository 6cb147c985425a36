#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "endgame.h"
#include "eval.h"
#include "engine_process.h"
#include "tavrel_test_util.h"
#include "uci.h"

namespace tavrel_test {
namespace {

class EvalTest : public ::testing::Test {
protected:
    void SetUp() override { init_tables(); }
};

TEST_F(EvalTest, StartPositionScoresOnlyTheTempo) {
    for (const char* fen : {START_FEN, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1"}) {
        const position pos = from_fen(fen);
        EXPECT_EQ(pos.phase, 24);
        eval_breakdown b;
        EXPECT_EQ(evaluate_uncached(pos, b), 9) << fen;
        EXPECT_EQ(b.total, 0u);
        EXPECT_EQ(b.tempo, 90);
        EXPECT_EQ(evaluate(pos), 9);
    }
}

TEST_F(EvalTest, BareKingsScoreTheEndgameTempo) {
    for (const char* fen : {"8/8/4k3/8/8/3K4/8/8 w - - 0 1", "8/8/4k3/8/8/3K4/8/8 b - - 0 1"})
        EXPECT_EQ(evaluate(from_fen(fen)), 2) << fen;
}

TEST_F(EvalTest, SideToMoveOnlyFlipsTheSumAroundTheTempo) {
    // The sums are the evaluation's own figures for these positions; the
    // results are worked by hand: s = scaled / 24 (rounded), then
    // (tempo + s) / 10 for White to move and (tempo - s) / 10 for Black.
    const struct {
        const char* white_to_move;
        const char* black_to_move;
        long long scaled;
        int tempo, white, black;
    } cases[] = {
        // Phase 24, tempo 90: s = 7224 / 24 = 301; 391 / 10 -> 39; -211 / 10 -> -21.
        {"r2q1rk1/pb1nbppp/1p2pn2/2pp4/2PP4/1PN1PN2/PB2BPPP/R2Q1RK1 w - - 0 1",
         "r2q1rk1/pb1nbppp/1p2pn2/2pp4/2PP4/1PN1PN2/PB2BPPP/R2Q1RK1 b - - 0 1", 7224, 90, 39, -21},
        // Phase 0, tempo 20: s = 13228 / 24 = 551.2 -> 551; 571 / 10 -> 57; -531 / 10 -> -53.
        {"8/5k2/3p4/2pP4/2P2K2/8/8/8 w - - 0 1", "8/5k2/3p4/2pP4/2P2K2/8/8/8 b - - 0 1", 13228, 20, 57, -53},
    };
    for (const auto& c : cases) {
        eval_breakdown w, b;
        EXPECT_EQ(evaluate_uncached(from_fen(c.white_to_move), w), c.white) << c.white_to_move;
        EXPECT_EQ(evaluate_uncached(from_fen(c.black_to_move), b), c.black) << c.black_to_move;
        EXPECT_EQ(w.scaled, c.scaled) << c.white_to_move;
        EXPECT_EQ(b.scaled, c.scaled) << c.black_to_move;
        EXPECT_EQ(w.tempo, c.tempo) << c.white_to_move;
        EXPECT_EQ(b.tempo, c.tempo) << c.black_to_move;
    }
}

TEST_F(EvalTest, FinalScoreRoundsHalvesAwayFromZero) {
    struct Case {
        long long scaled;
        int tempo, white, black;
    } cases[] = {
        {0, 90, 9, 9},          // the start position
        {1080, 20, 7, -3},      // s = 45: 65 / 10 = 6.5 -> 7; -25 / 10 = -2.5 -> -3
        {-36, 90, 9, 9},        // s = -1.5 -> -2: 8.8 -> 9; 9.2 -> 9
        {12, 44, 5, 4},         // s = 0.5 -> 1: 4.5 -> 5; 4.3 -> 4
        {11, 44, 4, 4},         // s = 0.46 -> 0
        {-12, 0, 0, 0},         // s = -0.5 -> -1: -0.1 -> 0; 0.1 -> 0
        {-360, 25, 1, 4},       // s = -15: 1.0; 4.0
    };
    for (const Case& c : cases) {
        EXPECT_EQ(eval_final_score(c.scaled, c.tempo, WHITE), c.white) << c.scaled << " " << c.tempo;
        EXPECT_EQ(eval_final_score(c.scaled, c.tempo, BLACK), c.black) << c.scaled << " " << c.tempo;
    }
}

TEST_F(EvalTest, MobilityTablesFollowTheCurve) {
    const int knight[16][2] = {{-548, -470}, {-452, -387}, {-373, -320}, {-305, -261}, {-244, -209}, {-188, -162},
                               {-137, -117}, {-88, -76},   {-43, -37},   {0, 0},       {41, 35},     {80, 68},
                               {118, 101},   {154, 132},   {190, 162},   {224, 191}};
    const int bishop[16] = {-443, -350, -274, -208, -150, -96, -46, 0, 44, 85, 125, 163, 199, 234, 268, 301};
    const int rook[16][2] = {{-206, -412}, {-167, -333}, {-135, -269}, {-107, -214}, {-82, -164}, {-60, -119},
                             {-39, -77},   {-19, -37},   {0, 0},       {17, 35},     {34, 68},    {50, 100},
                             {65, 131},    {80, 161},    {94, 189},    {108, 217}};
    const int queen_opening[32] = {-320, -278, -244, -215, -188, -164, -142, -121, -101, -82, -65,
                                   -48,  -31,  -15,  0,    15,   29,   43,   56,   70,   82,  95,
                                   107,  119,  131,  143,  154,  165,  176,  187,  198,  208};
    const int queen_endgame[32] = {-469, -408, -358, -314, -275, -240, -207, -177, -148, -120, -94,
                                   -69,  -45,  -22,  0,    22,   43,   63,   83,   103,  121, 140,
                                   158,  176,  193,  210,  227,  243,  259,  275,  290,  306};
    for (int n = 0; n < 16; ++n) {
        EXPECT_EQ(knight_mobility[n], make_packed(knight[n][0], knight[n][1])) << "knight " << n;
        EXPECT_EQ(bishop_mobility[n], make_packed(bishop[n], bishop[n])) << "bishop " << n;
        EXPECT_EQ(rook_mobility[n], make_packed(rook[n][0], rook[n][1])) << "rook " << n;
    }
    for (int n = 0; n < 32; ++n)
        EXPECT_EQ(queen_mobility[n], make_packed(queen_opening[n], queen_endgame[n])) << "queen " << n;
}

TEST_F(EvalTest, KingSafetyCurveAndItsOptions) {
    EXPECT_EQ(settings.ks_millik, 20);
    EXPECT_EQ(settings.ks_multiplier, 3000);
    const int expected[5] = {0, 0, 1, 4, 10};
    for (int n = 0; n < 5; ++n) EXPECT_EQ(king_safety_curve[n], expected[n]) << n;

    // A king under attack: the score moves with the multiplier, and the rebuild
    // empties the pawn hash.
    const position pos = from_fen("r5k1/5ppp/8/8/8/5Q2/5PPP/3R1NK1 w - - 0 1");
    eval_breakdown before, after;
    evaluate_uncached(pos, before);
    const u64 probes = pawn_hash_probes, hits = pawn_hash_hits;
    evaluate_uncached(pos, after);
    EXPECT_EQ(pawn_hash_hits, hits + 1);

    king_safety_curve_init(20, 6000);
    eval_tables_init();
    EXPECT_EQ(king_safety_curve[4], 19);
    evaluate_uncached(pos, after);
    EXPECT_EQ(pawn_hash_probes, probes + 2);
    EXPECT_EQ(pawn_hash_hits, hits + 1) << "the pawn hash was not emptied";
    EXPECT_GT(packed_opening(after.total), packed_opening(before.total));

    king_safety_curve_init(20, 3000);
    eval_tables_init();
    evaluate_uncached(pos, after);
    EXPECT_EQ(after.total, before.total);
}

TEST_F(EvalTest, KingSafetyCurveSurvivesOptionValuesOutOfRange) {
    // -1000 millik puts a zero in the curve's denominator; huge multipliers
    // overflow an int. Both must leave a usable table.
    for (auto [millik, multiplier] : {std::pair{-1000, 3000}, std::pair{20, 2147483647}, std::pair{-2147483647, -5}}) {
        king_safety_curve_init(millik, multiplier);
        eval_tables_init();
        eval_breakdown b;
        evaluate_uncached(from_fen("r5k1/5ppp/8/8/8/5Q2/5PPP/3R1NK1 w - - 0 1"), b);
    }
    king_safety_curve_init(20, 3000);
    eval_tables_init();
}

TEST_F(EvalTest, KingSafetyOptionsReachTheEngine) {
    // The same short search with the default curve and with one built from
    // values far outside the options' sensible range: the engine must search
    // with either, and the second must change what it finds.
    std::string reports[2];
    for (int run = 0; run < 2; ++run) {
        testsupport::EngineProcess engine(TAVREL_BIN);
        if (run == 1) {
            engine.send("setoption name ks quad formula millik value -1000");
            engine.send("setoption name ks quad formula multiplier value 2147483647");
        }
        engine.send("position startpos moves e2e4");
        engine.send("go depth 2");
        std::vector<std::string> lines;
        ASSERT_TRUE(engine.waitPrefix("bestmove", std::chrono::seconds(20), testsupport::Stream::Out, &lines));
        for (const std::string& l : lines)
            if (l.rfind("info depth 2 ", 0) == 0) {
                // The score and the line; the timing figures vary from run to run.
                const size_t score = l.find(" score "), nps = l.find(" nps "), pv = l.find(" pv ");
                if (score != std::string::npos && nps != std::string::npos && pv != std::string::npos)
                    reports[run] = l.substr(score, nps - score) + l.substr(pv);
            }
        ASSERT_FALSE(reports[run].empty()) << run;
        engine.send("quit");
        ASSERT_TRUE(engine.waitExit(std::chrono::seconds(10)));
        EXPECT_EQ(engine.sanitizerReport(), "");
    }
    EXPECT_NE(reports[0], reports[1]);
}

TEST_F(EvalTest, PawnIslandsCostPerIslandBeyondTheFirst) {
    // a2 b2 d2 e2 g2: three islands.
    EXPECT_EQ(pawn_islands[0x5b], make_packed(-60, -120));
    EXPECT_EQ(pawn_islands[0x00], 0u);
    EXPECT_EQ(pawn_islands[0xff], 0u);
    EXPECT_EQ(pawn_islands[0x81], make_packed(-30, -60));
    EXPECT_EQ(pawn_islands[0x55], make_packed(-90, -180));
}

TEST_F(EvalTest, PawnEntryTermsAddUp) {
    struct Case {
        const char* fen;
        int opening, endgame;
    };
    // Worked by hand from the term list:
    //  1. White d4 e5 (e5 defended, a candidate on its fifth rank; d4 backward with
    //     a free stop square), Black d6 (isolated on a file with a white pawn);
    //     each side gets the open-file storm term against the other king.
    //  2. A castled shelter f2 g2 h2 with the king boxed in on g1.
    //  3. The same pawns with the king on e1: the g-file shelter is kept and the
    //     king is not boxed in.
    //  4. A king on a rook file keeps three files of shelter: Kh1 behind f2 g2 h2
    //     counts f2 once and h2 twice, just as Kg1 did (270 + 270 + 540).
    //  5. The same on the other wing: Ka1 behind a2 b2 c2.
    //  6. Storm on a rook-file king: f5 against Kh8 is a storm pawn on its fifth
    //     rank (130), and one zone file holds a pawn (open-file term 120, not
    //     180); the isolated f5 costs -140/-170, its two attacked squares 20/20;
    //     Black's storm term against Ka1 with no pawns is 180.
    const Case cases[] = {
        {"k7/8/3p4/4P3/3P4/8/8/7K w - - 0 1", 265, 387},
        {"k7/8/8/8/8/8/5PPP/6K1 w - - 0 1", 1080, -140},
        {"k7/8/8/8/8/8/5PPP/4K3 w - - 0 1", 1180, 40},
        {"k7/8/8/8/8/8/5PPP/7K w - - 0 1", 1080, -140},
        {"7k/8/8/8/8/8/PPP5/K7 w - - 0 1", 1080, -140},
        {"7k/8/8/5P2/8/8/8/K7 w - - 0 1", -50, -150},
    };
    for (const Case& c : cases) {
        const pawn_entry& e = pawn_probe(from_fen(c.fen));
        EXPECT_EQ(packed_opening(e.score), c.opening) << c.fen;
        EXPECT_EQ(packed_endgame(e.score), c.endgame) << c.fen;
    }
}

TEST_F(EvalTest, PassedPawnsAreListed) {
    struct Case {
        const char* fen;
        std::vector<int> white, black;
    };
    const Case cases[] = {
        {"4k3/8/8/4P3/8/8/8/4K3 w - - 0 1", {36}, {}},
        {"4k3/8/3p4/4P3/8/8/8/4K3 w - - 0 1", {}, {}},
        {"4k3/8/8/4P3/8/5p2/8/4K3 w - - 0 1", {36}, {21}},   // f3 is behind e5: no threat to its path
        {"4k3/8/8/4P3/4p3/8/8/4K3 w - - 0 1", {36}, {28}},
        {"4k3/p7/8/8/8/8/PP4PP/4K3 w - - 0 1", {14, 15}, {}},   // a7 guards the a- and b-files
        {"k7/1p1p1p1p/8/8/8/8/P1P1P1P1/K7 w - - 0 1", {}, {}},
        {"k7/8/8/8/8/8/PPPPPPPP/K7 w - - 0 1", {8, 9, 10, 11, 12, 13, 14, 15}, {}},
    };
    for (const Case& c : cases) {
        const pawn_entry& e = pawn_probe(from_fen(c.fen));
        for (int side = 0; side < 2; ++side) {
            const std::vector<int>& want = side == 0 ? c.white : c.black;
            std::vector<int> got;
            for (int j = 0; j < 8 && e.passed[side][j]; ++j) got.push_back(e.passed[side][j]);
            EXPECT_EQ(got, want) << c.fen << " side " << side;
        }
    }
}

TEST_F(EvalTest, PositionsWithEqualPawnsAndKingsShareAPawnEntry) {
    const position a = from_fen("r1bqk2r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 0 1");
    const position b = from_fen("4k3/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/4K3 b - - 0 1");
    ASSERT_EQ(a.pawn_key, b.pawn_key);
    pawn_hash_clear();
    eval_breakdown out;
    const u64 probes = pawn_hash_probes, hits = pawn_hash_hits;
    evaluate_uncached(a, out);
    evaluate_uncached(b, out);
    EXPECT_EQ(pawn_hash_probes, probes + 2);
    EXPECT_EQ(pawn_hash_hits, hits + 1);
    EXPECT_EQ(&pawn_probe(a), &pawn_probe(b));
}

TEST_F(EvalTest, ScalingRules) {
    struct Case {
        const char* fen;
        double factor, scale;
    };
    const Case cases[] = {
        // No pawns: by the difference of the piece weights in eighths.
        {"3qk3/8/8/8/8/8/8/3QKN2 w - - 0 1", 1.0, 0.2},      // 96 against 72: d = 3
        {"3rk3/8/8/8/8/8/8/R2RK3 w - - 0 1", 1.0, 0.4},      // 80 against 40: d = 5
        {"3rk3/8/8/8/8/8/8/3QK3 w - - 0 1", 1.0, 0.5},       // queen against rook: the material table
        {"2brk3/8/8/8/8/8/8/3QK3 w - - 0 1", 1.0, 0.1},      // 72 against 68: d = 1
        // Pawns only: the pawn ending is sharpened.
        {"4k3/4p3/8/8/8/8/3PP3/4K3 w - - 0 1", 1.0, 1.3},
        // The side ahead with few pawns.
        {"4k3/pp6/8/8/8/8/PP6/R3K3 w - - 0 1", 1.0, 0.7},
        {"4k3/8/8/8/8/8/PPP5/4K2q w - - 0 1", 1.0, 0.4},     // Black ahead without pawns
        {"4k3/ppppp3/8/8/8/8/PPPPP3/R3K3 w - - 0 1", 1.0, 1.0},
        // Opposite bishops with more on the board, phase below 14.
        {"r3k3/pp3b2/8/8/8/8/PP3B2/R3K3 w - - 0 1", 0.9, 0.7},
        // Bishops of one colour (f2 and c7 are both dark) are no opposite bishops.
        {"r3k3/ppb5/8/8/8/8/PP3B2/R3K3 w - - 0 1", 1.0, 0.7},
        // Two knights against the bare king: the material table.
        {"4k3/8/8/8/8/8/8/1N2KN2 w - - 0 1", 1.0, 0.2},
    };
    for (const Case& c : cases) {
        eval_breakdown b;
        evaluate_uncached(from_fen(c.fen), b);
        EXPECT_EQ(b.factor, c.factor) << c.fen;
        EXPECT_EQ(b.scale, c.scale) << c.fen;
    }
}

TEST_F(EvalTest, OppositeBishopsAloneTakeOffPawnValue) {
    // One bishop each on opposite colours and no other piece: five eighths of a
    // pawn's endgame value per pawn come off each side's account.
    const position pos = from_fen("4k3/pp3b2/8/8/8/8/PPP2B2/4K3 w - - 0 1");
    eval_breakdown b;
    evaluate_uncached(pos, b);
    ASSERT_EQ(b.weight[WHITE], 28);
    ASSERT_EQ(b.weight[BLACK], 28);
    EXPECT_EQ(b.factor, 1.0);
    // White, a pawn up with three pawns, is ahead: scale 0.8.
    ASSERT_EQ(b.scale, 0.8);
    // At phase 2 the sum is 2 × 885 + 22 × 1077 = 25464 (the evaluation's own
    // opening and endgame totals for this position).
    ASSERT_EQ(packed_opening(b.total), 885);
    ASSERT_EQ(packed_endgame(b.total), 1077);
    EXPECT_EQ(b.blended, 25464);
    // 3 × 1050 × 5 / 8 = 1968 and 2 × 1050 × 5 / 8 = 1312 (toward zero): 656
    // off, then scaled: (25464 - 656) × 0.8 = 19846.4 -> 19846.
    EXPECT_EQ(b.scaled, 19846);
    // 19846 / 24 = 826.9 -> 827; with the tempo 26 of phase 2: 853 / 10 -> 85.
    EXPECT_EQ(b.result, 85);
}

TEST_F(EvalTest, MaterialTableBonusEntersTheSum) {
    const position white = from_fen("4k3/8/8/8/8/8/8/1N2KN2 w - - 0 1");
    const position black = from_fen("1n2kn2/8/8/8/8/8/8/4K3 b - - 0 1");
    eval_breakdown w, b;
    evaluate_uncached(white, w);
    evaluate_uncached(black, b);
    // Knights do not count toward the phase, so the sum is 24 endgame halves
    // plus the table's bonus: -7000 for White's two knights, +7000 for Black's.
    // The endgame totals (7192 and its mirror) are the evaluation's own.
    EXPECT_EQ(white.phase, 0);
    ASSERT_EQ(packed_endgame(w.total), 7192);
    ASSERT_EQ(packed_endgame(b.total), -7192);
    EXPECT_EQ(w.blended, 165608);    // 24 × 7192 - 7000
    EXPECT_EQ(b.blended, -165608);   // 24 × -7192 + 7000
    // The table's scale 0.2: 33121.6 -> 33121; / 24 -> 1380; (20 + 1380) / 10.
    EXPECT_EQ(w.scaled, 33121);
    EXPECT_EQ(b.scaled, -33121);
    EXPECT_EQ(evaluate(white), 140);
    EXPECT_EQ(evaluate(black), 140);
}

TEST_F(EvalTest, PieceValuesForTheSearch) {
    const int expected[8] = {0, 105, 390, 400, 620, 1180, 0, 0};
    for (int k = 0; k < 8; ++k) EXPECT_EQ(eval_piece_value[k], expected[k]) << k;
}

TEST_F(EvalTest, PieceSquareTableIsColourMirrored) {
    // Spot values: a knight in the corner of rank 8, a pawn on e4, a king on g1.
    EXPECT_EQ(pst[WHITE][KNIGHT][56], make_packed(3500 - 55 * 30, 3900 - 40 * 12));
    EXPECT_EQ(pst[WHITE][PAWN][28], make_packed(800 + (10 + 2) * 10 + 20, 1050 + (-3 + 2) * 10));
    EXPECT_EQ(pst[WHITE][KING][6], make_packed(0, -80 * 12));
    EXPECT_EQ(pst[WHITE][ROOK][48], make_packed(5000 - 3 * 16, 6200 + 2 * 12));
    EXPECT_EQ(pst[WHITE][QUEEN][27], make_packed(9800 + 9 * 14, 11800 + 9 * 14));
    for (int k = PAWN; k <= KING; ++k)
        for (int sq = 0; sq < 64; ++sq)
            ASSERT_EQ(pst[BLACK][k][sq ^ 56], packed_sub(0, pst[WHITE][k][sq])) << k << " " << sq;
}

TEST_F(EvalTest, CompositionsBeyondTheTableRangesEvaluate) {
    // Positions no game reaches: every count runs past what the tables were
    // sized for in play, and the king-attack counter past the curve.
    const char* fens[] = {
        "k7/PPPPPPPP/PPPPPPPP/PPPPPPPP/PPPPPPPP/PPPPPPPP/PPPPPPPP/K7 b - - 0 1",
        "k7/pppppppp/pppppppp/pppppppp/PPPPPPPP/PPPPPPPP/PPPPPPPP/K7 w - - 0 1",
        "QQQQQQQQ/QQ6/8/8/8/k7/8/K7 b - - 0 1",
        "3k4/8/8/QQQQQQQQ/NNNNNNNN/BBBBBBBB/RRRRRRRR/4K3 b - - 0 1",
        "rrrrkrrr/qqqqqqqq/nnnnnnnn/bbbbbbbb/8/8/8/4K3 w - - 0 1",
        "NNNNNNNN/N7/8/8/8/8/8/k1K5 w - - 0 1",
        "k7/bbbbbbbb/8/8/8/8/BBBBBBBB/K7 w - - 0 1",
        "1k6/PPPPPPPP/1Q1Q1Q1Q/pppppppp/PPPPPPPP/pppppppp/8/K7 b - - 0 1",
        "k7/8/8/8/8/8/8/K7 w KQkq - 0 1",
    };
    for (const char* fen : fens) {
        const position pos = from_fen(fen);
        const position mirror = colour_mirror(pos);
        const int score = evaluate(pos);
        EXPECT_EQ(score, evaluate(mirror)) << fen;
        eval_breakdown b;
        EXPECT_EQ(evaluate_uncached(pos, b), score) << fen;
    }
}

}  // namespace
}  // namespace tavrel_test
