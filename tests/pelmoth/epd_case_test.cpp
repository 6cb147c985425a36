// Test positions of "epdtest" files and the tracking of the search's best move.
#include "book_test_util.h"
#include "interface/epd_runner.h"

namespace pelmoth_test {
namespace {

TEST(EpdCase, BestAndAvoidMovesWithCredits) {
    auto root = board(START_FEN);
    const char* line =
        "6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - bm Ra8 Ra7 Zz9; id \"mate 1\"; c0 \"Ra8=10, Ra7=3, h4=1, Qd8=9\";";
    EpdCase c;
    ASSERT_TRUE(read_epd_case(line, *root, c));
    EXPECT_EQ(c.kind, EPD_BEST_MOVE);
    const std::string text = printed([&] { describe_epd_case(line, 1, *root, c); });
    EXPECT_EQ(text,
              "  1) id \"mate 1\"; c0 \"Ra8=10, Ra7=3, h4=1, Qd8=9\";\n"
              "     FEN: 6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - bm Ra8 Ra7 Zz9\n"
              "     Searching for: Ra8# Ra7 \n\n");
    ASSERT_EQ(c.expectedCount, 2);
    EXPECT_EQ(move_text(c.expected[0]), "a1a8");
    ASSERT_EQ(c.creditCount, 3);  // Qd8 is no move here
    EXPECT_EQ(epd_credit(c, find_move(*root, "a1a8")), 10);
    EXPECT_EQ(epd_credit(c, find_move(*root, "h2h4")), 1);
    EXPECT_EQ(epd_credit(c, find_move(*root, "g2g3")), 0);

    EpdCase avoid;
    const char* am = "4k3/8/8/8/8/8/4q3/4K3 w - - am Kf1;";
    ASSERT_TRUE(read_epd_case(am, *root, avoid));
    EXPECT_EQ(avoid.kind, EPD_AVOID_MOVE);
    EXPECT_EQ(printed([&] { describe_epd_case(am, 12, *root, avoid); }),
              " 12)\n     FEN: 4k3/8/8/8/8/8/4q3/4K3 w - - am Kf1\n     Avoid move(s): \n\n");
    EXPECT_EQ(avoid.expectedCount, 0);  // Kf1 is not legal: the queen guards f1
}

TEST(EpdCase, SkippedLinesAndLongLists) {
    auto root = board(START_FEN);
    EpdCase c;
    EXPECT_FALSE(read_epd_case("6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - id \"x\";", *root, c));
    EXPECT_FALSE(read_epd_case("not a position bm e4;", *root, c));
    // More listed moves and credits than the lists hold.
    std::string line = "4k3/8/8/8/8/8/8/QQQQK3 w - - bm";
    for (int i = 0; i < 40; ++i) line += " Qa2 Qb2 Qc2";
    line += "; c0 \"";
    for (int i = 0; i < 100; ++i) line += "Qa2=1,";
    line += "Qb2=2\";";
    ASSERT_TRUE(read_epd_case(line.c_str(), *root, c));
    printed([&] { describe_epd_case(line.c_str(), 1, *root, c); });
    EXPECT_EQ(c.expectedCount, EPD_MAX_EXPECTED);
    EXPECT_EQ(c.creditCount, EPD_MAX_CREDITS);
    const std::string huge = "8/8/8/8/8/8/8/K6k w - - bm " + std::string(5000, 'x') + ";";
    EXPECT_TRUE(read_epd_case(huge.c_str(), *root, c));
    printed([&] { describe_epd_case(huge.c_str(), 2, *root, c); });
    EXPECT_EQ(c.expectedCount, 0);
}

TEST(EpdTracker, EarlyStopAfterThreeIterationsFromDepthFourteen) {
    EpdCase c;
    c.kind = EPD_BEST_MOVE;
    c.expected[0] = 111;
    c.expectedCount = 1;
    // Right from depth 12 on: with the early stop the depth-15 line stops the search.
    EpdTracker t;
    for (int depth = 1; depth <= 11; ++depth) EXPECT_FALSE(epd_track(t, c, depth, 0, 222, depth * 10));
    EXPECT_FALSE(epd_track(t, c, 12, 0, 111, 120));
    EXPECT_EQ(t.foundDepth, 12);
    EXPECT_EQ(t.foundTime, 121);
    EXPECT_FALSE(epd_track(t, c, 13, 0, 111, 130));
    EXPECT_FALSE(epd_track(t, c, 14, 0, 111, 140));
    EXPECT_FALSE(epd_track(t, c, 15, 2, 111, 150));  // an upper bound never stops it
    EXPECT_TRUE(epd_track(t, c, 15, 0, 111, 151));
    EXPECT_EQ(t.foundTime, 121);
    // A position never solved searches on past depth 14 (nothing was kept).
    EpdTracker unsolved;
    for (int depth = 1; depth <= 30; ++depth) EXPECT_FALSE(epd_track(unsolved, c, depth, 0, 222, depth)) << depth;
    EXPECT_EQ(unsolved.foundDepth, 0);
    // Solved only at depth 14: it still needs three more iterations.
    EpdTracker late;
    for (int depth = 1; depth <= 13; ++depth) epd_track(late, c, depth, 0, 222, depth);
    EXPECT_FALSE(epd_track(late, c, 14, 0, 111, 14));
    EXPECT_FALSE(epd_track(late, c, 16, 0, 111, 16));
    EXPECT_TRUE(epd_track(late, c, 17, 0, 111, 17));
    // "!": the same lines never stop the search.
    EpdTracker bang;
    bang.earlyStop = false;
    for (int depth = 12; depth <= 20; ++depth) EXPECT_FALSE(epd_track(bang, c, depth, 0, 111, depth));
    // A change away from the right move forgets the time it was found.
    EpdTracker lost;
    epd_track(lost, c, 5, 0, 111, 50);
    epd_track(lost, c, 6, 0, 222, 60);
    EXPECT_EQ(lost.foundTime, 0);
    EXPECT_EQ(lost.lastBest, 222u);
    // An avoid-move test is passed by every other move.
    c.kind = EPD_AVOID_MOVE;
    EpdTracker avoid;
    epd_track(avoid, c, 3, 0, 222, 7);
    EXPECT_EQ(avoid.foundDepth, 3);
    EXPECT_EQ(avoid.foundTime, 8);
}

}  // namespace
}  // namespace pelmoth_test
