// The book and the game record as a GUI meets them: the engine runs in a working
// directory that holds its book "tavrel.bin" and receives "tavrel.pgn".
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "book.h"
#include "book_test_util.h"
#include "engine_process.h"
#include "tavrel_test_util.h"

namespace {

using testsupport::EngineProcess;
using testsupport::Stream;
using namespace std::chrono_literals;
using namespace tavrel_test;

constexpr auto kWait = 10s;

bool starts_with(const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; }

// A search report, as opposed to the "info nodes" line a book answer also has.
bool is_search_info(const std::string& line) {
    return starts_with(line, "info depth") || starts_with(line, "info multipv") ||
           line.find(" pv ") != std::string::npos;
}

class BookProcess : public ::testing::Test {
protected:
    void TearDown() override {
        for (auto& e : engines_) EXPECT_EQ(e->sanitizerReport(), "");
    }
    EngineProcess& start(const std::vector<std::string>& args = {}) {
        engines_.push_back(std::make_unique<EngineProcess>(TAVREL_BIN, args, dir_.path()));
        return *engines_.back();
    }
    void sync(EngineProcess& e) {
        e.send("isready");
        ASSERT_TRUE(e.waitExact("readyok", kWait));
    }
    // Sends the position and the "go" line; the "bestmove" line ("none" when none
    // comes) and whether a search report came before it.
    struct answer {
        std::string line;
        bool searched;
    };
    answer go(EngineProcess& e, const std::string& position, const std::string& go_line) {
        e.send(position);
        e.send(go_line);
        std::vector<std::string> before;
        const auto line = e.waitPrefix("bestmove", kWait, Stream::Out, &before);
        return {line.value_or("none"), std::any_of(before.begin(), before.end(), is_search_info)};
    }
    static tavrel::u64 key_after(const char* moves_fen) { return tavrel::polyglot_key(from_fen(moves_fen)); }
    std::string record() const { return read_file(dir_.file("tavrel.pgn")); }
    bool exists(const std::string& name) const { return std::filesystem::exists(dir_.file(name)); }

