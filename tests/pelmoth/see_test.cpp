// Static exchange decisions.
#include "pelmoth_test_util.h"
#include "board/see.h"

namespace pelmoth_test {
namespace {

TEST(See, ExchangeCases) {
    struct Row {
        const char* fen;
        const char* move;
        bool good;
    };
    const Row rows[] = {
        {"4k3/8/8/3n4/4P3/8/8/4K3 w - - 0 1", "e4d5", true},         // pawn takes knight
        {"4k3/8/2p5/3p4/8/4N3/8/4K3 w - - 0 1", "e3d5", false},      // knight takes a defended pawn
        // The defender c6 is pinned by the bishop a4 against e8, off the d5 line.
        {"4k3/8/2p5/3p4/B7/4N3/8/4K3 w - - 0 1", "e3d5", true},
        {"4k3/8/8/3r4/8/8/8/3RK3 w - - 0 1", "d1d5", true},           // rook takes rook
        {"4k3/8/4b3/3p4/8/8/8/3RK3 w - - 0 1", "d1d5", false},       // pawn defended by a bishop
        {"3qk3/8/8/3p4/8/8/8/3RK3 w - - 0 1", "d1d5", false},        // defended by the queen alone
        {"3qk3/8/8/3p4/8/8/3R4/3RK3 w - - 0 1", "d2d5", true},       // a second rook behind
        {"8/8/8/3pk3/8/8/3R4/3RK3 w - - 0 1", "d2d5", true},         // only the king defends
        {"4k3/8/8/2p5/8/3P4/8/4K3 w - - 0 1", "d3d4", false},        // a push onto a pawn-guarded square
        {"4k3/8/8/2p5/8/3P4/3R4/4K3 w - - 0 1", "d3d4", true},       // ... supported by a rook
    };
    for (const Row& r : rows) {
        auto pos = board(r.fen);
        EXPECT_EQ(see(*pos, find_move(*pos, r.move)), r.good) << r.fen << " " << r.move;
    }
}

}  // namespace
}  // namespace pelmoth_test
