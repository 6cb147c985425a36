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
        {"go wtime 100 btime 90000", WHITE, 99, 0.005},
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

TEST(GoLimits, SmallClocksKeepBudgetAndDeadlineWithinAQuarter) {
    // Worked by hand. Without increment the general rule gives t / 40, raised
    // to 0.005 s; with 10 ms increment (t - i) / 32 + 0.009, at most t / 6,
    // raised to 0.005; with movestogo t / (movestogo + 5), raised to 0.005.
    // Then the budget is held to t / 4, which is also the deadline's cap.
    struct Case {
        const char* line;
        double budget, cap;
    } cases[] = {
        {"go wtime 100 btime 100", 0.005, 0.025},
        {"go wtime 50 btime 100", 0.005, 0.0125},
        {"go wtime 20 btime 100", 0.005, 0.005},
        {"go wtime 10 btime 100", 0.0025, 0.0025},
        {"go wtime 5 btime 100", 0.00125, 0.00125},
        {"go wtime 100 btime 100 winc 10 binc 10", 0.0118125, 0.025},
        {"go wtime 20 btime 100 winc 10 binc 10", 0.005, 0.005},
        {"go wtime 5 btime 100 winc 10 binc 10", 0.00125, 0.00125},
        {"go wtime 100 btime 100 movestogo 5", 0.01, 0.025},
        {"go wtime 30 btime 100 movestogo 1", 0.005, 0.0075},
        {"go wtime 10 btime 100 movestogo 1", 0.0025, 0.0025},
        {"go wtime 5 btime 100 movestogo 20", 0.00125, 0.00125},
        {"go wtime 5 btime 100 winc 10 binc 10 movestogo 3", 0.00125, 0.00125},
    };
    for (const Case& c : cases) {
        const search_limits l = choose_limits(parse(c.line), WHITE);
        EXPECT_EQ(l.max_depth, 99) << c.line;
        EXPECT_NEAR(l.budget, c.budget, 1e-12) << c.line;
        EXPECT_NEAR(l.time_cap, c.cap, 1e-12) << c.line;
        // The search may run to four budgets, but never past the cap.
        EXPECT_NEAR(hard_deadline_for(10.0, l.budget, l.time_cap) - 10.0, std::min(4 * c.budget, c.cap), 1e-9)
            << c.line;
    }
    // Without a clock nothing is capped: "go" alone has 0.005 s and four of them.
    const search_limits bare = choose_limits(parse("go"), WHITE);
    EXPECT_EQ(bare.time_cap, 0.0);
    EXPECT_NEAR(hard_deadline_for(10.0, bare.budget, bare.time_cap) - 10.0, 0.02, 1e-9);
    // Long clocks are not touched: 60 s gives 1.5 s and a deadline of 6 s.
    const search_limits minute = choose_limits(parse("go wtime 60000 btime 60000"), WHITE);
    EXPECT_NEAR(hard_deadline_for(0.0, minute.budget, minute.time_cap), 6.0, 1e-9);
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

}  // namespace
}  // namespace tavrel
