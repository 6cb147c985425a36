// The "go" limits and the small pieces of the command handler.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "frame.h"
#include "output.h"
#include "text.h"
#include "think.h"
#include "uci.h"

namespace tavrel {
namespace {

go_request parse(const std::string& line) {
    std::vector<char> text(line.begin(), line.end());
    text.push_back('\0');
    char* words[64];
    const int n = split_words(text.data(), words, 63);
    return parse_go(words, n);
}

TEST(GoLimits, ChooseDepthAndBudgetLikeTheHandler) {
    struct Case {
        const char* line;
        int side;
        int depth;
        double budget;
    } cases[] = {
        {"go", WHITE, 99, 0.005},
        {"go wtime 60000 btime 60000", WHITE, 99, 1.5},
        {"go wtime 60000 winc 1000 btime 1000", WHITE, 99, 2.74375},
        // 0.1 s: the 0.005 floor, held to the short clock's cap of
        // (0.1 - 0.001)^2 / 8 s.
        {"go wtime 100 btime 90000", WHITE, 99, 0.001225125},
        {"go wtime 50000 btime 1 movestogo 20", WHITE, 99, 2.0},
        {"go wtime 1 btime 60000", BLACK, 99, 1.5},
        {"go movetime 3000", WHITE, 99, 3.0},
        {"go depth 8 movetime 3000", WHITE, 8, 31622400.0},
        {"go infinite", WHITE, 100, 31622400.0},
        {"go nodes 5000", WHITE, 100, 31622400.0},
        {"go depth 100000", WHITE, 100, 31622400.0},
        // A count that would divide by zero is held at one move, and the
        // whole clock that gives is held to a quarter.
        {"go wtime 3000 movestogo -5", WHITE, 99, 0.75},
        // A negative depth picks the moves-to-go rule: 10 s over 0 + 5 moves.
        {"go wtime 10000 depth -1", WHITE, 99, 2.0},
    };
    for (const Case& c : cases) {
        const search_limits l = choose_limits(parse(c.line), c.side);
        EXPECT_EQ(l.max_depth, c.depth) << c.line;
        EXPECT_NEAR(l.budget, c.budget, 1e-9) << c.line;
    }
}

TEST(GoLimits, ShortClocksHoldBudgetAndDeadlineToAShrinkingShare) {
    // Worked by hand. From 2 s up a search may use a quarter of the clock t.
    // Below 2 s it may use (t - 0.001)^2 / 8 s: a quarter of the clock less a
    // millisecond kept in reserve, times that over 2 s. The budget is the
    // general rule's t / 40 (no increment), (t - i) / 32 + 0.9 i (increment,
    // at most t / 6) or t / (movestogo + 5), raised to 0.005 s, then held to
    // the cap; the hard deadline is four budgets, held to the cap.
    struct Case {
        const char* line;
        double budget, cap;
        bool short_clock;
    } cases[] = {
        // A clock of the reserve or less leaves nothing to search with.
        {"go wtime 1 btime 100", 0.0, 0.0, true},
        {"go wtime 5 btime 100", 0.000002, 0.000002, true},
        {"go wtime 10 btime 100", 0.000010125, 0.000010125, true},
        {"go wtime 20 btime 100", 0.000045125, 0.000045125, true},
        {"go wtime 50 btime 100", 0.000300125, 0.000300125, true},
        {"go wtime 100 btime 100", 0.001225125, 0.001225125, true},
        // 0.2 s: t / 40 is the floor itself, a little over the cap.
        {"go wtime 200 btime 100", 0.004950125, 0.004950125, true},
        // From here the budget fits; only the deadline is held.
        {"go wtime 300 btime 100", 0.0075, 0.011175125, true},
        {"go wtime 500 btime 100", 0.0125, 0.031125125, true},
        // 1 s: four budgets (0.1 s) are within the cap.
        {"go wtime 1000 btime 100", 0.025, 0.124750125, true},
        {"go wtime 1999 btime 100", 0.049975, 0.49900050, true},
        {"go wtime 2000 btime 100", 0.05, 0.5, false},
        {"go wtime 100 btime 100 winc 10 binc 10", 0.001225125, 0.001225125, true},
        {"go wtime 5 btime 100 winc 10 binc 10", 0.000002, 0.000002, true},
        // 1 s and 0.1 s increment: 0.9 / 32 + 0.09 = 0.118125, under the cap.
        {"go wtime 1000 btime 100 winc 100 binc 100", 0.118125, 0.124750125, true},
        {"go wtime 100 btime 100 movestogo 5", 0.001225125, 0.001225125, true},
        {"go wtime 30 btime 100 movestogo 1", 0.000105125, 0.000105125, true},
        {"go wtime 5 btime 100 winc 10 binc 10 movestogo 3", 0.000002, 0.000002, true},
    };
    for (const Case& c : cases) {
        const search_limits l = choose_limits(parse(c.line), WHITE);
        EXPECT_EQ(l.max_depth, 99) << c.line;
        EXPECT_NEAR(l.budget, c.budget, 1e-12) << c.line;
        EXPECT_NEAR(l.time_cap, c.cap, 1e-12) << c.line;
        EXPECT_EQ(l.short_clock, c.short_clock) << c.line;
        // The search may run to four budgets, but never past the cap.
        EXPECT_NEAR(hard_deadline_for(10.0, l.budget, l.time_cap) - 10.0, std::min(4 * c.budget, c.cap), 1e-9)
            << c.line;
    }
    // Without a clock nothing is capped: "go" alone has 0.005 s and four of them.
    const search_limits bare = choose_limits(parse("go"), WHITE);
    EXPECT_EQ(bare.time_cap, 0.0);
    EXPECT_FALSE(bare.short_clock);
    EXPECT_NEAR(hard_deadline_for(10.0, bare.budget, bare.time_cap) - 10.0, 0.02, 1e-9);
    // A fixed time per move is no short clock: "movetime 5" is polled as
    // usual, and its deadline is its own 5 ms (see the test below).
    const search_limits fixed = choose_limits(parse("go movetime 5"), WHITE);
    EXPECT_FALSE(fixed.short_clock);
    EXPECT_NEAR(hard_deadline_for(10.0, fixed.budget, fixed.time_cap) - 10.0, 0.005, 1e-9);
    // Long clocks are not touched: 60 s gives 1.5 s and a deadline of 6 s.
    const search_limits minute = choose_limits(parse("go wtime 60000 btime 60000"), WHITE);
    EXPECT_NEAR(hard_deadline_for(0.0, minute.budget, minute.time_cap), 6.0, 1e-9);
}

// "movetime" is the time the move may take, not a target: the search is cut
// at that time, never at four of them, whatever the position. The soft rules
// still end it earlier between iterations.
TEST(GoLimits, FixedTimePerMoveIsTheDeadline) {
    for (int ms : {1, 5, 100, 200, 3000, 60000}) {
        const std::string line = "go wtime 1000 btime 1000 movetime " + std::to_string(ms);
        const search_limits l = choose_limits(parse(line), WHITE);
        const double seconds = ms / 1000.0;
        EXPECT_EQ(l.max_depth, 99) << line;
        EXPECT_NEAR(l.budget, seconds, 1e-12) << line;
        EXPECT_NEAR(hard_deadline_for(10.0, l.budget, l.time_cap) - 10.0, seconds, 1e-9) << line;
    }
}

// When the stop rules look at the clock, from a start at 10 s. Worked by hand:
// the easy move may stop from 6.4 % of the budget, a stable best move from
// 65 %, any best move from 250 %, and the deadline is four budgets, except
// that a capped search waits for none of them past its cap.
TEST(GoLimits, SoftLimitsNeverWaitPastTheDeadline) {
    struct Case {
        const char* line;
        double easy, stable, unstable, hard;   // seconds after the start
    } cases[] = {
        // 200 ms per move: 12.8 ms, 130 ms, and 200 ms where 500 and 800 were.
        {"go movetime 200", 0.0128, 0.13, 0.2, 0.2},
        {"go movetime 3000", 0.192, 1.95, 3.0, 3.0},
        // A minute on the clock: 1.5 s of budget, all four as they always were
        // (the cap of a quarter, 15 s, lies beyond them).
        {"go wtime 60000 btime 60000", 0.096, 0.975, 3.75, 6.0},
        // "go" alone: 5 ms, uncapped.
        {"go", 0.00032, 0.00325, 0.0125, 0.02},
        // 300 ms: 7.5 ms of budget; the clock's cap of 11.175125 ms
        // holds the deadline, and the last soft limit with it.
        {"go wtime 300 btime 300", 0.00048, 0.004875, 0.011175125, 0.011175125},
    };
    for (const Case& c : cases) {
        const search_limits l = choose_limits(parse(c.line), WHITE);
        const time_plan p = plan_times(10.0, l.max_depth, l.budget, l.time_cap);
        EXPECT_NEAR(p.start, 10.0, 1e-12) << c.line;
        EXPECT_NEAR(p.t_easy - 10.0, c.easy, 1e-9) << c.line;
        EXPECT_NEAR(p.t_stable - 10.0, c.stable, 1e-9) << c.line;
        EXPECT_NEAR(p.t_unstable - 10.0, c.unstable, 1e-9) << c.line;
        EXPECT_NEAR(p.hard_deadline - 10.0, c.hard, 1e-9) << c.line;
    }
    // Without a depth limit of its own every soft limit is the deadline.
    const time_plan none = plan_times(10.0, 0, 0.2, 0.2);
    EXPECT_NEAR(none.t_easy, 10.2, 1e-9);
    EXPECT_NEAR(none.t_stable, 10.2, 1e-9);
    EXPECT_NEAR(none.t_unstable, 10.2, 1e-9);
}

TEST(GoLimits, GeneralRuleTakesOverheadAndCapsAtASixth) {
    settings.operator_overhead = 1;
    EXPECT_NEAR(time_budget_general(60, 0), 0.5, 1e-12);   // 1.5 - 1
    settings.operator_overhead = 0;
    // A huge increment: the budget is held to a sixth of the clock.
    EXPECT_NEAR(time_budget_general(6, 30), 1.0, 1e-12);
}

TEST(GoParse, WordsValuesAndSearchMoves) {
    go_request r = parse("go searchmoves e2e4 d2d4 wtime 1000 mate 3 ponder nodes 123");
    EXPECT_EQ(r.search_moves, "e2e4 d2d4 ");
    EXPECT_DOUBLE_EQ(r.time[WHITE], 1.0);
    EXPECT_TRUE(r.ponder);
    EXPECT_TRUE(r.nodes_given);
    EXPECT_EQ(r.node_limit, 123u);

    // Words that are no numbers read as 0; a keyword at the end has no value.
    r = parse("go wtime abc btime");
    EXPECT_DOUBLE_EQ(r.time[WHITE], 0.0);
    EXPECT_DOUBLE_EQ(r.time[BLACK], 0.0);
    EXPECT_EQ(r.search_moves, "");
}

TEST(Words, SplitAtAnyBlankRunAndStopAtCapacity) {
    char text[] = "  go\twtime \r\n 100  ";
    char* words[8];
    ASSERT_EQ(split_words(text, words, 7), 3);
    EXPECT_STREQ(words[0], "go");
    EXPECT_STREQ(words[1], "wtime");
    EXPECT_STREQ(words[2], "100");
    EXPECT_EQ(words[3], nullptr);

    char many[] = "a b c d e f";
    char* few[3];
    ASSERT_EQ(split_words(many, few, 2), 2);
    EXPECT_EQ(few[2], nullptr);
}

TEST(CommandLine, SwitchesIgnoreCaseAndTakeTheirValues) {
    char name[] = "tavrel", lg[] = "-LOG", file[] = "x.log", cpu[] = "-Cpu", one[] = "1", q[] = "-quiet",
         p[] = "-pgn";
    char* argv[] = {name, lg, file, cpu, one, q, p};
    EXPECT_EQ(parse_command_line(7, argv, switch_table), 0);
    EXPECT_STREQ(log_file_name, "x.log");
    EXPECT_EQ(cpu_time_flag, 1);
    EXPECT_EQ(quiet_flag, 1);
    EXPECT_EQ(pgn_flag, 1);
    log_file_name[0] = '\0';
    cpu_time_flag = quiet_flag = pgn_flag = 0;

    std::string huge(600, 'a');
    char* argv2[] = {name, lg, huge.data()};
    EXPECT_EQ(parse_command_line(3, argv2, switch_table), 1);
    EXPECT_STREQ(log_file_name, "");
}

// A switch added to the table without a line in the usage text would be one
// a user cannot find.
TEST(CommandLine, UsageTextNamesEverySwitchOfTheTable) {
    testing::internal::CaptureStderr();
    print_usage("tavrel");
    const std::string usage = testing::internal::GetCapturedStderr();
    int rows = 0;
    for (const command_line_switch* row = switch_table; row->name[0]; ++row, ++rows)
        EXPECT_NE(usage.find(std::string("\n  -") + row->name + " "), std::string::npos) << row->name << "\n" << usage;
    EXPECT_EQ(rows, 5);
}

}  // namespace
}  // namespace tavrel
