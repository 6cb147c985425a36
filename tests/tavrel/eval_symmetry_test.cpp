// The evaluation must not care which colour is which: a position and its copy
// turned top to bottom with the colours exchanged score the same for the side to
// move. Positions come from random legal play from varied starts.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "eval.h"
#include "tavrel_test_util.h"

namespace tavrel_test {
namespace {

// Rules that look at one colour's geometry: a heavy piece straight behind a passed
// pawn with another behind an obstacle further back, odd bishops all on one
// square colour, the corners of the bishop-and-knight ending.
TEST(EvalSymmetry, ComposedPositionsScoreTheSame) {
    const char* fens[] = {
        "k7/8/4P3/4r3/8/4N3/8/4r1K1 w - - 0 1",
        "k7/8/4P3/4q3/4N3/8/8/4r1K1 w - - 0 1",
        "k7/4P3/8/8/8/8/8/4r1K1 w - - 0 1",
        "r3k3/ppb5/8/8/8/8/PP3B2/R3K3 w - - 0 1",
        "r3k3/pp1b4/8/8/8/8/PP2B3/R3K3 b - - 0 1",
        "4k3/pp3b2/8/8/8/8/PPP2B2/4K3 w - - 0 1",
        "8/8/8/8/8/8/2K5/kNB5 w - - 0 1",
        "8/8/8/8/8/8/2K5/kN1B4 b - - 0 1",
        "r1q1k2r/8/8/8/8/8/8/R1Q1K2R w KQkq - 0 1",
    };
    for (const char* fen : fens) {
        const position pos = from_fen(fen);
        EXPECT_EQ(evaluate(pos), evaluate(colour_mirror(pos))) << fen;
    }
}

TEST(EvalSymmetry, MirroredPositionsScoreTheSame) {
    init_tables();
    const char* starts[] = {
        START_FEN,
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
        "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
        "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
        "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P3/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
        "2r3k1/pp3ppp/2n1b3/3p4/3P4/2PB1N2/P4PPP/R5K1 b - - 0 1",
        "8/pp4k1/2p3p1/3p4/3P1P2/2P3K1/PP6/8 w - - 0 1",
        "8/8/1k6/8/2NB4/8/8/4K3 b - - 0 1",
        "8/5k2/8/3P4/8/2K5/8/8 b - - 0 1",
        "4k3/8/8/3b4/8/8/3P4/2B1K3 w - - 0 1",
        "r1b1k2r/ppq2ppp/2n1pn2/3p4/1bPP4/2N1PN2/PPQ2PPP/R1B1KB1R w KQkq - 0 1",
        "3qk3/8/8/8/8/8/8/QN2K3 w - - 0 1",
        "4k3/3rr3/8/8/8/8/3RR3/4K3 b - - 0 1",
        "6k1/5p2/6p1/8/7P/6P1/5PK1/3b1B2 w - - 0 1",
        "1k6/PPP5/8/8/8/8/5ppp/K7 b - - 0 1",
        "NNNNk3/8/8/8/8/8/8/3QKQ2 b - - 0 1",
        "k7/pppppppp/pppppppp/pppppppp/PPPPPPPP/PPPPPPPP/PPPPPPPP/K7 w - - 0 1",
    };
    std::mt19937 rng(20240611);
    position line[160];
    move moves[MAX_MOVES];
    int evaluated = 0;
    for (const char* fen : starts) {
        for (int game = 0; game < 6; ++game) {
            line[0] = from_fen(fen);
            for (int ply = 0; ply + 1 < 160; ++ply) {
                const position& pos = line[ply];
                ASSERT_EQ(pos.pst_sum, compute_pst_sum(pos)) << fen;
                ASSERT_EQ(pos.phase, compute_phase(pos)) << fen;
                const position mirror = colour_mirror(pos);
                const int score = evaluate(pos);
                ASSERT_EQ(score, evaluate(mirror)) << fen << " after " << ply << " plies";
                ++evaluated;

                // The engine's own (perft-checked) generator; only legal moves are played.
                const int n = generate_moves(pos, moves);
                std::vector<move> legal;
                for (int i = 0; i < n; ++i) {
                    position child;
                    make_move(pos, child, moves[i]);
                    if (!king_attacked(child, side_to_move(pos))) legal.push_back(moves[i]);
                }
                if (legal.empty()) break;
                make_move(pos, line[ply + 1], legal[rng() % legal.size()]);
            }
        }
    }
    EXPECT_GT(evaluated, 5000);
}

}  // namespace
}  // namespace tavrel_test
