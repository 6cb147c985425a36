// A fixed time per move, judged by this test's own wall clock: UCI's
// "go movetime" is answered within the time asked for, whatever the position.
// The margin of three times the time holds on a busy machine; it runs alone
// and in the release build only.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "engine_process.h"
#include "fixed_time.h"

namespace {

using testsupport::EngineProcess;
constexpr auto kWait = std::chrono::seconds(30);

TEST(FixedTime, MovetimeIsKept) {
    EngineProcess e(PELMOTH_BIN);
    e.send("uci");
    ASSERT_TRUE(e.waitExact("uciok", kWait));
    const auto form = testsupport::uciFixedTime("movetime 200", 200);
    EXPECT_EQ(lateFixedTimeAnswers(e, form, testsupport::fixedTimePositions(), 3.0), "");
    e.send("quit");
    EXPECT_TRUE(e.waitExit(kWait));
    EXPECT_EQ(e.sanitizerReport(), "");
}

}  // namespace
