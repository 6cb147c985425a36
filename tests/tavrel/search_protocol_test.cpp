// "go" as a GUI uses it: the shape of the output, mates and positions without
// a move, the move list, MultiPV, "stop", "ponderhit", "isready" and "quit"
// during a search, the node limit and the clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "engine_process.h"
#include "sanitized_build.h"
#include "uci_session.h"

namespace {

using namespace tavrel_test;
using testsupport::EngineProcess;
using Clock = std::chrono::steady_clock;

const char* const MATE_IN_ONE = "6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1";
const char* const MATED = "7k/6Q1/6K1/8/8/8/8/8 b - - 0 1";
const char* const STALEMATED = "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1";
const char* const TWO_MOVES = "k7/8/8/8/8/8/8/K6r w - - 0 1";   // in check: a2 or b2

class SearchProtocol : public ::testing::Test {
protected:
    void TearDown() override {
        if (engine_) {
            EXPECT_EQ(engine_->sanitizerReport(), "");
            engine_->send("quit");
            engine_->waitExit(10s);
        }
    }
    EngineProcess& engine(const std::vector<std::string>& args = {}) {
        engine_ = start_engine(args);
        return *engine_;
    }
    // Sends the position and the "go" line and waits for the answer, which must
    // name a legal move (with a legal reply) or "ZZZZ" when there is none.
    answer go(const Board& board, const std::string& go_line) {
        engine_->send(board.position_command());
        engine_->send(go_line);
        answer a = wait_answer(*engine_);
        EXPECT_TRUE(a.arrived) << go_line;
        expect_legal(board, a);
        return a;
    }
    // Starts "go infinite" on `board` and waits until the search polls its input.
    void start_infinite(const Board& board) {
        engine_->send(board.position_command());
        engine_->send("go infinite");
        ASSERT_TRUE(engine_->waitExact("info depth 3", kSearchWait));
    }
    static void expect_legal(const Board& board, const answer& a) {
        if (board.legal().empty()) {
            EXPECT_EQ(a.best, "ZZZZ");
            EXPECT_EQ(a.ponder, "");
            return;
        }
        EXPECT_TRUE(board.is_legal(a.best)) << a.best;
        if (!a.ponder.empty()) {
            EXPECT_TRUE(board.legal_after(a.best, a.ponder)) << a.best << " " << a.ponder;
        }
    }
    std::unique_ptr<EngineProcess> engine_;
};

TEST_F(SearchProtocol, GoDepthWritesOneReportPerIterationThenTheAnswer) {
    engine();
    Board board;
    board.play("e2e4");
    board.play("e7e5");
    const answer a = go(board, "go depth 3");
    ASSERT_EQ(a.lines.size(), 7u) << ::testing::PrintToString(a.lines);
    auto number = [](const std::string& w) {
        return !w.empty() && w.find_first_not_of("0123456789", w[0] == '-' ? 1 : 0) == std::string::npos;
    };
    auto move_text = [](const std::string& w) {
        return (w.size() == 4 || (w.size() == 5 && std::string("qnrb").find(w[4]) != std::string::npos)) &&
               w[0] >= 'a' && w[0] <= 'h' && w[1] >= '1' && w[1] <= '8' && w[2] >= 'a' && w[2] <= 'h' &&
               w[3] >= '1' && w[3] <= '8';
    };
    unsigned long long last_nodes = 0;
    for (int k = 1; k <= 3; ++k) {
        EXPECT_EQ(a.lines[2 * (k - 1)], "info depth " + std::to_string(k));
        // info depth K time T nodes N score cp S nps X pv M1 M2 ... (each move followed by a blank)
        const std::string& line = a.lines[2 * k - 1];
        const auto w = words_of(line);
        ASSERT_GE(w.size(), 14u) << line;
        const std::vector<std::string> keys = {"info", "depth", "", "time", "", "nodes", "", "score", "cp", "", "nps", "", "pv"};
        for (size_t i = 0; i < keys.size(); ++i) {
            if (keys[i].empty()) EXPECT_TRUE(number(w[i])) << line;
            else EXPECT_EQ(w[i], keys[i]) << line;
        }
        for (size_t i = keys.size(); i < w.size(); ++i) EXPECT_TRUE(move_text(w[i])) << line;
        EXPECT_EQ(line.back(), ' ') << line;
        EXPECT_EQ(w[2], std::to_string(k));
        const unsigned long long nodes = std::stoull(w[6]);
        EXPECT_GE(nodes, last_nodes);
        last_nodes = nodes;
        // The principal variation starts with a legal move.
        EXPECT_TRUE(board.is_legal(w[13])) << line;
    }
    EXPECT_EQ(a.lines[6], "info nodes " + std::to_string(last_nodes));
    EXPECT_FALSE(a.ponder.empty());
}

TEST_F(SearchProtocol, MateInOneIsPlayedAndReported) {
    engine();
    const Board board(MATE_IN_ONE);
    answer a = go(board, "go depth 6");
    EXPECT_EQ(a.best, "a1a8");
    ASSERT_FALSE(reports(a).empty());
    EXPECT_EQ(info_value(reports(a).back(), "score").value_or(""), "mate");
    EXPECT_NE(reports(a).back().find("score mate 1 "), std::string::npos) << reports(a).back();
    // The mate ends the search: a depth limit is not needed, nor a "stop".
    EXPECT_EQ(reports(a).size(), 1u);
    a = go(board, "go infinite");
    EXPECT_EQ(a.best, "a1a8");
}

TEST_F(SearchProtocol, NoLegalMoveAnswersZZZZ) {
    engine();
    answer a = go(Board(MATED), "go depth 4");
    EXPECT_EQ(a.best, "ZZZZ");
    ASSERT_FALSE(reports(a).empty());
    EXPECT_NE(reports(a).back().find("score mate -1 "), std::string::npos) << reports(a).back();
    a = go(Board(STALEMATED), "go depth 4");
    EXPECT_EQ(a.best, "ZZZZ");
    ASSERT_EQ(reports(a).size(), 4u);
    EXPECT_NE(reports(a).back().find("score cp 0 "), std::string::npos) << reports(a).back();
    // The same with a clock.
    a = go(Board(STALEMATED), "go wtime 1000 btime 1000");
    EXPECT_EQ(a.best, "ZZZZ");
}

TEST_F(SearchProtocol, SearchMovesRestrictTheRoot) {
    engine();
    const Board start;
    for (int i = 0; i < 2; ++i) {
        answer a = go(start, "go depth 5 searchmoves a2a3 h2h3");
        EXPECT_TRUE(a.best == "a2a3" || a.best == "h2h3") << a.best;
        for (const auto& r : reports(a)) {
            const auto pv = words_of(r.substr(r.find(" pv ") + 4));
            ASSERT_FALSE(pv.empty());
            EXPECT_TRUE(pv[0] == "a2a3" || pv[0] == "h2h3") << r;
        }
        a = go(start, "go depth 4 searchmoves b1c3");
        EXPECT_EQ(a.best, "b1c3");
    }
    // A list that names no legal move: nothing is searched, nothing to answer.
    engine_->send(start.position_command());
    engine_->send("go depth 3 searchmoves e2e5");
    const answer a = wait_answer(*engine_);
    ASSERT_TRUE(a.arrived);
    EXPECT_EQ(a.best, "ZZZZ");
}

TEST_F(SearchProtocol, MultiPvWritesOneLinePerSlotBestFirst) {
    EngineProcess& e = engine();
    e.send("setoption name MultiPV value 3");
    const answer a = go(Board(), "go depth 6");
    std::vector<std::vector<std::string>> per_depth(7);
    for (const auto& l : a.lines) {
        EXPECT_EQ(l.find("currmove"), std::string::npos) << l;
        if (l.rfind("info multipv ", 0) == 0) {
            const int depth = std::stoi(info_value(l, "depth").value());
            ASSERT_LE(depth, 6);
            per_depth[depth].push_back(l);
        }
    }
    EXPECT_TRUE(per_depth[1].empty());
    std::vector<std::string> firsts;
    for (int d = 2; d <= 6; ++d) {
        ASSERT_EQ(per_depth[d].size(), 3u) << d;
        int last = 1 << 30;
        std::vector<std::string> moves;
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(info_value(per_depth[d][i], "multipv").value(), std::to_string(i + 1));
            const int score = std::stoi(info_value(per_depth[d][i], "cp").value());
            EXPECT_LE(score, last);
            last = score;
            moves.push_back(info_value(per_depth[d][i], "pv").value());
        }
        // Three different first moves.
        std::sort(moves.begin(), moves.end());
        EXPECT_EQ(std::unique(moves.begin(), moves.end()), moves.end());
    }
    // The root writes no lines of its own: one report per iteration.
    std::vector<int> per_iteration(7);
    for (const auto& r : reports(a)) ++per_iteration[std::stoi(info_value(r, "depth").value())];
    for (int d = 1; d <= 6; ++d) EXPECT_EQ(per_iteration[d], 1) << d;

