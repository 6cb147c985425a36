// Short games between two Zelto processes under real clocks. Every answer is
// checked against the legal moves of the engine's own (perft-verified)
// generator, and each side's clock is charged with the wall time of its
// answers, as a GUI charges it. A loaded machine can hold a process back for
// longer than any short clock, so a lost clock is judged in two parts: the
// time the engine plans for each clock of the game (never the whole clock,
// which load cannot change), and each answer coming within three times that
// plan plus a few seconds, which a busy machine keeps (in the plain build: a
// sanitized one plays the same games unjudged on time). A side whose clock
// fell all the same plays on with 1 ms.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>

#include "board.h"
#include "timecontrol.h"
#include "uci.h"
#include "zelto_process.h"
#include "zelto_test_util.h"
#include "sanitized_build.h"

using namespace zelto_test;

namespace {

struct Control {
    const char* name;
    long clock;       // ms at the start, per side
    long increment;   // ms per move
    int movesToGo;    // 0: the rest of the game; else the clock is refilled every movesToGo moves
};

const Control kControls[] = {
    {"TwoSecondsPerGame", 2000, 0, 0},
    {"RepeatingMovesToGo", 600, 0, 8},
    {"Increment", 1000, 20, 0},
};

constexpr long kWallSlackMs = 5000;

// The longest phase time the engine plans for a clock (its default reserve of
// 3000 ms, no pondering, no book).
long plannedMs(long clock, long increment, int movesToGo) {
    zelto::TimeControl& tc = zelto::TimeControl::instance();
    tc.reset();
    tc.setReserve(3000);
    tc.allocate(movesToGo, static_cast<zelto::i32>(clock), static_cast<zelto::i32>(increment));
    long most = 0;
    for (int p = 0; p < 5; ++p) most = std::max<long>(most, tc.phaseTime(p));
    return most;
}

void PrintTo(const Control& c, std::ostream* os) { *os << c.name; }

class SelfPlay : public ZeltoTest, public ::testing::WithParamInterface<Control> {};

TEST_P(SelfPlay, GameEndsWithoutIllegalMoveCrashHangOrLostClock) {
    const Control& c = GetParam();
    EngineProcess* engines[2] = {&startUci(), &startUci()};
    for (auto* e : engines) {
        e->send("ucinewgame");
        e->send("isready");
        ASSERT_TRUE(e->waitExact("readyok", kWait));
    }
    auto board = boardFrom("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    long clock[2] = {c.clock, c.clock};
    std::string moves;
    for (int ply = 0; ply < 80; ++ply) {
        const auto legal = zelto_test::legalMoves(*board);
        if (legal.empty() || board->ply - board->irreversiblePly >= 100) break;
        const int side = board->sideToMove;
        EngineProcess& e = *engines[ply % 2];
        e.send("position startpos" + (moves.empty() ? std::string() : " moves" + moves));
        for (long& t : clock) t = std::max(t, 1L);
        std::string go = "go wtime " + std::to_string(clock[0]) + " btime " + std::to_string(clock[1]);
        if (c.increment) go += " winc " + std::to_string(c.increment) + " binc " + std::to_string(c.increment);
        const int movesToGo = c.movesToGo ? c.movesToGo - (ply / 2) % c.movesToGo : 0;
        if (movesToGo) go += " movestogo " + std::to_string(movesToGo);
        const long plan = plannedMs(clock[side], c.increment, movesToGo);
        if (clock[side] >= 4) {  // below, the reserve of 3/10 of the clock rounds to nothing
            ASSERT_LT(plan, clock[side]) << c.name << " plans past its clock at ply " << ply;
        }
        const auto sent = std::chrono::steady_clock::now();
        e.send(go);
        const Answer a = waitAnswer(e);
        const long wall = static_cast<long>(
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - sent).count());
        ASSERT_TRUE(a.arrived) << c.name << " ply " << ply;
        if (testsupport::kJudgeWallClock) {
            ASSERT_LT(wall, 3 * plan + kWallSlackMs) << c.name << " overran its plan at ply " << ply;
        }
        clock[side] += c.increment - wall;
        if (c.movesToGo && (ply / 2) % c.movesToGo == c.movesToGo - 1) clock[side] += c.clock;
        zelto::Move chosen = 0;
        for (zelto::Move m : legal) {
            char text[8];
            zelto::uciMoveText(m, text);
            if (a.best == text) chosen = m;
        }
        ASSERT_NE(chosen, 0u) << c.name << ": illegal move " << a.best << " at ply " << ply;
        moves += " " + a.best;
        board->makeMove(chosen);
        board->updateAttacks();
    }
    for (auto* e : engines) {
        e->send("quit");
        const auto status = e->waitExit(kWait);
        ASSERT_TRUE(status);
        EXPECT_EQ(status->code, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Games, SelfPlay, ::testing::ValuesIn(kControls),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
