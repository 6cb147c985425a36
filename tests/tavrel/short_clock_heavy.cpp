// A long run of answers on a short clock, judged by this test's own wall
// clock. It measures time, so it runs in the release build only (the
// sanitizer builds spend several times longer on every answer).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "engine_process.h"
#include "uci_session.h"

namespace {

using namespace tavrel_test;
using Clock = std::chrono::steady_clock;

// A clock of 200 ms without increment, charged with the wall time each answer
// takes as this test sees it (from sending "go" to reading "bestmove"): at
// least 150 legal answers before it would fall. In the first position even the
// first iteration of a search costs milliseconds; the second is quick to
// search deep. On an idle machine the engine makes about 300 to 500 answers.
TEST(ShortClock, HundredsOfAnswersFromTwoHundredMilliseconds) {
    constexpr int kAnswers = 150;
    auto e = start_engine();
    for (const char* fen : {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
                            "8/5k2/3p4/2pP4/2P2K2/8/8/8 w - - 0 1"}) {
        const Board board(fen);
        double left_ms = 200.0;
        int answers = 0;
        while (answers < kAnswers && left_ms > 0) {
            const std::string clock = std::to_string(std::max(1, static_cast<int>(left_ms)));
            e->send(board.position_command());
            const auto t0 = Clock::now();
            e->send("go wtime " + clock + " btime " + clock);
            const answer a = wait_answer(*e);
            left_ms -= std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
            ASSERT_TRUE(a.arrived) << fen;
            ASSERT_TRUE(board.is_legal(a.best)) << fen << ": " << a.best << " with " << clock << " ms";
            ++answers;
        }
        EXPECT_EQ(answers, kAnswers) << fen << ": the clock fell after " << answers << " answers";
    }
    e->send("quit");
    EXPECT_TRUE(e->waitExit(kSearchWait));
}

}  // namespace
