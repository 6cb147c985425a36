// The search statistics: the node table worked from hand-set counters, and
// what the console command "stats" prints after a search.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "search/thinking.h"
#include "interface_session.h"
#include "base/counters.h"

namespace dravona {
namespace {

template <class Print>
std::vector<std::string> printed(Print print) {
    std::FILE* f = std::tmpfile();
    print(f);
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

std::vector<std::string> node_table(const global_counters& g) {
    return printed([&](std::FILE* f) { foutput_node_stats(f, &g); });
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

// Printing the counter table must leave every count as it was: counts still
// in the live blocks (a search under way, or counted after the last pass)
// are shown, but neither moved nor doubled.
TEST(CounterTable, PrintingChangesNoCount) {
    global_counters_reset_all();
    counter_add(0, CNT_NODES, 1000);
    counter_add(0, CNT_ATTACKS_REBUILT, 30);
    counter_add(3, CNT_NODES, 500);
    counter_add(3, CNT_ATTACKS_REBUILT, 15);
    globc_accum[2].c[CNT_NODES] = 200;
    globc_accum[2].c[CNT_ATTACKS_REBUILT] = 5;
    const auto print = [](std::FILE* f) { print_counters_info(f); };
    const std::vector<std::string> first = printed(print);
    ASSERT_GE(first.size(), 2u);
    // 50 calls in 1700 nodes: 2.941 per cent.
    EXPECT_EQ(first[1], "Side-to-wait attack calls: 50 calls/node: 2.941%");
    EXPECT_EQ(printed(print), first);
    EXPECT_EQ(printed(print), first);
    EXPECT_EQ(nodes_searched(), 1700u);
    EXPECT_EQ(globc[3].c[CNT_NODES].load(), 500u);
    EXPECT_EQ(globc_accum[2].c[CNT_NODES].load(), 200u);
    global_counters_reset_all();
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

// The last thinking line before the engine's move: depth, score, time,
// nodes, as "stats" lines never look.
std::string last_thinking_nodes(const std::vector<std::string>& lines) {
    static const std::regex thinking(R"(^ *\d+ +-?\d+ +\d+ +(\d+) .*)");
    std::string nodes;
    std::smatch m;
    for (const auto& l : lines)
        if (std::regex_match(l, m, thinking)) nodes = m[1];
    return nodes;
}

// "stats" sent again and again while the engine searches, and twice when it
// is idle, changes nothing it counts: the search to a fixed depth on one core
// reports the same node total as without them, and the idle tables repeat.
// A new "stats" goes out only when at most one table is still to come, so
// the requests follow the engine's own pace over the whole search: sent
// blindly every few milliseconds they pile up by the thousand in front of a
// slow (sanitized) engine, whose answer to anything after them then comes
// minutes late.
TEST_F(StatsCommand, PrintingDuringAndAfterASearchCountsNothing) {
    auto search = [&](bool with_stats) {
        auto& e = start();
        e.send("xboard");
        answer(e, "protover 2");
        answer(e, "cores 1");
        answer(e, "sd 9");
        e.send("go");
        std::vector<std::string> lines;
        std::size_t read = 0;
        int asked = 0, shown = 0;
        bool moved = false;
        const auto patience = std::chrono::steady_clock::now() + 4 * kWait;
        while (!moved && std::chrono::steady_clock::now() < patience) {
            for (; read < lines.size(); ++read) shown += lines[read].rfind("  smp width = ", 0) == 0;
            if (with_stats && asked - shown < 2) {
                e.send("stats");
                ++asked;
            }
            moved = e.waitPrefix("move ", std::chrono::milliseconds(2), Stream::Out, &lines).has_value();
        }
        EXPECT_TRUE(moved);
        answer(e, "");   // the tables of the "stats" still on their way
        const std::string nodes = last_thinking_nodes(lines);
        std::vector<std::string> idle[2];
        for (auto& tables : idle) {
            for (const auto& l : answer(e, "stats"))
                if (l.find("PROFILE") == std::string::npos && l.find("time") == std::string::npos) tables.push_back(l);
        }
        EXPECT_EQ(idle[0], idle[1]);
        quit(e);
        return nodes;
    };
    const std::string plain = search(false);
    ASSERT_NE(plain, "");
    EXPECT_EQ(search(true), plain);
}

}  // namespace
}  // namespace test
}  // namespace dravona
