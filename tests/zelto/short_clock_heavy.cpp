// A long run of answers on a short clock, judged by this test's own wall
// clock (from sending "go" to reading "bestmove", less the time the engine
// and the test waited for a processor). It measures time, so it runs alone
// and in the release build only.
#include <algorithm>
#include <chrono>
#include <string>

#include "processor_wait.h"
#include "uci.h"
#include "zelto_process.h"
#include "zelto_test_util.h"

namespace zelto_test {
namespace {

using Clock = std::chrono::steady_clock;

bool isLegal(const std::string& fen, const std::string& move) {
    auto board = boardFrom(fen);
    for (zelto::Move m : legalMoves(*board)) {
        char buf[16];
        zelto::uciMoveText(m, buf);
        if (move == buf) return true;
    }
    return false;
}

// A clock of 200 ms without increment, charged with the wall time of each
// answer: at least 80 legal answers (never "0000") before it would fall, in a
// busy middlegame and in a pawn ending. The per-answer cost outside the search
// (reading the lines, starting the worker, writing the answer) decides how
// many there are; an idle machine sees 250 to 900. Beside a build that kept
// every processor busy, the bare wall time let the clock fall after 54: the
// waits for a processor are not charged (ProcessorWait), as they are not the
// engine's doing.
TEST_F(ZeltoTest, HundredsOfAnswersFromTwoHundredMilliseconds) {
    constexpr int kAnswers = 80;
    EngineProcess& e = startUci();
    for (const std::string fen : {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
                                  "8/5k2/3p4/2pP4/2P2K2/8/8/8 w - - 0 1"}) {
        double leftMs = 200.0;
        int answers = 0;
        while (answers < kAnswers && leftMs > 0) {
            const std::string clock = std::to_string(std::max(1, static_cast<int>(leftMs)));
            e.send("position fen " + fen);
            const testsupport::ProcessorWait load(e.pid());
            const auto t0 = Clock::now();
            e.send("go wtime " + clock + " btime " + clock);
            const Answer a = waitAnswer(e);
            leftMs -= load.charged(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
            ASSERT_TRUE(a.arrived) << fen;
            ASSERT_TRUE(isLegal(fen, a.best)) << fen << ": " << a.best << " with " << clock << " ms";
            ++answers;
        }
        EXPECT_EQ(answers, kAnswers) << fen << ": the clock fell after " << answers << " answers";
    }
}

}  // namespace
}  // namespace zelto_test
