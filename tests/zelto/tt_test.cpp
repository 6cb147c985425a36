// The transposition table: sizes, the replacement rules, mate scores and the
// side to move in the bucket index.
#include <gtest/gtest.h>

#include "tt.h"
#include "zelto_test_util.h"

using namespace zelto;
using zelto_test::boardFrom;

namespace {

Tt::Entry entry(int depth, int score, u8 bound, Move move = 0) {
    Tt::Entry e{};
    e.depth = static_cast<i16>(depth);
    e.score = static_cast<i16>(score);
    e.bound = bound;
    e.move = move;
    return e;
}

class TtTest : public ::testing::Test {
protected:
    void TearDown() override {
        tt.resize(1024);
        tt.clear();
    }
    Tt& tt = Tt::instance();
};

TEST_F(TtTest, SizesFromKilobytes) {
    EXPECT_EQ(tt.resize(1024), 1048576u);
    EXPECT_EQ(tt.entries(), 65536u);
    tt.resize(3 * 1024);
    EXPECT_EQ(tt.byteSize(), 2u * 1048576u);
    tt.resize(100);
    EXPECT_EQ(tt.byteSize(), 262144u);
    tt.resize(1);
    EXPECT_EQ(tt.byteSize(), 262144u);
    // The same size again keeps the contents.
    auto b = boardFrom("4k3/8/8/8/8/8/8/4K3 w - - 0 1");
    tt.store(*b, entry(3, 10, BOUND_EXACT), nullptr);
    tt.resize(256);
    Tt::Entry out;
    EXPECT_TRUE(tt.probe(*b, out));
    EXPECT_EQ(out.score, 10);
}

TEST_F(TtTest, ReplacementRules) {
    tt.clear();
    auto b = boardFrom("4k3/8/8/8/8/8/8/4K1N1 w - - 0 1");
    const Move nf3 = zelto_test::findMove(*b, "Ng1f3");
    SearchStats stats{};
    Tt::Entry out;
    tt.store(*b, entry(6, 50, BOUND_LOWER, nf3), &stats);
    tt.store(*b, entry(4, 40, BOUND_LOWER), &stats);  // shallower, not above: kept
    ASSERT_TRUE(tt.probe(*b, out));
    EXPECT_EQ(out.depth, 6);
    tt.store(*b, entry(4, 70, BOUND_UPPER), &stats);  // shallower but above: replaces, keeps the move
    ASSERT_TRUE(tt.probe(*b, out));
    EXPECT_EQ(out.depth, 4);
    EXPECT_EQ(out.bound, BOUND_UPPER);
    EXPECT_EQ(out.move, nf3);
    tt.store(*b, entry(8, 20, BOUND_EXACT, nf3), &stats);
    tt.store(*b, entry(5, -300, BOUND_LOWER), &stats);  // an exact slot is never overwritten by a shallower one
    ASSERT_TRUE(tt.probe(*b, out));
    EXPECT_EQ(out.bound, BOUND_EXACT);
    EXPECT_EQ(out.score, 20);
    EXPECT_EQ(stats.ttNewSlots, 1u);
    EXPECT_EQ(stats.ttUpdates, 2u);
    // A new upper bound has no move; a stored move that is no longer possible is passed over.
    auto c = boardFrom("4k3/8/8/8/8/8/8/4K2N w - - 0 1");
    tt.store(*c, entry(2, 0, BOUND_UPPER, nf3), &stats);
    ASSERT_TRUE(tt.probe(*c, out));
    EXPECT_EQ(out.move, 0u);
    tt.store(*c, entry(9, 0, BOUND_LOWER, nf3), &stats);
    EXPECT_FALSE(tt.probe(*c, out));
}

TEST_F(TtTest, MateScoresAndSideToMove) {
    // Mate in 3 (5 plies) found at ply 5, read back at ply 9: the same distance from the node.
    const int atPly5 = 30000 - 5 - 5;
    const int stored = scoreToTt(atPly5, 5);
    EXPECT_EQ(scoreFromTt(stored, 9), 30000 - 9 - 5);
    EXPECT_EQ(scoreFromTt(scoreToTt(-atPly5, 5), 9), -(30000 - 9 - 5));
    EXPECT_EQ(scoreToTt(2999, 7), 2999);
    tt.clear();
    auto w = boardFrom("4k3/8/8/8/8/8/8/4K3 w - - 0 1");
    auto bl = boardFrom("4k3/8/8/8/8/8/8/4K3 b - - 0 1");
    ASSERT_EQ(w->key, bl->key);
    tt.store(*w, entry(1, 33, BOUND_EXACT), nullptr);
    Tt::Entry out;
    EXPECT_TRUE(tt.probe(*w, out));
    EXPECT_FALSE(tt.probe(*bl, out));
    EXPECT_TRUE(tt.remove(*w));
    EXPECT_FALSE(tt.probe(*w, out));
}

}  // namespace
