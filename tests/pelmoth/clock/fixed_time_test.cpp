// A fixed time per move, judged by this test's own wall clock: UCI's
// "go movetime" is answered within the time asked for, whatever the position.
// The margin of three times the time holds on a busy machine; it runs alone
// and in the release build only.
#include <gtest/gtest.h>

#include "fixed_time.h"

namespace {

TEST(FixedTime, MovetimeIsKept) {
    EXPECT_EQ(testsupport::lateUciFixedTimeAnswers(PELMOTH_BIN, {}, testsupport::uciFixedTime("movetime 200", 200),
                                                   testsupport::fixedTimePositions(), 3.0),
              "");
}

}  // namespace
