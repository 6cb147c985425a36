// Ostrevan as a GUI sees it: start-up, the UCI replies, options, the time
// limits it logs, and input that must not break it.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "ostrevan_session.h"
#include "ostrevan_test_util.h"
#include "sanitized_build.h"

namespace {

using namespace ostrevan_test;

class Protocol : public EngineTest {
protected:
    std::string log_of(EngineProcess& e) { return read_file(e.workdir() + "/logfile.txt"); }
};

TEST_F(Protocol, BannerUciReplyAndFiles) {
    EngineProcess& e = start();
    EXPECT_EQ(e.transcript(Stream::Out).front(), "Ostrevan 1.2 by the Ostrevan developers");
    e.send("uci");
    std::vector<std::string> lines;
    ASSERT_TRUE(e.waitExact("uciok", kWait, Stream::Out, &lines));
    const std::vector<std::string> expected = {
        "id name Ostrevan 1.2",
        "id author the Ostrevan developers",
        "option name Hash type spin min 1 max 4096 default 32",
        "option name Pawn Hash type spin min 1 max 128 default 32",
        "option name Clear Hash type button",
        "option name Ponder type check default false",
        "option name OwnBook type check default false",
        "option name Book File type string default OstrevanBookSmall.bin",
        "option name Book Move Limit type spin min 0 max 256 default 128",
        "option name Time Buffer type spin min 0 max 10000 default 1000",
        "option name Contempt type spin min -100 max 100 default 0",
    };
    EXPECT_EQ(lines, expected);
    ASSERT_TRUE(synced(e));
    for (const char* f : {"logfile.txt", "errfile.txt", "dumpfile.txt"})
        EXPECT_TRUE(std::filesystem::exists(e.workdir() + "/" + f)) << f;
    EXPECT_NE(log_of(e).find("Command: uci"), std::string::npos);
    e.send("quit");
    const auto st = e.waitExit(kWait);
    ASSERT_TRUE(st);
    EXPECT_TRUE(st->exited);
    EXPECT_EQ(st->code, 0);
}

TEST_F(Protocol, CommandWordsMatchByPrefix) {
    EngineProcess& e = start();
    e.send("xyzzy");
    EXPECT_TRUE(e.waitExact("info string Unknown UCI command.", kWait));
    e.send("isready now");
    EXPECT_TRUE(e.waitExact("readyok", kWait));
    for (const char* silent : {"debug on", "testloop", "stop", "ucinewgame", ""}) e.send(silent);
    std::vector<std::string> before;
    ASSERT_TRUE(synced(e, &before));
    EXPECT_EQ(before, std::vector<std::string>{"info string Unknown UCI command."});   // the empty line
}

TEST_F(Protocol, ClockLimitsInTheLog) {
    struct clock_case {
        const char* setup;
        const char* go;
        const char* logged;
    };
    const clock_case cases[] = {
        {"", "go wtime 60000 btime 60000", "info string Time is limited: max = 1866, abs = 22400"},
        {"", "go wtime 1000 winc 0 btime 1000", "info string Time is limited: max = 2, abs = 2"},
        {"", "go movetime 500 wtime 10000 btime 10000", "info string Time is limited: max = 283, abs = 3400"},
        {"", "go wtime 30000 btime 30000 winc 1000 binc 1000 movestogo 10",
         "info string Time is limited: max = 3550, abs = 11800"},
        {"setoption name Time Buffer value 0", "go wtime 60000 btime 60000",
         "info string Time is limited: max = 1900, abs = 22800"},
    };
    for (const clock_case& c : cases) {
        EngineProcess& e = start();
        if (*c.setup) e.send(c.setup);
        e.send("position startpos");
        e.send(c.go);
        e.send("stop");   // the limits are logged before the search starts
        ASSERT_TRUE(wait_answer(e).arrived) << c.go;
        ASSERT_TRUE(synced(e));
        EXPECT_NE(log_of(e).find(c.logged), std::string::npos) << c.go << "\n" << log_of(e);
    }
    // Pondering gives a quarter more, and the search waits for the GUI's word.
    EngineProcess& e = start();
    e.send("position startpos moves e2e4");
    e.send("go ponder wtime 60000 btime 60000");
    ASSERT_TRUE(e.waitExact("info depth 2", kWait));
    e.send("stop");
    ASSERT_TRUE(wait_answer(e).arrived);
    ASSERT_TRUE(synced(e));
    EXPECT_NE(log_of(e).find("info string Time is limited: max = 2332, abs = 22400"), std::string::npos);
    EXPECT_NE(log_of(e).find("info string Search status is PONDERING"), std::string::npos);
}

TEST_F(Protocol, OtherLimitsAreLogged) {
    EngineProcess& e = start();
    e.send("position startpos");
    e.send("go depth 3");
    ASSERT_TRUE(wait_answer(e).arrived);
    e.send("go mate 2");
    ASSERT_TRUE(wait_answer(e).arrived);
    e.send("go nodes 3000");
    const answer a = wait_answer(e);
    ASSERT_TRUE(a.arrived);
    ASSERT_TRUE(synced(e));
    const std::string log = log_of(e);
    for (const char* line : {"info string Depth is limited to 3 half moves", "info string Mate in 3 half moves",
                             "info string Nodes is limited to 3000 positions", "info string Search status is THINKING"})
        EXPECT_NE(log.find(line), std::string::npos) << line;
}

TEST_F(Protocol, ContemptSetsTheDrawScore) {
    EngineProcess& e = start();
    e.send("setoption name Contempt value 40");
    e.send("setoption name Hash value 48");
    e.send("setoption name Clear Hash");
    // At the fifty-move limit every move draws: the score is the draw score.
    e.send("position fen k7/8/8/8/8/8/8/K7 w - - 99 80");
    e.send("go depth 3");
    const answer a = wait_answer(e);
    ASSERT_TRUE(a.arrived);
    EXPECT_EQ(value_after(a.lines.back(), "cp"), "-40") << a.lines.back();
}

// A table's size in kB with its three spare entries, for `entries` of 16 bytes.
long table_kb(long entries) { return ((entries + 3) * 16 + 1023) / 1024; }

// A resized table takes its pages at "isready", where a GUI waits before its
// clocks run: afterwards the process holds the whole table, and a search on a
// clock takes no more of it. Its hard limit, (1900 - 1000) * 2 / 5 = 360 ms,
// leaves the 2000 ms clock over five times that for a busy machine (a
// sanitized build is not judged on the time).
//
// A sanitized build commits 300 MB (2^24 entries and the spares, still shared
// among threads) instead of 1024: taking 1024 MB of pages costs it some two
// processor seconds, which a loaded machine stretches towards the wait for
// "readyok".
TEST_F(Protocol, ResizedHashIsCommittedAtIsready) {
    const bool sanitized = testsupport::kSanitizedBuild;
    const std::string megabytes = sanitized ? "300" : "1024";
    const long entries = sanitized ? 1L << 24 : 1L << 26;
    EngineProcess& e = start();
    e.send("setoption name Hash value " + megabytes);
    ASSERT_TRUE(synced(e));
    const long ready_kb = resident_kb(e.pid());
    EXPECT_GE(ready_kb, table_kb(entries)) << "resident kB after Hash " << megabytes << " and isready";
    e.send("position startpos moves e2e4 c7c5 g1f3");
    const auto t0 = std::chrono::steady_clock::now();
    e.send("go wtime 2000 btime 2000");
    const answer a = wait_answer(e);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
    ASSERT_TRUE(a.arrived);
    if (testsupport::kJudgeWallClock) {
        EXPECT_LT(ms, 2000) << "the answer came after the clock ran out";
    }
    EXPECT_LT(resident_kb(e.pid()) - ready_kb, 32 * 1024) << "the search took pages of its own";
}

// Without "isready", the first "go" after a resize takes the pages, once.
// Hash 300 gives 2^24 entries plus the spares, just above 256 MB.
TEST_F(Protocol, GoWithoutIsreadyCommitsTheResizedHash) {
    EngineProcess& e = start();
    e.send("setoption name Hash value 300");
    e.send("position startpos");
    e.send("go depth 6");
    ASSERT_TRUE(wait_answer(e).arrived);
    const long first_kb = resident_kb(e.pid());
    EXPECT_GE(first_kb, table_kb(1L << 24));
    e.send("position startpos moves d2d4 g8f6 c2c4 e7e6");
    e.send("go depth 8");
    ASSERT_TRUE(wait_answer(e).arrived);
    EXPECT_LT(resident_kb(e.pid()) - first_kb, 32 * 1024);
    ASSERT_TRUE(synced(e));
}

// Where the system refuses the memory (here a limit on the address space),
// the table falls back to a smaller size and the engine goes on.
TEST_F(Protocol, RefusedHashFallsBackToASmallerTable) {
    if (testsupport::kSanitizedBuild) GTEST_SKIP() << "the sanitizers reserve more address space than the limit allows";
    EngineProcess e("/bin/sh", {"-c", std::string("ulimit -v 600000 && exec ") + OSTREVAN_BIN});
    ASSERT_TRUE(e.waitExact("Use Universal Chess Interface(UCI) commands", kWait));
    e.send("setoption name Hash value 4096");
    EXPECT_TRUE(e.waitExact("info string Not enough memory to allocate transposition table.", kWait));
    ASSERT_TRUE(synced(e));   // the smaller table takes its pages
    EXPECT_GE(resident_kb(e.pid()), table_kb(1L << 22));
    e.send("position startpos");
    e.send("go depth 5");
    EXPECT_TRUE(wait_answer(e).arrived);
    ASSERT_TRUE(synced(e));
}

TEST_F(Protocol, IllegalAndMalformedPositions) {
    EngineProcess& e = start();
    e.send("position startpos moves e2e4 e7e5 xx g1f3");
    EXPECT_TRUE(e.waitExact("info string Illegal move: xx", kWait));
    e.send("go depth 2");
    answer a = wait_answer(e);
    ASSERT_TRUE(a.arrived);
    // The moves after the bad token were dropped: White is to move after 1.e4 e5.
    const position after_e5 = from_fen("rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2");
    EXPECT_NE(find_move(after_e5, a.best.c_str()), 0u) << a.best;
    // FEN text that overflows the board: the message, then no search on a broken board.
    e.send("position fen rnbqkbnr/pppppppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1 moves e2e4");
    EXPECT_TRUE(e.waitExact("info string FEN Error 1!", kWait));
    e.send("go depth 3");
    EXPECT_TRUE(e.waitExact("info string No legal move found. Start a new game.", kWait));
    a = wait_answer(e);
    ASSERT_TRUE(a.arrived);
    EXPECT_EQ(a.best, "0000");
    // Castling rights without their rook, an en-passant square without a pushed pawn.
    e.send("position fen 4k3/8/8/8/8/8/8/4K3 w KQkq e6 0 1");
    e.send("go depth 4");
    a = wait_answer(e);
    ASSERT_TRUE(a.arrived);
    EXPECT_NE(a.best, "e1g1");
    EXPECT_NE(a.best, "e1c1");
    // A 70,000-character line, bad option values, a clock that ran out.
    e.send("position startpos moves " + std::string(70000, 'e'));
    e.send("setoption name Hash value -5");
    e.send("setoption name Hash value many");
    e.send("setoption name Pawn Hash value 0");
    e.send("setoption name Contempt value 2147483647");
    e.send("setoption name Time Buffer value -100000");
    e.send("setoption name");
    e.send("setoption");
    e.send("position startpos");
    e.send("go wtime -50 btime 100");
    a = wait_answer(e);
    ASSERT_TRUE(a.arrived);
    EXPECT_EQ(a.best.size(), 4u);
    ASSERT_TRUE(synced(e));
}

TEST_F(Protocol, MovesListLongerThanTheKeyHistory) {
    EngineProcess& e = start();
    std::string line = "position startpos moves";
    const char* cycle[] = {" g1f3", " g8f6", " f3g1", " f6g8"};
    for (int i = 0; i < 1000; ++i) line += cycle[i % 4];
    line += " e2e4";
    e.send(line);
    e.send("go depth 5");
    const answer a = wait_answer(e);
    ASSERT_TRUE(a.arrived);
    EXPECT_EQ(a.best.size(), 4u);
}

TEST_F(Protocol, NoLegalMoveAnswersTheNullMove) {
    EngineProcess& e = start();
    e.send("position fen R5k1/5ppp/8/8/8/8/8/6K1 b - - 0 1");
    e.send("go depth 5");
    std::vector<std::string> lines;
    ASSERT_TRUE(e.waitExact("info string No legal move found. Start a new game.", kSearchWait, Stream::Out, &lines));
    const auto next = e.waitLine([](const std::string&) { return true; }, kWait);
    ASSERT_TRUE(next);
    EXPECT_EQ(*next, "");
    const answer a = wait_answer(e);
    ASSERT_TRUE(a.arrived);
    EXPECT_EQ(a.best, "0000");
    ASSERT_TRUE(synced(e));
    EXPECT_NE(read_file(e.workdir() + "/dumpfile.txt").find("FEN R5k1/5ppp/8/8/8/8/8/6K1 b -"), std::string::npos);
}

}  // namespace
