// Short games between two Zelto processes under real clocks. Every answer is
// checked against the legal moves of the engine's own (perft-verified)
// generator, and each side's clock is charged with the time the engine itself
// reports, so a loaded machine slows the games down but never fails them.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "board.h"
#include "uci.h"
#include "zelto_process.h"
#include "zelto_test_util.h"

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

long reportedTime(const Answer& a) {
    long t = -1;
    for (const auto& l : a.info) {
        const auto w = words(l);
        for (size_t i = 0; i + 1 < w.size(); ++i)
            if (w[i] == "time") t = std::stol(w[i + 1]);
    }
    return t;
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
        std::string go = "go wtime " + std::to_string(clock[0]) + " btime " + std::to_string(clock[1]);
        if (c.increment) go += " winc " + std::to_string(c.increment) + " binc " + std::to_string(c.increment);
        if (c.movesToGo) go += " movestogo " + std::to_string(c.movesToGo - (ply / 2) % c.movesToGo);
        e.send(go);
        const Answer a = waitAnswer(e);
        ASSERT_TRUE(a.arrived) << c.name << " ply " << ply;
        const long used = reportedTime(a);
        ASSERT_GE(used, 0) << c.name;
        ASSERT_LT(used, clock[side]) << c.name << " lost on time at ply " << ply;
        clock[side] += c.increment - used;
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