    // Two legal moves fill two slots.
    const answer two = go(Board(TWO_MOVES), "go depth 3");
    int lines = 0;
    for (const auto& l : two.lines) lines += l.rfind("info multipv ", 0) == 0;
    EXPECT_EQ(lines, 4);   // depths 2 and 3
}

TEST_F(SearchProtocol, MultiPvOutsideItsRangeStillSearches) {
    EngineProcess& e = engine();
    for (const char* value : {"0", "-4", "1000", "99"}) {
        e.send(std::string("setoption name MultiPV value ") + value);
        const answer a = go(Board(), "go depth 3");
        EXPECT_TRUE(Board().is_legal(a.best)) << value;
    }
}

TEST_F(SearchProtocol, StopEndsGoInfiniteAndIsreadyIsAnsweredDuringIt) {
    EngineProcess& e = engine();
    const Board board;
    start_infinite(board);
    e.send("isready");
    std::vector<std::string> before;
    ASSERT_TRUE(e.waitExact("readyok", kSearchWait, testsupport::Stream::Out, &before));
    for (const auto& l : before) EXPECT_EQ(l.rfind("bestmove", 0), std::string::npos);
    // Still searching after a while: "go infinite" waits for "stop".
    EXPECT_FALSE(e.waitPrefix("bestmove", 300ms));
    e.send("stop");
    const answer a = wait_answer(e);
    ASSERT_TRUE(a.arrived);
    expect_legal(board, a);
}

