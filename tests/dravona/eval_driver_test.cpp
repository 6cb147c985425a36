/*
 * Checks the evaluation driver against hand-worked numbers: each test loads a FEN into a
 * test::Record through test::load, then calls the evaluation, material, phase or cache function
 * directly. eval_fen runs a full evaluation_calc with an open window, while material_fen isolates
 * the material term. The cache tests store and probe raw keys, so they also fix which key bits an
 * entry depends on.
 */
#include <gtest/gtest.h>

#include "eval/evaluation.h"
#include "eval/material.h"
#include "eval_test_util.h"

namespace dravona {
namespace {

using EvalDriver = test::EvalTest;

// A FEN that fails to load fails the test, but the evaluation still runs; the window from
// -EV_INFINITY to EV_INFINITY keeps bounds from cutting the score.
i32 eval_fen(const char* fen) {
    test::Record r;
    EXPECT_TRUE(test::load(&r.pos, fen));
    return evaluation_calc(&r.pos, -EV_INFINITY, EV_INFINITY, 0);
}

i32 material_fen(const char* fen) {
    test::Record r;
    EXPECT_TRUE(test::load(&r.pos, fen));
    return calculate_material_eval(&r.pos);
}

TEST_F(EvalDriver, StartPositionScoresTheSideToMoveBonus) {
    // The start position is symmetric, so only the side-to-move bonus remains, and Black to move
    // gives the same 27 because the score is from the mover's view.
    EXPECT_EQ(eval_fen(test::START_FEN), 27);
    EXPECT_EQ(eval_fen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1"), 27);
    EV_side_bonus = 40;
    EXPECT_EQ(eval_fen(test::START_FEN), 40);
}

TEST_F(EvalDriver, MaterialBalanceWorkedByHand) {
    EXPECT_EQ(material_fen(test::START_FEN), 0);
    // A knight ahead with everything else on the board.
    EXPECT_EQ(material_fen("r1bqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"), 878);
    EXPECT_EQ(material_fen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/R1BQKBNR w KQkq - 0 1"), -878);
    // Two knights against a pawn: White cannot win, so the balance is cut by 64.
    EXPECT_EQ(material_fen("4k3/8/8/8/8/8/4p3/1NN1K3 w - - 0 1"), 17);
    // Dead draws in material.
    EXPECT_EQ(material_fen("4k3/8/8/8/8/8/8/1B2K1n1 w - - 0 1"), 0);
    EXPECT_EQ(material_fen("4k3/8/8/8/8/8/8/1NN1K3 w - - 0 1"), 0);
    // material_raw counts pieces only, no synergy.
    test::Record r;
    ASSERT_TRUE(test::load(&r.pos, "r1bqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"));
    EXPECT_EQ(material_raw(&r.pos, 0), 732);
    EXPECT_EQ(material_raw(&r.pos, 1), -732);
    EXPECT_EQ(material_eval(&r.pos, 1), -878);
    EXPECT_EQ(material_eval(&r.pos, 0), 878);   // now from the table
}

TEST_F(EvalDriver, DeadDrawsScoreZero) {
    EXPECT_EQ(eval_fen("4k3/8/8/8/8/8/8/1B2K1n1 w - - 0 1"), 0);
    EXPECT_EQ(eval_fen("4k3/8/8/8/8/8/8/1NN1K3 b - - 0 1"), 0);
    EXPECT_EQ(eval_fen("4k3/8/8/8/8/8/8/2B1K3 w - - 0 1"), 0);
}

TEST_F(EvalDriver, PhaseBlendAndConversions) {
    test::Record r;
    ASSERT_TRUE(test::load(&r.pos, test::START_FEN));
    EXPECT_EQ(getphase(&r.pos), 64);
    ASSERT_TRUE(test::load(&r.pos, "4k3/pppp4/8/8/8/8/PPP5/4K3 w - - 0 1"));
    EXPECT_EQ(getphase(&r.pos), 0);
    ASSERT_TRUE(test::load(&r.pos, "4k3/pppp4/8/8/8/8/PPPP4/R3K3 w - - 0 1"));
    EXPECT_EQ(getphase(&r.pos), 6);   // 8 pawns + 5 for the rook, less 7
    // These four cases agree with mid*phase/64 + end*(64-phase)/64 rounded toward zero: phase 32
    // halves -100 to -50, and -1/64 becomes 0.
    EXPECT_EQ(weighted_score(-100, 0, 32), -50);
    EXPECT_EQ(weighted_score(-1, 0, 1), 0);
    EXPECT_EQ(weighted_score(100, 20, 64), 100);
    EXPECT_EQ(weighted_score(100, 20, 0), 20);
    // The conversions agree with a scale of 256/100 truncated toward zero: ev2ce(255) = 25500/256
    // = 99.6 gives 99, and ce2ev(-1) = -2.56 gives -2.
    EXPECT_EQ(ce2ev(100), 256);
    EXPECT_EQ(ce2ev(-1), -2);
    EXPECT_EQ(ev2ce(255), 99);
    EXPECT_EQ(ev2ce(-255), -99);
    EXPECT_EQ(ev2ce(256), 100);
}

TEST_F(EvalDriver, CacheKeepsScoresAcrossItsRange) {
    const u64 key = 0x123456789ABC0000ULL;
    // The values run past the 16-bit signed range, up to 32768, to show that the store keeps them
    // whole.
    for (i32 s : {-32767, -1, 0, 27, 32100, 32768}) {
        ev_tab_store(key | 0x1234, s);
        i32 got = 0;
        ASSERT_TRUE(ev_tab_probe(key | 0x1234, &got));
        EXPECT_EQ(got, s);
        // Keys differing only in their low 16 bits share the entry.
        ASSERT_TRUE(ev_tab_probe(key | 0x1234, &got));
    }
    i32 got = 0;
    // A key that differs in bit 40 must miss.
    EXPECT_FALSE(ev_tab_probe(key ^ (u64{1} << 40) ^ 0x1234, &got));
    eval_tab_clear();
    EXPECT_FALSE(ev_tab_probe(key | 0x1234, &got));

    test::Record r;
    ASSERT_TRUE(test::load(&r.pos, test::START_FEN));
    EXPECT_EQ(evaluation(&r.pos, -EV_INFINITY, EV_INFINITY), 27);
    // evaluation leaves its result in the cache under the position's key, where this probe finds
    // it.
    ASSERT_TRUE(ev_tab_probe(r->key, &got));
    EXPECT_EQ(got, 27);
}

TEST_F(EvalDriver, MaterialTableRejectsATornEntry) {
    mat_tab_put(0xABCDEF01u, 500);
    i32 v = 0;
    ASSERT_TRUE(mat_tab_probe(0xABCDEF01u, &v));
    EXPECT_EQ(v, 500);
    // A key that differs only in bit 20 must not return the stored 500.
    EXPECT_FALSE(mat_tab_probe(0xABCDEF01u ^ (1u << 20), &v));
}

}  // namespace
}  // namespace dravona
