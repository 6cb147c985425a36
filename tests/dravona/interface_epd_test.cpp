// The EPD test tools in the process: the judgement of a move against "bm"
// and "am", the test log the search fills, the time to solution, and every
// way out of the test runs.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "eval_test_util.h"
#include "interface_session.h"
#include "scratch_cwd.h"
#include "interface/epd_tools.h"
#include "board/notation.h"
#include "base/settings.h"
#include "search/testlog.h"
#include "search/node_common.h"
#include "search/time_control.h"
#include "search_setup.h"
#include "test_util.h"

namespace dravona {
namespace {

using ScratchDir = test::ScratchCwd;
using test::write_file;
std::string slurp(const std::string& path) { return test::read_file(path); }

// The operations of a test position as the test runner keeps them.
struct TestTexts {
    TestTexts(const char* best, const char* avoid) {
        TEST_correct_ones = best;
        TEST_wrong_ones = avoid;
    }
    ~TestTexts() { TEST_correct_ones = TEST_wrong_ones = nullptr; }
};

u32 san(position_record* pos, const char* text) {
    const u32 m = SAN2move(pos, text);
    EXPECT_NE(m, 0u) << text;
    return m;
}

TEST(EpdJudge, BestAndAvoidedMoves) {
    test::Record r;
    // White can play Nf3, e4 and, with the bishop on d3, Bxh7.
    ASSERT_TRUE(test::load(&r.pos, "rnbqkbnr/pppppppp/8/8/8/3B4/PPPPPPPP/RNBQK1NR w KQkq - 0 1"));
    struct Case {
        const char* best;
        const char* avoid;
        const char* played;
        bool solves;
    } cases[] = {
        {"bm Nf3", nullptr, "Nf3", true},
        {"bm Nf3", nullptr, "e4", false},
        {"bm Qe4", nullptr, "e4", true},     // the text e4 occurs in "Qe4"
        {"bm Nc3 Nf3", nullptr, "Nf3", true},
        {nullptr, "am Bxh7", "Nf3", true},
        {nullptr, "am Bxh7", "Bxh7", false},
        {"bm Bxh7", "am Nf3", "Bxh7", true},   // "bm" decides when both are there
        {"bm Bxh7", "am Nf3", "e4", false},
        {nullptr, nullptr, "Nf3", false},
        {nullptr, nullptr, "Bxh7", false},
    };
    for (const Case& c : cases) {
        TestTexts texts(c.best, c.avoid);
        EXPECT_EQ(epd_move_solves(&r.pos, san(&r.pos, c.played)), c.solves)
            << (c.best ? c.best : "-") << " / " << (c.avoid ? c.avoid : "-") << " / " << c.played;
    }
    TestTexts texts(nullptr, "am Bxh7");
    EXPECT_FALSE(epd_move_solves(&r.pos, 0));   // no move solves nothing
}

class EpdLog : public ::testing::Test {
protected:
    test::Record r;
    u32 solving = 0, other = 0;
    testlog_ring log{};
    void SetUp() override {
        ASSERT_TRUE(test::load(&r.pos, test::START_FEN));
        solving = san(&r.pos, "e4");
        other = san(&r.pos, "d4");
    }
};

TEST_F(EpdLog, RingPopsNewestFirstAndWraps) {
    testlog_entry e;
    EXPECT_FALSE(testlog_pop(&log, &e));
    EXPECT_EQ(e.move, 0u);
    EXPECT_EQ(e.seconds, 0.0);
    for (u32 i = 0; i < TESTLOG_ENTRIES + 2; ++i) testlog_add(&log, i, i, 1, 1);
    EXPECT_EQ(log.used, TESTLOG_ENTRIES);
    EXPECT_EQ(testlog_iterations(&log), static_cast<int>(TESTLOG_ENTRIES));
    ASSERT_TRUE(testlog_pop(&log, &e));
    EXPECT_EQ(e.move, TESTLOG_ENTRIES + 1);
    ASSERT_TRUE(testlog_pop(&log, &e));
    EXPECT_EQ(e.move, TESTLOG_ENTRIES);
    u32 last = 0;
    int left = 0;
    while (testlog_pop(&log, &e)) last = e.move, ++left;
    EXPECT_EQ(left, static_cast<int>(TESTLOG_ENTRIES) - 2);
    EXPECT_EQ(last, 2u);   // the two oldest were overwritten
}

TEST_F(EpdLog, RepeatedSolutionsCountExactIterationsBackToTheFirstMiss) {
    TestTexts texts("bm e4", nullptr);
    testlog_add(&log, 0.1, solving, 1, 1);
    testlog_add(&log, 0.2, other, 1, 1);
    testlog_add(&log, 0.3, solving, 1, 1);
    testlog_add(&log, 0.35, other, 0, 1);   // a line within an iteration
    testlog_add(&log, 0.4, other, 1, 3);    // an iteration that failed low
    testlog_add(&log, 0.5, solving, 1, 1);
    testlog_add(&log, 0.6, solving, 1, 2);  // a lower bound does not count
    EXPECT_EQ(testlog_repeated_solutions(&r.pos, &log), 2);
    EXPECT_EQ(testlog_iterations(&log), 6);
    testlog_add(&log, 0.7, other, 1, 1);
    EXPECT_EQ(testlog_repeated_solutions(&r.pos, &log), 0);
}

TEST_F(EpdLog, SolvingTimeIsTheEndOfTheFirstIterationOfTheFinalRun) {
    TestTexts texts("bm e4", nullptr);
    // Iterations 1 and 2 choose d4; from the third on e4, with a fail low in
    // the fourth that names d4 and mid-iteration lines on either move.
    testlog_add(&log, 0.10, other, 1, 1);
    testlog_add(&log, 0.20, other, 1, 1);
    testlog_add(&log, 0.25, solving, 0, 1);
    testlog_add(&log, 0.30, solving, 1, 1);
    testlog_add(&log, 0.35, other, 0, 3);
    testlog_add(&log, 0.40, other, 1, 3);
    testlog_add(&log, 0.45, solving, 0, 1);
    testlog_add(&log, 0.50, solving, 1, 1);
    testlog_add(&log, 0.60, solving, 1, 2);
    EXPECT_DOUBLE_EQ(testlog_solution_time(&r.pos, &log, 0.75), 0.30);
    // With nothing logged the search's own time stands.
    testlog_clear(&log);
    EXPECT_DOUBLE_EQ(testlog_solution_time(&r.pos, &log, 0.75), 0.75);
    // The newest iteration misses: no run, the search's time.
    testlog_add(&log, 0.30, solving, 1, 1);
    testlog_add(&log, 0.40, other, 1, 1);
    EXPECT_DOUBLE_EQ(testlog_solution_time(&r.pos, &log, 0.75), 0.75);
}

TEST(EpdText, IdBetweenQuotes) {
    struct Case {
        const char* op;
        const char* id;
    } cases[] = {
        {"id \"WAC.001\"", "WAC.001"},
        {"id \"with; semicolon\"", "with; semicolon"},
        {"id \"unclosed", "unclosed"},
        {"id WAC.001", ""},
        {"id \"\"", ""},
    };
    char buf[16];
    for (const Case& c : cases) {
        getid(buf, sizeof buf, c.op);
        EXPECT_STREQ(buf, c.id) << c.op;
    }
    getid(buf, 6, "id \"abcdefghij\"");
    EXPECT_STREQ(buf, "abcde");
}

class EpdRuns : public test::EvalTest {
protected:
    ScratchDir dir;
    test::Record r;
    std::unique_ptr<score_sheet> sheet = std::make_unique<score_sheet>();
    search_param limits = param_default;
    void SetUp() override {
        test::EvalTest::SetUp();
        test::search_tables_setup();
        test::search_tables_fresh();
        ASSERT_TRUE(test::load(&r.pos, test::START_FEN));
        setparam_sd(&limits, 2);
        limits.post = 0;
        GUI_mode = MODE_UCI;
    }
    void TearDown() override {
        Search_sheet = nullptr;   // the search kept a pointer to this test's record
        test::EvalTest::TearDown();
    }
    std::string run_test(const char* file) {
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        epdtest(&r.pos, sheet.get(), &limits, file);
        const std::string err = testing::internal::GetCapturedStderr();
        return testing::internal::GetCapturedStdout() + err;
    }
    std::string run_eval(const char* file) {
        testing::internal::CaptureStdout();
        epdeval(&r.pos, file);
        return testing::internal::GetCapturedStdout();
    }
};

TEST_F(EpdRuns, EveryExitLeavesTestModeOff) {
    std::filesystem::create_directory("adir");
    write_file("blank.epd", "\n   \n\n");
    const char* files[] = {"", "missing.epd", "adir", "blank.epd"};
    for (const char* f : files) {
        const std::string out = run_test(f);
        EXPECT_EQ(testsuite_on, 0) << f;
        EXPECT_EQ(TEST_correct_ones, nullptr);
        if (std::string(f) != "blank.epd") {
            EXPECT_NE(out.find(std::string("Error in handling file ") + f + "\n"), std::string::npos) << out;
        }
        run_eval(f);
        EXPECT_EQ(testsuite_on, 0) << f;
    }
    // An empty run divides nothing: every figure of the summary is 0.
    const std::string report = slurp("test.txt");
    EXPECT_NE(report.find("solved: 0\nwrong : 0\nratio : 0.00%\nsum log(nodes)/n: 0.000000\n"
                          "sum log(secs )/n: 0.000000\n"),
              std::string::npos)
        << report;

    // An output that cannot be put in place is reported by name; what stood
    // there stays, and no temporary is left behind.
    write_file("one.epd", "8/8/8/8/8/1b2P3/2k5/K7 w - - bm e4;\n");
    std::filesystem::remove("wrong.txt");
    std::filesystem::create_directory("wrong.txt");
    EXPECT_NE(run_test("one.epd").find("Error in handling file wrong.txt\n"), std::string::npos);
    EXPECT_EQ(testsuite_on, 0);
    EXPECT_TRUE(std::filesystem::is_directory("wrong.txt"));
    std::filesystem::remove("epdout.txt");
    std::filesystem::create_directory("epdout.txt");
    EXPECT_NE(run_eval("one.epd").find("Error in handling file epdout.txt\n"), std::string::npos);
    EXPECT_EQ(testsuite_on, 0);
    EXPECT_TRUE(std::filesystem::is_directory("epdout.txt"));
    for (const auto& entry : std::filesystem::directory_iterator("."))
        EXPECT_EQ(entry.path().filename().string().find(".txt."), std::string::npos) << entry.path();
}

TEST_F(EpdRuns, LongLinesBadLinesAndTheSummary) {
    // The first line runs past 1,024 characters: its rest is dropped and the
    // next line is a test of its own. The bad line ends the run.
    const std::string forced = "8/8/8/8/8/1b2P3/2k5/K7 w - - bm Qe4; id \"pawn\";";
    const std::string knight = "b3k3/8/8/8/8/8/7P/6NK w - - bm Nf3;";
    write_file("suite.epd", forced + " c1 \"" + std::string(1500, 'z') + "\";\n" + knight + "\n\nnot a position\n" +
                                knight + "\n");
    const std::string out = run_test("suite.epd");
    EXPECT_EQ(testsuite_on, 0);
    EXPECT_NE(out.find("Error reading line 4:\nnot a position\n"), std::string::npos) << out;
    EXPECT_NE(out.find("\n\nTest done.\n"), std::string::npos);
    const std::string report = slurp("test.txt");
    EXPECT_EQ(report.substr(0, report.find('\n') + 1), "   #  solved  move           nodes  time(s)   solved(s)  id\n");
    EXPECT_NE(report.find("   1:   Yes   e4 "), std::string::npos) << report;
    EXPECT_NE(report.find("   pawn  bm Qe4  \n"), std::string::npos) << report;
    EXPECT_NE(report.find("   2:   Yes   Nf3 "), std::string::npos) << report;
    EXPECT_EQ(report.find("   3: "), std::string::npos);
    EXPECT_NE(report.find("solved: 2\nwrong : 0\nratio : 100.00%\n"), std::string::npos) << report;
    EXPECT_EQ(slurp("right.txt"), forced + " c1 \"" + std::string(1024 - forced.size() - 5, 'z') + "\n" + knight + "\n");
    EXPECT_EQ(slurp("wrong.txt"), "");
}

TEST_F(EpdRuns, EvaluationKeepsEachQuietPositionOnce) {
    const std::string a = "6k1/5ppp/8/R2q4/8/3B4/5PPP/6K1 w - - id \"first\";";
    const std::string a_again = "6k1/5ppp/8/R2q4/8/3B4/5PPP/6K1 w - - id \"again\";";
    const std::string capture = "6k1/5ppp/8/R2q4/8/3B4/5PPP/6K1 b - - bm Qxa5;";
    const std::string quiet = "6k1/5ppp/8/R2q4/8/3B4/5PPP/6K1 b - - bm Qd8;";
    write_file("e.epd", a + "\n" + a_again + "\n\n" + capture + "\nrubbish\n" + quiet + "\n");
    const std::string out = run_eval("e.epd");
    EXPECT_EQ(testsuite_on, 0);
    EXPECT_NE(out.find("Error reading:\nrubbish\n"), std::string::npos) << out;
    EXPECT_EQ(slurp("epdout.txt"), a + "\n" + quiet + "\n");
    // Line numbers count the lines read, the bad one included; the blank one not.
    std::istringstream lines(slurp("evalout.txt"));
    std::vector<long> numbers, scores;
    for (std::string l; std::getline(lines, l);) {
        long n = 0, e = 0;
        double p = 0;
        ASSERT_EQ(std::sscanf(l.c_str(), "%ld: %ld, %lf", &n, &e, &p), 3) << l;
        EXPECT_NEAR(p, e / 256.0, 0.006) << l;
        numbers.push_back(n);
        scores.push_back(e);
    }
    EXPECT_EQ(numbers, (std::vector<long>{1, 2, 3, 5}));
    ASSERT_EQ(scores.size(), 4u);
    EXPECT_EQ(scores[0], scores[1]);
    EXPECT_LT(scores[0], 0);   // a rook and a bishop against the queen
    EXPECT_GT(scores[2], 0);   // the same from Black's side
}

TEST_F(EpdRuns, FilterKeepsMiddlegamesOfNineOrTenMen) {
    struct Case {
        const char* epd;
        bool kept;
    } cases[] = {
        {"6k1/5ppp/8/R2q4/8/3B4/5PPP/6K1 w - -", false},       // 11 men
        {"6k1/5ppp/8/R2q4/8/3B4/6PP/6K1 w - -", true},          // 10 men, 5 not pawns
        {"6k1/6pp/8/R2q4/8/3B4/6PP/6K1 w - -", true},           // 9
        {"6k1/6pp/8/3q4/8/8/5PPP/6K1 w - -", false},            // 8
        {"6k1/4pppp/8/8/8/8/4PPPP/6K1 w - -", false},           // 10 men, 2 not pawns
        {"4k3/pppp4/8/8/8/8/PPP5/R3K3 w - -", false},           // 10 men, 3 not pawns
        {"4k3/ppp5/8/8/8/8/PPP5/RN2K3 w - -", true},            // 10 men, 4 not pawns
    };
    std::string input, kept;
    for (const Case& c : cases) {
        input += std::string(c.epd) + "\n";
        if (c.kept) kept += std::string(c.epd) + "\n";
    }
    write_file("in.epd", input + "\nbroken\n");
    testing::internal::CaptureStdout();
    epd_process("in.epd", "filtered.epd");
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(slurp("filtered.epd"), kept);
    EXPECT_NE(out.find("Error reading:\nbroken\n"), std::string::npos);
    EXPECT_NE(out.find("\nEpd positions processed from in.epd: 7, positive= 3\n"), std::string::npos) << out;
    testing::internal::CaptureStdout();
    epd_process("nothere.epd", "filtered.epd");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "nothere.epd\nfiltered.epd\nError in handling file nothere.epd\n");
}

}  // namespace
}  // namespace dravona
