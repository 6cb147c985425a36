// A fixed time per move, judged by this test's own wall clock, in both of
// Zelto's ways of asking for one: UCI's "go movetime" and the console's "mt"
// (seconds) before "g". The margin of three times the time holds on a busy
// machine; it runs alone and in the release build only.
#include <string>
#include <vector>

#include "fixed_time.h"
#include "zelto_process.h"

namespace zelto_test {
namespace {

using testsupport::FixedTimeForm;

TEST_F(ZeltoTest, FixedTimePerMoveIsKept) {
    const std::vector<std::string>& fens = testsupport::fixedTimePositions();
    {
        EngineProcess& e = startUci();
        EXPECT_EQ(lateFixedTimeAnswers(e, testsupport::uciFixedTime("movetime 200", 200), fens, 3.0), "");
    }
    {
        // The console's search runs in the foreground, so the "mt" after "g"
        // is answered once the search has ended.
        EngineProcess& e = start();
        const FixedTimeForm console{"mt 1, g", 1000, {"fen {fen}", "mt 1"}, "maxtime=1.00s", {"g", "mt"}, "maxtime="};
        // Two of the positions keep a second-long check short.
        EXPECT_EQ(lateFixedTimeAnswers(e, console, {fens[1], fens[2]}, 3.0), "");
    }
}

}  // namespace
}  // namespace zelto_test