    TempDir dir_;
    std::vector<std::unique_ptr<EngineProcess>> engines_;
};

TEST_F(BookProcess, PositionWritesTheGameRecordInTheWorkingDirectory) {
    EngineProcess& e = start({"-pgn"});
    e.send("position startpos moves e2e4 e7e5");
    sync(e);
    EXPECT_EQ(record(), std::string(pgn_head()) + "\n1. e2e4 e7e5 \n*\n");
    EXPECT_FALSE(exists("tavrel.pgn.tmp"));
    e.send("position fen 8/8/8/8/8/8/8/K6k w - - 0 1");
    sync(e);
    EXPECT_EQ(record(), std::string(pgn_head()) + "\n*\n");
    EXPECT_FALSE(exists("tavrel.pgn.tmp"));
}

// The file work waits for a moment when no one waits on the engine, but the
// record never stays behind the game for long: it is written once no command
// has come for a while, before the engine ends, and before a search that
// has time to spare (so that it holds the last move while the engine thinks).
TEST_F(BookProcess, TheRecordCatchesUpWhenTheEngineHasAMoment) {
    const std::string game = std::string(pgn_head()) + "\n1. e2e4 e7e5 \n*\n";
    const std::string position = "position startpos moves e2e4 e7e5";
    {
        EngineProcess& e = start({"-pgn"});
        e.send(position);
        const auto deadline = std::chrono::steady_clock::now() + kWait;
        while (record() != game && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(5ms);
        EXPECT_EQ(record(), game) << "while idle";
        e.send("quit");
        ASSERT_TRUE(e.waitExit(kWait));
    }
    {
        std::filesystem::remove(dir_.file("tavrel.pgn"));
        EngineProcess& e = start({"-pgn"});
        e.send(position);
        e.send("quit");
        ASSERT_TRUE(e.waitExit(kWait));
        EXPECT_EQ(record(), game) << "at quit";
    }
    for (const char* go_line : {"go infinite", "go ponder wtime 1000 btime 1000", "go wtime 60000 btime 60000",
                                "go depth 40", "go movetime 60000"}) {
        std::filesystem::remove(dir_.file("tavrel.pgn"));
        EngineProcess& e = start({"-pgn"});
        e.send(position);
        e.send(go_line);
        ASSERT_TRUE(e.waitPrefix("info depth 3", kWait)) << go_line;
        EXPECT_EQ(record(), game) << go_line;
        e.send("stop");
        ASSERT_TRUE(e.waitPrefix("bestmove", kWait)) << go_line;
        e.send("quit");
        ASSERT_TRUE(e.waitExit(kWait)) << go_line;
    }
}

TEST_F(BookProcess, NoGameRecordWithoutTheSwitch) {
    EngineProcess& e = start();
    e.send("position startpos moves e2e4 e7e5");
    sync(e);
    EXPECT_TRUE(std::filesystem::is_empty(dir_.path()));
}

TEST_F(BookProcess, AFailedRenameIsReportedOnOutputAndInTheLog) {
    // A file cannot take the place of a directory named like the record.
    std::filesystem::create_directories(dir_.file("tavrel.pgn/tavrel.pgn.tmp"));
    EngineProcess& e = start({"-pgn", "-log", "engine.log"});
    e.send("position startpos moves e2e4");
    EXPECT_TRUE(e.waitExact("could not rename book", kWait));
    sync(e);
    EXPECT_NE(read_file(dir_.file("engine.log")).find("could not rename book\n"), std::string::npos);
    EXPECT_EQ(read_file(dir_.file("tavrel.pgn.tmp")), std::string(pgn_head()) + "\n1. e2e4 \n*\n");
}

TEST_F(BookProcess, ATemporaryFileThatCannotBeCreatedIsReportedAndPlayGoesOn) {
    std::filesystem::create_directory(dir_.file("tavrel.pgn.tmp"));
    EngineProcess& e = start({"-pgn", "-log", "engine.log"});
    e.send("position startpos moves e2e4");
    EXPECT_TRUE(e.waitExact("could not write game record tavrel.pgn.tmp", kWait, Stream::Err));
    sync(e);
    EXPECT_NE(read_file(dir_.file("engine.log")).find("could not write game record tavrel.pgn.tmp\n"),
              std::string::npos);
    EXPECT_FALSE(exists("tavrel.pgn"));
}

TEST_F(BookProcess, OneRecordBookIsAnsweredAtOnceAndRecorded) {
    write_file(dir_.file("tavrel.bin"),
               book_bytes({{key_after("rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2"), "g1f3", 1}}));
    EngineProcess& e = start({"-pgn"});
    const answer a = go(e, "position startpos moves e2e4 e7e5", "go depth 20");
    EXPECT_EQ(a.line, "bestmove g1f3");
    EXPECT_FALSE(a.searched);
    sync(e);
    EXPECT_EQ(record(), std::string(pgn_head()) + "\n1. e2e4 e7e5 2. g1f3 \n*\n");
}

TEST_F(BookProcess, ABrokenBookStillSearchesAndAnswers) {
    const tavrel::u64 key = key_after(tavrel::START_FEN);
    write_file(dir_.file("tavrel.bin"), book_bytes({{key, "e2e4", 5}, {key, "e2e5", 5}}));
    EngineProcess& e = start({"-log", "engine.log"});
    const answer a = go(e, "position startpos", "go depth 2");
    EXPECT_TRUE(starts_with(a.line, "bestmove ")) << a.line;
    EXPECT_NE(a.line, "bestmove e2e5");
    EXPECT_TRUE(a.searched);
    sync(e);
    EXPECT_NE(read_file(dir_.file("engine.log")).find("Hey, book seems broken\n"), std::string::npos);
}

TEST_F(BookProcess, OwnBookAndBookFileOptionsSwitchTheBook) {
    const tavrel::u64 key = key_after(tavrel::START_FEN);
    write_file(dir_.file("tavrel.bin"), book_bytes({{key, "a2a3", 1}}));
    write_file(dir_.file("other.bin"), book_bytes({{key, "h2h3", 1}}));
    EngineProcess& e = start();
    const auto book_answer = [&] {
        const answer a = go(e, "position startpos", "go depth 1");
        EXPECT_FALSE(a.searched);
        return a.line;
    };
    EXPECT_EQ(book_answer(), "bestmove a2a3");
    e.send("setoption name OwnBook value false");
    EXPECT_TRUE(go(e, "position startpos", "go depth 1").searched);
    e.send("setoption name OwnBook value true");
    EXPECT_EQ(book_answer(), "bestmove a2a3");
    e.send("setoption name Book File value OTHER.bin");   // the name is taken lower-cased
    ASSERT_TRUE(e.waitExact("info string book file is other.bin", kWait));
    EXPECT_EQ(book_answer(), "bestmove h2h3");
}

}  // namespace
