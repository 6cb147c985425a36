// The engine binary driven as a GUI would: resizing the hash table, and
// "position" move lists holding words that are no legal moves.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "engine_process.h"

using testsupport::EngineProcess;
using testsupport::Stream;

namespace {

const auto TIMEOUT = std::chrono::milliseconds(20000);

void expect_exit(EngineProcess& engine, int code) {
    const auto status = engine.waitExit(TIMEOUT);
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(status->exited);
    EXPECT_EQ(status->code, code);
    EXPECT_EQ(engine.sanitizerReport(), "");
}

void expect_clean_quit(EngineProcess& engine) {
    engine.send("quit");
    expect_exit(engine, 0);
}

// The sizing of the largest tables is checked without touching their memory in
// the table's own tests; clearing 4096 MB takes too long for a test.
TEST(UciHash, SetoptionResizesAndTurnsOffTheTable) {
    EngineProcess engine(TAVREL_BIN);
    const struct {
        const char* value;
        const char* reply;
    } cases[] = {
        {"1", "info string Hash table size is now 1 meg"},
        {"0", "info string Hash tables turned OFF"},
        {"-7", "info string Hash tables turned OFF"},
        {"64", "info string Hash table size is now 64 meg"},
        {"3", "info string Hash table size is now 3 meg"},
    };
    for (const auto& c : cases) {
        engine.send(std::string("setoption name Hash value ") + c.value);
        EXPECT_TRUE(engine.waitExact(c.reply, TIMEOUT)) << c.value;
    }
    engine.send("isready");
    EXPECT_TRUE(engine.waitExact("readyok", TIMEOUT));
    expect_clean_quit(engine);
}

TEST(UciHash, TableBeyondTheMachinesMemoryEndsTheEngine) {
    EngineProcess engine(TAVREL_BIN);
    engine.send("setoption name Hash value 2000000000");
    EXPECT_TRUE(engine.waitExact("Hash table too big", TIMEOUT, Stream::Err));
    expect_exit(engine, 1);
}

TEST(UciPosition, MoveListsWithWordsThatAreNoLegalMoves) {
    EngineProcess engine(TAVREL_BIN);
    const char* lines[] = {
        "position startpos moves e2e4 hello e7e5 e1e3 g1f3 e8e7 e7e6 b8c6 f1b5 a7a6 b5c6 d7c6 e1g1",
        "position startpos moves e2e4 e7e5 e1e2 e8e7 e2e3 e7e6 e3d4 e6d6",
        "position startpos moves e7e8q e2e4 e2e4 e2e4 a2a1q 0000 null e2 e2e4e5 x",
        "position fen 4k3/4r3/8/8/8/8/4B3/4K3 w - - 0 1 moves e2d3 e1d1 e7e1",
        "position fen 4k3/8/8/8/8/8/8/4K3 w KQkq e3 0 1 moves e1g1 e1c1 e1e2",
        "position fen knQQQQQQ/ppQ4Q/QQ5Q/Q2Q3Q/Q6Q/Q6Q/Q6Q/QQQQQQQK w - - 0 1 moves h1g2 a8a7 b1b8",
    };
    for (const char* line : lines) {
        engine.send(line);
        engine.send("isready");
        EXPECT_TRUE(engine.waitExact("readyok", TIMEOUT)) << line;
    }
    expect_clean_quit(engine);
}

}  // namespace