TEST_F(SearchProtocol, PonderWaitsForPonderhitOrStop) {
    EngineProcess& e = engine();
    Board board;
    board.play("e2e4");
    // Black's clock would allow a few hundredths of a second; pondering ignores it.
    e.send(board.position_command());
    e.send("go ponder wtime 2000 btime 2000");
    EXPECT_FALSE(e.waitPrefix("bestmove", 500ms));
    e.send("ponderhit");
    answer a = wait_answer(e);
    ASSERT_TRUE(a.arrived);
    expect_legal(board, a);

    e.send(board.position_command());
    e.send("go ponder wtime 2000 btime 2000");
    EXPECT_FALSE(e.waitPrefix("bestmove", 300ms));
    e.send("stop");
    a = wait_answer(e);
    ASSERT_TRUE(a.arrived);
    expect_legal(board, a);

    // A mate found while pondering still waits for the GUI. The ponderhit
    // goes only once the mate is reported: sent earlier, to a process that
    // got no processor meanwhile, it would find the deadline (counted from
    // the "go") long past and cut the search before it looked at a move.
    const Board mate(MATE_IN_ONE);
    e.send(mate.position_command());
    e.send("go ponder wtime 2000 btime 2000");
    std::vector<std::string> before_mate;
    ASSERT_TRUE(e.waitLine([](const std::string& l) { return l.find(" score mate 1 ") != std::string::npos; },
                           kSearchWait, testsupport::Stream::Out, &before_mate));
    for (const auto& l : before_mate) EXPECT_EQ(l.rfind("bestmove", 0), std::string::npos) << l;
    EXPECT_FALSE(e.waitPrefix("bestmove", 300ms));
    e.send("ponderhit");
    a = wait_answer(e);
    EXPECT_EQ(a.best, "a1a8");
}

