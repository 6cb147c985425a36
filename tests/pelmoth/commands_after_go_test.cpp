// Commands that reach the program in the same write as a "go", before its
// search thread has started: each must act as it would a moment later. Every
// "go" gets exactly one legal "bestmove", and the program keeps answering.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "pelmoth_process.h"
#include "sanitized_build.h"
#include "pelmoth_test_util.h"

using namespace pelmoth_test;

namespace {

constexpr const char* kAfterE4 = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1";
constexpr const char* kAfterE4E5 = "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2";

std::set<std::string> legal_texts(const char* fen) {
    const auto pos = board(fen);
    std::set<std::string> out;
    for (Move m : legal_moves(*pos)) out.insert(move_text(m));
    return out;
}

int bestmove_count(const std::vector<std::string>& lines) {
    return static_cast<int>(
        std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("bestmove", 0) == 0; }));
}

class CommandsAfterGo : public PelmothProcessTest {
protected:
    EngineProcess& start_pondering_gui(int threads) {
        EngineProcess& e = start_uci();
        e.send("setoption name Threads value " + std::to_string(threads));
        e.send("setoption name Ponder value true");
        lines_until_ready(e);
        return e;
    }
};

struct Row {
    const char* command;    // sent in the same write as the "go"
    bool endsPonder;        // a ponder search answers without a "stop"
    int answers;            // "bestmove" lines the write brings
    const char* positionAfter;  // where the next search starts
};

// Each command a GUI or a user may send right behind a "go", with what it
// does to a search already running. The Threads row leaves 3 threads on.
const Row kRows[] = {
    {"ponderhit", true, 1, kAfterE4},
    {"stop", true, 1, kAfterE4},
    {"?", true, 1, kAfterE4},
    {"isready", false, 1, kAfterE4},
    {"go wtime 2000 btime 2000", true, 2, kAfterE4},
    {"position startpos moves e2e4 e7e5", true, 1, kAfterE4E5},
    {"setoption name Hash value 32", true, 1, kAfterE4},
    {"setoption name Threads value 3", true, 1, kAfterE4},
    {"ucinewgame", true, 1, START_FEN},
    {"e7e5", true, 1, kAfterE4E5},
};

// Runs one row; `gos` counts the "go" commands sent.
void check_row(EngineProcess& e, const std::string& go, const Row& r, int& gos) {
    const bool ponder = go.find("ponder") != std::string::npos;
    SCOPED_TRACE(go + " + " + r.command);
    e.send("position startpos moves e2e4");
    e.sendRaw(go + "\n" + r.command + "\n");
    gos += r.answers;
    if (std::string(r.command) == "isready") {
        EXPECT_TRUE(e.waitExact("readyok", kWait));
    }
    if (ponder && !r.endsPonder) {
        // Still pondering: no move may come before the "stop".
        EXPECT_EQ(bestmove_count(lines_until_ready(e)), 0);
        e.send("stop");
    }
    for (int i = 0; i < r.answers; ++i) {
        const Answer a = wait_answer(e);
        ASSERT_TRUE(a.arrived) << "answer " << i + 1 << " of " << r.answers;
        EXPECT_TRUE(legal_texts(kAfterE4).count(a.best)) << a.best;
    }
    EXPECT_EQ(bestmove_count(lines_until_ready(e)), 0) << "one answer too many";
    // The command took effect: the next search starts where it left the game.
    e.send("go depth 1");
    ++gos;
    const Answer next = wait_answer(e);
    ASSERT_TRUE(next.arrived);
    EXPECT_TRUE(legal_texts(r.positionAfter).count(next.best)) << next.best;
    e.send("ucinewgame");  // the next row starts from the same tables
}

TEST_F(CommandsAfterGo, EachCommandActsAsOnARunningSearch) {
    for (const std::string go : {"go ponder wtime 2000 btime 2000", "go wtime 2000 btime 2000"}) {
        const bool ponder = go.find("ponder") != std::string::npos;
        EngineProcess& e = start_pondering_gui(2);
        int gos = 0;
        for (const Row& r : kRows) check_row(e, go, r, gos);
        // "wait" holds the input until the search ends, which a ponder
        // search does only at a "stop" that "wait" keeps from being read.
        if (!ponder) check_row(e, go, {"wait", true, 1, kAfterE4}, gos);
        // "quit": the move, then a clean end.
        e.send("position startpos moves e2e4");
        e.sendRaw(go + "\nquit\n");
        ++gos;
        const Answer a = wait_answer(e);
        ASSERT_TRUE(a.arrived) << go;
        EXPECT_TRUE(legal_texts(kAfterE4).count(a.best)) << a.best;
        const auto status = e.waitExit(kWait);
        ASSERT_TRUE(status) << go;
        EXPECT_TRUE(status->exited && status->code == 0) << go;
        EXPECT_EQ(bestmove_count(e.transcript(Stream::Out)), gos) << go;
    }
}

// A GUI whose opponent answers at once sends "ponderhit" right behind
// "go ponder": the search then answers on its clock like any other. That it
// searched shows in its lines, which begin with the second iteration; 2 s on
// the clock give it a hard limit of 77 ms, which a process left without a
// processor can spend before that. A sanitized build, slow and often starved,
// gets 20 s: 3124 ms, which it cannot (the answer still comes by the clock,
// mostly within a second).
TEST_F(CommandsAfterGo, PonderhitBeforeThePonderSearchStarts) {
    const std::string go = testsupport::kSanitizedBuild ? "go ponder wtime 20000 btime 20000"
                                                        : "go ponder wtime 2000 btime 2000";
    for (int threads : {1, 2, 4}) {
        EngineProcess& e = start_pondering_gui(threads);
        for (int round = 0; round < 3; ++round) {
            e.send("position startpos moves e2e4");
            e.sendRaw(go + "\nponderhit\n");
            const Answer a = wait_answer(e);
            ASSERT_TRUE(a.arrived) << "Threads " << threads << ", round " << round;
            EXPECT_TRUE(legal_texts(kAfterE4).count(a.best)) << a.best;
            EXPECT_TRUE(std::any_of(a.lines.begin(), a.lines.end(),
                                    [](const std::string& l) { return l.rfind("info multipv", 0) == 0; }))
                << "no search";
            EXPECT_EQ(bestmove_count(lines_until_ready(e)), 0);
        }
    }
}

}  // namespace
