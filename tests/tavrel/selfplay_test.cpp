// Short games between two Tavrel processes, driven as a GUI drives them: every
// answer must come in time, name a legal move (with a legal expected reply),
// and neither engine may crash or hang.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine_process.h"
#include "uci_session.h"

namespace {

using namespace tavrel_test;
using testsupport::EngineProcess;
using Clock = std::chrono::steady_clock;

struct game_setup {
    const char* fen;                     // empty: the start position
    std::vector<const char*> opening;
    bool moves_to_go;                    // a control of 20 moves instead of an increment
    bool ponder;                         // each engine ponders on its expected reply
};

constexpr int kMoveCap = 40;             // plies
constexpr double kClockMs = 1500;
constexpr double kIncrementMs = 20;

class SelfPlay : public ::testing::TestWithParam<game_setup> {
protected:
    struct player {
        std::unique_ptr<EngineProcess> engine;
        double clock_ms = kClockMs;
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
        else s += " winc " + std::to_string(static_cast<long>(kIncrementMs)) + " binc " +
                  std::to_string(static_cast<long>(kIncrementMs));
        return s;
    }
};

TEST_P(SelfPlay, GameEndsWithoutIllegalMoveCrashHangOrLostClock) {
    const game_setup& g = GetParam();
    Board board(g.fen);
    for (const char* m : g.opening) ASSERT_TRUE(board.play(m)) << m;
    player p[2];
    for (auto& pl : p) pl.engine = start_engine();
    int ponderhits = 0;
    const char* ending = "move cap";

    for (int ply = 0; ply < kMoveCap; ++ply) {
        const int side = tavrel::side_to_move(board.current());
        player& me = p[side];
        const bool no_move = board.legal().empty();
        answer a;
        const auto t0 = Clock::now();
        if (me.pondering && !no_move && me.expected == board.moves().back()) {
            // The expected reply came: the ponder search goes on as the real one.
            me.engine->send("ponderhit");
            ++ponderhits;
            a = wait_answer(*me.engine, std::chrono::milliseconds(static_cast<long>(me.clock_ms) + 20000));
        } else {
            if (me.pondering) {
                me.engine->send("stop");
                const answer missed = wait_answer(*me.engine);
                ASSERT_TRUE(missed.arrived) << "no answer to stop after a ponder miss";
            }
            me.engine->send(board.position_command());
            me.engine->send(go_line(p, me, false));
            a = wait_answer(*me.engine, std::chrono::milliseconds(static_cast<long>(me.clock_ms) + 20000));
        }
        me.pondering = false;
        const double used = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        ASSERT_TRUE(a.arrived) << "no answer at ply " << ply << " of " << board.position_command();
        ASSERT_EQ(me.engine->sanitizerReport(), "");

        me.clock_ms -= used;
        ASSERT_GT(me.clock_ms, 0) << "lost on time at ply " << ply;
        ++me.moves;
        if (!g.moves_to_go) me.clock_ms += kIncrementMs;
        else if (me.moves % 20 == 0) me.clock_ms += kClockMs;   // the next control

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
    {"", {}, false, false},
    {"", {"d2d4", "g8f6", "c2c4", "e7e6"}, true, false},
    {"", {"e2e4", "c7c5"}, false, true},
    {"4k3/pp3ppp/8/8/8/8/PP3PPP/4K3 w - - 0 1", {}, false, false},
};

std::string game_name(const ::testing::TestParamInfo<game_setup>& info) {
    static const char* const names[] = {"Increment", "MovesToGo", "Ponder", "PawnEnding"};
    return names[info.index];
}

INSTANTIATE_TEST_SUITE_P(Games, SelfPlay, ::testing::ValuesIn(kGames), game_name);

}  // namespace
