// A fixed time per move, judged by this test's own wall clock, in each of
// Dravona's ways of asking for one: UCI's "go movetime", xboard's "st"
// (seconds) and the same "st" typed at the console. The margin of three times
// the time holds on a busy machine; it runs alone and in the release build
// only.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "engine_process.h"
#include "fixed_time.h"

namespace dravona::test {
namespace {

using testsupport::EngineProcess;
using testsupport::FixedTimeForm;
constexpr auto kWait = std::chrono::seconds(30);

// A position and a time of `seconds` as xboard sets them, settled by a ping.
FixedTimeForm st_form(const std::string& name, int seconds) {
    return {name, seconds * 1000.0, {"new", "force", "setboard {fen}", "st " + std::to_string(seconds), "ping 1"},
            "pong 1", {"go"}, "move "};
}

TEST(FixedTime, EveryFormOfAFixedTimePerMoveIsKept) {
    const std::vector<std::string>& fens = testsupport::fixedTimePositions();
    EXPECT_EQ(testsupport::lateUciFixedTimeAnswers(DRAVONA_BIN, {"-u"}, testsupport::uciFixedTime("movetime 200", 200),
                                                   fens, 3.0),
              "");
    // Without pondering, so that each answer ends the search. Two of the
    // positions keep the second-long checks short.
    for (const bool xboard : {true, false}) {
        EngineProcess e(DRAVONA_BIN);
        if (xboard) {
            e.send("xboard");
            e.send("protover 2");
            ASSERT_TRUE(e.waitExact("feature done=1", kWait));
        }
        e.send("easy");
        EXPECT_EQ(lateFixedTimeAnswers(e, st_form(xboard ? "xboard st 1" : "console st 1", 1), {fens[1], fens[2]}, 3.0),
                  "");
        e.send("quit");
        EXPECT_TRUE(e.waitExit(kWait));
        EXPECT_EQ(e.sanitizerReport(), "");
    }
}

}  // namespace
}  // namespace dravona::test
