// The time a search may think, worked by hand from the clock rules.
#include <gtest/gtest.h>

#include <climits>

#include "search/time_allotment.h"

using namespace pelmoth;

namespace {

struct Case {
    const char* name;
    SearchLimits limits;
    u32 side;
    bool ponder;
    TimeAllotment expected;  // hard, extended, target, quick
    i32 fixed;
};

SearchLimits clock(i32 wtime, i32 btime, i32 winc = 0, i32 binc = 0, i32 movestogo = 0) {
    SearchLimits L{};
    L.time[WHITE] = wtime, L.time[BLACK] = btime, L.inc[WHITE] = winc, L.inc[BLACK] = binc, L.movestogo = movestogo;
    return L;
}

SearchLimits fixed_limits(i32 movetime, i32 depth, i32 nodes) {
    SearchLimits L{};
    L.movetime = movetime, L.depth = depth, L.nodes = nodes;
    return L;
}

TEST(AllotTime, TableOfClocks) {
    const Case cases[] = {
        // 60000 / 32 = 1875; hard min(12000, 7500); 52500 left, so both stay.
        {"minute", clock(60000, 1), WHITE, false, {7500, 2343, 1875, 468}, 0},
        // Black's clock is read for Black.
        {"black minute", clock(1, 60000), BLACK, false, {7500, 2343, 1875, 468}, 0},
        // 31 + 2000 halved to 1016 (clock below the increment); hard 200 < target,
        // so hard = target, both less 100.
        {"increment above clock", clock(1000, 1000, 2000, 2000), WHITE, false, {916, 916, 916, 229}, 0},
        // 150 / 32 = 4; hard min(30, 16), but 150 - 16 < 2000: hard = target.
        {"tiny clock", clock(150, 150), WHITE, false, {4, 4, 4, 1}, 0},
        // 245 / 32 = 7 and 260 / 32 = 8, each its own hard limit.
        {"quarter second", clock(245, 245), WHITE, false, {7, 7, 7, 1}, 0},
        {"just over a quarter", clock(260, 260), WHITE, false, {8, 8, 8, 2}, 0},
        // Below 32 ms the target rounds to 0, and so would the hard limit,
        // which the search would read as none: 1 ms.
        {"below 32 ms", clock(31, 31), WHITE, false, {1, 0, 0, 0}, 0},
        {"ten ms", clock(10, 10), WHITE, false, {1, 0, 0, 0}, 0},
        {"five ms", clock(5, 5), WHITE, false, {1, 0, 0, 0}, 0},
        {"two ms", clock(2, 2), WHITE, false, {1, 0, 0, 0}, 0},
        // 900 / 32 = 28, hard min(180, 112), but 900 - 112 < 2000: 28.
        // 2300 / 32 = 71, hard min(460, 284), which stays with 2016 left;
        // 2600 / 32 = 81, hard min(520, 324).
        {"short clock", clock(900, 900), WHITE, false, {28, 28, 28, 7}, 0},
        {"two seconds", clock(2300, 2300), WHITE, false, {284, 88, 71, 17}, 0},
        {"near three seconds", clock(2600, 2600), WHITE, false, {324, 101, 81, 20}, 0},
        // Ponder: min(12500, 9900); hard min(2000, 39600) < target: 9900 - 100.
        {"ponder last move", clock(10000, 10000, 0, 0, 1), WHITE, true, {9800, 9800, 9800, 3234}, 0},
        // movestogo above 32 counts as 32.
        {"far control", clock(64000, 64000, 0, 0, 40), WHITE, false, {8000, 2500, 2000, 500}, 0},
        // movestogo 4: 2500; hard min(2000, 10000) < target: both 2400.
        {"control near", clock(10000, 10000, 0, 0, 4), WHITE, false, {2400, 2400, 2400, 600}, 0},
        {"movetime and depth", fixed_limits(5000, 10, 0), WHITE, false, {5000, 5000, 5000, 1250}, 1},
        // A movetime below 1 ms counts as 1 ms.
        {"negative movetime", fixed_limits(INT_MIN, 0, 0), WHITE, false, {1, 1, 1, 0}, 1},
        {"movetime and nodes", fixed_limits(200, 0, 2000000000), WHITE, false, {200, 200, 200, 50}, 1},
        {"depth only", fixed_limits(0, 10, 0), WHITE, false, {0, 0, 0, 0}, 1},
        {"nodes only", fixed_limits(0, 0, 5000), WHITE, false, {0, 0, 0, 0}, 1},
    };
    for (const Case& c : cases) {
        SearchLimits L = c.limits;
        const TimeAllotment a = allot_time(L, c.side, c.ponder);
        EXPECT_EQ(a.hard, c.expected.hard) << c.name;
        EXPECT_EQ(a.extended, c.expected.extended) << c.name;
        EXPECT_EQ(a.target, c.expected.target) << c.name;
        EXPECT_EQ(a.quick, c.expected.quick) << c.name;
        EXPECT_EQ(L.fixed, c.fixed) << c.name;
    }
}

// A clock without increment, as it runs down in a long game: what one answer
// may spend (its hard limit) and the time it aims at. Once a hard limit of
// four targets would leave less than two seconds, an answer may spend no more
// than its target, a 32nd of the clock; below 32 ms that rounds to nothing and
// the answer comes after the first iterations, which a millisecond bounds.
TEST(AllotTime, AnswersOnAClockWithoutIncrementShrinkWithIt) {
    struct Row {
        i32 clock, hard, target;
    };
    const Row rows[] = {
        {3000, 372, 93},  // 3000 / 32 = 93, hard min(600, 372), 2628 left
        {2284, 284, 71},  // 2284 / 32 = 71, hard min(456, 284), exactly 2000 left
        {2283, 71, 71},   // 1999 left: the target is the limit
        {1000, 31, 31},
        {200, 6, 6},
        {100, 3, 3},
        {64, 2, 2},
        {63, 1, 1},
        {32, 1, 1},
        {31, 1, 0},
        {1, 1, 0},
        {0, 1, 0},
    };
    for (const Row& r : rows) {
        SearchLimits L = clock(r.clock, r.clock);
        const TimeAllotment a = allot_time(L, WHITE, false);
        EXPECT_EQ(a.hard, r.hard) << r.clock;
        EXPECT_EQ(a.target, r.target) << r.clock;
    }
}

// Clocks the plain rules would overrun or read as "no limit".
TEST(AllotTime, NeverPlansPastTheClockNorAnEmptyBudget) {
    const SearchLimits cases[] = {
        clock(300, 300, 2000, 2000),  // the increment rule alone gives 905 ms
        clock(0, 0),                  // a GUI that sends an empty clock
        clock(-5, -5, -100, -100),
        clock(1000, 1000, 0, 0, -3),
        clock(100, 100, 0, 0, 0),
    };
    for (SearchLimits L : cases) {
        const i32 t = L.time[WHITE];
        const TimeAllotment a = allot_time(L, WHITE, true);
        EXPECT_GE(a.hard, 1) << t;
        EXPECT_GE(a.target, 0) << t;
        EXPECT_LE(a.extended, a.hard) << t;
        if (t > 1) {
            EXPECT_LT(a.hard, t) << t;
        }
        EXPECT_EQ(L.fixed, 0);
    }
    SearchLimits L = clock(300, 300, 2000, 2000);
    EXPECT_EQ(allot_time(L, WHITE, false).hard, 250);  // 50 ms kept back
}

TEST(AllotTime, HugeClocksDoNotOverflow) {
    SearchLimits L = clock(INT_MAX, INT_MAX, INT_MAX, INT_MAX, 1);
    const TimeAllotment a = allot_time(L, WHITE, true);
    EXPECT_GT(a.target, 1000000);
    EXPECT_GT(a.hard, 1000000);
    EXPECT_GT(a.extended, 1000000);
    EXPECT_GT(a.quick, 0);
    EXPECT_LE(a.extended, a.hard);
}

}  // namespace
