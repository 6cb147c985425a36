// The engine binary driven as a GUI would: resizing the hash table, and
// "position" move lists holding words that are no legal moves.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "engine_process.h"
#include "uci_session.h"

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
    // Each line, and the game it must leave: the start text and the words that
    // are legal moves in turn (the others are passed over).
    struct Case {
        const char* line;
        const char* fen;
        std::vector<const char*> played;
    } cases[] = {
        {"position startpos moves e2e4 hello e7e5 e1e3 g1f3 e8e7 e7e6 b8c6 f1b5 a7a6 b5c6 d7c6 e1g1",
         "", {"e2e4", "e7e5", "g1f3", "b8c6", "f1b5", "a7a6", "b5c6", "d7c6", "e1g1"}},
        {"position startpos moves e2e4 e7e5 e1e2 e8e7 e2e3 e7e6 e3d4 e6d6", "",
         {"e2e4", "e7e5", "e1e2", "e8e7", "e2e3", "e7e6"}},
        {"position startpos moves e7e8q e2e4 e2e4 e2e4 a2a1q 0000 null e2 e2e4e5 x", "", {"e2e4"}},
        // The bishop is pinned, and the rook's way to e1 is blocked by it.
        {"position fen 4k3/4r3/8/8/8/8/4B3/4K3 w - - 0 1 moves e2d3 e1d1 e7e1", "4k3/4r3/8/8/8/8/4B3/4K3 w - - 0 1",
         {"e1d1"}},
        {"position fen 4k3/8/8/8/8/8/8/4K3 w KQkq e3 0 1 moves e1g1 e1c1 e1e2", "4k3/8/8/8/8/8/8/4K3 w - - 0 1",
         {"e1e2"}},
        // So many queens that the move list is full before the king's moves
        // are reached: h1g2 is no move the engine knows here.
        {"position fen knQQQQQQ/ppQ4Q/QQ5Q/Q2Q3Q/Q6Q/Q6Q/Q6Q/QQQQQQQK w - - 0 1 moves h1g2 a8a7 b1b8",
         "knQQQQQQ/ppQ4Q/QQ5Q/Q2Q3Q/Q6Q/Q6Q/Q6Q/QQQQQQQK w - - 0 1", {}},
    };
    EngineProcess engine(TAVREL_BIN);
    for (const Case& c : cases) {
        tavrel_test::Board expected(c.fen);
        for (const char* m : c.played) ASSERT_TRUE(expected.play(m)) << m;
        // The answer of a short search must be a legal move of that game, and
        // the expected reply legal after it.
        engine.send(c.line);
        engine.send("go depth 2");
        const tavrel_test::answer a = tavrel_test::wait_answer(engine, TIMEOUT);
        ASSERT_TRUE(a.arrived) << c.line;
        EXPECT_TRUE(expected.is_legal(a.best)) << c.line << " answered " << a.best;
        if (!a.ponder.empty()) {
            EXPECT_TRUE(expected.legal_after(a.best, a.ponder)) << c.line;
        }
    }
    expect_clean_quit(engine);
}

}  // namespace
