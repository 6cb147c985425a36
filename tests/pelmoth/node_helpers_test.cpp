// Killer bookkeeping and the null-move threat test.
#include "node_helpers.h"
#include "pelmoth_test_util.h"

namespace pelmoth_test {
namespace {

TEST(NodeHelpers, StoreKiller) {
    SearchStackEntry e{};
    const Move a = 0x1234, b = 0x2345;
    const struct {
        Move stored, k0, k1;
    } steps[] = {{a, a, 0}, {b, b, a}, {b, b, a}, {a, a, b}};
    for (const auto& s : steps) {
        store_killer(e, s.stored);
        EXPECT_EQ(e.killers[0], s.k0);
        EXPECT_EQ(e.killers[1], s.k1);
    }
}

TEST(NodeHelpers, MoveIgnoresThreat) {
    const Move bishopTakesKnight = make_move(sq("b4"), sq("c3"), BLACK_BISHOP, WHITE_KNIGHT);
    const Move rookTakesKnight = make_move(sq("a4"), sq("e4"), BLACK_ROOK, WHITE_KNIGHT);
    const Move bishopTakesRook = make_move(sq("a5"), sq("d2"), BLACK_BISHOP, WHITE_ROOK);
    const Move pawnTakesKnight = make_move(sq("e5"), sq("f4"), BLACK_PAWN, WHITE_KNIGHT);
    const char* knightHit = "4k3/8/8/8/1b6/2N5/8/R6K w - - 0 1";
    const char* sliderHit = "4k3/8/8/8/r3N3/8/5B2/7K w - - 0 1";
    const char* sliderHitGuarded = "4k3/8/8/8/r3N3/2P5/5B2/7K w - - 0 1";
    const struct {
        const char* fen;
        Move threat;
        const char* move;
        bool ignores;
    } rows[] = {
        {knightHit, 0, "h1g1", true},                     // no threat known
        {knightHit, bishopTakesKnight, "c3e4", false},    // the threatened piece steps away
        {knightHit, bishopTakesKnight, "a1a3", false},    // the rook comes to guard c3
        {knightHit, bishopTakesKnight, "h1g1", true},
        {sliderHit, rookTakesKnight, "f2d4", true},       // a block the rook simply takes
        {sliderHitGuarded, rookTakesKnight, "f2d4", false},  // a block the c3 pawn holds
        {sliderHit, rookTakesKnight, "h1g1", true},
        // A bishop taking a rook: guarding d2 does not count, the cheaper piece wins anyway.
        {"4k3/8/8/b7/8/8/3R4/5K2 w - - 0 1", bishopTakesRook, "f1e2", true},
        {"4k3/8/8/b7/8/8/3R4/5K2 w - - 0 1", bishopTakesRook, "d2d5", false},
        // A pawn's threat cannot be blocked.
        {"4k3/8/8/4p3/5N2/8/8/4K3 w - - 0 1", pawnTakesKnight, "e1e2", true},
    };
    for (const auto& r : rows) {
        auto pos = board(r.fen);
        EXPECT_EQ(move_ignores_threat(*pos, find_move(*pos, r.move), r.threat), r.ignores) << r.fen << " " << r.move;
    }
}

}  // namespace
}  // namespace pelmoth_test
