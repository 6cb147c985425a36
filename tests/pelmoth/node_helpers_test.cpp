// Killer bookkeeping, the null-move threat test and the two extension rules.
#include "search/node_helpers.h"

#include "eval/evaluate.h"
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

// Extensions of a move just made, at PV nodes and at the other nodes. The
// parent's entry holds its in-check flag, its hash move and its king-danger
// copies (zero here); the entry before it the move that led to the parent.
TEST(NodeHelpers, ExtensionRules) {
    const struct {
        const char* fen;
        const char* move;
        bool parentInCheck;
        bool isHashMove;
        const char* previous;  // the move that led to the parent, coordinates on the parent's parent
        int pv, nonpv;
    } rows[] = {
        // Taking the last piece leaves a pawn ending.
        {"4k3/8/8/3n4/2P5/8/8/4K3 w - - 0 1", "c4d5", false, false, nullptr, 2, 1},
        // Passed pawns by the rank they reach: 4th and 5th one unit, 6th and 7th
        // two; at non-PV nodes only from the 6th.
        {"4k3/8/8/8/8/P7/8/4K3 w - - 0 1", "a3a4", false, false, nullptr, 1, 0},
        {"4k3/8/8/8/P7/8/8/4K3 w - - 0 1", "a4a5", false, false, nullptr, 1, 0},
        {"4k3/8/8/P7/8/8/8/4K3 w - - 0 1", "a5a6", false, false, nullptr, 2, 1},
        {"4k3/8/8/8/8/8/p7/4K3 b - - 0 1", "a2a1q", false, false, nullptr, 2, 1},
        // A hash-move pawn push from the 4th rank on extends at non-PV nodes too.
        {"4k3/8/8/8/8/P7/8/4K3 w - - 0 1", "a3a4", false, true, nullptr, 1, 1},
        // A pawn that an enemy pawn can stop is no passed pawn.
        {"4k3/1p6/8/P7/8/8/8/4K3 w - - 0 1", "a5a6", false, false, nullptr, 0, 0},
        // A check.
        {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", "a1a8", false, false, nullptr, 1, 1},
        // A capture: one unit at PV nodes only.
        {"4k3/8/8/3p4/8/8/8/3RK3 w - - 0 1", "d1d5", false, false, nullptr, 1, 0},
        // Out of check with plenty of material left.
        {"r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 0 1", "f3e5", false, false, nullptr, 1, 0},
        {"rnbqk1nr/pppp1ppp/8/4p3/1b1PP3/8/PPP2PPP/RNBQKBNR w KQkq - 0 1", "c2c3", true, false, nullptr, 1, 1},
        // A recapture with the hash move.
        {"4k3/8/8/3p4/8/8/8/3RK3 w - - 0 1", "d1d5", false, true, "d7d5", 1, 1},
    };
    for (const auto& r : rows) {
        auto pos = board(r.fen);
        const Move m = find_move(*pos, r.move);
        SearchStackEntry entries[2]{};
        SearchStackEntry& parent = entries[1];
        parent.in_check = r.parentInCheck;
        parent.hash_move = r.isHashMove ? m : 0;
        if (r.previous) {
            const int from = sq(r.previous), to = sq(r.previous + 2);
            entries[0].move = make_move(from, to, BLACK_PAWN, WHITE_QUEEN);
        }
        PositionState st;
        do_move(*pos, m, st);
        evaluate(evaluators[0], *pos, -32767, 32767);
        EXPECT_EQ(search_extension(*pos, parent, m), r.pv) << r.fen << " " << r.move;
        EXPECT_EQ(search_extension_nonpv(*pos, parent, m), r.nonpv) << r.fen << " " << r.move;
    }
}

}  // namespace
}  // namespace pelmoth_test
