// "go" in its forms: depth, nodes, clocks, infinite and ponder, with the
// commands that reach a running search and the end of input during one.
#include <chrono>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "game_board.h"
#include "interface_session.h"
#include "sanitized_build.h"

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

// A ponder search sends nothing until "ponderhit" or "stop"; then its
// bestmove (and ponder move) are legal, the hit's within the clock it was
// given by the test's wall clock, the stop's at once (the times judged in
// the plain build only).
TEST_F(DravonaGo, PonderThenPonderhitOrStop) {
    EngineProcess& e = start_ready();
    struct Case {
        std::vector<std::string> moves;
        const char* go;
        const char* end;
        double within_ms;
    } cases[] = {
        {{"e2e4", "e7e5"}, "go ponder wtime 3000 btime 3000", "ponderhit", 3000},
        {{"d2d4", "d7d5"}, "go ponder wtime 60000 btime 60000", "stop", 20000},
    };
    for (const auto& c : cases) {
        GameBoard board;
        std::string position = "position startpos moves";
        for (const auto& m : c.moves) {
            ASSERT_TRUE(board.play(m));
            position += " " + m;
        }
        e.send(position);
        e.send(c.go);
        expect_no_bestmove(e);
        const auto t0 = std::chrono::steady_clock::now();
        e.send(c.end);
        std::vector<std::string> lines;
        std::istringstream best(bestmove(e, &lines));
        const double used = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        if (testsupport::kJudgeWallClock) {
            EXPECT_LT(used, c.within_ms) << c.end;
        }
        std::string word, move, ponder, reply;
        best >> word >> move >> ponder >> reply;
        const auto legal = board.legal();
        ASSERT_EQ(legal.count(move), 1u) << c.end << ": " << move;
        if (ponder == "ponder") {
            ASSERT_TRUE(board.play(move));
            EXPECT_EQ(board.legal().count(reply), 1u) << c.end << ": " << reply;
        }
        e.send("isready");
        ASSERT_TRUE(e.waitExact("readyok", kWait));
    }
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

// The engine answers within three times its clock by the test's own wall
// clock (from "go" to "bestmove"): an engine that ignores its clock fails
// that, while the margin holds on a busy machine ("movestogo 1" alone uses
// more than half of the clock by design; the allotments themselves are
// checked without a clock by the time-budget tests); a sanitized build is
// not judged on the time. With "searchmoves" it answers only with a move of
// the list.
TEST_F(DravonaGo, ClockLimitsAreKept) {
    EngineProcess& e = start_ready();
    struct Case {
        const char* go;
        double clock_ms;                 // the time the engine may use; 0: an answer only
        std::set<std::string> allowed;   // empty: any legal move
    } cases[] = {
        {"go wtime 1000 btime 1000", 1000, {}},
        {"go wtime 300 btime 300 winc 100 binc 100", 300, {}},
        {"go wtime 5000 btime 5000 movestogo 1", 5000, {}},
        // A fixed time per move is a target, not a clock: only far beyond it
        // would the limit be ignored.
        {"go movetime 200", 1000, {}},
        {"go wtime 0 btime 1000", 0, {}},
        {"go wtime -50 btime 1000", 0, {}},
        {"go searchmoves a2a3 h2h3 wtime 2000 btime 2000", 2000, {"a2a3", "h2h3"}},
        {"go wtime 2000 btime 2000 searchmoves g1e2", 2000, {"g1e2"}},
        {"go depth 4 searchmoves b1a3 b1c3", 0, {"b1a3", "b1c3"}},
    };
    GameBoard board;
    ASSERT_TRUE(board.play("e2e4"));
    ASSERT_TRUE(board.play("e7e5"));
    const auto legal = board.legal();
    for (const auto& c : cases) {
        e.send("position startpos moves e2e4 e7e5");
        const auto t0 = std::chrono::steady_clock::now();
        e.send(c.go);
        std::vector<std::string> lines;
        std::istringstream best(bestmove(e, &lines));
        const double used = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        std::string word, move;
        best >> word >> move;
        EXPECT_EQ(legal.count(move), 1u) << c.go << ": " << move;
        if (!c.allowed.empty()) {
            EXPECT_EQ(c.allowed.count(move), 1u) << c.go << ": " << move;
        }
        if (c.clock_ms > 0 && testsupport::kJudgeWallClock) {
            EXPECT_LT(used, 3 * c.clock_ms) << c.go;
        }
    }
    quit(e);
}

}  // namespace
}  // namespace dravona::test
