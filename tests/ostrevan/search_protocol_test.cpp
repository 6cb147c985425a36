// Searches driven through the protocol: output shape, mate scores, stopping,
// pondering, limits, searchmoves and the opening book.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "ostrevan_session.h"
#include "ostrevan_test_util.h"
#include "sanitized_build.h"

namespace {

using namespace ostrevan_test;
using Clock = std::chrono::steady_clock;

using SearchProtocol = EngineTest;

bool starts(const std::string& s, const std::string& p) { return s.rfind(p, 0) == 0; }

TEST_F(SearchProtocol, DepthLimitedOutputShape) {
    EngineProcess& e = start();
    e.send("position startpos moves e2e4");
    e.send("go depth 4");
    const answer a = wait_answer(e);
    ASSERT_TRUE(a.arrived);
    const std::vector<std::string> heads(a.lines.begin(), a.lines.begin() + 4);
    EXPECT_EQ(heads, (std::vector<std::string>{"info depth 1", "info depth 2", "info depth 3", "info depth 4"}));
    const std::string& pv = a.lines.back();
    ASSERT_TRUE(starts(pv, "info depth 4 score cp ")) << pv;
    EXPECT_EQ(pv.back(), ' ') << "the PV line ends with a blank";
    const auto w = words_of(pv);
    for (const char* key : {"time", "nodes", "hashfull", "pv"})
        EXPECT_NE(std::find(w.begin(), w.end(), key), w.end()) << key;
    EXPECT_EQ(*value_after(pv, "pv"), a.best);
    const auto blank = e.waitLine([](const std::string&) { return true; }, kWait);
    ASSERT_TRUE(blank);
    EXPECT_EQ(*blank, "") << "bestmove is followed by an empty line";
    // The answer is a legal reply for Black, and the ponder move legal after it.
    position p = from_fen("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1");
    const packed_move best = find_move(p, a.best.c_str());
    ASSERT_NE(best, 0u) << a.best;
    undo_record u;
    make_move(p, u, best);
    EXPECT_NE(find_move(p, a.ponder.c_str()), 0u) << a.ponder;
}

TEST_F(SearchProtocol, MateScores) {
    EngineProcess& e = start();
    e.send("position fen k7/8/8/3K4/8/8/8/7R w - - 0 1");
    e.send("go depth 9");
    answer a = wait_answer(e);
    ASSERT_TRUE(a.arrived);
    EXPECT_EQ(value_after(a.lines.back(), "mate"), "3") << a.lines.back();
    e.send("position fen k7/8/2K5/8/8/8/8/7R w - - 0 1");
    e.send("go mate 2");
    a = wait_answer(e);
    ASSERT_TRUE(a.arrived);
    EXPECT_TRUE(starts(a.lines.back(), "info depth 3 score mate 2 ")) << a.lines.back();
    EXPECT_EQ(a.best, "c6b6");
    // The side being mated sees a negative mate distance.
    e.send("position fen k7/8/1K6/8/8/8/8/7R b - - 0 1");
    e.send("go depth 8");
    a = wait_answer(e);
    ASSERT_TRUE(a.arrived);
    EXPECT_EQ(value_after(a.lines.back(), "mate"), "-1") << a.lines.back();
}

TEST_F(SearchProtocol, InfiniteUntilStopWithReadyokAfterTheMove) {
    EngineProcess& e = start();
    e.send("position startpos");
    e.send("go infinite");
    ASSERT_TRUE(e.waitExact("info depth 3", kWait));
    e.send("isready");
    std::vector<std::string> lines;
    EXPECT_FALSE(e.waitExact("readyok", 300ms, Stream::Out, &lines));
    e.send("stop");
    const answer a = wait_answer(e);
    ASSERT_TRUE(a.arrived);
    EXPECT_EQ(a.best.size(), 4u);
    ASSERT_TRUE(e.waitExact("readyok", kWait));
}

TEST_F(SearchProtocol, QuitDuringASearchEndsAtOnce) {
    EngineProcess& e = start();
    e.send("position startpos");
    e.send("go infinite");
    ASSERT_TRUE(e.waitExact("info depth 3", kWait));
    e.send("quit");
    const auto st = e.waitExit(kWait);
    ASSERT_TRUE(st);
    EXPECT_EQ(st->code, 0);
    for (const std::string& l : e.transcript(Stream::Out)) EXPECT_FALSE(starts(l, "bestmove")) << l;
}

TEST_F(SearchProtocol, EndOfInputDuringASearchEndsTheProcess) {
    EngineProcess& e = start();
    e.send("position startpos");
    e.send("go infinite");
    ASSERT_TRUE(e.waitExact("info depth 3", kWait));
    e.closeStdin();
    const auto st = e.waitExit(kWait);
    ASSERT_TRUE(st);
    EXPECT_EQ(st->code, 0);
}

TEST_F(SearchProtocol, PonderhitTurnsThePonderSearchIntoTheMove) {
    EngineProcess& e = start();
    e.send("position startpos moves e2e4 e7e5");
    e.send("go ponder wtime 20000 btime 20000");
    ASSERT_TRUE(e.waitExact("info depth 4", kWait));
    e.send("ponderhit");
    const answer a = wait_answer(e);
    ASSERT_TRUE(a.arrived);
    EXPECT_EQ(a.best.size(), 4u);
}

// A ponder search that finishes every iteration waits; "ponderhit" must then
// bring the move at once.
TEST_F(SearchProtocol, FinishedPonderSearchAnswersThePonderhit) {
    EngineProcess& e = start();
    // At the fifty-move limit every king move is a draw: 127 iterations pass at once.
    e.send("position fen k7/8/8/8/8/8/8/K7 w - - 99 80");
    e.send("go ponder wtime 100000 btime 100000");
    ASSERT_TRUE(e.waitExact("info string Waiting for stop, quit, or ponderhit", kSearchWait));
    e.send("ponderhit");
    const answer a = wait_answer(e, kWait);
    ASSERT_TRUE(a.arrived);
    EXPECT_TRUE(a.best == "a1a2" || a.best == "a1b1" || a.best == "a1b2") << a.best;
}

TEST_F(SearchProtocol, SearchmovesLimitTheRoot) {
    EngineProcess& e = start();
    e.send("position startpos");
    e.send("go depth 5 searchmoves a2a3 h2h3 zz e2e4");
    const answer a = wait_answer(e);
    ASSERT_TRUE(a.arrived);
    EXPECT_TRUE(a.best == "a2a3" || a.best == "h2h3") << a.best;
}

TEST_F(SearchProtocol, ClockAnsweredInsideTheClock) {
    EngineProcess& e = start();
    e.send("position startpos moves d2d4 d7d5");
    const auto t0 = Clock::now();
    e.send("go wtime 4000 btime 4000 winc 0 binc 0");
    const answer a = wait_answer(e);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count();
    ASSERT_TRUE(a.arrived);
    // Judged by this test's wall clock, not by the times the engine reports:
    // the hard limit, (3800 - 1000) * 2 / 5 = 1120 ms, leaves the clock more
    // than three times that, which a busy machine keeps; a sanitized one
    // need not.
    if (testsupport::kJudgeWallClock) {
        EXPECT_LT(ms, 4000);
    }
}

// Node counts reported on the info lines of a search, in order.
std::vector<long long> reported_nodes(const std::vector<std::string>& lines) {
    std::vector<long long> out;
    for (const std::string& l : lines)
        if (const auto n = value_after(l, "nodes")) out.push_back(std::stoll(*n));
    return out;
}

// The node limit is checked every 256 nodes, so a search ends within 256
// nodes past it; a depth limit reached first ends the search earlier.
TEST_F(SearchProtocol, NodeLimitStopsTheSearch) {
    EngineProcess& e = start();
    e.send("position startpos");
    e.send("go nodes 20000");
    answer a = wait_answer(e);
    ASSERT_TRUE(a.arrived);
    EXPECT_EQ(a.best.size(), 4u);
    auto nodes = reported_nodes(a.lines);
    ASSERT_FALSE(nodes.empty());
    EXPECT_LE(*std::max_element(nodes.begin(), nodes.end()), 20000 + 256);
    ASSERT_TRUE(synced(e));
    EXPECT_NE(read_file(e.workdir() + "/logfile.txt").find("info string Node limit reached"), std::string::npos);
    e.send("position startpos");
    e.send("go nodes 20000 depth 2");
    a = wait_answer(e);
    ASSERT_TRUE(a.arrived);
    ASSERT_FALSE(a.lines.empty());
    EXPECT_TRUE(starts(a.lines.back(), "info depth 2 score cp ")) << a.lines.back();
    nodes = reported_nodes(a.lines);
    ASSERT_FALSE(nodes.empty());
    EXPECT_LT(nodes.back(), 20000);
}

// Root fail-highs driven by a real search (iterations 9, 10 and 12 of this
// ending fail high): an iteration's window is the last score +-16, and each
// fail-high widens beta by 24 * 2^k, k counted over the iteration. Every
// "lowerbound" line shows a score at least the beta it was searched with, and
// the iteration ends below the last widened beta.
TEST_F(SearchProtocol, RootFailHighWidensBeta) {
    EngineProcess& e = start();
    e.send("position fen 8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1");
    e.send("go depth 12");
    const answer a = wait_answer(e);
    ASSERT_TRUE(a.arrived);
    struct scored {
        int score;
        std::string bound;
    };
    std::map<int, std::vector<scored>> by_depth;
    for (const std::string& l : a.lines) {
        const auto w = words_of(l);
        if (w.size() < 6 || w[0] != "info" || w[1] != "depth" || w[3] != "score" || w[4] != "cp") continue;
        const bool bound = w.size() > 6 && (w[6] == "lowerbound" || w[6] == "upperbound");
        by_depth[std::stoi(w[2])].push_back({std::stoi(w[5]), bound ? w[6] : ""});
    }
    auto high = [](int x) { return std::abs(x) > 500 ? 32500 : x; };
    int fail_highs = 0;
    for (int d = 9; d <= 12; ++d) {
        ASSERT_FALSE(by_depth[d - 1].empty()) << d - 1;
        ASSERT_FALSE(by_depth[d].empty()) << d;
        const std::vector<scored>& lines = by_depth[d];
        int beta = high(by_depth[d - 1].back().score + 16);
        for (size_t i = 0; i + 1 < lines.size(); ++i) {
            ASSERT_EQ(lines[i].bound, "lowerbound") << "depth " << d;
            EXPECT_GE(lines[i].score, beta) << "depth " << d << ", fail-high " << fail_highs + 1;
            ++fail_highs;
            beta = high(beta + 24 * (1 << (i + 1)));
        }
        EXPECT_EQ(lines.back().bound, "") << "depth " << d;
        EXPECT_LT(lines.back().score, beta) << "depth " << d;
    }
    EXPECT_GE(fail_highs, 2);
}

// A node limit ends an infinite or a ponder search, but the move still waits
// for the GUI: "stop" brings it, and so does "ponderhit".
TEST_F(SearchProtocol, NodeLimitedInfiniteAndPonderSearchesWaitForTheGui) {
    struct wait_case {
        const char* go;
        const char* release;
    };
    const wait_case cases[] = {
        {"go infinite nodes 5000", "stop"},
        {"go ponder nodes 5000 wtime 10000 btime 10000", "ponderhit"},
        {"go ponder nodes 5000 wtime 10000 btime 10000", "stop"},
    };
    for (const wait_case& c : cases) {
        EngineProcess& e = start();
        e.send("position startpos moves e2e4");
        e.send(c.go);
        std::vector<std::string> lines;
        const auto first = e.waitLine(
            [](const std::string& l) { return starts(l, "info string Waiting") || starts(l, "bestmove"); }, kSearchWait,
            Stream::Out, &lines);
        ASSERT_TRUE(first) << c.go;
        EXPECT_EQ(*first, "info string Waiting for stop, quit, or ponderhit") << c.go;
        e.send(c.release);
        const answer a = wait_answer(e, kWait);
        ASSERT_TRUE(a.arrived) << c.go << " / " << c.release;
        EXPECT_EQ(a.best.size(), 4u);
        std::vector<std::string> after;
        ASSERT_TRUE(synced(e, &after));
        for (const std::string& l : after) EXPECT_EQ(l.find("Unknown"), std::string::npos) << l;
    }
}

// One Polyglot record (castling written as the king taking its rook) played
// without a search; the option's value must begin with "t".
TEST_F(SearchProtocol, OneRecordBookIsPlayedWithoutSearch) {
    const position p = from_fen("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
    const std::string dir = std::filesystem::temp_directory_path() / ("ostrevan-book-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::string book = dir + "/one.bin";
    {
        FILE* f = std::fopen(book.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        unsigned char rec[16] = {};
        for (int i = 0; i < 8; ++i) rec[i] = (unsigned char)(p.key >> (56 - 8 * i));
        const unsigned move = 7 | (0 << 3) | (4 << 6) | (0 << 9);   // e1h1
        rec[8] = (unsigned char)(move >> 8), rec[9] = (unsigned char)move;
        rec[11] = 1;
        std::fwrite(rec, 1, 16, f);
        std::fclose(f);
    }
    EngineProcess& e = start();
    e.send("setoption name Book File value " + book);
    e.send("setoption name OwnBook value true");
    e.send("position fen r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
    e.send("go wtime 10000 btime 10000");
    answer a = wait_answer(e);
    ASSERT_TRUE(a.arrived);
    EXPECT_EQ(a.best, "e1g1");
    EXPECT_TRUE(a.lines.empty()) << a.lines.front();
    e.send("setoption name OwnBook value True");
    e.send("go depth 2");
    a = wait_answer(e);
    ASSERT_TRUE(a.arrived);
    EXPECT_FALSE(a.lines.empty());
    std::filesystem::remove_all(dir);
}

}  // namespace
