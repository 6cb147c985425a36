// Searches as a GUI sees them: depth, time, clock and node limits, mates,
// stalemate, promotions, the single-move rule, infinite and ponder searches,
// and ending the process during a search.
#include <gtest/gtest.h>

#include <optional>

#include "zelto_process.h"
#include "sanitized_build.h"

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

// Ten minutes on the clock put the soft limit checked between iterations
// at 16 s (the first search out of book gets twice the base), which a
// process held back a second or two cannot pass before its second iteration;
// with one minute it was 1554 ms, and a first iteration ended that late
// stopped the search at depth 1.
TEST_F(ZeltoTest, SingleLegalMoveEndsAfterTheSecondIteration) {
    EngineProcess& e = startUci();
    e.send("position fen 7k/8/5K2/8/8/8/8/6R1 b - - 0 1");
    e.send("go wtime 600000 btime 600000");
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

// An infinite search that runs out of depth (or has no move at all) holds its
// answer until "stop".
TEST_F(ZeltoTest, InfiniteSearchAnswersOnlyAfterStop) {
    const struct {
        const char* fen;
        const char* best;
    } cases[] = {
        {"6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", "a1a8"},  // mate in one: every depth is quick
        {"R5k1/5ppp/8/8/8/8/8/6K1 b - - 0 1", "0000"},  // mated: nothing to search
    };
    EngineProcess& e = startUci();
    for (const auto& c : cases) {
        e.send(std::string("position fen ") + c.fen);
        e.send("go infinite");
        // The search's closing report, then silence.
        ASSERT_TRUE(e.waitLine([](const std::string& l) { return l.rfind("info depth", 0) == 0 &&
                                                                   l.find(" pv") == std::string::npos &&
                                                                   l.find("currmove") == std::string::npos; },
                               kWait))
            << c.fen;
        const auto quiet = e.drain(300ms);
        EXPECT_EQ(countPrefix(quiet, "bestmove"), 0) << c.fen;
        e.send("stop");
        EXPECT_EQ(waitAnswer(e).best, c.best) << c.fen;
    }
    // A held answer is sent before a new search starts.
    e.send("go infinite");
    ASSERT_TRUE(e.waitPrefix("info depth 0 ", kWait));
    e.send("go depth 1");
    EXPECT_EQ(waitAnswer(e).best, "0000");
    EXPECT_EQ(waitAnswer(e).best, "0000");
}

// A "position" whose FEN is refused leaves the engine without a position:
// "go" answers no move rather than one of the position before.
TEST_F(ZeltoTest, RefusedFenIsNotSearched) {
    EngineProcess& e = startUci();
    e.send("position startpos moves e2e4");
    e.send("position fen 4k3/4R3/8/8/8/8/8/4K3 w - - 0 1 moves e1d1");
    e.send("go depth 3");
    EXPECT_EQ(waitAnswer(e).best, "0000");
    e.send("position fen 4k3/8/8/8/8/8/8/4K2R w K - 0 1 moves e1g1");
    e.send("go depth 1");
    const Answer a = waitAnswer(e);
    ASSERT_EQ(a.best.size(), 4u);
    EXPECT_EQ(a.best[1], '8') << a.best;  // Black's king moves
    e.send("isready");
    ASSERT_TRUE(e.waitExact("readyok", kWait));
    EXPECT_NE(errorLog(e).find("fen: impossible position\n"), std::string::npos) << errorLog(e);
}

// A "go" answered, with the time it took by the test's own clock. Only the
// plain build is judged on such a time: a sanitized one answers the same
// forms, but at a speed that says nothing about its clock handling.
struct TimedAnswer {
    Answer answer;
    long millis;
};

TimedAnswer timedGo(EngineProcess& e, const std::string& go) {
    const auto start = std::chrono::steady_clock::now();
    e.send(go);
    TimedAnswer t{waitAnswer(e), 0};
    t.millis = static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
    return t;
}

TEST_F(ZeltoTest, PonderhitSearchesOnWithTheClock) {
    EngineProcess& e = startUci();
    e.send("setoption name Ponder value true");
    e.send("position startpos moves d2d4");
    const auto start = std::chrono::steady_clock::now();
    e.send("go ponder wtime 4000 btime 4000");
    ASSERT_TRUE(e.waitPrefix("info depth 2 ", kWait));
    e.send("ponderhit");
    const Answer a = waitAnswer(e);
    ASSERT_TRUE(a.arrived);
    // The time spent pondering counts: the answer comes inside the 4 seconds.
    if (testsupport::kJudgeWallClock) {
        EXPECT_LT(std::chrono::steady_clock::now() - start, 4000ms);
    }
}

TEST_F(ZeltoTest, MoveTimeClockAndNodeLimits) {
    EngineProcess& e = startUci();
    e.send("position startpos moves e2e4");
    TimedAnswer t = timedGo(e, "go movetime 200");
    ASSERT_TRUE(t.answer.arrived);
    if (testsupport::kJudgeWallClock) {
        EXPECT_LT(t.millis, 2000);
    }

    // Clocks of any size are answered inside the clock.
    for (int clock : {900, 200, 50}) {
        e.send("position startpos moves e2e4 e7e5");
        t = timedGo(e, "go wtime " + std::to_string(clock) + " btime " + std::to_string(clock));
        ASSERT_TRUE(t.answer.arrived) << clock;
        EXPECT_EQ(t.answer.best.size(), 4u) << clock;
        if (testsupport::kJudgeWallClock) {
            EXPECT_LT(t.millis, clock) << clock;
        }
    }

    // The last move before the control may plan up to 3500 ms, 7/10 of the
    // clock (the allocation test holds that figure, which load cannot change):
    // here it keeps to its plan with room for a busy machine.
    e.send("position startpos moves e2e4 e7e5");
    t = timedGo(e, "go wtime 5000 btime 5000 movestogo 1");
    EXPECT_TRUE(t.answer.arrived);
    if (testsupport::kJudgeWallClock) {
        EXPECT_LT(t.millis, 3 * 3500);
    }

    e.send("position startpos");
    e.send("go nodes 20000");
    const Answer n = waitAnswer(e);
    ASSERT_TRUE(n.arrived);
    const long nodes = infoValue(finalInfo(n), "nodes").value_or(0);
    // The phase times of the clocked "go" before it still bound this search
    // (no iteration begun after 420 ms, none at all past 1400 ms), which a
    // sanitized build on a busy machine may reach first (17,690 nodes under
    // ThreadSanitizer at a load of 25).
    if (testsupport::kJudgeWallClock) {
        EXPECT_GE(nodes, 20000);
    }
    EXPECT_LT(nodes, 60000);
}

// Three seconds on the clock buy a real search: no iteration may end the
// search before the soft limit of the clock's budget (28 ms: 3/10 of the clock
// is kept back, 2100 / 44 = 47, times 0.6), and the answer still comes well
// inside the clock: within 1500 ms, which leaves a busy machine about four times the
// longest phase of the plan (376 ms, eight times the base).
TEST_F(ZeltoTest, ShortClockStillSearches) {
    EngineProcess& e = startUci();
    e.send("position fen r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP2BPPP/R2QKB1R w KQ - 0 8");
    const TimedAnswer t = timedGo(e, "go wtime 3000 btime 3000");
    ASSERT_TRUE(t.answer.arrived);
    EXPECT_GE(t.millis, 28);   // no speed makes an early stop look late
    if (testsupport::kJudgeWallClock) {
        EXPECT_LT(t.millis, 1500);
    }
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

// "Hash" and "Clear Hash" during a search wait for its end and then take
// effect: the next search runs exactly as in an engine that got the two
// options while idle (same node count, same "hashfull" of a 1 MB table). A
// table left as the first search filled it, or kept at 32 MB, searches
// differently; a change made under the running search is a sanitizer report.
TEST_F(ZeltoTest, HashOptionsDuringASearchWaitForIt) {
    auto finalFigures = [](EngineProcess& e) {
        e.send("position startpos moves e2e4");
        e.send("go depth 6");
        const Answer a = waitAnswer(e);
        EXPECT_TRUE(a.arrived);
        const std::string last = finalInfo(a);
        return std::make_pair(infoValue(last, "nodes").value_or(-1), infoValue(last, "hashfull").value_or(-1));
    };
    EngineProcess& idle = startUci();
    idle.send("setoption name Hash value 1");
    idle.send("setoption name Clear Hash");
    const auto expected = finalFigures(idle);
    EXPECT_GT(expected.second, 0);

    EngineProcess& busy = startSearching(3);
    busy.send("setoption name Hash value 1");
    busy.send("setoption name Clear Hash");
    busy.send("isready");
    ASSERT_TRUE(busy.waitExact("readyok", kWait));
    busy.send("stop");
    EXPECT_TRUE(waitAnswer(busy).arrived);
    EXPECT_EQ(finalFigures(busy), expected);
}

}  // namespace
