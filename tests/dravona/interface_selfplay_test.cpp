// Short UCI games between two Dravona processes. The test keeps the game on
// its own board and checks every answer against the legal moves of the
// (perft-verified) generator; clocks run at 2 s a game without increment.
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
#include "test_util.h"

namespace dravona::test {
namespace {

using Clock = std::chrono::steady_clock;

struct Answer {
    std::string best;
    long reported_ms = 0;   // the largest "time" of the move's info lines
};

std::optional<Answer> wait_answer(EngineProcess& e, std::chrono::milliseconds limit) {
    std::vector<std::string> lines;
    const auto line = e.waitPrefix("bestmove", limit, Stream::Out, &lines);
    if (!line) return std::nullopt;
    Answer a;
    std::istringstream in(*line);
    std::string word;
    in >> word >> a.best;
    for (const auto& l : lines) {
        std::istringstream s(l);
        std::string w, prev;
        while (s >> w) {
            if (prev == "time") a.reported_ms = std::max(a.reported_ms, std::stol(w));
            prev = w;
        }
    }
    return a;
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
    constexpr size_t kPlyCap = 160;
    for (int game = 0; game < 2; ++game) {
        EngineProcess* side[2] = {&player(), &player()};
        // The clocks sent are the GUI's (wall time); the loss-on-time check
        // uses the engines' own reports, so a loaded machine cannot fail it.
        double clock[2] = {kClockMs, kClockMs};
        double reported[2] = {kClockMs, kClockMs};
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
                EXPECT_EQ(a->best, "0000");
                ending = board.in_check() ? "checkmate" : "stalemate";
                break;
            }
            ASSERT_EQ(legal.count(a->best), 1u) << a->best << " after " << board.position_command();
            reported[s] -= static_cast<double>(a->reported_ms);
            ASSERT_GT(reported[s], 0) << "lost on time at ply " << board.plies();
            ASSERT_TRUE(board.play(a->best));
            if (const char* d = board.draw()) {
                ending = d;
                break;
            }
        }
        std::printf("game %d: %zu plies to %s; clocks left %0.f / %0.f ms (reported %0.f / %0.f)\n", game,
                    board.plies(), ending, clock[0], clock[1], reported[0], reported[1]);
        for (EngineProcess* e : side) quit(*e);
    }
}

}  // namespace
}  // namespace dravona::test
