#include <gtest/gtest.h>

#include "eval/endgame.h"
#include "eval/evaluation.h"
#include "eval/material.h"
#include "eval/passers.h"
#include "eval/pawn_structure.h"
#include "eval/pieces.h"
#include "eval_test_util.h"

namespace dravona {
namespace {

using EvalTerms = test::EvalTest;

struct Pos {
    test::Record r;
    explicit Pos(const char* fen) {
        EXPECT_TRUE(test::load(&r.pos, fen)) << fen;
        update_threat_bb(&r.pos);
    }
    position_record* operator->() { return &r.pos; }
    position_record* get() { return &r.pos; }
};

TEST_F(EvalTerms, PasserMayAdvanceWhenTheExchangeWinsNothing) {
    Pos covered("4k3/6n1/R7/4P3/8/8/8/4K3 w - - 0 1");   // knight g7 hits e6, rook a6 guards it
    EXPECT_TRUE(ready_to_advance(covered.get(), E6, PAWN | WHITE_BIT, 0));
    Pos bare("4k3/6n1/8/4P3/8/8/8/4K3 w - - 0 1");
    EXPECT_FALSE(ready_to_advance(bare.get(), E6, PAWN | WHITE_BIT, 0));
    Pos free_square("4k3/8/8/4P3/8/8/8/4K3 w - - 0 1");
    EXPECT_TRUE(ready_to_advance(free_square.get(), E6, PAWN | WHITE_BIT, 0));
}

TEST_F(EvalTerms, PasserBlendByMaterialLeft) {
    // a2: advance values ((-12 - 3) * 17) / 32 = -7 and ((23 + 31) * 17) / 32 = 28.
    EXPECT_EQ(pawn_passed_wscore_stat(Pos("4k3/8/8/8/8/8/P7/4K3 w - - 0 1").get()), 157 * 28 / 100);
    EXPECT_EQ(pawn_passed_wscore_stat(Pos("4k3/8/8/8/8/8/P7/3QK3 w - - 0 1").get()), 148 * 28 / 100);
    EXPECT_EQ(pawn_passed_wscore_stat(Pos("4k3/8/8/8/8/8/P7/3NK3 w - - 0 1").get()), (-7 + 28 * 11) / 12);
    EXPECT_EQ(pawn_passed_wscore_stat(Pos("4k3/p7/8/8/8/8/8/4K3 b - - 0 1").get()), -(157 * 28 / 100));
}

TEST_F(EvalTerms, WrongBishopWithTheRookPawn) {
    // Dark-squared bishop, a-pawn: the corner a8 is light.
    Pos near_corner("8/1k5p/8/8/P3K3/8/8/2B5 w - - 0 1");
    EXPECT_EQ(adjust_exceptions_w(near_corner.get(), 6400), 6400 / 64);
    Pos both_near("8/7p/3k4/1K6/P7/8/8/2B5 w - - 0 1");
    EXPECT_EQ(adjust_exceptions_w(both_near.get(), 6400), 6400 / 4);
    Pos in_corner("k7/7p/8/8/P3K3/8/8/2B5 w - - 0 1");
    EXPECT_EQ(adjust_exceptions_w(in_corner.get(), 6400), 6400 / 64);
    Pos right_bishop("8/1k5p/8/8/P3K3/8/8/3B4 w - - 0 1");
    EXPECT_EQ(adjust_exceptions_w(right_bishop.get(), 6400), 6400);
    // The pawn outruns the defending king: no reduction.
    Pos runner("8/7p/8/P7/8/8/7k/2B1K3 w - - 0 1");
    EXPECT_EQ(adjust_exceptions_w(runner.get(), 6400), 6400);
}

TEST_F(EvalTerms, OppositeBishopsCutTheLeadByAtMostAPawn) {
    Pos p("2b1k3/7p/8/8/8/8/PP6/2B1K3 w - - 0 1");
    EXPECT_EQ(adjust_exceptions_w(p.get(), 400), 591 * 400 / 1024);
    EXPECT_EQ(adjust_exceptions_w(p.get(), 1000), 1000 - 256);
    EXPECT_EQ(adjust_exceptions_w(p.get(), -400), -400);   // White has more pawns, Black the lead
    Pos same_colour("3bk3/7p/8/8/8/8/PP6/2B1K3 w - - 0 1");
    EXPECT_EQ(adjust_exceptions_w(same_colour.get(), 400), 400);
}

TEST_F(EvalTerms, ConnectedPassersOutrunALoneRook) {
    Pos white_moves("k7/5PP1/8/8/8/8/1r6/K7 w - - 0 1");
    EXPECT_EQ(adjust_exceptions_w(white_moves.get(), 0), ROOK_VALUE + KNIGHT_VALUE);
    Pos mirrored("k7/1R6/8/8/8/8/5pp1/K7 b - - 0 1");
    EXPECT_EQ(adjust_exceptions_w(mirrored.get(), 0), -(ROOK_VALUE + KNIGHT_VALUE));
    // Two connected pawns on the seventh with the move win even with the
    // rook on a promotion square; on the sixth, the king among them holds.
    Pos seventh("k4r2/5PP1/8/8/8/8/8/K7 w - - 0 1");
    EXPECT_EQ(adjust_exceptions_w(seventh.get(), 0), ROOK_VALUE + KNIGHT_VALUE);
    Pos held("6k1/8/5PP1/8/8/8/8/K6r w - - 0 1");
    EXPECT_EQ(adjust_exceptions_w(held.get(), 0), 0);
    // Black to move: taking f7 lets the g-pawn through, and the king is too far.
    Pos defender_moves("k7/5PP1/8/8/8/8/K7/5r2 b - - 0 1");
    EXPECT_EQ(adjust_exceptions_w(defender_moves.get(), 0), ROOK_VALUE + KNIGHT_VALUE);
}

TEST_F(EvalTerms, RaceHelpers) {
    EXPECT_EQ(kingdist(A1, H8), 7);
    EXPECT_EQ(kingdist(C3, D5), 2);
    EXPECT_EQ(BP_distance_to_corner(1, 0, C6), 2);     // a8
    EXPECT_EQ(BP_distance_to_corner(128, 1, F3), 2);   // h1
    i32 n = 0;
    EXPECT_TRUE(outtaquadrant(0, A2, H3, 0, &n));   // on its second rank: five moves
    EXPECT_EQ(n, 5);
    EXPECT_FALSE(outtaquadrant(0, A5, D6, 1, &n));
    EXPECT_EQ(n, 3);
    EXPECT_TRUE(outtaquadrant(1, H4, D8, 1, &n));   // Black's pawn runs to h1
    EXPECT_EQ(n, 3);
}

TEST_F(EvalTerms, KingShelterAndSafety) {
    EXPECT_EQ(Shelter_ptrn[0], 61);
    EXPECT_EQ(Shelter_ptrn[7], 0);
    EXPECT_EQ(Shelter_ptrn[256], 57);
    EXPECT_EQ(Shelter_ptrn[511], 0);
    // Full shelter (index 7, value 0); unsafety of g1 is -7: u = 12; the queen
    // reaches g2 in the king zone: one attacker, danger 20.
    EXPECT_EQ(king_location_midgame(Pos("q6k/8/8/8/8/8/5PPP/6K1 w - - 0 1").get(), 0, 64), 12 - 20);
    EXPECT_EQ(king_location_midgame(Pos("k6q/8/8/8/8/8/PPP5/1K6 w - - 0 1").get(), 0, 64), 12 - 20);
    // No enemy queen: castling still counts, unsafety does not.
    EXPECT_EQ(king_location_midgame(Pos("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1").get(), 0, 64), 33);
    EXPECT_EQ(king_location_midgame(Pos("r3k2r/8/8/8/8/8/8/R3K2R w Kkq - 0 1").get(), 0, 64), 11);
}

TEST_F(EvalTerms, PressureBadBishopsAndTrappedBishops) {
    EXPECT_EQ(pressure_wscore(Pos("4k3/8/8/3p4/2N1n3/3P4/8/4K3 w - - 0 1").get()), 0);
    EXPECT_EQ(pressure_wscore(Pos("4k3/8/8/3p4/2N1n3/8/8/4K3 w - - 0 1").get()), -45);
    EXPECT_EQ(pressure_wscore(Pos("4k3/8/8/3p4/2N1n3/8/8/4K3 b - - 0 1").get()), -45);
    EXPECT_EQ(pressure_wscore(Pos("4k3/8/8/3p4/8/4B3/8/R3K3 w - - 0 1").get()), 0);
    EXPECT_EQ(pressure_wscore(Pos("4k3/8/2b5/3p4/2N5/8/8/4K3 w - - 0 1").get()), -45);
    EXPECT_EQ(pressure_wscore(Pos("4k3/8/8/3pq3/2N5/8/8/4K3 w - - 0 1").get()), 0);   // both sides
    EXPECT_EQ(pressure_wscore(Pos("4k3/8/8/4q3/2N5/8/8/4K3 w - - 0 1").get()), 45);
    EXPECT_EQ(pressure_wscore(Pos("7k/8/8/3p4/2N1R3/8/8/4K3 w - - 0 1").get()), -147);

    // Two light bishops count the light pawns once: d3 free, a2 blocked on a wing.
    EXPECT_EQ(badbishop_wscore(Pos("4k3/8/8/8/2B5/p2P4/P3B3/4K3 w - - 0 1").get()), -11 - 35);
    EXPECT_EQ(badbishop_wscore(Pos("4k3/8/8/3p4/3P4/8/8/2B1K3 w - - 0 1").get()), -34);

    EXPECT_EQ(bishoptrapped_wscore(Pos("4k3/4p1b1/5p2/8/8/8/8/4K3 w - - 0 1").get(), 64), 64);
    EXPECT_EQ(bishoptrapped_wscore(Pos("4k3/4p1b1/5p2/8/8/8/8/4K3 w - - 0 1").get(), 0), 99);
    EXPECT_EQ(bishoptrapped_wscore(Pos("4k3/7B/6p1/8/8/8/8/4K3 w - - 0 1").get(), 64), -264);
    EXPECT_EQ(bishoptrapped_wscore(Pos("4k3/7B/6p1/8/8/8/8/4K3 w - - 0 1").get(), 0), -68);
    EXPECT_EQ(bishoptrapped_wscore(Pos("4k3/8/8/8/8/6P1/7b/4K3 w - - 0 1").get(), 64), 264);
    EXPECT_EQ(bishoptrapped_wscore(Pos("4k3/7B/8/8/8/8/8/4K3 w - - 0 1").get(), 64), 0);
}

TEST_F(EvalTerms, Pins) {
    // Knight c3 pinned by the bishop b4 against the king e1, guarded by pawn b2.
    EXPECT_EQ(pin_wscore(Pos("4k3/8/8/8/1b6/2N5/1P6/4K3 w - - 0 1").get()), -59);
    // Queen e2 pinned by the rook e8 against the king.
    EXPECT_EQ(pin_wscore(Pos("4r1k1/8/8/8/8/8/4Q3/4K3 w - - 0 1").get()), -666);
    // The same for Black is the negation.
    EXPECT_EQ(pin_wscore(Pos("4k3/4q3/8/8/8/8/8/4R1K1 w - - 0 1").get()), 666);
    // A man behind the knight is not the king, a queen or a rook: no pin.
    EXPECT_EQ(pin_wscore(Pos("4k3/8/8/8/1b6/2N5/8/4B1K1 w - - 0 1").get()), 0);
}

TEST_F(EvalTerms, BareKingAndSmallEndings) {
    auto calc = [](const char* fen) {
        Pos p(fen);
        return evaluation_calc(p.get(), -EV_INFINITY, EV_INFINITY, 0);
    };
    EXPECT_EQ(calc("k6R/8/1K6/8/8/8/8/8 b - - 0 1"), -32100);   // mated
    EXPECT_EQ(calc("k7/8/1Q6/8/8/8/8/4K3 b - - 0 1"), 0);       // stalemated
    EXPECT_GT(calc("k7/8/8/3K4/8/8/8/1R6 b - - 0 1"), -32100);
    EXPECT_LT(calc("k7/8/8/3K4/8/8/8/1R6 b - - 0 1"), 0);

    // Wrong bishop and a-pawn: the bare king on b7 holds the corner.
    EXPECT_EQ(calc("8/1k6/8/8/P7/8/8/2B1K3 w - - 0 1"), 0);
    Pos c7("8/2k5/8/8/P7/8/8/2B1K3 w - - 0 1");
    EXPECT_EQ(evaluation_calc(c7.get(), -EV_INFINITY, EV_INFINITY, 0), eval_killbareking(c7.get(), 0));

    i32 s = 1;
    for (const char* fen : {"4k3/8/8/8/8/8/8/R3K2r w - - 0 1", "3qk3/8/8/8/8/8/8/3QK3 b - - 0 1",
                            "4k3/8/8/8/8/8/8/2B1K1n1 w - - 0 1"}) {
        Pos p(fen);
        ASSERT_EQ(eval4pc(p.get(), &s), 1) << fen;
        EXPECT_EQ(s, 0) << fen;
    }
    Pos qb("4k1b1/8/8/8/8/8/8/3QK3 w - - 0 1");
    EXPECT_EQ(eval4pc(qb.get(), &s), 0);
    Pos qr("4k3/8/8/8/8/8/8/r2QK3 w - - 0 1");
    ASSERT_EQ(eval4pc(qr.get(), &s), 1);
    EXPECT_EQ(s, kqkr_eval(qr.get(), 0));
    // The rook side's king from e8 to the a8 corner, the material alike: the
    // centre term goes from 15 to 0 (-32 each), the king distance from 7 to
    // 11 (16 each) and the queen distance from 8 to 10 (4 each):
    // -480 + 64 + 8.
    Pos corner("k7/8/8/8/8/8/8/r2QK3 w - - 0 1");
    EXPECT_EQ(kqkr_eval(qr.get(), 0) - kqkr_eval(corner.get(), 0), -408);
}

TEST_F(EvalTerms, QueenAgainstPawn) {
    // The pawn side's king has no square left: 0 whoever moves.
    for (const char* fen : {"8/8/8/8/8/8/p1Q5/k5K1 b - - 0 1", "8/8/8/8/8/8/p1Q5/k5K1 w - - 0 1"}) {
        Pos p(fen);
        EXPECT_EQ(evaluation_calc(p.get(), -EV_INFINITY, EV_INFINITY, 0), 0) << fen;
    }
    // c-pawn on its seventh, its king beside the promotion square, the queen
    // side's king far away: the regular score over 128.
    Pos far("7K/7Q/8/8/8/8/2pk4/8 w - - 0 1");
    const i32 reg = eval_regular(far.get(), 0, -EV_INFINITY, EV_INFINITY);
    EXPECT_EQ(evaluation_calc(far.get(), -EV_INFINITY, EV_INFINITY, 0), reg / 128);
    // The queen in front of the pawn on its file wins: two pawns more.
    Pos front("7K/8/8/8/8/8/2p1k3/2Q5 w - - 0 1");
    EXPECT_EQ(eval_QvsP(front.get(), 0), eval_regular(front.get(), 0, -EV_INFINITY, EV_INFINITY) + 2 * PAWN_VALUE);
}

TEST_F(EvalTerms, PredicatesAndPouncing) {
    Pos kbnk("4k3/8/8/8/8/8/8/1NB1K3 w - - 0 1");
    EXPECT_TRUE(side_couldwin(kbnk.get(), 0));
    EXPECT_FALSE(side_couldwin(kbnk.get(), 1));
    EXPECT_TRUE(consider_kendgame(kbnk.get(), 0));
    EXPECT_FALSE(consider_kendgame(Pos("4k3/8/8/8/8/8/8/RNBQK3 w - - 0 1").get(), 0));
    EXPECT_TRUE(consider_kendgame(Pos("4k3/8/8/8/8/8/8/RN1QK3 w - - 0 1").get(), 1));
    EXPECT_TRUE(consider_kendgame(Pos("4k3/8/8/8/8/8/8/R2QK3 w - - 0 1").get(), 0));
    EXPECT_FALSE(consider_kendgame(Pos("4k3/8/8/8/8/8/8/RR1QK3 w - - 0 1").get(), 0));
    EXPECT_TRUE(consider_kendgame(Pos("4k3/8/8/8/8/8/8/RNBBK3 w - - 0 1").get(), 0));   // four pieces, no queen
    EXPECT_EQ(is_dead_draw(Pos("4k3/8/8/8/8/8/8/2B1K3 w - - 0 1").get()), 1);
    EXPECT_EQ(is_dead_draw(Pos("4k3/8/8/8/8/8/8/1NB1K3 w - - 0 1").get()), 0);
    EXPECT_EQ(is_pawn_endgame(Pos("4k3/pp6/8/8/8/8/8/4K3 w - - 0 1").get()), 1);
    EXPECT_TRUE(isQvsP(Pos("4k3/8/8/8/8/8/p7/3QK3 w - - 0 1").get()));
    EXPECT_FALSE(isBrP(Pos("8/1k6/8/8/P7/8/8/3BK3 w - - 0 1").get()));
    EXPECT_TRUE(isBrP(Pos("8/1k6/8/8/P7/8/8/2B1K3 w - - 0 1").get()));
    EXPECT_TRUE(isgoodBP(128, C1, 0));    // h8 is dark, c1 dark
    EXPECT_FALSE(isgoodBP(1, C1, 0));     // a8 is light
    EXPECT_TRUE(isgoodBP(1, C1, 1));      // a1 is dark
    EXPECT_TRUE(isgoodBP(3, C1, 0));      // pawns on two files
    // Kings a1 and h8: closeness -14, the centre distance of a corner 0.
    EXPECT_EQ(pouncing_eval(Pos("7k/8/8/8/8/8/8/K7 w - - 0 1").get(), 0), 8 * (-14 - 0));
    EXPECT_EQ(pouncing_eval(Pos("8/8/8/3k4/8/8/8/K7 w - - 0 1").get(), 0), 8 * (-7 - 30));
}

// Endgame king activity. Distances are king steps avoiding own pawns and the
// squares the other side attacks; the centre term uses K_centertropism with
// EV_Kloc7 = 192 (x 1.5).
TEST_F(EvalTerms, EndgameKingActivity) {
    struct Case {
        const char* fen;
        i32 expected;
    } cases[] = {
        // No pawns: centre 7 (half-files). e1 is row 0, rank 0: 108; a8 is
        // row 3, rank 0 from Black's side: 90. (108 - 90) * 1.5 = 27.
        {"k7/8/8/8/8/8/8/4K3 w - - 0 1", 27},
        // No passers on the counted ranks (h3 and a6). The White king walks
        // three steps to the loose a6 pawn (66), the Black king five to h3 (33).
        // Files a and h: centre 7; d4 is row 0 rank 3 (162), h8 row 3 rank 0
        // (90): 72 * 1.5 = 108. 66 - 33 + 108 = 141.
        {"7k/8/p7/8/3K4/7P/8/8 w - - 0 1", 141},
        // A White passer on e5. White: no Black pawns; the capture squares
        // d6 and f6 lie five steps from a1: 26. Black: e5 is
        // loose, but f6 is guarded, so four steps: 48; the squares in front of
        // the passer (e6-e8) are three steps away: 52. Centre 8: a1 is row 4
        // rank 0 (81), h8 row 3 (90): -9 * 1.5 = -13. 26 - 100 - 13 = -87.
        {"7k/8/8/4P3/8/8/8/K7 w - - 0 1", -87},
    };
    for (const Case& c : cases) EXPECT_EQ(king_location_endgame_wscore(Pos(c.fen).get()), c.expected) << c.fen;
}

// The pawn-ending evaluation for both sides to move on the same board: the
// shared terms cancel in e(White) + e(Black), leaving what the move changes.
i32 race_swing(const char* board) {
    const std::string b = board;
    Pos w((b + " w - - 0 1").c_str()), k((b + " b - - 0 1").c_str());
    return eval_pawn_endgame(w.get(), 0, *position_pawn_entry(w.get())) +
           eval_pawn_endgame(k.get(), 1, *position_pawn_entry(k.get()));
}

TEST_F(EvalTerms, PawnEndingRaces) {
    // Both kings far behind the other side's pawn. Equal runners (four
    // moves each): the side to move is a tempo ahead, a quarter pawn either
    // way (65 + 65).
    EXPECT_EQ(race_swing("2K5/8/8/7p/P7/8/8/2k5"), 130);
    EXPECT_EQ(race_swing("2K5/8/8/p7/7P/8/8/2k5"), 130);
    // White a move nearer (a5: three, h5: four): with White to move it wins
    // outright, 3 * 302 + 5 * 302 / 8 = 1094; with Black to move it is a
    // tempo ahead only, 65. 1094 - 65.
    EXPECT_EQ(race_swing("2K5/8/8/P6p/8/8/8/2k5"), 1094 - 65);
    // Black's pawn a move nearer (h4): a tempo for White to move (-65),
    // Black's win with Black to move (-1094 in White's view, negated).
    EXPECT_EQ(race_swing("2K5/8/8/8/P6p/8/8/2k5"), -65 + 1094);
}

// A lone rook pawn (or pawns on one rook file) with the defending king in
// front of it in the corner is a draw: the pawn ending keeps only a 64th of
// its lead. A pawn up is worth more than half a pawn anywhere else, and
// under a sixth of a pawn (10) once divided.
TEST_F(EvalTerms, RookPawnCorners) {
    struct Case {
        const char* fen;
        bool cornered;
    } white_ahead[] = {
        {"k7/8/8/8/P7/8/8/4K3 w - - 0 1", true},   {"1k6/8/8/8/P7/8/8/4K3 w - - 0 1", true},
        {"8/k7/8/8/P7/8/8/4K3 w - - 0 1", true},   {"8/1k6/8/8/P7/8/8/4K3 w - - 0 1", true},
        {"1k6/8/8/8/P7/P7/8/4K3 b - - 0 1", true}, {"7k/8/8/8/7P/8/8/4K3 w - - 0 1", true},
        {"6k1/8/8/8/7P/8/8/4K3 w - - 0 1", true},  {"8/6k1/8/8/7P/8/8/4K3 w - - 0 1", true},
        {"2k5/8/8/8/P7/8/8/4K3 w - - 0 1", false}, {"8/2k5/8/8/P7/8/8/4K3 w - - 0 1", false},
        {"5k2/8/8/8/7P/8/8/4K3 w - - 0 1", false},
        // Pawns on two files: no corner holds them all.
        {"1k6/8/8/8/P7/7P/8/4K3 w - - 0 1", false},
    };
    for (const Case& c : white_ahead) {
        Pos p(c.fen);
        const u32 stm = side_to_move(*p.get());
        const i32 v = eval_pawn_endgame(p.get(), stm, *position_pawn_entry(p.get())) * (stm ? -1 : 1);
        if (c.cornered) {
            EXPECT_GT(v, 0) << c.fen;
            EXPECT_LE(v, 10) << c.fen;
        } else {
            EXPECT_GT(v, PAWN_VALUE / 2) << c.fen;
        }
    }
    // Black's pawn, White's king in the corner below it.
    for (const char* f : {"4k3/8/8/7p/8/8/8/6K1 w - - 0 1", "4k3/8/8/7p/8/8/6K1/8 w - - 0 1",
                          "4k3/8/8/p7/8/8/8/K7 w - - 0 1", "4k3/8/8/p7/8/8/1K6/8 w - - 0 1"}) {
        Pos p(f);
        const i32 v = eval_pawn_endgame(p.get(), 0, *position_pawn_entry(p.get()));
        EXPECT_LT(v, 0) << f;
        EXPECT_GE(v, -10) << f;
    }
    Pos open_corner("4k3/8/8/7p/8/8/8/5K2 w - - 0 1");
    EXPECT_LT(eval_pawn_endgame(open_corner.get(), 0, *position_pawn_entry(open_corner.get())), -PAWN_VALUE / 2);
}

// A queen reaching a square next to the enemy king that the king alone
// guards and her own side defends: worth 360 with the move and 160 without.
// Every other piece term is the same for both sides to move, so the swing
// of piece_wscore between White and Black to move is the difference.
TEST_F(EvalTerms, QueenContactCheckCountsMoreWithTheMove) {
    auto swing = [](const char* board) {
        const std::string b = board;
        Pos w((b + " w - - 0 1").c_str()), k((b + " b - - 0 1").c_str());
        return piece_wscore(w.get(), *position_pawn_entry(w.get())) - piece_wscore(k.get(), *position_pawn_entry(k.get()));
    };
    EXPECT_EQ(swing("7k/8/5K2/8/8/8/8/6Q1"), 360 - 160);    // g7, guarded by the king on f6
    EXPECT_EQ(swing("6q1/8/8/8/8/5k2/8/7K"), -160 + 360);   // Black's queen on g2, in White's view
    // Unguarded, the queen would only be taken there: no bonus either way.
    EXPECT_EQ(swing("7k/8/8/8/8/8/8/K5Q1"), 0);
    // A knight on e6 also guards g7: no bonus, though the king covers it.
    EXPECT_EQ(swing("7k/8/4nK2/8/8/8/8/6Q1"), 0);
}

// A rook on a passed pawn's file behind it (below a White passer, above a
// Black one) earns 30, whichever side the pawn belongs to. Each pair differs
// by one pawn that stops the passer and changes nothing the rook sees, though
// it may take a file free of the rook side's pawns away from it (6).
TEST_F(EvalTerms, RookBehindAPassedPawn) {
    auto pw = [](const char* fen) {
        Pos p(fen);
        return piece_wscore(p.get(), *position_pawn_entry(p.get()));
    };
    EXPECT_EQ(pw("4k3/8/8/8/P7/8/8/R3K3 w - - 0 1") - pw("4k3/1p6/8/8/P7/8/8/R3K3 w - - 0 1"), 30);
    EXPECT_EQ(pw("R7/7k/8/p7/8/8/8/4K3 w - - 0 1") - pw("R7/7k/8/p7/8/8/P7/4K3 w - - 0 1"), 30 + 6);
    // Black's rook behind White's passer counts against White; b7 also
    // takes a pawnless file from Black's rook.
    EXPECT_EQ(pw("4k3/8/8/8/P7/8/7K/r7 b - - 0 1") - pw("4k3/1p6/8/8/P7/8/7K/r7 b - - 0 1"), -30 - 6);
}


// The piece terms alone, White's view.
i32 pieces_score(const char* fen) {
    Pos p(fen);
    return piece_wscore(p.get(), *position_pawn_entry(p.get()));
}

struct Scored {
    const char* fen;
    i32 expected;
};

// Two positions that differ in one feature and the swing it is worth.
struct Swing {
    const char* with;
    const char* without;
    i32 difference;
};

// Lone knights, no phase. Knight_PST by the pawn centre: with the pawns' span
// centred on the d-file, d4 and d5 are 8 and b4 and f4 are -5. Mobility is
// (N_mobility_score[m] * 1815 + loose men hit * 31093) / 1024: eight moves
// give -7, seven -8, six -10. The black pawn d6 leaves a hole on d5; a white
// pawn c4 beside a black e5 makes d5 an outpost.
TEST_F(EvalTerms, KnightMobilityAndLocation) {
    const Scored cases[] = {
        // In the hole: 41 * 2098 / 1024 = 84, and 21 more while Black has no
        // minor piece that could ever reach the square. 8 - 7 + 105.
        {"8/8/3p4/3N4/8/8/8/K6k w - - 0 1", 106},
        // One square back it is no hole and the knight does not eye one.
        {"8/8/3p4/8/3N4/8/8/K6k w - - 0 1", 1},
        // Eyeing the hole from f4: the floor 1493 * 41 / 1024 = 59. -5 - 7 + 59.
        {"8/8/3p4/8/5N2/8/8/K6k w - - 0 1", 47},
        // On the outpost: 16 * 2098 / 1024 = 32, plus 21; f4 is covered by the
        // e5 pawn, seven moves. 8 - 8 + 53.
        {"8/8/8/3Np3/2P5/8/8/K6k w - - 0 1", 53},
        // Eyeing the outpost from b4: the floor 1493 * 16 / 1024 = 23. -5 - 10 + 23.
        {"8/8/8/4p3/1NP5/8/8/K6k w - - 0 1", 8},
        // A dark-squared black bishop (a7: -12 mobility, -16 on its square)
        // cannot reach the light d5, so the 21 stays: 106 + 28; a light one
        // on h7, the same value of its own, takes the 21 away: 85 + 28.
        {"8/b7/3p4/3N4/8/8/8/K6k w - - 0 1", 134},
        {"8/7b/3p4/3N4/8/8/8/K6k w - - 0 1", 113},
        // Cornered on a1 with the pawn centre on the b-file (table 2: -39).
        // It hits the loose pawn b3, and c2 is covered by that pawn:
        // (-95 * 1815 + 31093) / 1024 = -138 in one division.
        {"7k/8/8/8/8/1p6/8/N6K w - - 0 1", -39 - 138},
    };
    for (const Scored& c : cases) EXPECT_EQ(pieces_score(c.fen), c.expected) << c.fen;
}

// Lone bishops, no phase: the endgame square values (d4 5, d5 5, b5 14, a1 and
// h1 -11). Mobility is (B_mobility_score[m] * 936 + targets hit * 35630) / 1024.
TEST_F(EvalTerms, BishopMobilityAndLocation) {
    const Scored cases[] = {
        // Thirteen free squares: mobility 0.
        {"8/7k/8/8/3B4/8/8/7K w - - 0 1", 5},
        // The enemy king on the long diagonal is a target and hides h8:
        // eleven squares (0) and one target, 35630 / 1024 = 34.
        {"8/6k1/8/8/3B4/8/8/7K b - - 0 1", 5 + 34},
        // Shut in by its own king, on the first and on the last rank:
        // -114 * 936 / 1024 = -104.
        {"8/7k/8/8/8/8/1K6/B7 w - - 0 1", -104 - 11},
        {"7b/6k1/8/8/8/8/8/K7 w - - 0 1", 104 + 11},
        // A hole on a central square: 15 * 4265 / 1024 = 62.
        {"7k/8/3p4/3B4/8/8/8/K7 w - - 0 1", 62 + 5},
        // A hole off the centre: 11 * 4265 / 1024 = 45; nine squares, -3.
        {"7k/8/1p6/1B6/8/8/8/K7 w - - 0 1", 45 - 3 + 14},
    };
    for (const Scored& c : cases) EXPECT_EQ(pieces_score(c.fen), c.expected) << c.fen;
}

// Rook files, outposts and targets, each pair differing in that one thing.
TEST_F(EvalTerms, RookFilesOutpostsAndTargets) {
    const Swing swings[] = {
        // The rook's a-file open (the black pawn on h7) or half-open (a7): 49.
        {"7k/7p/8/8/8/8/K7/R7 w - - 0 1", "7k/p7/8/8/8/8/K7/R7 w - - 0 1", 49},
        // White's pawns on one file (c2, c3) or two (c2, d2): 6 a pawnless file.
        {"4k3/8/8/8/8/2P5/2P5/K6R w - - 0 1", "4k3/8/8/8/8/8/2PP4/K6R w - - 0 1", 6},
        // d5 is an outpost when the c-pawn covers it from c4, not from c3.
        {"7k/8/8/3Rp3/2P5/8/8/K7 w - - 0 1", "7k/8/8/3Rp3/8/2P5/8/K7 w - - 0 1", 6},
        // The rook hits h5; defended by g6 the pawn's square only counts
        // against it, loose (g7) it is a target: nine squares either way,
        // (-31 * 1416 + 48254) / 1024 = 4 against -31 * 1416 / 1024 = -42.
        {"4k3/6p1/8/7p/8/8/8/K6R w - - 0 1", "4k3/8/6p1/7p/8/8/8/K6R w - - 0 1", 46},
    };
    for (const Swing& c : swings)
        EXPECT_EQ(pieces_score(c.with) - pieces_score(c.without), c.difference) << c.with << " / " << c.without;
}

// A rook that cannot reach a file free of its own pawns along its rank loses
// 36. The king blocks the rank only once both castling rights are gone, a
// knight never does, a pawn does.
TEST_F(EvalTerms, TrappedRooks) {
    const Swing swings[] = {
        {"4k3/8/8/8/8/8/4PPPP/4K1NR w K - 0 1", "4k3/8/8/8/8/8/4PPPP/4K1NR w - - 0 1", 36},
        {"4k3/8/8/8/8/8/PPPPP3/R3K3 w Q - 0 1", "4k3/8/8/8/8/8/PPPPP3/R3K3 w - - 0 1", 36},
        {"r3k3/ppppp3/8/8/8/8/8/4K3 b q - 0 1", "r3k3/ppppp3/8/8/8/8/8/4K3 b - - 0 1", -36},
        // The g-pawn on g4 opens the third rank: 36, and twelve squares
        // instead of five, -35 against -59.
        {"4k3/8/8/8/6P1/7R/7P/K7 w - - 0 1", "4k3/8/8/8/8/6PR/7P/K7 w - - 0 1", 36 + 24},
        // The only pawnless file's first-rank square h1 is covered by the
        // black pawn g2 (a black pawn on h7 instead keeps the phase).
        {"k7/7p/8/8/8/6P1/PPPPPP2/R3K3 w Q - 0 1", "k7/8/8/8/8/6P1/PPPPPPp1/R3K3 w Q - 0 1", 36},
        // Beside the castled king the rook escapes the king trap (79) by
        // seeing the d- or e-file, here along the second rank once the
        // f-pawn has gone to f3; twelve squares against six, -35 and -53.
        {"4k3/8/8/8/8/5P2/6RP/6K1 w - - 0 1", "4k3/8/8/8/8/8/5PRP/6K1 w - - 0 1", 79 + 18},
    };
    for (const Swing& c : swings)
        EXPECT_EQ(pieces_score(c.with) - pieces_score(c.without), c.difference) << c.with << " / " << c.without;

    // Shut in the corner by the uncastled king: no move (-138), five
    // pawnless files (30), trapped (-36), the king trap (-79), the corner at
    // phase 1 (-31 + (-22 * -63) / 64 = -10) and behind its passed pawn (30).
    const Scored corners[] = {
        {"4k3/8/8/8/8/8/5PPP/6KR w - - 0 1", -203},
        {"4k3/8/8/8/8/8/PPP5/RK6 w - - 0 1", -203},
        {"rk6/ppp5/8/8/8/8/8/4K3 b - - 0 1", 203},
    };
    for (const Scored& c : corners) EXPECT_EQ(pieces_score(c.fen), c.expected) << c.fen;
}

// A rook on its seventh rank gets 60 in the opening, 17 in the endgame. Every
// rook here has fourteen squares (-31) on the open a-file.
TEST_F(EvalTerms, RookOnTheSeventh) {
    const Scored cases[] = {
        // Phase 0: 48 + 49 for the files, 17, and a7's endgame value 45.
        {"8/R7/8/4k3/8/8/8/7K w - - 0 1", -31 + 97 + 17 + 45},
        {"8/8/8/4k3/8/8/R7/7K w - - 0 1", -31 + 97 + 13},
        {"7k/8/8/8/4K3/8/r7/8 b - - 0 1", 31 - 97 - 17 - 45},
        // Twelve locked pawns, phase 10: 12 + 49 for the files; the seventh
        // 60 + (43 * -54) / 64 = 24; a7 3 + (-42 * -54) / 64 = 38, a2
        // -60 + (-73 * -54) / 64 = 1.
        {"8/R7/7K/4k3/2pppppp/2PPPPPP/8/8 w - - 0 1", -31 + 61 + 24 + 38},
        {"8/8/7K/4k3/2pppppp/2PPPPPP/R7/8 w - - 0 1", -31 + 61 + 1},
    };
    for (const Scored& c : cases) EXPECT_EQ(pieces_score(c.fen), c.expected) << c.fen;
}

// Queen mobility blends the opening curve with an endgame curve of 0 by
// phase, then takes 259 / 1024 of it.
TEST_F(EvalTerms, QueenMobility) {
    const Scored cases[] = {
        // All 27 squares, outside White's (empty) pawn area, phase 8:
        // 150 * 8 / 64 = 18, 18 * 259 / 1024 = 4; d4 16 + (-135 * -56) / 64 = 134.
        {"8/8/7k/8/3Q4/1K6/8/8 w - - 0 1", 4 + 134},
        // Boxed in behind its own pawns, inside their area: the own-side
        // curve, -669 * 10 / 64 = -104, -104 * 259 / 1024 = -26; a1 at phase
        // 10: -39 + (-100 * -54) / 64 = 45.
        {"7k/8/8/8/8/8/PP6/QK6 w - - 0 1", -26 + 45},
        // Boxed in by its own pieces with no pawns, so outside the area: the
        // enemy-side curve at phase 14, -1253 * 14 / 64 = -274, -274 * 259 /
        // 1024 = -69; a1 -39 + (-100 * -50) / 64 = 39. The knight a2 (-59,
        // three moves -30) and the bishop b2 (eight squares -8, -14 on b2).
        {"8/8/8/7k/8/8/NB6/QK6 w - - 0 1", -69 + 39 - 89 - 22},
        // All 27 squares again, the last one the black knight h8: 13 for it
        // loose, 9 when its king guards it. Phase 11: 150 * 11 / 64 = 25,
        // 25 * 259 / 1024 = 6; d4 16 + (-135 * -53) / 64 = 127. The knight:
        // -82 on h8, two moves -49.
        {"7n/8/7k/8/3Q4/1K6/8/8 w - - 0 1", 13 + 6 + 127 + 82 + 49},
        {"7n/7k/8/8/3Q4/1K6/8/8 w - - 0 1", 9 + 6 + 127 + 82 + 49},
    };
    for (const Scored& c : cases) EXPECT_EQ(pieces_score(c.fen), c.expected) << c.fen;
}

}  // namespace
}  // namespace dravona
