// The parallel search as a GUI drives it: every core count, searches stopped
// at random moments, each answered once with a legal move; and the core
// count option kept within its range.
#include "interface_session.h"
#include "search_stop_stress.h"

namespace dravona::test {
namespace {

using SmpProtocol = DravonaProcess;

TEST_F(SmpProtocol, StoppedSearchesAnswerOnceWithEveryCoreCount) {
    auto& e = start_uci();
    // One round over the 16 core counts; the long form is dravona-smpstress.
    const stop_stress_figures f = stop_stress_run(e, 1, 19, 40, kWait);
    EXPECT_EQ(f.failure, "");
    EXPECT_EQ(f.answered, STRESS_MAX_CORES);
    quit(e);
}

// Out-of-range core counts are brought into 1..16 rather than refused, and
// the search runs with what was kept.
TEST_F(SmpProtocol, CoreCountsOutsideTheRangeAreClamped) {
    auto& e = start_uci();
    for (const char* value : {"0", "40", "-3"}) {
        e.send(std::string("setoption name Cores value ") + value);
        e.send("position startpos moves e2e4");
        e.send("go depth 7");
        const auto best = e.waitPrefix("bestmove", kWait);
        ASSERT_TRUE(best) << value;
        EXPECT_NE(*best, "bestmove (none)") << value;
    }
    quit(e);
    // The console shows what was kept: 40 asks for the maximum, 0 is ignored.
    auto& c = start({"-s"});
    for (const auto& [command, kept] : std::vector<std::pair<std::string, std::string>>{
             {"cores 40", "16"}, {"cores 0", "16"}, {"cores 3", "3"}}) {
        c.send(command);
        c.send("cores");
        const auto line = c.waitPrefix("        requested:", kWait);
        ASSERT_TRUE(line) << command;
        EXPECT_EQ(*line, "        requested: " + kept) << command;
    }
    quit(c);
}

}  // namespace
}  // namespace dravona::test
