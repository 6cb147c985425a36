// Long runs of answers on a short clock, judged by this test's own wall
// clock. It measures time, so it runs in the release build only and alone
// (the sanitizer builds spend several times longer on every answer, and
// other tests would take the processor from the engine).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

#include "engine_process.h"
#include "game_board.h"
#include "processor_wait.h"

namespace dravona::test {
namespace {

using testsupport::EngineProcess;
using testsupport::Stream;
using Clock = std::chrono::steady_clock;

// A clock of 200 ms without increment, charged with the wall time each
// answer takes as this test sees it (from sending "go" to reading
// "bestmove"), less the time the engine and the test waited for a processor
// meanwhile (ProcessorWait): at least 50 legal answers before it would fall,
// with one core and with four (whose helpers must be woken and collected at
// every split). On an idle machine the engine makes 150 to 250 with either;
// starting the helper threads anew at every "go" cost several milliseconds
// an answer and left about 40 answers with four cores. Charged with the bare
// wall time (or less only a round trip of "isready"), the clock fell after
// 23 to 45 answers on a machine loaded from outside, without the engine's
// fault.
TEST(ShortClock, HundredsOfAnswersFromTwoHundredMilliseconds) {
    struct Setting {
        int cores;
        int answers;
    };
    const char* fens[] = {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
                          "8/5k2/3p4/2pP4/2P2K2/8/8/8 w - - 0 1"};
    for (const auto [cores, kAnswers] : {Setting{1, 50}, Setting{4, 50}}) {
        EngineProcess e(DRAVONA_BIN, {"-u"});
        e.send("uci");
        e.send("setoption name Cores value " + std::to_string(cores));
        e.send("isready");
        ASSERT_TRUE(e.waitExact("readyok", std::chrono::seconds(30)));
        for (const char* fen : fens) {
            GameBoard board(fen);
            const auto legal = board.legal();
            // A burst of load from outside can starve one run of answers, so
            // a run that falls is tried again after a pause, up to five times
            // in about ten seconds; a fault that wastes the clock loses every
            // try.
            int answers = 0;
            for (int attempt = 0; attempt < 5 && answers < kAnswers; ++attempt) {
                if (attempt > 0) std::this_thread::sleep_for(std::chrono::seconds(2));
                double left_ms = 200.0;
                answers = 0;
                while (answers < kAnswers && left_ms > 0) {
                    const std::string clock = std::to_string(std::max(1, static_cast<int>(left_ms)));
                    e.send(std::string("position fen ") + fen);
                    testsupport::ProcessorWait load(e.pid());
                    const auto t0 = Clock::now();
                    e.send("go wtime " + clock + " btime " + clock);
                    // The search runs in a thread of its own that ends with
                    // the answer: its waits are read at every line it sends.
                    const auto best = e.waitLine(
                        [&load](const std::string& line) {
                            load.sample();
                            return line.rfind("bestmove", 0) == 0;
                        },
                        std::chrono::seconds(30));
                    const auto t1 = Clock::now();
                    ASSERT_TRUE(best) << fen;
                    left_ms -= load.charged(std::chrono::duration<double, std::milli>(t1 - t0).count());
                    const std::string move = best->substr(9, best->find(' ', 9) - 9);
                    ASSERT_TRUE(legal.count(move)) << fen << ": " << *best << " with " << clock << " ms";
                    ++answers;
                }
            }
            EXPECT_EQ(answers, kAnswers) << cores << " cores, " << fen << ": the clock fell after " << answers
                                         << " answers, in each of five tries";
        }
        e.send("quit");
        EXPECT_TRUE(e.waitExit(std::chrono::seconds(30)));
    }
}

}  // namespace
}  // namespace dravona::test
