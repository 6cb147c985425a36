// Short UCI games between two Dravona processes. The test keeps the game on
// its own board and checks every answer against the legal moves of the
// (perft-verified) generator; clocks run at 2 s a game without increment,
// charged by the test's wall clock. A sanitized engine plays the same games,
// a clock run out going on at 1 ms, but is not judged on time.
#include <chrono>
#include <cstdio>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "game_board.h"
#include "interface_session.h"
#include "sanitized_build.h"
#include "test_util.h"

namespace dravona::test {
namespace {

using Clock = std::chrono::steady_clock;

// The move of the engine's next "bestmove" line; nothing when none came.
std::optional<std::string> wait_answer(EngineProcess& e, std::chrono::milliseconds limit) {
    const auto line = e.waitPrefix("bestmove", limit);
    if (!line) return std::nullopt;
    std::istringstream in(*line);
    std::string word, best;
    in >> word >> best;
    return best;
}

class DravonaSelfPlay : public DravonaProcess {
protected:
    void SetUp() override {
        if (!engine_searches()) GTEST_SKIP() << "the engine does not search yet";
    }
    EngineProcess& player() {
        EngineProcess& e = start({"-u"});
        e.send("uci");
        EXPECT_TRUE(e.waitExact("uciok", kWait));
        e.send("ucinewgame");
        e.send("isready");
        EXPECT_TRUE(e.waitExact("readyok", kWait));
        return e;
    }
};

TEST_F(DravonaSelfPlay, ShortGamesAtTwoSecondsWithoutIncrement) {
    constexpr double kClockMs = 2000;
    // A side loses on time only when it has used three times its clock by
    // the test's wall clock: an engine that manages its time stays far
    // within that on a busy machine, while one that ignores its clock, or
    // searches on after it has run out, passes it within a few moves. A
    // sanitized build overdraws it through no fault of its own (under
    // ThreadSanitizer on a loaded machine, 6.04 s by ply 86).
    constexpr double kLossMs = -2 * kClockMs;
    constexpr size_t kPlyCap = 160;
    for (int game = 0; game < 2; ++game) {
        EngineProcess* side[2] = {&player(), &player()};
        // The clocks sent are the wall time left, at least 1 ms, as a GUI
        // that lets the game go on would send them.
        double clock[2] = {kClockMs, kClockMs};
        GameBoard board;
        const char* ending = "ply cap";
        while (board.plies() < kPlyCap) {
            const int s = board.white_to_move() ? 0 : 1;
            const auto legal = board.legal();
            EngineProcess& e = *side[(s + game) % 2];
            e.send(board.position_command());
            char go[96];
            std::snprintf(go, sizeof go, "go wtime %ld btime %ld", static_cast<long>(std::max(clock[0], 1.0)),
                          static_cast<long>(std::max(clock[1], 1.0)));
            e.send(go);
            const auto t0 = Clock::now();
            const auto a = wait_answer(e, std::chrono::milliseconds(60000));
            clock[s] -= std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
            ASSERT_TRUE(a.has_value()) << "no answer after " << board.position_command();
            if (legal.empty()) {
                EXPECT_EQ(*a, "0000");
                ending = board.in_check() ? "checkmate" : "stalemate";
                break;
            }
            ASSERT_EQ(legal.count(*a), 1u) << *a << " after " << board.position_command();
            if (testsupport::kJudgeWallClock) {
                ASSERT_GT(clock[s], kLossMs) << "lost on time at ply " << board.plies();
            }
            ASSERT_TRUE(board.play(*a));
            if (const char* d = board.draw()) {
                ending = d;
                break;
            }
        }
        std::printf("game %d: %zu plies to %s; clocks left %0.f / %0.f ms\n", game, board.plies(), ending, clock[0],
                    clock[1]);
        for (EngineProcess* e : side) quit(*e);
    }
}

}  // namespace
}  // namespace dravona::test
