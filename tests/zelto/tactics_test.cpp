// Static exchange, the mate-in-one patterns and the threat estimate.
#include <gtest/gtest.h>

#include "board.h"
#include "zelto_test_util.h"

using namespace zelto;
using zelto_test::boardFrom;
using zelto_test::findMove;

namespace {

int seeOf(const char* fen, const char* move) {
    auto b = boardFrom(fen);
    const Move m = findMove(*b, move);
    EXPECT_NE(m, 0u) << fen << " " << move;
    return b->see(m);
}

TEST(Exchange, MoveValues) {
    EXPECT_EQ(seeOf("4k3/8/8/3n4/4P3/8/8/4K3 w - - 0 1", "e4xd5"), 2);
    EXPECT_LT(seeOf("4k3/8/2p5/3p4/8/8/8/3QK3 w - - 0 1", "Qd1xd5"), 0);
    // The knight's only defender is pinned to its king.
    EXPECT_EQ(seeOf("3rk3/8/8/3n4/8/8/8/3RK2B w - - 0 1", "Rd1xd5"), 3);
    EXPECT_EQ(seeOf("3rk3/8/4b3/3n4/8/8/8/3RK3 w - - 0 1", "Rd1xd5"), -2);
    EXPECT_EQ(seeOf("7k/P7/8/8/8/8/8/4K3 w - - 0 1", "a7a8=Q"), 8);
    EXPECT_EQ(seeOf("1r5k/P7/8/8/8/8/8/4K3 w - - 0 1", "a7xb8=Q"), 4);
    EXPECT_EQ(seeOf("4k3/8/8/8/8/8/8/R3K3 w - - 0 1", "Ra1a8"), 0);
}

TEST(Exchange, SquareValues) {
    auto lone = boardFrom("4k3/8/8/3q4/4P3/8/8/4K3 b - - 0 1");
    EXPECT_EQ(lone->seeSquare(35), -9);
    auto defended = boardFrom("4k3/3r4/8/3q4/4P3/8/8/4K3 b - - 0 1");
    EXPECT_EQ(defended->seeSquare(35), -9);
    auto safe = boardFrom("4k3/8/8/3q4/8/8/8/4K3 b - - 0 1");
    EXPECT_EQ(safe->seeSquare(35), 0);
}

TEST(Threats, ForksAndPromotions) {
    // A black pawn on d4 forks the knight on c3 and the rook on e3: the lesser
    // of the two (3) less 1.5 pawns.
    EXPECT_EQ(boardFrom("7k/8/8/8/3p4/2N1R3/8/4K3 w - - 0 1")->threats(WHITE), 150);
    EXPECT_EQ(boardFrom("4k3/8/8/8/3p4/2N5/8/4K3 w - - 0 1")->threats(WHITE), 0);
    // An unstoppable promotion counts only against a side with pieces.
    EXPECT_EQ(boardFrom("4k3/8/8/8/8/8/p7/4K3 w - - 0 1")->threats(WHITE), 0);
    EXPECT_EQ(boardFrom("4k3/8/8/8/8/8/p7/4K2N w - - 0 1")->threats(WHITE), 700);
}

TEST(MateInOne, BackRankRookAndQueenContact) {
    auto back = boardFrom("6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1");
    EXPECT_EQ(zelto_test::text(*back, back->findMateInOne(BLACK)), "Ra1a8");
    // The same move is refused when a knight of the defender covers a8.
    auto guarded = boardFrom("6k1/2n2ppp/8/8/8/8/8/R5K1 w - - 0 1");
    EXPECT_EQ(guarded->findMateInOne(BLACK), 0u);
    // A knight that can only interpose on b8 is accepted by the allowance rule.
    auto interposer = boardFrom("6k1/5ppp/2n5/8/8/8/8/R5K1 w - - 0 1");
    EXPECT_EQ(zelto_test::text(*interposer, interposer->findMateInOne(BLACK)), "Ra1a8");
    auto contact = boardFrom("5rk1/5ppp/8/6N1/8/8/8/6KQ w - - 0 1");
    EXPECT_EQ(zelto_test::text(*contact, contact->findMateInOne(BLACK)), "Qh1xh7");
    auto open = boardFrom("6k1/5ppp/8/6N1/8/8/8/6KQ w - - 0 1");
    EXPECT_EQ(open->findMateInOne(BLACK), 0u);  // the king escapes to f8
    auto onlyQueen = boardFrom("6k1/5pp1/8/8/8/8/7Q/6KQ w - - 0 1");
    EXPECT_EQ(onlyQueen->findMateInOne(BLACK), 0u);
}

}  // namespace
