#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "board_check.h"
#include "eval/evaluation.h"
#include "interface/fitting.h"
#include "eval_test_util.h"
#include "scratch_cwd.h"
#include "interface_session.h"
#include "board/notation.h"
#include "search/iterate.h"
#include "search/node_common.h"
#include "search/time_control.h"
#include "search_setup.h"

namespace dravona {
namespace {

using ScratchDir = test::ScratchCwd;
using test::write_file;
std::string slurp(const std::string& path) { return test::read_file(path); }


// The four EPD fields of a compact position, written here so that the input
// files do not depend on the notation code under test elsewhere.
std::string epd_of(const minipos& m) {
    std::string t;
    for (int rank = 7; rank >= 0; --rank) {
        int empty = 0;
        for (int file = 0; file < 8; ++file) {
            const u32 p = m.board[8 * rank + file];
            if (!p) {
                ++empty;
                continue;
            }
            if (empty) t += static_cast<char>('0' + empty), empty = 0;
            const char c = " pnbrqk "[piece_kind(p)];
            t += (p & WHITE_BIT) ? static_cast<char>(c - 32) : c;
        }
        if (empty) t += static_cast<char>('0' + empty);
        if (rank) t += '/';
    }
    t += m.white_to_move ? " w " : " b ";
    std::string c;
    if (m.castling & CASTLE_WK) c += 'K';
    if (m.castling & CASTLE_WQ) c += 'Q';
    if (m.castling & CASTLE_BK) c += 'k';
    if (m.castling & CASTLE_BQ) c += 'q';
    t += c.empty() ? "-" : c;
    if (m.ep_sq == NO_SQ) return t + " -";
    return t + " " + static_cast<char>('a' + m.ep_sq % 8) + static_cast<char>('1' + m.ep_sq / 8);
}

minipos mini_of(const position_record& pos) {
    minipos m{};
    for (u32 sq = 0; sq < 64; ++sq) m.board[sq] = pos.board[sq];
    m.white_to_move = pos.white_to_move;
    m.castling = current_undo(pos).castling;
    m.ep_sq = current_undo(pos).ep_sq;
    return m;
}

// EPD lines of positions from seeded random games, each with 6 or more men.
std::vector<std::string> random_epds(int wanted, unsigned seed) {
    std::vector<std::string> out;
    std::mt19937 rng(seed);
    test::Record r;
    while (static_cast<int>(out.size()) < wanted) {
        if (!test::load(&r.pos, test::START_FEN)) break;
        for (int ply = 0; ply < 80 && static_cast<int>(out.size()) < wanted; ++ply) {
            update_threat_bb(&r.pos);
            const std::vector<u32> moves = test::legal_moves(&r.pos);
            if (moves.empty() || !makemove_verify(&r.pos, moves[rng() % moves.size()])) break;
            if (ply % 3) continue;
            const minipos m = mini_of(r.pos);
            if (minipos_mencount(&m) >= 6) out.push_back(epd_of(m));
        }
    }
    return out;
}

// The lines with results P(e) of the evaluation under the current parameters.
std::string labelled(const std::vector<std::string>& epds) {
    std::string text;
    test::Record r;
    for (const std::string& epd : epds) {
        minipos m;
        char ops[EPD_REST_SIZE];
        int err = 0;
        if (!minipos_parse_EPD(epd.c_str(), &m, ops, sizeof ops, &err)) continue;
        position_clear(&r.pos);
        position_import_mini(&m, &r.pos);
        build_allinfo(&r.pos);
        position_setcheckinfo(&r.pos);
        char num[32];
        std::snprintf(num, sizeof num, "%.7f", eval_to_probability(evaluation_calc(&r.pos, -EV_INFINITY, EV_INFINITY, 0)));
        text += epd + " c0 " + num + ";\n";
    }
    return text;
}

class Fitting : public test::EvalTest {
protected:
    void* (*default_allocator)(std::size_t) = reference_set_allocator;
    void SetUp() override {
        test::EvalTest::SetUp();
        CPU_USAGE = 2;
        DAMPING_START = 4;
    }
    void TearDown() override {
        CPU_USAGE = 1;
        DAMPING_START = 4;
        reference_set_allocator = default_allocator;
        test::EvalTest::TearDown();
    }
};

TEST_F(Fitting, ProbabilityAndSteps) {
    EXPECT_DOUBLE_EQ(eval_to_probability(0), 0.5);
    EXPECT_DOUBLE_EQ(eval_to_probability(1024), 10.0 / 11.0);
    EXPECT_DOUBLE_EQ(eval_to_probability(-1024), 1.0 / 11.0);
    const i32 values[] = {0, 1, 100, -100, 27, 40, INT_MAX, INT_MIN};
    i32 steps[8];
    calc_initial_steps(4, 8, values, steps);
    EXPECT_EQ(std::vector<i32>(steps, steps + 8), (std::vector<i32>{1, 1, 4, 4, 1, 2, 1 << 26, 1 << 26}));
    calc_initial_steps(0, 8, values, steps);
    EXPECT_EQ(steps[2], 64);
    EXPECT_EQ(steps[7], 1 << 30);
    calc_initial_steps(-5, 8, values, steps);   // a negative damping shifts nothing
    EXPECT_EQ(steps[2], 64);
    calc_initial_steps(1000, 8, values, steps);
    EXPECT_EQ(steps[6], 1);
    const i64 zero[3] = {0, 0, 0}, some[3] = {0, -1, 0};
    EXPECT_TRUE(is_zero_direction(zero, 3));
    EXPECT_FALSE(is_zero_direction(some, 3));
}

TEST_F(Fitting, LoadingStopsAtTheFirstBadLine) {
    ScratchDir dir;
    const std::vector<std::string> epds = random_epds(4, 1);
    const std::string few_men = "4k3/8/8/8/8/8/4P3/4K3 w - -";
    write_file("refs.epd", epds[0] + " c0 0.25;\n\n   \n" + few_men + " c0 0.5;\n" + epds[1] + " c0 1;\n" + epds[2] +
                               " bm e4;\n" + epds[3] + " c0 0.75;\n");
    reference_set set(100);
    ASSERT_TRUE(set.allocated());
    testing::internal::CaptureStdout();
    EXPECT_EQ(load_references("refs.epd", &set), 3);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Error reading:\n" + epds[2] + " bm e4;\n"), std::string::npos) << out;
    EXPECT_NE(out.find("\nLoading epd positions from refs.epd: (with problems) N = 3\n"), std::string::npos) << out;
    EXPECT_EQ(out.substr(0, 1), "~");
    EXPECT_DOUBLE_EQ(set.results[0], 0.25);
    EXPECT_DOUBLE_EQ(set.results[2], 1.0);

    // The position of five men loads but takes no part in the deviation.
    i64 counted = 0;
    fitness_deviation(&set, &counted);
    EXPECT_EQ(counted, 2);

    struct Case {
        std::string text;
        i64 count;
        bool problems;
    };
    const Case cases[] = {
        {"", 0, false},
        {epds[0] + " c0;\n", 0, true},
        {epds[0] + " c0 x;\n", 0, true},
        {epds[0] + ";\n", 0, true},                                     // plain EPD
        {std::string("\x01\x02\xff\x00zz\n", 6), 0, true},              // binary
        {epds[0] + " c0 0.5;" + std::string(1100, ' ') + "\n" + epds[1] + " c0 0.5;\n", 0, true},
        {epds[0] + " c0 0.5;\n" + epds[1] + " c0 0.5;\n" + epds[2] + " c0 0.5;\n" + epds[3] + " c0 0.5;\n", 3, false},
    };
    reference_set three(3);
    for (const Case& c : cases) {
        write_file("case.epd", c.text);
        testing::internal::CaptureStdout();
        EXPECT_EQ(load_references("case.epd", &three), c.count) << c.text.substr(0, 40);
        const std::string o = testing::internal::GetCapturedStdout();
        EXPECT_NE(o.find(c.problems ? "(with problems)" : "DONE."), std::string::npos) << o;
    }
    testing::internal::CaptureStdout();
    EXPECT_EQ(load_references("no-such-file.epd", &three), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error in handling file no-such-file.epd\n");
    // A folder opens like a file; it is refused the same way.
    ASSERT_EQ(mkdir("folder.epd", 0700), 0);
    testing::internal::CaptureStdout();
    EXPECT_EQ(load_references("folder.epd", &three), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error in handling file folder.epd\n");
}

TEST_F(Fitting, SavedSetKeepsPositionsOfSixMenOrMore) {
    ScratchDir dir;
    const std::vector<std::string> epds = random_epds(2, 2);
    write_file("in.epd", epds[0] + " c0 0.3;\n4k3/8/8/8/8/8/4P3/4K3 w - - c0 0.5;\n" + epds[1] + " c0 0.123456;\n");
    reference_set set(10);
    testing::internal::CaptureStdout();
    load_references("in.epd", &set);
    testing::internal::GetCapturedStdout();
    char probe[FEN_TEXT_SIZE];
    if (!*minipos_export_EPD(&set.positions[0], probe)) GTEST_SKIP() << "EPD export not built yet";
    EXPECT_EQ(std::string(probe), epds[0]);
    testing::internal::CaptureStdout();
    save_references(&set, "out.epd");
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Saving 3 references\n"), std::string::npos);
    EXPECT_EQ(slurp("out.epd"), epds[0] + " c0 0.3000\n" + epds[1] + " c0 0.1235\n");
    EXPECT_NE(access("out.epd.tmp", F_OK), 0);
}

TEST_F(Fitting, DeviationDoesNotDependOnTheWorkers) {
    ScratchDir dir;
    write_file("refs.epd", labelled(random_epds(120, 3)));
    EV_side_bonus = 60;   // away from the labels' own parameters
    post_loading_init();
    reference_set set(1000);
    testing::internal::CaptureStdout();
    ASSERT_EQ(load_references("refs.epd", &set), 120);
    testing::internal::GetCapturedStdout();
    double first = -1;
    for (int cores : {1, 2, 16}) {
        CPU_USAGE = cores;
        i64 counted = 0;
        const double d = fitness_deviation(&set, &counted);
        EXPECT_EQ(counted, 120);
        EXPECT_GT(d, 0.0);
        if (first < 0) first = d;
        EXPECT_NEAR(d, first, 1e-9 * first);
    }
    reference_set empty(10);
    i64 counted = 7;
    EXPECT_EQ(fitness_deviation(&empty, &counted), 0.0);
    EXPECT_EQ(counted, 0);
}

TEST_F(Fitting, FitFindsTheSideBonusTheSetWasLabelledWith) {
    ScratchDir dir;
    EV_side_bonus = 40;
    post_loading_init();
    write_file("refs.epd", labelled(random_epds(60, 4)));
    evp_default();
    post_loading_init();
    write_file("flags.txt", "EV_side_bonus ~ 27\n");
    testing::internal::CaptureStdout();
    ASSERT_EQ(loadevp_var("flags.txt"), 1);
    parfit_command("refs.epd");
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(EV_side_bonus, 40) << out;
    if (std::getenv("SHOW_FIT")) std::fputs(out.c_str(), stderr);

    EXPECT_NE(out.find("Undocumented command to fit parameters to data: refs.epd\n"), std::string::npos);
    EXPECT_NE(out.find("Allocate memory (1008000008 bytes)\n"), std::string::npos);
    EXPECT_NE(out.find("N: 1\n"), std::string::npos);
    EXPECT_NE(out.find("\n********************* ITERATION: 0\n\n\ndamping: 4\n\n"), std::string::npos);
    // "%3d: %7d %7d %7ld %.3f (%.3f - %.3f)": index, value, step, direction,
    // best, then the deviations one step down and one step up.
    const std::size_t probe = out.find("\n  0:      27       1       1 ");
    ASSERT_NE(probe, std::string::npos) << out;
    double best = 0, down = 0, up = 0;
    char close = 0;
    ASSERT_EQ(std::sscanf(out.c_str() + probe + 30, "%lf (%lf - %lf%c", &best, &down, &up, &close), 4);
    EXPECT_EQ(close, ')');
    EXPECT_EQ(best, up);
    EXPECT_LT(up, down);
    const std::string steepest = "\nSteepest\n 0:      27       1       1 ";
    const std::size_t steep = out.find(steepest);
    ASSERT_NE(steep, std::string::npos);
    double steep_best = -1;
    ASSERT_EQ(std::sscanf(out.c_str() + steep + steepest.size(), "%lf", &steep_best), 1);
    EXPECT_EQ(steep_best, best);
    EXPECT_EQ(out.compare(steep + steepest.size() + 5, 12, " \n--------\n\n"), 0);
    // The damping grows once a line move fails; the fit ends when every step is 1.
    EXPECT_NE(out.find("damping: 5"), std::string::npos);
    EXPECT_EQ(out.find("damping: 7"), std::string::npos);

    // Along each line move the deviation falls until the one move that fails,
    // and no iteration starts above where the last one ended.
    std::istringstream lines(out);
    std::vector<double> accepted;
    double previous = 1e9;
    bool line_failed = false;
    int failed_moves = 0;
    for (std::string l; std::getline(lines, l);) {
        int move = 0;
        double y = 0;
        char tail = 0;
        if (l.size() > 4 && l[3] == '=' && std::sscanf(l.c_str(), "%d= %lf%c", &move, &y, &tail) == 3 && tail == ' ') {
            if (move == 1) line_failed = false;
            else EXPECT_FALSE(line_failed) << "a line move after the one that failed: " << l;
            if (y < previous) {
                accepted.push_back(y);
                previous = y;
            } else {
                line_failed = true;
                ++failed_moves;
            }
        }
    }
    ASSERT_FALSE(accepted.empty());
    EXPECT_GT(failed_moves, 0);
    evp_default();
    ASSERT_EQ(loadevp_var("fitted-parameters-named.txt"), 1);
    EXPECT_EQ(EV_side_bonus, 40);
    EXPECT_EQ(access("fitted-intermediates.txt", F_OK), 0);
}

TEST_F(Fitting, EdgesOfTheFit) {
    ScratchDir dir;
    write_file("refs.epd", labelled(random_epds(20, 5)));
    reference_set set(100);
    testing::internal::CaptureStdout();
    load_references("refs.epd", &set);

    // No flagged parameter: the fit ends after "N: 0".
    dofit(&set);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("N: 0\n"), std::string::npos);
    EXPECT_EQ(out.find("ITERATION"), std::string::npos);

    // Parameters at the two limits stay there (two that no score depends on,
    // so that only the fit's own arithmetic is at stake).
    write_file("flags.txt", "EV_N_B_syn ~ 100000\nEV_Q_MOB_DROP_end ~ -100000\n");
    testing::internal::CaptureStdout();
    ASSERT_EQ(loadevp_var("flags.txt"), 1);
    damping_command(-5);
    damping_command(14);   // steps of 4, 2 and 1 from 65536: three iterations
    dofit(&set);
    out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Damping start at = -5\n"), std::string::npos);
    EXPECT_NE(out.find("damping: 16"), std::string::npos);
    EXPECT_EQ(out.find("damping: 17"), std::string::npos);
    EXPECT_NE(out.find("N: 2\n"), std::string::npos);
    EXPECT_EQ(EV_N_B_syn, 100000);
    EXPECT_EQ(EV_Q_MOB_DROP_end, -100000);

    // A set without positions of six men or more: deviation 0, no fit.
    write_file("small.epd", "4k3/8/8/8/8/8/4P3/4K3 w - - c0 0.5;\n");
    write_file("flags.txt", "EV_side_bonus ~ 27\n");
    testing::internal::CaptureStdout();
    loadevp_var("flags.txt");
    parfit_command("small.epd");
    out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Deviation = 0.000\n"), std::string::npos);
    EXPECT_EQ(out.find("N: "), std::string::npos);
    EXPECT_EQ(EV_side_bonus, 27);

    testing::internal::CaptureStdout();
    pardev_command("refs.epd");
    out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Undocumented command, shows deviation with reference: refs.epd\n"), std::string::npos);
    const std::size_t dev = out.find("Deviation = ");
    ASSERT_NE(dev, std::string::npos);
    double value = -1;
    EXPECT_EQ(std::sscanf(out.c_str() + dev, "Deviation = %lf", &value), 1);
    EXPECT_GE(value, 0.0);
}

// A knight against a bishop behind locked pawns, once for each side to move:
// the side with the knight is to move, and nothing else in the position reads
// the two piece values. With the bishop worth 300 less than the limit, every
// step of the knight's value moves the score, so results of 1 ask for an
// ever larger knight and results of 0 (with both values negative) for an ever
// smaller one: the fit runs into the limit and has to stop on it.
TEST_F(Fitting, FitEndsOnTheLimit) {
    ScratchDir dir;
    const std::string white = "2b1k3/8/8/pppppppp/PPPPPPPP/8/8/1N2K3 w - -";
    const std::string black = "1n2k3/8/8/pppppppp/PPPPPPPP/8/8/2B1K3 b - -";
    struct Case {
        const char* params;
        const char* result;
        i32 end;
    };
    const Case cases[] = {
        {"KNIGHT_VALUE ~ 99997\nBISHOP_VALUE = 99700\n", "1", 100000},
        {"KNIGHT_VALUE ~ 100000\nBISHOP_VALUE = 99700\n", "1", 100000},
        {"KNIGHT_VALUE ~ -99997\nBISHOP_VALUE = -99700\n", "0", -100000},
        {"KNIGHT_VALUE ~ -100000\nBISHOP_VALUE = -99700\n", "0", -100000},
    };
    for (const Case& c : cases) {
        write_file("refs.epd", white + " c0 " + c.result + ";\n" + black + " c0 " + c.result + ";\n");
        write_file("flags.txt", c.params);
        reference_set set(10);
        testing::internal::CaptureStdout();
        ASSERT_EQ(loadevp_var("flags.txt"), 1);
        ASSERT_EQ(load_references("refs.epd", &set), 2);
        DAMPING_START = 14;   // steps of 4, 2 and 1 from 65536
        dofit(&set);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(KNIGHT_VALUE, c.end) << c.params << out;
        // No probe starts from a value past the limit.
        std::istringstream lines(out);
        int probes = 0;
        for (std::string l; std::getline(lines, l);) {
            int i = 0, v = 0, s = 0;
            if (std::sscanf(l.c_str(), "%d: %d %d", &i, &v, &s) != 3) continue;
            ++probes;
            EXPECT_LE(std::abs(v), 100000) << l;
        }
        EXPECT_GE(probes, 3) << out;
        evp_default();
    }
}

// The search on top of an evaluation with every parameter at a limit, or at a
// mix of both: it scores positions to depth 4 like any other (promotions
// included; a board full of queens is left to the evaluation's own test, as
// its captures make the search slow under the sanitizers).
TEST_F(Fitting, SearchHoldsWithParametersAtTheLimits) {
    ScratchDir dir;
    test::search_tables_setup();
    CPU_USAGE = 1;
    Request.cpus = 1;
    write_file("in.epd", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - c0 0.5;\n"
                         "7k/PPPP4/8/8/8/8/4pppp/K7 w - - c0 0.5;\n"
                         "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - c0 0.5;\n"
                         "6k1/8/1PP5/8/8/8/8/K6r w - - c0 0.5;\n");
    for (int setting = 0; setting < 3; ++setting) {
        int k = 0;
        for (param_row* p = paramlist; p->name; ++p, ++k)
            *p->variable = setting == 0 ? 100000 : setting == 1 ? -100000 : (k % 3 ? 100000 : -100000);
        post_loading_init();
        eval_tab_clear();
        testing::internal::CaptureStdout();
        evalfens_command("in.epd", "out.epd");
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_NE(out.find("done!\n"), std::string::npos) << setting;
        std::istringstream lines(slurp("out.epd"));
        int written = 0;
        for (std::string l; std::getline(lines, l); ++written) {
            const std::size_t c0 = l.find(" c0 ");
            ASSERT_NE(c0, std::string::npos) << l;
            const double p = std::atof(l.c_str() + c0 + 4);
            EXPECT_TRUE(p >= 0.0 && p <= 1.0) << l;
        }
        EXPECT_EQ(written, 3) << setting;   // the last position has five men
    }
    evp_default();
    post_loading_init();
    eval_tab_clear();
}

// The P(e) of the test's own formula, printed as "_evalfens" writes results.
std::string c0_text(i32 score) {
    char t[32];
    std::snprintf(t, sizeof t, "c0 %.4f", 1.0 / (1.0 + std::pow(10.0, -score / 1024.0)));
    return t;
}

TEST_F(Fitting, EvalfensWritesTheExpectationOfADepthFourSearch) {
    ScratchDir dir;
    test::search_tables_setup();
    CPU_USAGE = 1;
    Request.cpus = 1;
    const std::string mate = "6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - -";        // Rd8 mates
    const std::string few = "4k3/8/8/8/8/8/4P3/4K3 w - -";               // five men: not written
    const std::string quiet = "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq -";
    write_file("in.epd", mate + " c0 0.5;\n" + few + " c0 0.5;\n" + quiet + " bm O-O;\n" + mate + " c0 0;\n");
    testing::internal::CaptureStdout();
    evalfens_command("in.epd", "out.epd");
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Undocumented command to evaluate an epd file to depth: 4\nfr: in.epd\nto: out.epd\n"
                       "Allocating memory... (1008000008 bytes)\n"),
              std::string::npos)
        << out;
    // A plain EPD line ends the loading; the mate scores the top of the range.
    EXPECT_NE(out.find("(with problems) N = 2\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Filling scores...\n"), std::string::npos);
    EXPECT_NE(out.find("Filling scores: done\n"), std::string::npos);
    EXPECT_NE(out.find("done!\n"), std::string::npos);
    EXPECT_EQ(slurp("out.epd"), mate + " c0 1.0000\n");

