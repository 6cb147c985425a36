// The king-and-pawn bitbase against a plain fixed-point solver over the
// engine's own legal moves at every index: the solver's win bit in legal
// positions, 0 in impossible ones (slow: Release only).
#include "eval/bitbase.h"
#include "lone_man_solver.h"

namespace pelmoth_test {
namespace {

TEST(KpkBitbase, AgreesWithAPlainSolverEverywhere) {
    init_tables();
    ASSERT_TRUE(init_bitbases());
    const LoneManSolver queen(WHITE_QUEEN, nullptr, nullptr);
    const LoneManSolver rook(WHITE_ROOK, nullptr, nullptr);
    const LoneManSolver pawn(WHITE_PAWN, &queen, &rook);
    int legal = 0;
    for (int p = 8; p < 56; ++p) {
        if (file_of(p) > 3) continue;
        for (int wk = 0; wk < 64; ++wk)
            for (int bk = 0; bk < 64; ++bk)
                for (int side = 0; side < 2; ++side) {
                    const bool ok = pawn.legal(wk, p, bk, side);
                    legal += ok;
                    ASSERT_EQ(probe_kpk(wk, bk, p, side), ok && pawn.win(wk, p, bk, side) ? 1 : 0)
                        << "wk " << wk << " bk " << bk << " p " << p << " side " << side << " legal " << ok;
                }
    }
    EXPECT_GT(legal, 150000);
}

}  // namespace
}  // namespace pelmoth_test
