// Short games between two Tavrel processes, driven as a GUI drives them: every
// answer must come, name a legal move (with a legal expected reply), and
// neither engine may crash, hang or overdraw its clock.
//
// The engines run with "-cpu 1", so their own clocks count the processor time
// they use, and the test charges each move with that same time, read from the
// kernel's account of the engine process. A machine loaded by other work
// slows both down alike, so a game cannot be lost on time by load alone.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <memory>
#include <ostream>
#include <string>
#include <sys/types.h>
#include <unistd.h>
#include <vector>

#include "engine_process.h"
#include "sanitized_build.h"
#include "uci_session.h"

namespace {

using namespace tavrel_test;
using testsupport::EngineProcess;

struct game_setup {
    const char* name;                    // the test's name, and what a listing prints
    const char* fen;                     // empty: the start position
    std::vector<const char*> opening;
    bool moves_to_go;                    // a control of 20 moves instead of an increment
    bool ponder;                         // each engine ponders on its expected reply
    double clock_ms = 1500;              // at the start and at each new control
    double increment_ms = 20;            // without movestogo
    bool full_speed_only = false;        // skipped in the sanitizer builds
};

// Without this GoogleTest would print the parameter's bytes into the test list.
void PrintTo(const game_setup& g, std::ostream* out) { *out << g.name; }

constexpr int kMoveCap = 40;             // plies
// How long an answer may take on the wall clock before it counts as a hang.
constexpr auto kHangAllowance = std::chrono::seconds(30);

// Processor time used by process `pid` so far, in milliseconds: from the
// scheduler's nanosecond account, or else from the clock ticks of its status.
double cpu_ms(pid_t pid) {
    std::ifstream sched("/proc/" + std::to_string(pid) + "/schedstat");
    unsigned long long ns = 0;
    if (sched >> ns) return static_cast<double>(ns) / 1e6;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    // Fields after the command name (which is in parentheses and may hold blanks).
    const auto close = line.rfind(')');
    std::istringstream in(close == std::string::npos ? std::string() : line.substr(close + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && in >> field; ++i) {
        if (i == 14) utime = std::stoull(field);
        if (i == 15) stime = std::stoull(field);
    }
    return static_cast<double>(utime + stime) * 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
}

class SelfPlay : public ::testing::TestWithParam<game_setup> {
protected:
    struct player {
        std::unique_ptr<EngineProcess> engine;
        double clock_ms = 0;
        int moves = 0;                    // moves made, for the 20-move control
        bool pondering = false;
        std::string expected;             // the reply it ponders on
    };

    std::string go_line(const player (&p)[2], const player& mover, bool ponder) const {
        const game_setup& g = GetParam();
        std::string s = ponder ? "go ponder" : "go";
        s += " wtime " + std::to_string(static_cast<long>(p[0].clock_ms)) + " btime " +
             std::to_string(static_cast<long>(p[1].clock_ms));
        if (g.moves_to_go) s += " movestogo " + std::to_string(20 - mover.moves % 20);
        else s += " winc " + std::to_string(static_cast<long>(g.increment_ms)) + " binc " +
                  std::to_string(static_cast<long>(g.increment_ms));
        return s;
    }
};

TEST_P(SelfPlay, GameEndsWithoutIllegalMoveCrashHangOrLostClock) {
    const game_setup& g = GetParam();
    // The search notices its deadline every 2048 nodes: many milliseconds
    // apart in an instrumented build, too coarse for the shortest clock.
    if (g.full_speed_only && testsupport::kSanitizedBuild) GTEST_SKIP() << "needs the uninstrumented engine's speed";
    Board board(g.fen);
    for (const char* m : g.opening) ASSERT_TRUE(board.play(m)) << m;
    player p[2];
    for (auto& pl : p) {
        pl.engine = start_engine({"-cpu", "1"});
        pl.clock_ms = g.clock_ms;
    }
    int ponderhits = 0;
    const char* ending = "move cap";

    for (int ply = 0; ply < kMoveCap; ++ply) {
        const int side = tavrel::side_to_move(board.current());
        player& me = p[side];
        const bool no_move = board.legal().empty();
        answer a;
        const auto hang_limit = std::chrono::duration_cast<std::chrono::milliseconds>(kHangAllowance) +
                                std::chrono::milliseconds(static_cast<long>(me.clock_ms));
        double t0 = 0;
        if (me.pondering && !no_move && me.expected == board.moves().back()) {
            // The expected reply came: the ponder search goes on as the real one.
            t0 = cpu_ms(me.engine->pid());
            me.engine->send("ponderhit");
            ++ponderhits;
            a = wait_answer(*me.engine, hang_limit);
        } else {
            if (me.pondering) {
                me.engine->send("stop");
                const answer missed = wait_answer(*me.engine);
                ASSERT_TRUE(missed.arrived) << "no answer to stop after a ponder miss";
            }
            t0 = cpu_ms(me.engine->pid());
            me.engine->send(board.position_command());
            me.engine->send(go_line(p, me, false));
            a = wait_answer(*me.engine, hang_limit);
        }
        me.pondering = false;
        const double used = cpu_ms(me.engine->pid()) - t0;
        ASSERT_TRUE(a.arrived) << "no answer at ply " << ply << " of " << board.position_command();
        ASSERT_EQ(me.engine->sanitizerReport(), "");

        me.clock_ms -= used;
        ASSERT_GT(me.clock_ms, 0) << "lost on time at ply " << ply << " (" << used << " ms used)";
        ++me.moves;
        if (!g.moves_to_go) me.clock_ms += g.increment_ms;
        else if (me.moves % 20 == 0) me.clock_ms += g.clock_ms;   // the next control

        if (no_move) {
            EXPECT_EQ(a.best, "ZZZZ");
            ending = board.current().in_check ? "checkmate" : "stalemate";
            break;
        }
        ASSERT_TRUE(board.is_legal(a.best)) << a.best << " after " << board.position_command();
        if (!a.ponder.empty()) {
            ASSERT_TRUE(board.legal_after(a.best, a.ponder)) << a.best << " " << a.ponder;
        }
        ASSERT_TRUE(board.play(a.best));

        if (g.ponder && !a.ponder.empty()) {
            me.engine->send(board.position_command() + " " + a.ponder);
            me.engine->send(go_line(p, me, true));
            me.pondering = true;
            me.expected = a.ponder;
        }
    }
    std::printf("game: %zu plies to %s, clocks left %.0f / %.0f ms, %d ponder hits\n  %s\n", board.moves().size(),
                ending, p[0].clock_ms, p[1].clock_ms, ponderhits, board.position_command().c_str());
    // Two copies of one engine agree on most expected replies: a pondering
    // game without a single hit means "ponderhit" is not being exercised.
    if (g.ponder) EXPECT_GT(ponderhits, 0);
    else EXPECT_EQ(ponderhits, 0);
    for (auto& pl : p) {
        if (pl.pondering) {
            pl.engine->send("stop");
            EXPECT_TRUE(wait_answer(*pl.engine).arrived);
        }
        pl.engine->send("quit");
        const auto st = pl.engine->waitExit(std::chrono::seconds(20));
        ASSERT_TRUE(st);
        EXPECT_EQ(st->code, 0);
        EXPECT_EQ(pl.engine->sanitizerReport(), "");
    }
}

const game_setup kGames[] = {
    {"Increment", "", {}, false, false},
    {"MovesToGo", "", {"d2d4", "g8f6", "c2c4", "e7e6"}, true, false},
    {"Ponder", "", {"e2e4", "c7c5"}, false, true},
    {"PawnEnding", "4k3/pp3ppp/8/8/8/8/PP3PPP/4K3 w - - 0 1", {}, false, false},
    // Sudden death on a short clock: the last moves are made with a few
    // milliseconds left, where the budget's floor would overdraw the clock.
    {"ShortClock", "", {"e2e4", "e7e5"}, false, false, 200, 0, true},
};

std::string game_name(const ::testing::TestParamInfo<game_setup>& info) {
    return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Games, SelfPlay, ::testing::ValuesIn(kGames), game_name);

}  // namespace
