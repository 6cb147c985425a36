// The search statistics: the node table worked from hand-set counters, and
// what the console command "stats" prints after a search.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "search/thinking.h"
#include "interface_session.h"
#include "base/counters.h"

namespace dravona {
namespace {

std::vector<std::string> node_table(const global_counters& g) {
    std::FILE* f = std::tmpfile();
    foutput_node_stats(f, &g);
    std::rewind(f);
    std::vector<std::string> lines;
    char buf[256];
    while (std::fgets(buf, sizeof buf, f)) {
        std::string l = buf;
        if (!l.empty() && l.back() == '\n') l.pop_back();
        lines.push_back(l);
    }
    std::fclose(f);
    return lines;
}

TEST(NodeTable, RowsFromTheCounters) {
    const std::string dashes(67, '-');
    // 1000 nodes of which 400 in the quiescence search; the main search cut
    // 50 times after 80 moves, the quiescence search 100 times after 130.
    global_counters g{};
    const std::pair<u32, u64> set[] = {{0, 1000}, {2, 400}, {3, 100}, {4, 130}, {5, 50}, {6, 80}};
    for (const auto& [k, v] : set) g.c[k] = v;
    const std::vector<std::string> want = {
        dashes,
        "               nodes       cutoffs        missed    tree_exp",
        dashes,
        "path             600            50            30        1.60",
        "quies            400           100            30        1.30",
        "all             1000           150            60        1.40",
        dashes,
    };
    EXPECT_EQ(node_table(g), want);
    // No cutoffs: the attempts are divided by 1.
    global_counters none{};
    none.c[0] = 7;
    none.c[6] = 3;
    const std::vector<std::string> lines = node_table(none);
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[3], "path               7             0             3        3.00");
    EXPECT_EQ(lines[4], "quies              0             0             0        0.00");
    EXPECT_EQ(lines[5], "all                7             0             3        3.00");
}

}  // namespace

namespace test {
namespace {

using StatsCommand = DravonaProcess;

// After a two-core search "stats" shows the node table, the counter table
// with the move generators' attack sets counted, and the parallel profile.
TEST_F(StatsCommand, ShowsTheNodeTableCountersAndParallelProfile) {
    auto& e = start({"-s"});
    // Before any search the profile has no time to show.
    bool zero = false;
    for (const auto& l : answer(e, "stats")) zero |= l == "  Total    time         :   0.00 s";
    EXPECT_TRUE(zero);
    e.send("cores 2");
    e.send("sd 6");
    e.send("go");
    ASSERT_TRUE(e.waitPrefix("move ", kWait));
    const std::vector<std::string> lines = answer(e, "stats");
    auto find = [&](const std::string& head) -> std::string {
        for (const auto& l : lines)
            if (l.rfind(head, 0) == 0) return l;
        return "";
    };
    EXPECT_NE(find("               nodes       cutoffs        missed    tree_exp"), "");
    std::istringstream path(find("path "));
    std::string label;
    unsigned long long nodes = 0, cuts = 0;
    path >> label >> nodes >> cuts;
    EXPECT_GT(nodes, 0u);
    EXPECT_GT(cuts, 0u);
    std::istringstream gen(find("Attacks generation"));
    std::string w1, w2;
    unsigned long long hits = 0, missed = 0;
    gen >> w1 >> w2 >> hits >> missed;
    EXPECT_GT(hits + missed, 0u);
    EXPECT_NE(find("PROFILE of SMP potential splitting"), "");
    EXPECT_NE(find("  Internal time (multi) :"), "");
    EXPECT_NE(find("SMP PARAMETERS"), "");
    quit(e);
}

}  // namespace
}  // namespace test
}  // namespace dravona
