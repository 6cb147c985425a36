// Long runs of answers on a short clock, judged by this test's own wall
// clock, less the time the engine and the test waited for a processor
// (ProcessorWait): a busy machine's doing, not the engine's. They measure
// time, so they run in the release build only (the sanitizer builds spend
// several times longer on every answer).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <sstream>
#include <string>
#include <vector>

#include "engine_process.h"
#include "processor_wait.h"
#include "test_files.h"
#include "uci_session.h"

namespace {

using namespace tavrel_test;
using Clock = std::chrono::steady_clock;

// Answers needed from a clock of 200 ms without increment. On an idle machine
// the engine makes some 300 to 500 of them in the positions below (each answer
// charged with the test's own turnaround too), so a machine that slows it
// threefold still passes (charged with the bare wall time, it fell after 59
// on two processors shared with a dozen busy loops); an engine that spends
// milliseconds beside its search on every move (a program started per move,
// a disk write waited for, a clock floor of a few milliseconds) falls after a
// few dozen at most.
constexpr int kAnswers = 100;
constexpr double kClockMs = 200.0;

// One answer charged to the clock: from sending the position (the engine's
// work on it counts, as a GUI sends it with "go") to reading "bestmove".
struct timed_answer {
    answer a;
    double ms = 0;
};

timed_answer answer_on_clock(testsupport::EngineProcess& e, const Board& board, double left_ms) {
    const std::string clock = std::to_string(std::max(1, static_cast<int>(left_ms)));
    const testsupport::ProcessorWait load(e.pid());
    const auto t0 = Clock::now();
    e.send(board.position_command());
    e.send("go wtime " + clock + " btime " + clock);
    timed_answer t{wait_answer(e), 0};
    t.ms = load.charged(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    return t;
}

// The move words of a game record: what follows the tags, without the move
// numbers and the result.
std::vector<std::string> record_moves(const std::string& record) {
    std::vector<std::string> out;
    const auto body = record.find("\n\n");
    if (body == std::string::npos) return out;
    std::istringstream in(record.substr(body + 2));
    for (std::string w; in >> w;)
        if (w != "*" && w.back() != '.') out.push_back(w);
    return out;
}

// The same fixed position answered again and again: in the first even the
// first iteration of a search costs milliseconds; the second is quick to
// search deep.
TEST(ShortClock, HundredsOfAnswersFromTwoHundredMilliseconds) {
    auto e = start_engine();
    for (const char* fen : {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
                            "8/5k2/3p4/2pP4/2P2K2/8/8/8 w - - 0 1"}) {
        const Board board(fen);
        double left_ms = kClockMs;
        int answers = 0;
        while (answers < kAnswers && left_ms > 0) {
            const timed_answer t = answer_on_clock(*e, board, left_ms);
            left_ms -= t.ms;
            ASSERT_TRUE(t.a.arrived) << fen;
            ASSERT_TRUE(board.is_legal(t.a.best)) << fen << ": " << t.a.best;
            ++answers;
        }
        EXPECT_EQ(answers, kAnswers) << fen << ": the clock fell after " << answers << " answers";
    }
    e->send("quit");
    EXPECT_TRUE(e->waitExit(kSearchWait));
}

// With the game record on, the engine plays a game against itself on the same
// clock: the record is rewritten at every "position" and every answer, and
// that must cost the clock no more than the search itself does. Between
// answers (off the clock) the record must hold the whole game so far.
TEST(ShortClock, GameRecordCostsTheClockNothing) {
    const char* fen = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";
    auto e = start_engine({"-pgn"});
    const std::string record_path = e->workdir() + "/tavrel.pgn";
    Board board(fen);
    double left_ms = kClockMs;
    int answers = 0;
    while (answers < kAnswers && left_ms > 0) {
        // A finished game starts again from the same position.
        if (board.legal().empty()) board = Board(fen);
        const timed_answer t = answer_on_clock(*e, board, left_ms);
        left_ms -= t.ms;
        ASSERT_TRUE(t.a.arrived);
        ASSERT_TRUE(board.play(t.a.best)) << t.a.best << " after " << board.position_command();
        ++answers;
        // The record may be written just after "bestmove": "readyok" comes after it.
        e->send("isready");
        ASSERT_TRUE(e->waitExact("readyok", kSearchWait));
        ASSERT_EQ(record_moves(read_file(record_path)), board.moves()) << "after answer " << answers;
    }
    EXPECT_EQ(answers, kAnswers) << "the clock fell after " << answers << " answers";
    e->send("quit");
    EXPECT_TRUE(e->waitExit(kSearchWait));
}

}  // namespace
