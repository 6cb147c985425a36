// Searches as a GUI sees them: depth, time, clock and node limits, mates,
// stalemate, promotions, the single-move rule, infinite and ponder searches,
// and ending the process during a search.
#include <gtest/gtest.h>

#include <optional>

#include "zelto_process.h"

using namespace zelto_test;

namespace {

std::optional<long> infoValue(const std::string& line, const std::string& key) {
    const auto w = words(line);
    for (size_t i = 0; i + 1 < w.size(); ++i)
        if (w[i] == key) return std::stol(w[i + 1]);
    return std::nullopt;
}

// The last "info depth" line before the bestmove: the search's final report.
std::string finalInfo(const Answer& a) {
    for (auto it = a.info.rbegin(); it != a.info.rend(); ++it)
        if (it->rfind("info depth", 0) == 0 && it->find("currmove") == std::string::npos) return *it;
    return "";
}

TEST_F(ZeltoTest, DepthLimitedSearchReportsEveryIteration) {
    EngineProcess& e = startUci();
    e.send("position startpos moves e2e4 e7e5");
    e.send("go depth 5");
    const Answer a = waitAnswer(e);
    ASSERT_TRUE(a.arrived);
    int lastDepth = 0;
    for (const auto& l : a.info) {
        if (l.find(" pv ") == std::string::npos) continue;
        const auto d = infoValue(l, "depth");
        ASSERT_TRUE(d);
        EXPECT_GE(*d, lastDepth) << l;
        lastDepth = static_cast<int>(*d);
        EXPECT_TRUE(infoValue(l, "nodes")) << l;
        EXPECT_NE(l.find(" score cp "), std::string::npos) << l;
    }
    EXPECT_EQ(lastDepth, 5);
    EXPECT_EQ(infoValue(finalInfo(a), "depth"), 5);
    EXPECT_EQ(a.best.size(), 4u);
    EXPECT_FALSE(a.ponder.empty());
}

TEST_F(ZeltoTest, MateStalemateAndPromotion) {
    EngineProcess& e = startUci();
    e.send("position fen 6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1");
    e.send("go depth 6");
    Answer a = waitAnswer(e);
    EXPECT_EQ(a.best, "a1a8");
    EXPECT_NE(finalInfo(a).find("score mate 1"), std::string::npos) << finalInfo(a);
    // The mate ends the search before the depth limit.
    EXPECT_LT(infoValue(finalInfo(a), "depth").value_or(99), 6);

    e.send("position fen 7k/5Q2/6K1/8/8/8/8/8 b - - 0 1");
    e.send("go depth 3");
    a = waitAnswer(e);
    EXPECT_EQ(a.best, "0000");

    e.send("position fen 8/4P1k1/8/8/8/8/8/4K3 w - - 0 1");
    e.send("go depth 4");
    a = waitAnswer(e);
    EXPECT_EQ(a.best, "e7e8Q");

    // Mated side to move: no move either.
    e.send("position fen R5k1/5ppp/8/8/8/8/8/6K1 b - - 0 1");
    e.send("go depth 2");
    a = waitAnswer(e);
    EXPECT_EQ(a.best, "0000");
}

TEST_F(ZeltoTest, SingleLegalMoveEndsAfterTheSecondIteration) {
    EngineProcess& e = startUci();
    e.send("position fen 7k/8/5K2/8/8/8/8/6R1 b - - 0 1");
    e.send("go wtime 60000 btime 60000");
    const Answer a = waitAnswer(e);
    EXPECT_EQ(a.best, "h8h7");
    EXPECT_EQ(infoValue(finalInfo(a), "depth"), 2);
}

TEST_F(ZeltoTest, InfiniteSearchRunsUntilStop) {
    EngineProcess& e = startSearching(4);
    e.send("isready");
    EXPECT_TRUE(e.waitExact("readyok", kWait));  // answered during the search
    e.send("stop");
    const Answer a = waitAnswer(e);
    EXPECT_TRUE(a.arrived);
    EXPECT_EQ(a.best.size(), 4u);
}

TEST_F(ZeltoTest, PonderhitSearchesOnWithTheClock) {
    EngineProcess& e = startUci();
    e.send("setoption name Ponder value true");
    e.send("position startpos moves d2d4");
    e.send("go ponder wtime 4000 btime 4000");
    ASSERT_TRUE(e.waitPrefix("info depth 2 ", kWait));
    e.send("ponderhit");
    const Answer a = waitAnswer(e);
    ASSERT_TRUE(a.arrived);
    // The engine's own clock: the answer came inside the side's 4 seconds.
    EXPECT_LT(infoValue(finalInfo(a), "time").value_or(99999), 4000);
}

TEST_F(ZeltoTest, MoveTimeClockAndNodeLimits) {
    EngineProcess& e = startUci();
    e.send("position startpos moves e2e4");
    e.send("go movetime 200");
    Answer a = waitAnswer(e);
    ASSERT_TRUE(a.arrived);
    EXPECT_LT(infoValue(finalInfo(a), "time").value_or(99999), 2000);

    // A clock below the reserve still answers inside the clock.
    e.send("position startpos moves e2e4 e7e5");
    e.send("go wtime 900 btime 900");
    a = waitAnswer(e);
    ASSERT_TRUE(a.arrived);
    EXPECT_LT(infoValue(finalInfo(a), "time").value_or(99999), 900);

    e.send("position startpos moves e2e4 e7e5");
    e.send("go wtime 5000 btime 5000 movestogo 1");
    a = waitAnswer(e);
    EXPECT_LT(infoValue(finalInfo(a), "time").value_or(99999), 5000);

    e.send("position startpos");
    e.send("go nodes 20000");
    a = waitAnswer(e);
    ASSERT_TRUE(a.arrived);
    const long nodes = infoValue(finalInfo(a), "nodes").value_or(0);
    EXPECT_GE(nodes, 20000);
    EXPECT_LT(nodes, 60000);
}

TEST_F(ZeltoTest, PositionDuringSearchAnswersThenSetsUp) {
    EngineProcess& e = startSearching(3);
    e.send("position fen 8/4P1k1/8/8/8/8/8/4K3 w - - 0 1");
    Answer a = waitAnswer(e);
    EXPECT_TRUE(a.arrived);
    e.send("go depth 3");
    a = waitAnswer(e);
    EXPECT_EQ(a.best, "e7e8Q");
}

TEST_F(ZeltoTest, QuitAndEndOfInputDuringASearch) {
    for (bool quit : {true, false}) {
        EngineProcess& e = startSearching(3);
        if (quit) e.send("quit");
        else e.closeStdin();
        const auto status = e.waitExit(kWait);
        ASSERT_TRUE(status) << quit;
        EXPECT_TRUE(status->exited) << quit;
        EXPECT_EQ(status->code, 0) << quit;
    }
}

TEST_F(ZeltoTest, HashOptionsDuringASearchWaitForIt) {
    EngineProcess& e = startSearching(3);
    e.send("setoption name Hash value 1");
    e.send("setoption name Clear Hash");
    e.send("isready");
    ASSERT_TRUE(e.waitExact("readyok", kWait));
    e.send("stop");
    EXPECT_TRUE(waitAnswer(e).arrived);
    e.send("position startpos moves e2e4");
    e.send("go depth 6");
    const Answer a = waitAnswer(e);
    EXPECT_TRUE(a.arrived);
    // The 1 MB table holds 65536 entries: "hashfull" is counted against them.
    EXPECT_GT(infoValue(finalInfo(a), "hashfull").value_or(0), 0);
}

}  // namespace
