// The program with many search threads: mates found and legal moves played
// at every thread count, out-of-range Threads and split depths taken, and
// many searches ended at random moments without a hang, a late or missing
// "bestmove", or a crash at "quit".
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "pelmoth_process.h"
#include "pinned_processors.h"
#include "sanitized_build.h"
#include "pelmoth_test_util.h"

using namespace pelmoth_test;

namespace {

class ThreadsProtocol : public PelmothProcessTest {
protected:
    void SetUp() override { init_tables(); }
};

bool is_legal(const char* fen, const std::string& text) {
    const auto pos = board(fen);
    for (Move m : legal_moves(*pos))
        if (move_text(m) == text) return true;
    return false;
}

// The score word pair of the last progress line of an answer.
std::string last_score(const Answer& a) {
    std::string score;
    for (const auto& l : a.lines) {
        const auto w = split_words(l);
        for (size_t i = 0; i + 2 < w.size(); ++i)
            if (w[i] == "score") score = w[i + 1] + " " + w[i + 2];
    }
    return score;
}

struct Mate {
    const char* fen;
    std::set<std::string> moves;  // every first move that mates this fast
    const char* score;            // as the engine reports it
};

// The rook ladders: one rook cuts the king off on its last rank but one, the
// other mates on the last rank; either rook may take either job.
const Mate kMates[] = {
    {"6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", {"a1a8"}, "mate 1"},
    {"7k/8/8/8/8/8/R7/1R4K1 w - - 0 1", {"a2a7", "b1b7"}, "mate 2"},
    {"1r4k1/r7/8/8/8/8/8/7K b - - 0 1", {"a7a2", "b8b2"}, "mate 2"},
};

TEST_F(ThreadsProtocol, MatesAtEveryThreadCount) {
    EngineProcess& e = start_uci();
    e.send("setoption name Minimum Split Depth value 4");
    for (int threads : {1, 2, 4, 16}) {
        e.send("setoption name Threads value " + std::to_string(threads));
        for (const Mate& m : kMates) {
            e.send(std::string("position fen ") + m.fen);
            e.send("go depth 8");
            const Answer a = wait_answer(e);
            ASSERT_TRUE(a.arrived) << threads << " " << m.fen;
            EXPECT_TRUE(m.moves.count(a.best)) << a.best << " " << threads << " " << m.fen;
            EXPECT_EQ(last_score(a), m.score) << threads << " " << m.fen;
        }
    }
}

TEST_F(ThreadsProtocol, OutOfRangeOptionValuesStillSearch) {
    EngineProcess& e = start_console();
    struct Case {
        const char* option;
        const char* value;
    };
    const Case cases[] = {
        {"Threads", "0"}, {"Threads", "99"}, {"Threads", "-5"}, {"Threads", "3"},
        {"Minimum Split Depth", "0"}, {"Minimum Split Depth", "100"}, {"Minimum Split Depth", "7"},
    };
    e.send("uci");
    ASSERT_TRUE(e.waitExact("uciok", kWait));
    for (const Case& c : cases) {
        e.send(std::string("setoption name ") + c.option + " value " + c.value);
        // A short search after each change: no hang, a legal move.
        e.send("position startpos moves e2e4");
        e.send("go depth 3");
        const Answer a = wait_answer(e);
        ASSERT_TRUE(a.arrived) << c.option << " " << c.value;
        EXPECT_TRUE(is_legal("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", a.best)) << a.best;
    }
}

// Searches ended by their movetime or by a "stop" at a random moment, with
// the thread count changed between them; each "go" gives exactly one
// "bestmove", soon after its end.
TEST_F(ThreadsProtocol, StoppedAtRandomMomentsManyTimes) {
    EngineProcess& e = start_uci();
    e.send("setoption name Minimum Split Depth value 4");
    e.send("setoption name Threads value 16");
    const char* fen = "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4";
    std::mt19937 rng(12345);
    for (int round = 0; round < 200; ++round) {
        if (round % 25 == 24) e.send("setoption name Threads value " + std::to_string(1 + round % 16));
        e.send(std::string("position fen ") + fen);
        if (round % 2 == 0) {
            e.send("go movetime 50");
        } else {
            e.send("go infinite");
            std::this_thread::sleep_for(std::chrono::milliseconds(rng() % 30));
            e.send(round % 4 == 1 ? "stop" : "ponderhit");
            if (round % 4 != 1) e.send("stop");
        }
        const Answer a = wait_answer(e, std::chrono::seconds(20));
        ASSERT_TRUE(a.arrived) << "round " << round;
        ASSERT_TRUE(is_legal(fen, a.best)) << "round " << round << ": " << a.best;
        for (const auto& l : lines_until_ready(e)) EXPECT_NE(l.rfind("bestmove", 0), 0u) << "second answer: " << l;
    }
}

// "quit" or the end of input in the middle of a threaded search: the
// program ends at once and cleanly, its helpers joined.
TEST_F(ThreadsProtocol, EndsDuringAThreadedSearch) {
    for (bool quit : {true, false}) {
        EngineProcess& e = start_uci();
        e.send("setoption name Threads value 16");
        e.send("setoption name Minimum Split Depth value 4");
        e.send("go infinite");
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (quit)
            e.send("quit");
        else
            e.closeStdin();
        const auto status = e.waitExit(kWait);
        ASSERT_TRUE(status && status->exited) << quit;
        EXPECT_EQ(status->code, 0) << quit;
    }
}

// The console's statistics count the shared nodes: none with one thread.
TEST_F(ThreadsProtocol, SplitCountOnlyWithSeveralThreads) {
    EngineProcess& e = start_console();
    e.send("setoption name Minimum Split Depth value 4");
    for (int threads : {1, 4}) {
        e.send("setoption name Threads value " + std::to_string(threads));
        // A loaded machine may leave the helpers unscheduled for a whole
        // search, so several threads get a few searches to show a split.
        // Each starts from an empty hash table: a repeated search would
        // otherwise be answered from the table in a millisecond or two.
        // Depth 10 splits as well; a sanitized build searches only that deep,
        // so that eight tries on a loaded machine stay inside the time the
        // test is given (a search to depth 12 takes several seconds there).
        const std::string go = testsupport::kSanitizedBuild ? "go depth 10" : "go depth 12";
        bool splits = false;
        for (int round = 0; round < (threads > 1 ? 8 : 1) && !splits; ++round) {
            e.send("setoption name Clear Hash");
            e.send(go);
            ASSERT_TRUE(wait_answer(e).arrived) << threads;
            for (const auto& l : lines_until_ready(e)) splits = splits || l.rfind("splits: ", 0) == 0;
        }
        EXPECT_EQ(splits, threads > 1) << threads;
    }
}

// Pinned to fewer processors than the machine has (as a GUI or a container
// may start it), the engine counts only those it may run on: the start-up
// line and the Threads default, which used to offer every processor of the
// machine, so that its threads crowded onto the few it had.
TEST_F(ThreadsProtocol, CountsOnlyTheProcessorsItMayRunOn) {
    for (const int n : {1, 2}) {
        testsupport::PinnedToProcessors pin(n);
        ASSERT_TRUE(pin.ok() || n > 1);
        if (!pin.ok()) continue;  // a test run already pinned to one processor
        EngineProcess& e = start_console();
        const std::string count = std::to_string(n);
        EXPECT_NE(std::find(startup_.begin(), startup_.end(), count + " cpu(s) detected"), startup_.end()) << n;
        e.send("uci");
        std::vector<std::string> lines;
        ASSERT_TRUE(e.waitExact("uciok", kWait, Stream::Out, &lines));
        const std::string option = "option name Threads type spin default " + count + " min 1 max 16";
        EXPECT_NE(std::find(lines.begin(), lines.end(), option), lines.end()) << n;
        // And searches with them.
        e.send("position startpos");
        e.send("go depth 6");
        EXPECT_TRUE(wait_answer(e).arrived) << n;
    }
}

}  // namespace
