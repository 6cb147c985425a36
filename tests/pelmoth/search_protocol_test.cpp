// Searches through the program that need the real root search: mate scores,
// several lines, and each kind of limit answering in time.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <set>
#include <string>
#include <thread>

#include "pelmoth_process.h"
#include "sanitized_build.h"

using namespace pelmoth_test;

namespace {

class SearchProtocol : public PelmothProcessTest {};

bool has_word_pair(const std::string& line, const std::string& a, const std::string& b) {
    const auto w = split_words(line);
    for (size_t i = 0; i + 1 < w.size(); ++i)
        if (w[i] == a && w[i + 1] == b) return true;
    return false;
}

std::string word_after(const std::string& line, const std::string& key) {
    const auto w = split_words(line);
    for (size_t i = 0; i + 1 < w.size(); ++i)
        if (w[i] == key) return w[i + 1];
    return "";
}

TEST_F(SearchProtocol, MatesLinesAndLimits) {
    EngineProcess& e = start_uci();
    // A mate in one is played and scored as one.
    e.send("position fen 6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1");
    e.send("go depth 4");
    Answer a = wait_answer(e);
    ASSERT_TRUE(a.arrived);
    EXPECT_EQ(a.best, "a1a8");
    const auto last = std::find_if(a.lines.rbegin(), a.lines.rend(),
                                   [](const std::string& l) { return l.rfind("info multipv", 0) == 0; });
    ASSERT_NE(last, a.lines.rend());
    EXPECT_TRUE(has_word_pair(*last, "score", "mate") && word_after(*last, "mate") == "1") << *last;

    // MultiPV 3: three lines with three different first moves.
    e.send("setoption name MultiPV value 3");
    e.send("position startpos");
    e.send("go depth 4");
    a = wait_answer(e);
    ASSERT_TRUE(a.arrived);
    std::set<std::string> firstMoves, indices;
    for (const auto& l : a.lines) {
        if (l.rfind("info multipv", 0) != 0 || word_after(l, "depth") != "4") continue;
        indices.insert(word_after(l, "multipv"));
        firstMoves.insert(word_after(l, "pv"));
    }
    EXPECT_EQ(indices, (std::set<std::string>{"1", "2", "3"}));
    EXPECT_EQ(firstMoves.size(), 3u);
    e.send("setoption name MultiPV value 1");

    // Every kind of limit ends the search by itself.
    e.send("position startpos moves e2e4 e7e5");
    for (const char* go : {"go nodes 5000", "go movetime 200", "go depth 5", "go wtime 3000 btime 3000 movestogo 5"}) {
        e.send(go);
        EXPECT_TRUE(wait_answer(e).arrived) << go;
    }
    // "go" alone thinks for ten seconds, and a huge clock is no reason to
    // answer at once: both wait here until "stop".
    for (const char* go : {"go", "go wtime 99999999999999999999 btime 99999999999999999999 winc 99999999999999999999 movestogo 1"}) {
        e.send(go);
        EXPECT_FALSE(e.waitPrefix("bestmove", 1000ms)) << go;
        e.send("stop");
        EXPECT_TRUE(wait_answer(e).arrived) << go;
    }
}

// MultiPV: each of the first lines gets its own score, not a bound at the best
// line's score. White takes the queen, the rook or the knight, each undefended.
TEST_F(SearchProtocol, EachMultiPvLineHasItsOwnScore) {
    EngineProcess& e = start_uci();
    e.send("setoption name MultiPV value 3");
    e.send("position fen 1k6/8/7r/8/q7/2N1B3/1n6/6K1 w - - 0 1");
    e.send("go depth 5");
    const Answer a = wait_answer(e);
    ASSERT_TRUE(a.arrived);
    std::string line[4];
    for (const auto& l : a.lines)
        if (l.rfind("info multipv", 0) == 0 && word_after(l, "depth") == "5") {
            const int k = std::stoi(word_after(l, "multipv"));
            if (k >= 1 && k <= 3) line[k] = l;
        }
    for (int k = 1; k <= 3; ++k) ASSERT_FALSE(line[k].empty()) << k;
    EXPECT_EQ(word_after(line[1], "pv"), "c3a4");
    EXPECT_EQ(word_after(line[2], "pv"), "e3h6");
    const int s1 = std::stoi(word_after(line[1], "cp")), s2 = std::stoi(word_after(line[2], "cp")),
              s3 = std::stoi(word_after(line[3], "cp"));
    // Queen, rook, knight: each line a few hundred centipawns below the last.
    EXPECT_GT(s1 - s2, 200) << line[1] << "\n" << line[2];
    EXPECT_GT(s2 - s3, 100) << line[2] << "\n" << line[3];
}

// Limits that used to leave the search running: a movetime far below zero, and
// a node count beside a movetime (the movetime ends it, long before the nodes).
TEST_F(SearchProtocol, EveryLimitGivenHolds) {
    EngineProcess& e = start_uci();
    e.send("position startpos moves e2e4 e7e5");
    for (const char* go : {"go movetime -99999999999999999999", "go movetime 0", "go nodes 2000000000 movetime 300",
                           "go movetime 300 nodes 2000000000 depth 60"}) {
        e.send(go);
        EXPECT_TRUE(wait_answer(e, 20s).arrived) << go;
    }
}

// With less than a second on the clock the move is still searched: the queen
// does not take the pawn on d5 (defended by the pawn on e6), and the answer
// reports finished iterations (the first is never reported, so depth 2 at
// least; a sanitizer build may reach no more within the clock's hard limit).
// A machine loaded by other tests can leave the process without a processor
// for the whole hard limit (28 ms here: 900 / 32), so the depth gets three
// tries, each from an empty hash table; every answer must still avoid the
// queen's loss. How deep 28 ms reach is a matter of speed, judged in the
// plain build only: a sanitized one may spend them all on its first iteration.
TEST_F(SearchProtocol, AShortClockStillSearches) {
    EngineProcess& e = start_uci();
    e.send("setoption name Threads value 1");
    int deepest = 0;
    for (int attempt = 0; attempt < 3 && deepest < 2; ++attempt) {
        e.send("ucinewgame");
        e.send("position fen rnb1kbnr/ppp2ppp/4p3/3p4/8/8/PPP2PPP/RNBQKBNR w KQkq - 0 4");
        e.send("go wtime 900 btime 900");
        const Answer a = wait_answer(e);
        ASSERT_TRUE(a.arrived);
        EXPECT_NE(a.best, "d1d5");
        for (const auto& l : a.lines)
            if (l.rfind("info multipv", 0) == 0) deepest = std::max(deepest, std::stoi(word_after(l, "depth")));
    }
    if (testsupport::kJudgeWallClock) {
        EXPECT_GE(deepest, 2);
    }
}

// A process held without a processor right after "go", past the whole hard
// limit (112 ms on this clock), still answers with a move its search looked
// at. Until the first iteration is done the only move at hand is the queen's
// capture on d5, which the pawn on e6 takes back: the clock must not end the
// search before that iteration has a best move. The hold starts at once or up
// to a few milliseconds after "go", so that it falls before, inside and after
// the first iteration, with one thread and with helpers. The verdict is the
// move alone: load can make a hold land outside the search, never make a
// wrong answer right.
TEST_F(SearchProtocol, AProcessHeldRightAfterGoStillAnswersASearchedMove) {
    EngineProcess& e = start_uci();
    const int hold_after_us[] = {0, 100, 200, 400, 700, 1000, 1500, 2500};
    constexpr int kTries = 20;
    for (const char* threads : {"1", "3"}) {
        e.send(std::string("setoption name Threads value ") + threads);
        int queen_lost = 0;
        for (int attempt = 0; attempt < kTries; ++attempt) {
            e.send("ucinewgame");
            e.send("position fen rnb1kbnr/ppp2ppp/4p3/3p4/8/8/PPP2PPP/RNBQKBNR w KQkq - 0 4");
            e.send("isready");
            ASSERT_TRUE(e.waitExact("readyok", kWait));
            e.send("go wtime 900 btime 900");
            std::this_thread::sleep_for(std::chrono::microseconds(hold_after_us[attempt % std::size(hold_after_us)]));
            e.freeze(250ms);
            const Answer a = wait_answer(e);
            ASSERT_TRUE(a.arrived) << "Threads " << threads << ", try " << attempt;
            if (a.best == "d1d5") ++queen_lost;
        }
        EXPECT_EQ(queen_lost, 0) << "Threads " << threads << ": d1d5 in " << queen_lost << " of " << kTries;
    }
}

// Clocks just below and just above a quarter of a second both search on past
// the first iterations: the margin kept before the hard limit shrinks with it
// instead of swallowing the whole of a short one (which stopped every search
// below about 256 ms at depth 4, half a millisecond after it began). Each try
// passes by going past depth 4 or by spending at least 5 ms of its 7 to 8 ms
// target: a slow build or a starved process reaches less depth, but it cannot
// answer sooner, so only the early stop fails. Three tries, each from an
// empty table.
TEST_F(SearchProtocol, ClocksAroundAQuarterSecondSearchPastTheFirstIterations) {
    using std::chrono::steady_clock;
    EngineProcess& e = start_uci();
    e.send("setoption name Threads value 1");
    for (const char* clock : {"245", "260"}) {
        bool searched_on = false;
        int deepest = 0;
        double longest_ms = 0;
        for (int attempt = 0; attempt < 3 && !searched_on; ++attempt) {
            e.send("ucinewgame");
            e.send("position fen 8/8/4k3/8/2p5/8/2PK4/8 w - - 0 1");
            // The table is cleared before the clock of the answer starts.
            e.send("isready");
            ASSERT_TRUE(e.waitExact("readyok", kWait));
            const auto t0 = steady_clock::now();
            e.send(std::string("go wtime ") + clock + " btime " + clock);
            const Answer a = wait_answer(e);
            const double ms = std::chrono::duration<double, std::milli>(steady_clock::now() - t0).count();
            ASSERT_TRUE(a.arrived) << clock;
            int depth = 0;
            for (const auto& l : a.lines)
                if (l.rfind("info multipv", 0) == 0) depth = std::max(depth, std::stoi(word_after(l, "depth")));
            deepest = std::max(deepest, depth);
            longest_ms = std::max(longest_ms, ms);
            searched_on = depth > 4 || ms >= 5.0;
        }
        EXPECT_TRUE(searched_on) << clock << " ms: depth " << deepest << ", longest answer " << longest_ms << " ms";
    }
}

}  // namespace