    // A quiet position against the same search run here, both from empty tables.
    write_file("quiet.epd", quiet + " c0 0.5;\n");
    test::search_tables_fresh();
    Previous_position = 0;
    testing::internal::CaptureStdout();
    evalfens_command("quiet.epd", "quiet-out.epd");
    testing::internal::GetCapturedStdout();

    test::search_tables_fresh();
    Previous_position = 0;
    test::Record r;
    ASSERT_TRUE(test::load(&r.pos, quiet + " 0 1"));
    auto sheet = std::make_unique<score_sheet>();
    sheet_clear(sheet.get(), nullptr);
    search_param limits = param_default;
    setparam_sd(&limits, 4);
    limits.post = 0;
    variation pv{};
    search_effort effort{};
    TIMER_RANG = 0;
    const id_result searched = iterative_deepening(&r.pos, sheet.get(), &pv, &effort, 0, limits);
    EXPECT_GE(searched.plies_completed, 4);
    EXPECT_EQ(slurp("quiet-out.epd"), quiet + " " + c0_text(searched.score) + "\n");
    Search_sheet = nullptr;   // the search kept a pointer to this test's record
}

TEST_F(Fitting, FailedAllocationIsReported) {
    reference_set_allocator = [](std::size_t) -> void* { return nullptr; };
    for (int which = 0; which < 3; ++which) {
        testing::internal::CaptureStdout();
        if (which == 0) parfit_command("x.epd");
        if (which == 1) pardev_command("x.epd");
        if (which == 2) evalfens_command("x.epd", "y.epd");
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_NE(out.find("Memory could not be allocated\n"), std::string::npos) << out;
        EXPECT_EQ(out.find("Loading"), std::string::npos);
    }
}

// The fitting words from the console of the engine process, with two workers.
class FittingConsole : public test::DravonaProcess {
protected:
    void SetUp() override { test::eval_ready(); }
    void TearDown() override {
        test::eval_ready();
        test::DravonaProcess::TearDown();
    }
    static bool has(const std::vector<std::string>& lines, const std::string& line) {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    static std::string param_line(const std::string& file, const std::string& name) {
        std::istringstream in(slurp(file));
        for (std::string l; std::getline(in, l);)
            if (l.rfind(name + " ", 0) == 0) return l;
        return "";
    }
};

TEST_F(FittingConsole, RowsLoadFitSaveAndRefuseBadArguments) {
    EV_side_bonus = 40;
    post_loading_init();
    const std::string refs = labelled(random_epds(40, 6));
    evp_default();
    post_loading_init();

    test::EngineProcess& e = start({"-s"});
    const std::string dir = e.workdir() + "/";
    write_file(dir + "refs.epd", refs);
    write_file(dir + "flags.txt", "EV_side_bonus ~ 27\n");
    answer(e, "");
    EXPECT_EQ(answer(e, "_damping 3"), std::vector<std::string>{"Damping start at = 3"});
    EXPECT_EQ(answer(e, "_damping -5"), std::vector<std::string>{"Damping start at = -5"});
    for (const char* bad : {"_damping", "_damping x", "_damping 2147483648", "_damping -2147483649", "_parfit",
                            "_pardev", "_evalfens refs.epd", "_parsave", "_parload"})
        EXPECT_EQ(answer(e, bad), std::vector<std::string>{"Error (Wrong parameters): "}) << bad;
    EXPECT_EQ(answer(e, "_damping 4"), std::vector<std::string>{"Damping start at = 4"});

    auto lines = answer(e, "_parload flags.txt");
    EXPECT_TRUE(has(lines, "Parameters succesfully loaded from: flags.txt"));
    answer(e, "cores 2");
    lines = answer(e, "_parfit refs.epd");
    EXPECT_EQ(lines.front(), "Undocumented command to fit parameters to data: refs.epd");
    EXPECT_TRUE(has(lines, "Allocate memory (1008000008 bytes)"));
    EXPECT_TRUE(has(lines, "N: 1"));
    EXPECT_TRUE(has(lines, "Evaluation parameters (N=398) saved to fitted-parameters-named.txt"));
    EXPECT_EQ(param_line(dir + "fitted-parameters-named.txt", "EV_side_bonus"), "EV_side_bonus ~ 40");
    EXPECT_EQ(param_line(dir + "fitted-intermediates.txt", "EV_side_bonus").substr(0, 16), "EV_side_bonus ~ ");
    // The engine plays on with the fitted value; its labels now match.
    lines = answer(e, "_pardev refs.epd");
    EXPECT_TRUE(has(lines, "Deviation = 0.000")) << lines.back();

    // "set" changes one value; a failed load restores the defaults.
    EXPECT_TRUE(answer(e, "set EV_side_bonus 55").empty());
    EXPECT_EQ(answer(e, "set EV_nothing 5"), std::vector<std::string>{"Wrong parameters"});
    EXPECT_EQ(answer(e, "set EV_side_bonus 100001"), std::vector<std::string>{"Wrong parameters"});
    EXPECT_EQ(answer(e, "_parsave saved.txt").front(), "Undocumented command to save parameters: saved.txt");
    EXPECT_EQ(param_line(dir + "saved.txt", "EV_side_bonus"), "EV_side_bonus ~ 55");
    lines = answer(e, "_parload missing.txt");
    EXPECT_TRUE(has(lines, "Parameters could not be loaded from: missing.txt"));
    answer(e, "_parsave saved.txt");
    EXPECT_EQ(param_line(dir + "saved.txt", "EV_side_bonus"), "EV_side_bonus ~ 27");

    // Reference files that are empty, binary, missing, without a number after
    // "c0", or a directory: a message, and a deviation of 0.
    write_file(dir + "empty.epd", "");
    write_file(dir + "binary.epd", std::string("\x00\xff\x01 c0\n", 7) + std::string(5000, '\x03'));
    write_file(dir + "nonumber.epd", "r3k2r/pppq1ppp/2n2n2/3pp3/3PP3/2N2N2/PPPQ1PPP/R3K2R b KQkq - c0;\n");
    std::filesystem::create_directory(dir + "adir");
    for (const char* f : {"empty.epd", "binary.epd", "missing.epd", "nonumber.epd", "adir"}) {
        lines = answer(e, std::string("_pardev ") + f);
        EXPECT_TRUE(has(lines, "Deviation = 0.000")) << f;
        lines = answer(e, std::string("_parfit ") + f);
        EXPECT_FALSE(has(lines, "N: 1")) << f;
    }
    lines = answer(e, "_evalfens nonumber.epd out.epd");
    EXPECT_TRUE(has(lines, "done!"));
    EXPECT_EQ(slurp(dir + "out.epd"), "");

    // The views of the position.
    lines = answer(e, "items");
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "      potential corrected =     27");
    lines = answer(e, "_hidden");
    EXPECT_EQ(lines.front(), "Undocumented command to show some internal functions in development!");
    EXPECT_TRUE(has(lines, "white pawns       white knights     white bishops     "));
    e.send("quit");
    EXPECT_TRUE(e.waitExit(test::kWait).has_value());
}

}  // namespace
}  // namespace dravona