// Once a search has run a quarter of a second, an iteration past depth 5
// announces each root move it takes up, numbered from 1; with "-quiet" none.
TEST_F(SearchProtocol, CurrmoveAnnouncesTheRootMovesUnlessQuiet) {
    const Board board;
    auto iteration_start = [](const std::string& l) {
        return l.rfind("info depth ", 0) == 0 && words_of(l).size() == 3;
    };
    int announced_depth = 0;
    {
        EngineProcess& e = engine();
        e.send(board.position_command());
        e.send("go infinite");
        std::vector<std::string> before;
        const auto first = e.waitPrefix("info currmove", kSearchWait, testsupport::Stream::Out, &before);
        ASSERT_TRUE(first);
        for (const auto& l : before)
            if (iteration_start(l)) announced_depth = std::stoi(words_of(l)[2]);
        EXPECT_GT(announced_depth, 5);
        std::vector<std::string> rest;
        ASSERT_TRUE(e.waitLine(iteration_start, kSearchWait, testsupport::Stream::Out, &rest));
        rest.insert(rest.begin(), *first);
        std::vector<std::string> moves;
        for (const auto& l : rest) {
            if (l.rfind("info currmove", 0) != 0) continue;
            const auto w = words_of(l);
            ASSERT_EQ(w.size(), 5u) << l;
            EXPECT_EQ(w[3], "currmovenumber") << l;
            EXPECT_EQ(w[4], std::to_string(moves.size() + 1)) << l;
            EXPECT_TRUE(board.is_legal(w[2])) << l;
            EXPECT_EQ(std::find(moves.begin(), moves.end(), w[2]), moves.end()) << l;
            moves.push_back(w[2]);
        }
        EXPECT_EQ(moves.size(), board.legal().size());
        e.send("stop");
        ASSERT_TRUE(wait_answer(e).arrived);
    }
    // The quiet engine searches as deep and a little longer, and says nothing of its moves.
    EngineProcess& q = engine({"-quiet"});
    q.send(board.position_command());
    q.send("go infinite");
    std::vector<std::string> lines;
    ASSERT_TRUE(q.waitExact("info depth " + std::to_string(announced_depth + 1), kSearchWait,
                            testsupport::Stream::Out, &lines));
    q.send("stop");
    const answer a = wait_answer(q);
    ASSERT_TRUE(a.arrived);
    lines.insert(lines.end(), a.lines.begin(), a.lines.end());
    for (const auto& l : lines) EXPECT_EQ(l.find("currmove"), std::string::npos) << l;
}

TEST_F(SearchProtocol, NodeLimitEndsTheSearch) {
    engine();
    const answer a = go(Board(), "go nodes 200000");
    ASSERT_TRUE(a.arrived);
    const unsigned long long nodes = std::stoull(info_value(a.lines.back(), "nodes").value());
    EXPECT_GE(nodes, 200000u);
    EXPECT_LT(nodes, 400000u);
}

TEST_F(SearchProtocol, ClockLimitsAreAnsweredWellInsideTheClock) {
    EngineProcess& e = engine();
    Board board;
    // Each answer must come before the clock runs out. The hard deadline the
    // engine sets itself (worked out beside each case) is at most a quarter
    // of the clock, so a machine that slows the answer threefold still
    // passes. Without a clock the limit is three times the deadline or a
    // second, whichever is more. A sanitized build answers the same forms
    // but is not judged on the time.
    const struct {
        const char* go;
        int limit_ms;
    } cases[] = {
        {"go wtime 3000 btime 3000", 3000},                      // 4 x 75 ms = 300 ms
        {"go wtime 2000 btime 2000 winc 100 binc 100", 2000},    // 4 x 149 ms, held to 500 ms
        {"go wtime 3000 btime 3000 movestogo 5", 3000},          // 4 x 300 ms, held to 750 ms
        {"go movetime 300", 1000},                               // the 300 ms themselves
        {"go", 1000},                                            // 4 x 5 ms = 20 ms
    };
    for (const auto& c : cases) {
        e.send(board.position_command());
        const auto t0 = Clock::now();
        e.send(c.go);
        const answer a = wait_answer(e);
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count();
        ASSERT_TRUE(a.arrived) << c.go;
        expect_legal(board, a);
        if (testsupport::kJudgeWallClock) {
            EXPECT_LT(ms, c.limit_ms) << c.go;
        }
        board.play(a.best);
    }
}

