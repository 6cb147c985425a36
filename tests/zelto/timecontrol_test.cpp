// Phase times and node budgets from the clock, the move time and node limits,
// and the score-drop rule, with the worked figures.
#include <gtest/gtest.h>

#include <array>

#include "timecontrol.h"

using zelto::TimeControl;

namespace {

std::array<int, 5> phases(const TimeControl& tc) {
    std::array<int, 5> out{};
    for (int i = 0; i < 5; ++i) out[i] = tc.phaseTime(i);
    return out;
}

TEST(TimeControl, ClockAllocations) {
    TimeControl& tc = TimeControl::instance();
    tc.reset();
    const struct {
        int movesToGo, timeLeft, increment, outOfBook;
        bool ponder;
        std::array<int, 5> expected;
    } cases[] = {
        {0, 60000, 0, 0, false, {129, 777, 2590, 3885, 10360}},
        {40, 60000, 0, 0, false, {129, 777, 2590, 3885, 10360}},
        {0, 10000, 0, 0, false, {15, 95, 318, 477, 1272}},
        {0, 60000, 1000, 0, false, {229, 1377, 4590, 6885, 18360}},
        {0, 60000, 0, 1, false, {259, 1554, 5180, 7770, 20720}},
        {0, 60000, 0, 0, true, {168, 1009, 3366, 5049, 13464}},
        // Below 10 s the reserve is 3/10 of the clock, so the budget shrinks
        // with the clock: 9000 keeps 6300 (base 143), 3000 keeps 2100 (base
        // 47), 2000 keeps 1400 (base 31), 200 keeps 140 (base 3).
        {0, 9000, 0, 0, false, {14, 85, 286, 429, 1144}},
        {0, 3000, 0, 0, false, {4, 28, 94, 141, 376}},
        {0, 2000, 0, 0, false, {3, 18, 62, 93, 248}},
        {0, 200, 0, 0, false, {0, 1, 6, 9, 24}},
        {0, 0, 0, 0, false, {0, 0, 0, 0, 0}},
        // 5000 keeps 3500, over five moves: base 700; phase 4 is held to 3500.
        {1, 5000, 0, 0, false, {70, 420, 1400, 2100, 3500}},
        // A short clock with a large increment never spends more than the
        // available share of the clock (150 keeps 105, 40 keeps 28).
        {0, 150, 5000, 0, false, {105, 105, 105, 105, 105}},
        {0, 40, 5000, 0, false, {28, 28, 28, 28, 28}},
    };
    for (const auto& c : cases) {
        tc.setReserve(3000);
        tc.setOutOfBook(c.outOfBook);
        tc.setPonder(c.ponder);
        tc.allocate(c.movesToGo, c.timeLeft, c.increment);
        EXPECT_EQ(phases(tc), c.expected) << c.timeLeft << "/" << c.movesToGo;
    }
    tc.setPonder(false);
    tc.setOutOfBook(0);
    tc.setMoveTime(5000);
    EXPECT_EQ(phases(tc), (std::array<int, 5>{5000, 5000, 5000, 5000, 5000}));
}

TEST(TimeControl, NodeBudget) {
    TimeControl& tc = TimeControl::instance();
    tc.reset();
    tc.setNodes(1000000);
    tc.setMovesToGo(20);
    tc.allocateNodes();
    const zelto::i64 expected[5] = {4166, 24999, 83332, 124998, 333328};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(tc.phaseNodes(i), expected[i]) << i;
    EXPECT_EQ(tc.nodeLimit(), 83332);
    tc.setNodes(0);
}

TEST(TimeControl, ScoreDropAndPhases) {
    TimeControl& tc = TimeControl::instance();
    tc.reset();
    const struct {
        int last, score;
        bool panic;
    } cases[] = {{20, -20, true}, {300, 260, false}, {300, 240, true}, {20, 11, false}, {-150, -190, false}};
    for (const auto& c : cases) {
        tc.restart();
        tc.setDepth(3);
        tc.setScore(c.last);
        tc.checkScoreDrop(c.score);
        EXPECT_EQ(tc.phase() == 4, c.panic) << c.last << " " << c.score;
    }
    tc.restart();
    tc.extend();  // iteration depth 0: nothing changes
    EXPECT_EQ(tc.phase(), 2);
    tc.setDepth(1);
    tc.extend();
    EXPECT_EQ(tc.phase(), 3);
    EXPECT_EQ(tc.allotted(), tc.phaseTime(3));
    tc.endExtend();
    tc.panic();
    EXPECT_EQ(tc.phase(), 4);
    tc.setInfinite(true);
    tc.endPanic();
    EXPECT_EQ(tc.allotted(), -1);
    tc.ponderhit();
    EXPECT_FALSE(tc.infinite());
    EXPECT_EQ(tc.allotted(), tc.phaseTime(2));
    tc.reset();
}

}  // namespace
