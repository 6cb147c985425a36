// The "go" limits and the small pieces of the command handler.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "frame.h"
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
        // A count that would divide by zero is held at one move.
        {"go wtime 3000 movestogo -5", WHITE, 99, 3.0},
        // A negative depth picks the moves-to-go rule: 10 s over 0 + 5 moves.
        {"go wtime 10000 depth -1", WHITE, 99, 2.0},
    };
    for (const Case& c : cases) {
        const search_limits l = choose_limits(parse(c.line), c.side);
        EXPECT_EQ(l.max_depth, c.depth) << c.line;
        EXPECT_NEAR(l.budget, c.budget, 1e-9) << c.line;
    }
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

TEST(Words, Djb2MatchesTheKnownValues) {
    EXPECT_EQ(djb2_hash(""), 5381u);
    EXPECT_EQ(djb2_hash("a"), 5381u * 33 + 'a');
    EXPECT_EQ(djb2_hash("uci"), ((5381u * 33 + 'u') * 33 + 'c') * 33 + 'i');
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