// A process held without a processor right after "go", past the whole hard
// limit (about 100 ms on this clock), still completes its first iteration and
// answers with a move of it: that iteration is measured by the processor time
// it had, not by the time the process waited. The hold starts at once or up
// to a few milliseconds after "go", so that it falls before, inside and after
// the first iteration. The verdict is the report of a completed first
// iteration before each answer: load can make a hold land outside the search,
// never make a cut iteration whole.
TEST_F(SearchProtocol, AProcessHeldRightAfterGoStillCompletesItsFirstIteration) {
    EngineProcess& e = engine();
    const Board board("rnb1kbnr/ppp2ppp/4p3/3p4/8/8/PPP2PPP/RNBQKBNR w KQkq - 0 4");
    const int hold_after_us[] = {0, 100, 200, 400, 700, 1000, 1500, 2500};
    constexpr int kTries = 40;
    int cut = 0;
    for (int attempt = 0; attempt < kTries; ++attempt) {
        e.send(board.position_command());
        e.send("isready");
        ASSERT_TRUE(e.waitExact("readyok", kSearchWait));
        e.send("go wtime 900 btime 900");
        std::this_thread::sleep_for(std::chrono::microseconds(hold_after_us[attempt % std::size(hold_after_us)]));
        e.freeze(250ms);
        const answer a = wait_answer(e);
        ASSERT_TRUE(a.arrived) << "try " << attempt;
        expect_legal(board, a);
        const std::vector<std::string> done = reports(a);
        if (done.empty() || done.front().rfind("info depth 1 ", 0) != 0) ++cut;
    }
    EXPECT_EQ(cut, 0) << "the first iteration was cut in " << cut << " of " << kTries;
}

// A clock too short for even the first iteration: the search is cut inside
// it and still answers a legal move, also when the moves it may search are
// limited and when it is cut before it took up any move.
TEST_F(SearchProtocol, ClockTooShortForTheFirstIterationStillAnswersALegalMove) {
    engine();
    const Board middlegame("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1");
    const Board pawns("8/5k2/3p4/2pP4/2P2K2/8/8/8 w - - 0 1");
    for (int ms = 1; ms <= 12; ++ms) {
        const std::string clock = " wtime " + std::to_string(ms) + " btime " + std::to_string(ms);
        go(middlegame, "go" + clock);
        go(pawns, "go" + clock);
        const answer a = go(middlegame, "go searchmoves a1b1 e1d1" + clock);
        EXPECT_TRUE(a.best == "a1b1" || a.best == "e1d1") << a.best << " with" << clock;
    }
}

TEST_F(SearchProtocol, CommandsDuringASearchWaitTillItEnds) {
    EngineProcess& e = engine();
    const Board start;
    start_infinite(start);
    e.send("position startpos moves e2e4");
    e.send("setoption name Hash value 1");
    e.send("go depth 2");
    e.send("stop");
    // The answer is for the position the search started from...
    answer a = wait_answer(e);
    ASSERT_TRUE(a.arrived);
    expect_legal(start, a);
    for (const auto& l : a.lines) EXPECT_EQ(l.find("Hash table size"), std::string::npos) << l;
    // ...then the queued commands run in order: the table, then a search of
    // the position after e2e4.
    std::vector<std::string> lines;
    EXPECT_TRUE(e.waitExact("info string Hash table size is now 1 meg", kSearchWait, testsupport::Stream::Out, &lines));
    a = wait_answer(e);
    ASSERT_TRUE(a.arrived);
    Board after;
    after.play("e2e4");
    expect_legal(after, a);
}

TEST_F(SearchProtocol, QuitEndsTheProcessDuringASearch) {
    EngineProcess& e = engine();
    start_infinite(Board());
    e.send("quit");
    const auto st = e.waitExit(20s);
    ASSERT_TRUE(st);
    EXPECT_TRUE(st->exited);
    EXPECT_EQ(st->code, 0);
    EXPECT_EQ(e.sanitizerReport(), "");
    engine_.reset();
}

}  // namespace
