// Tablebase commands through the engine process: the path command, the
// position report of "bk", and the statistics.
#include <string>
#include <vector>

#include "interface_session.h"
#include "tb_probe_check.h"

namespace dravona::test {
namespace {

class DravonaTablebases : public DravonaProcess {
protected:
    static bool contains(const std::vector<std::string>& lines, const std::string& text) {
        for (const std::string& l : lines)
            if (l.find(text) != std::string::npos) return true;
        return false;
    }
};

TEST_F(DravonaTablebases, PathCommandThenPositionReport) {
    SolvedFiles& f = SolvedFiles::get();
    f.add("kqk");
    EngineProcess& e = start();
    e.send("xboard");
    answer(e, "protover 2");
    answer(e, "egtpath dravona " + f.dir.path);
    answer(e, "setboard 8/8/8/5k2/8/8/1Q6/K7 w - - 0 1");
    std::vector<std::string> report = answer(e, "bk");
    EXPECT_TRUE(contains(report, " White wins in   10 moves")) << (report.empty() ? "" : report[0]);
    EXPECT_TRUE(contains(report, " wins in  10 ( 19 plies)"));
    answer(e, "setboard 8/8/8/8/8/2k5/8/K5r1 w - - 0 1");
    report = answer(e, "bk");
    EXPECT_TRUE(contains(report, " No information available"));   // krk is not installed
    quit(e);
}

}  // namespace
}  // namespace dravona::test
