#include <gtest/gtest.h>

#include <random>

#include "board_check.h"
#include "eval/evaluation.h"
#include "eval/pawn_bits.h"
#include "eval/pawn_structure.h"
#include "eval_test_util.h"

namespace dravona {
namespace {

// Starts chosen to put men on the a- and h-files and the first and last
// ranks, with every piece kind, promotions and few-men endings.
const char* const Symmetry_starts[] = {
    test::START_FEN,
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
    "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1",
    "r1b1k2r/1p3ppp/p1n1pn2/q7/1bBP4/2N2N2/PP3PPP/R2QK2R w KQkq - 0 1",
    "7k/P6p/8/8/8/8/p6P/K7 w - - 0 1",
    "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1",
    "8/8/3k4/8/8/3K4/1Q5p/8 w - - 0 1",
    "6k1/5ppp/8/8/8/8/B4PPP/6K1 w - - 0 1",
    "nnnnnnnk/nnn5/8/8/8/8/NNN5/NNNNNNNK w - - 0 1",
    "4k3/1p4p1/8/8/8/8/1P2P1P1/R2QK2R w KQ - 0 1",
};

// Every position of random legal games scores the same as its colour mirror
// for the side to move, and its pawn entry is the mirror's turned around.
TEST(EvalSymmetry, RandomGamesScoreLikeTheirColourMirrors) {
    test::eval_ready();
    std::mt19937 rng(77);
    test::Record r, m;
    u32 positions = 0;
    for (const char* fen : Symmetry_starts) {
        for (int game = 0; game < 8; ++game) {
            ASSERT_TRUE(test::load(&r.pos, fen));
            for (int ply = 0; ply < 90; ++ply) {
                test::mirror_into(r.pos, &m.pos);
                const i32 a = evaluation_calc(&r.pos, -EV_INFINITY, EV_INFINITY, 0);
                const i32 b = evaluation_calc(&m.pos, -EV_INFINITY, EV_INFINITY, 0);
                ASSERT_EQ(a, b) << fen << " game " << game << " ply " << ply;
                const pawntab_entry& e = *position_pawn_entry(&r.pos);
                const pawntab_entry& f = *position_pawn_entry(&m.pos);
                ASSERT_EQ(pe_score_o(e), -pe_score_o(f));
                ASSERT_EQ(pe_score_e(e), -pe_score_e(f));
                for (u32 s = 0; s < 2; ++s) {
                    ASSERT_EQ(pe_holes(e, s), bb_turnaround(pe_holes(f, s ^ 1)));
                    ASSERT_EQ(pe_outposts(e, s), bb_turnaround(pe_outposts(f, s ^ 1)));
                    ASSERT_EQ(pe_area(e, s), bb_turnaround(pe_area(f, s ^ 1)));
                }
                ++positions;
                update_threat_bb(&r.pos);
                const std::vector<u32> moves = test::legal_moves(&r.pos);
                if (moves.empty() || current_undo(r.pos).rev_count >= 100) break;
                const u32 mv = moves[rng() % moves.size()];
                if (!makemove_verify(&r.pos, mv)) break;   // undo stack full
            }
        }
    }
    EXPECT_GT(positions, 3000u);
}

}  // namespace
}  // namespace dravona
