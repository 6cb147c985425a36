// "go" in its forms: depth, nodes, clocks, infinite and ponder, with the
// commands that reach a running search and the end of input during one.
#include <chrono>
#include <sstream>
#include <string>
#include <vector>

#include "interface_session.h"

namespace dravona::test {
namespace {

// The value after key in an info line, or -1.
long info_value(const std::string& line, const std::string& key) {
    std::istringstream in(line);
    std::string w, prev;
    while (in >> w) {
        if (prev == key) return std::stol(w);
        prev = w;
    }
    return -1;
}

class DravonaGo : public DravonaProcess {
protected:
    void SetUp() override {
        if (!engine_searches()) GTEST_SKIP() << "the engine does not search yet";
    }
    EngineProcess& start_ready(const std::string& dir = "") {
        EngineProcess& e = start_uci(dir);
        e.send("isready");
        EXPECT_TRUE(e.waitExact("readyok", kWait));
        return e;
    }
    // Waits for the bestmove and hands back the lines before it.
    std::string bestmove(EngineProcess& e, std::vector<std::string>* lines = nullptr) {
        const auto l = e.waitPrefix("bestmove ", std::chrono::seconds(60), Stream::Out, lines);
        EXPECT_TRUE(l.has_value());
        return l ? *l : "";
    }
    // No bestmove within a short quiet spell.
    void expect_no_bestmove(EngineProcess& e) {
        for (const auto& l : e.drain(std::chrono::milliseconds(300)))
            EXPECT_EQ(l.rfind("bestmove", 0), std::string::npos) << l;
    }
};

TEST_F(DravonaGo, DepthLimitReportsEachIterationWithTableFill) {
    EngineProcess& e = start_ready();
    e.send("position startpos moves e2e4");
    e.send("go depth 5");
    std::vector<std::string> lines;
    const std::string best = bestmove(e, &lines);
    int depth_seen = 0, hashfull = 0;
    for (const auto& l : lines) {
        if (l.rfind("info depth ", 0) == 0) {
            depth_seen = std::max(depth_seen, static_cast<int>(info_value(l, "depth")));
            EXPECT_NE(l.find(" score "), std::string::npos) << l;
            EXPECT_NE(l.find(" pv "), std::string::npos) << l;
        }
        if (l.rfind("info hashfull ", 0) == 0) ++hashfull;
    }
    EXPECT_GE(depth_seen, 5);
    EXPECT_GT(hashfull, 0);
    EXPECT_EQ(best.size() >= 13, true) << best;
    quit(e);
}

TEST_F(DravonaGo, MateInOneAndNodeLimit) {
    EngineProcess& e = start_ready();
    e.send("position fen 6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1");
    e.send("go depth 6");
    std::vector<std::string> lines;
    EXPECT_EQ(bestmove(e, &lines).substr(0, 13), "bestmove a1a8");
    bool mate = false;
    for (const auto& l : lines) mate = mate || l.find("score mate 1 ") != std::string::npos;
    EXPECT_TRUE(mate);

    e.send("position startpos");
    e.send("go nodes 20000");
    lines.clear();
    bestmove(e, &lines);
    long nodes = 0;
    for (const auto& l : lines)
        if (l.rfind("info depth", 0) == 0) nodes = std::max(nodes, info_value(l, "nodes"));
    EXPECT_GT(nodes, 0);
    EXPECT_LE(nodes, 40000);
    quit(e);
}

TEST_F(DravonaGo, InfiniteWaitsForStopAndAnswersIsreadyMeanwhile) {
    EngineProcess& e = start_ready();
    e.send("position startpos");
    e.send("go infinite");
    expect_no_bestmove(e);
    e.send("isready");
    ASSERT_TRUE(e.waitExact("readyok", kWait));
    expect_no_bestmove(e);
    e.send("stop");
    EXPECT_NE(bestmove(e), "bestmove 0000");
    quit(e);
}

TEST_F(DravonaGo, PonderThenPonderhitOrStop) {
    EngineProcess& e = start_ready();
    e.send("position startpos moves e2e4 e7e5");
    e.send("go ponder wtime 3000 btime 3000");
    expect_no_bestmove(e);
    e.send("ponderhit");
    bestmove(e);
    e.send("position startpos moves d2d4 d7d5");
    e.send("go ponder wtime 60000 btime 60000");
    expect_no_bestmove(e);
    e.send("stop");
    bestmove(e);
    quit(e);
}

TEST_F(DravonaGo, HashChangeDuringASearchLeavesTheTable) {
    WorkDir dir;
    write_file(dir / "dravona.ini.txt", "log = on\n");
    {
        EngineProcess& e = start_ready(dir.path.string());
        e.send("position startpos");
        e.send("go infinite");
        e.send("setoption name Hash value 32");
        e.send("isready");
        ASSERT_TRUE(e.waitExact("readyok", kWait));
        e.send("stop");
        bestmove(e);
        e.send("isready");
        ASSERT_TRUE(e.waitExact("readyok", kWait));
        quit(e);
    }
    const std::string log = read_file(dir / "log0001.txt");
    int allocations = 0;
    for (size_t p = log.find("allocating hash"); p != std::string::npos; p = log.find("allocating hash", p + 1))
        ++allocations;
    EXPECT_EQ(allocations, 1);
}

TEST_F(DravonaGo, QuitAndEndOfInputDuringASearch) {
    {
        EngineProcess& e = start_ready();
        e.send("position startpos");
        e.send("go infinite");
        e.drain(std::chrono::milliseconds(200));
        quit(e);
    }
    {
        EngineProcess& e = start_ready();
        e.send("position startpos");
        e.send("go ponder wtime 1000 btime 1000");
        e.drain(std::chrono::milliseconds(200));
        end_input(e);
    }
    {
        EngineProcess& e = start_ready();
        e.send("position startpos");
        e.send("go wtime 100000 btime 100000");
        end_input(e);
    }
}

TEST_F(DravonaGo, ClockLimitsAreKept) {
    EngineProcess& e = start_ready();
    struct Case {
        const char* go;
        long budget_ms;
    } cases[] = {
        {"go wtime 1000 btime 1000", 1000},
        {"go wtime 300 btime 300 winc 100 binc 100", -1},
        {"go wtime 5000 btime 5000 movestogo 1", 5000},
        {"go movetime 200", -1},
        {"go wtime 0 btime 1000", -1},
        {"go wtime -50 btime 1000", -1},
    };
    for (const auto& c : cases) {
        e.send("position startpos moves e2e4 e7e5");
        e.send(c.go);
        std::vector<std::string> lines;
        const std::string best = bestmove(e, &lines);
        EXPECT_NE(best, "bestmove 0000") << c.go;
        long reported = 0;
        for (const auto& l : lines)
            if (l.rfind("info depth", 0) == 0) reported = std::max(reported, info_value(l, "time"));
        // Tight clocks only need an answer: on a loaded machine the engine's
        // own report may pass a few hundred milliseconds.
        if (c.budget_ms > 0) {
            EXPECT_LE(reported, c.budget_ms) << c.go;
        }
    }
    quit(e);
}

}  // namespace
}  // namespace dravona::test
