// The console as a user at a terminal drives it: long games typed line by line,
// the null move, the counting commands' depth limit, the foreground search
// after a protocol search, and an empty line during a search.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "zelto_process.h"

using namespace zelto_test;

namespace {

// A game longer than the board's history (1,024 plies), typed line by line,
// then a search from its end: the engine neither crashes nor reads or writes
// outside the history.
//
// Each line typed also rewrites the history file: some five milliseconds
// under ThreadSanitizer, most of the time these thousand lines take, which
// the machine's load stretches towards the test's waits. A folder in the
// file's place leaves it out, as the engine leaves out any history it cannot
// open; the history file has tests of its own.
TEST_F(ZeltoTest, ConsoleGamesOfAnyLength) {
    const struct {
        const char* name;
        std::vector<std::string> round;
        int rounds;
    } cases[] = {
        {"null moves", {"%"}, 1100},
        {"knight shuffle", {"g1f3", "g8f6", "f3g1", "f6g8"}, 270},
    };
    for (const auto& c : cases) {
        const std::string dir = scratchDir();
        ASSERT_FALSE(dir.empty());
        ASSERT_TRUE(std::filesystem::create_directory(dir + "/.zeltohistory"));
        EngineProcess& e = startIn(dir);
        std::string burst;
        for (int i = 0; i < c.rounds; ++i)
            for (const auto& line : c.round) burst += line + "\n";
        ASSERT_TRUE(e.sendRaw(burst)) << c.name;
        e.send("md 4");
        ASSERT_TRUE(e.waitExact("maxdepth=4", kWait)) << c.name;
        e.send("g");
        e.send("md");
        // "md" is read only after the foreground search has ended.
        ASSERT_TRUE(e.waitExact("maxdepth=4", kWait)) << c.name;
        e.send("fen");
        EXPECT_TRUE(e.waitPrefix("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR ", kWait)) << c.name;
        e.send("quit");
        const auto status = e.waitExit(kWait);
        ASSERT_TRUE(status) << c.name;
        EXPECT_TRUE(status->exited) << c.name;
        EXPECT_EQ(status->code, 0) << c.name;
    }
}

TEST_F(ZeltoTest, NullMoveInCheckIsRefused) {
    EngineProcess& e = start();
    e.send("fen 4k3/8/8/8/8/8/4R3/4K3 b - - 0 1");
    ASSERT_TRUE(e.waitExact("4k3/8/8/8/8/8/4R3/4K3 b - - 0 0", kWait));
    e.send("%");
    EXPECT_TRUE(e.waitExact("not a move: '%'", kWait));
    // Black is still to move: the king's four flight squares, no rook capture.
    e.send("m");
    std::vector<std::string> lines;
    ASSERT_TRUE(e.waitExact("4 moves", kWait, Stream::Out, &lines));
    EXPECT_EQ(lines.back().find("Rxe8"), std::string::npos) << lines.back();
    e.send("e2e8");
    EXPECT_TRUE(e.waitExact("not a move: 'e2e8'", kWait));
    // Out of check the null move passes the turn as before.
    e.send("Kd8");
    e.send("Re3");
    e.send("%");
    e.send("fen");
    EXPECT_TRUE(e.waitPrefix("3k4/8/8/8/8/4R3/8/4K3 w - - ", kWait));
}

TEST_F(ZeltoTest, CountingDepthsAboveTwelveAreRefused) {
    EngineProcess& e = start();
    e.send("perft 13");
    EXPECT_TRUE(e.waitExact("perft: depth 13 is too deep, at most 12", kWait));
    e.send("divide 99999");
    EXPECT_TRUE(e.waitExact("divide: depth 99999 is too deep, at most 12", kWait));
    e.send("perft 2");
    const auto line = e.waitPrefix("perft 2 ", kWait);
    ASSERT_TRUE(line);
    EXPECT_NE(line->find("       400 ops in "), std::string::npos) << *line;
}

// "g" searches with the console's limits even when the last protocol search
// was infinite or pondering: here a one-second move time.
TEST_F(ZeltoTest, ForegroundSearchAfterAnInfiniteOne) {
    for (const char* go : {"go infinite", "go ponder"}) {
        EngineProcess& e = startUci();
        e.send("position startpos");
        e.send(go);
        ASSERT_TRUE(e.waitPrefix("info depth 2 ", kWait)) << go;
        e.send("stop");
        ASSERT_TRUE(waitAnswer(e).arrived) << go;
        e.send("mt 1");
        e.send("g");
        e.send("isready");
        EXPECT_TRUE(e.waitExact("readyok", kWait)) << go;
        e.send("quit");
        EXPECT_TRUE(e.waitExit(kWait)) << go;
    }
}

// An empty console line prints the board; during a search it must not read
// the board the worker is changing (ThreadSanitizer reports it otherwise).
TEST_F(ZeltoTest, EmptyLineDuringASearchPrintsTheIdleBoard) {
    EngineProcess& e = start();
    e.send("go infinite");
    ASSERT_TRUE(e.waitLine([](const std::string& l) { return l.rfind("  [3/", 0) == 0; }, kWait));
    e.send("");
    EXPECT_TRUE(e.waitExact("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 0", kWait));
    e.send("quit");
    EXPECT_TRUE(e.waitExit(kWait));
}

}  // namespace
