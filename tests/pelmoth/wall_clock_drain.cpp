// A long run of answers on a short clock without increment, judged by this
// test's own wall clock. It measures time, so it runs in the release build
// only and alone (the sanitizer builds spend several times longer on every
// answer, and other tests would take the processor from the engine).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <set>
#include <string>
#include <thread>

#include "pelmoth_process.h"
#include "pelmoth_test_util.h"
#include "pinned_processors.h"
#include "processor_wait.h"

using namespace pelmoth_test;

namespace {

using Clock = std::chrono::steady_clock;

double ms_between(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

class WallClock : public PelmothProcessTest {};

// A clock of 200 ms without increment, sent again and again in the same
// position and charged with the wall time each answer takes as this test sees
// it (from "go" to "bestmove"), less the time the engine and the test waited
// for a processor meanwhile (ProcessorWait): at least 150 legal answers
// before it would fall. The test and the engine share one processor,
// so that what is measured is the engine's use of its clock rather than how
// fast the machine wakes a thread on another processor. On an idle machine
// the engine makes 400 to 700 answers so; when an answer below a quarter
// second could spend four times its target, and below 32 ms still a
// millisecond at least, the clock fell after 90 to 125. Less only a round
// trip of "isready", the clock fell after about 50 in each of five tries on
// a processor shared with a dozen busy loops. A run that falls is still
// tried again after a pause, up to five times; a fault that wastes the clock
// loses every try.
TEST_F(WallClock, HundredsOfAnswersFromTwoHundredMillisecondsWithoutIncrement) {
    constexpr int kAnswers = 150;
    const char* fen = "8/5k2/3p4/2pP4/2P2K2/8/8/8 w - - 0 1";
    std::set<std::string> legal;
    for (Move m : legal_moves(*board(fen))) legal.insert(move_text(m));
    testsupport::PinnedToProcessors pin(1);
    ASSERT_TRUE(pin.ok());
    EngineProcess& e = start_uci();
    int answers = 0;
    for (int attempt = 0; attempt < 5 && answers < kAnswers; ++attempt) {
        if (attempt > 0) std::this_thread::sleep_for(std::chrono::seconds(2));
        double left_ms = 200.0;
        answers = 0;
        while (answers < kAnswers && left_ms > 0) {
            const std::string clock = std::to_string(std::max(1, static_cast<int>(left_ms)));
            e.send(std::string("position fen ") + fen);
            const testsupport::ProcessorWait load(e.pid());
            const auto sent = Clock::now();
            e.send("go wtime " + clock + " btime " + clock);
            const Answer a = wait_answer(e);
            const auto answered = Clock::now();
            ASSERT_TRUE(a.arrived) << clock << " ms";
            left_ms -= load.charged(ms_between(sent, answered));
            ASSERT_TRUE(legal.count(a.best)) << a.best << " with " << clock << " ms";
            ++answers;
        }
    }
    EXPECT_EQ(answers, kAnswers) << "the clock fell after " << answers << " answers, in each of five tries";
}

}  // namespace
