// A fixed time per move, judged by this test's own wall clock: the answer
// comes within the time asked for, whatever the position. The margin of three
// times the time holds on a busy machine; an engine that takes the time as a
// target and lets an unsettled search run on to four times it does not.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixed_time.h"

namespace {

using testsupport::FixedTimeForm;
using testsupport::uciFixedTime;

TEST(FixedTime, MovetimeIsTheTimeTheMoveMayTake) {
    // The clocks beside a movetime do not count: the movetime wins.
    const std::vector<FixedTimeForm> forms = {
        uciFixedTime("movetime 100", 100),
        uciFixedTime("wtime 60000 btime 60000 movetime 100", 100),
        uciFixedTime("movetime 300", 300),
    };
    // A fresh engine for each, as a GUI starts it: the first search of the
    // process also prepares its tables.
    for (const FixedTimeForm& form : forms)
        EXPECT_EQ(testsupport::lateUciFixedTimeAnswers(TAVREL_BIN, {}, form, testsupport::fixedTimePositions(), 3.0),
                  "");
}

}  // namespace
