// Games between two Pelmoth processes under real clocks. Every answer is
// checked against the legal moves of the engine's own perft-verified
// generator. Each side's clock is charged with the wall time of its answers,
// as a GUI charges it. A loaded machine can hold a process back for longer
// than any short clock, so a lost clock is judged in two parts: the time the
// engine plans for each clock of the game (never the whole clock, which load
// cannot change), and each answer coming within three times that plan plus a
// few seconds, which a busy machine keeps (in the plain build: a sanitized
// one plays the same games unjudged on time). A side whose clock fell all
// the same plays on with 1 ms.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <string>

#include "pelmoth_process.h"
#include "pelmoth_test_util.h"
#include "sanitized_build.h"
#include "search/time_allotment.h"

using namespace pelmoth_test;

namespace {

struct Control {
    const char* name;
    long clock;      // ms per side at the start
    long increment;  // ms per move
    int movesToGo;   // 0: the rest of the game; else the clock is refilled every movesToGo moves
    int plies;       // the game is cut off after this many
};

const Control kControls[] = {
    {"TwoSecondsPerGame", 2000, 0, 0, 80},
    {"RepeatingMovesToGo", 800, 0, 8, 40},
    {"Increment", 1000, 30, 0, 40},
};

constexpr long kWallSlackMs = 5000;

// The hard limit the engine plans for the "go" it is sent.
long planned_ms(const long clock[2], const Control& c, int side, int movesToGo) {
    SearchLimits L{};
    for (int s = 0; s < 2; ++s) {
        L.time[s] = static_cast<i32>(clock[s]);
        L.inc[s] = static_cast<i32>(c.increment);
    }
    L.movestogo = movesToGo;
    return allot_time(L, static_cast<u32>(side), false).hard;
}

Move legal_by_text(const Position& pos, const std::string& text) {
    for (Move m : legal_moves(pos))
        if (move_text(m) == text) return m;
    return 0;
}

class SelfPlay : public PelmothProcessTest {
protected:
    void play_game(EngineProcess* engines[2], const Control& c);
};

// One game from the start position; the two engines stay for the next one.
void SelfPlay::play_game(EngineProcess* engines[2], const Control& c) {
    for (int i = 0; i < 2; ++i) {
        EngineProcess* e = engines[i];
        e->send("ucinewgame");
        lines_until_ready(*e);
    }
    auto pos = board(START_FEN);
    std::deque<PositionState> states;
    long clock[2] = {c.clock, c.clock};
    std::string moves;
    for (int ply = 0; ply < c.plies; ++ply) {
        if (legal_moves(*pos).empty() || pos->state->rule50 >= 100 || is_draw(*pos)) break;
        const int side = static_cast<int>(pos->sideToMove);
        EngineProcess& e = *engines[ply % 2];
        e.send("position startpos" + (moves.empty() ? std::string() : " moves" + moves));
        for (long& t : clock) t = std::max(t, 1L);
        std::string go = "go wtime " + std::to_string(clock[0]) + " btime " + std::to_string(clock[1]);
        if (c.increment) go += " winc " + std::to_string(c.increment) + " binc " + std::to_string(c.increment);
        const int movesToGo = c.movesToGo ? c.movesToGo - (ply / 2) % c.movesToGo : 0;
        if (movesToGo) go += " movestogo " + std::to_string(movesToGo);
        const long plan = planned_ms(clock, c, side, movesToGo);
        if (clock[side] > 1) {  // a clock of 1 ms still gets 1 ms
            ASSERT_LT(plan, clock[side]) << c.name << ": plans past its clock at ply " << ply;
        }
        const auto sent = std::chrono::steady_clock::now();
        e.send(go);
        const Answer a = wait_answer(e, std::chrono::milliseconds(clock[side] + 60000));
        const long wall = static_cast<long>(
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - sent).count());
        ASSERT_TRUE(a.arrived) << c.name << ": no answer at ply " << ply;
        if (testsupport::kJudgeWallClock) {
            ASSERT_LT(wall, 3 * plan + kWallSlackMs) << c.name << ": overran its plan at ply " << ply;
        }
        clock[side] += c.increment - wall;
        if (c.movesToGo && (ply / 2) % c.movesToGo == c.movesToGo - 1) clock[side] += c.clock;
        const Move m = legal_by_text(*pos, a.best);
        ASSERT_NE(m, 0u) << c.name << ": illegal move " << a.best << " at ply " << ply;
        states.emplace_back();
        do_move(*pos, m, states.back());
        update_check_info(*pos);
        if (!a.ponder.empty()) {
            EXPECT_NE(legal_by_text(*pos, a.ponder), 0u) << "ponder " << a.ponder << " at ply " << ply;
        }
        moves += " " + a.best;
    }
}

// The games of every clock between the same two processes, as a GUI's
// tournament runs them.
TEST_F(SelfPlay, GamesEndWithoutIllegalMoveCrashHangOrLostClock) {
    EngineProcess* engines[2] = {&start_uci(), &start_uci()};
    for (const Control& c : kControls) {
        play_game(engines, c);
        if (HasFatalFailure()) return;
    }
}

// The same two-second game with four search threads each, shallow shared
// nodes allowed so that short searches share work too: on a machine with
// fewer cores the helpers compete with the search thread and each other.
TEST_F(SelfPlay, FourThreadsKeepTheClockToo) {
    EngineProcess* engines[2] = {&start_uci(), &start_uci()};
    for (EngineProcess* e : engines) {
        e->send("setoption name Threads value 4");
        e->send("setoption name Minimum Split Depth value 4");
    }
    play_game(engines, kControls[0]);
}

}  // namespace
