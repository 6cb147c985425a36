// The book and the game record as a GUI meets them: the engine runs in a working
// directory that holds its book "tavrel.bin" and receives "tavrel.pgn".
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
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
    // The names in the working directory other than the record, the book and the log.
    std::vector<std::string> leftovers() const {
        std::vector<std::string> out;
        for (const auto& f : std::filesystem::directory_iterator(dir_.path())) {
            const std::string name = f.path().filename().string();
            if (name != "tavrel.pgn" && name != "tavrel.bin" && name != "engine.log") out.push_back(name);
        }
        return out;
    }
    // The temporary file the engine `e` writes its record into.
    static std::string temporary_name(const EngineProcess& e) {
        return "tavrel.pgn." + std::to_string(e.pid()) + ".tmp";
    }

    TempDir dir_;
    std::vector<std::unique_ptr<EngineProcess>> engines_;
};

TEST_F(BookProcess, PositionWritesTheGameRecordInTheWorkingDirectory) {
    EngineProcess& e = start({"-pgn"});
    e.send("position startpos moves e2e4 e7e5");
    sync(e);
    EXPECT_EQ(record(), std::string(pgn_head()) + "\n1. e2e4 e7e5 \n*\n");
    EXPECT_EQ(leftovers(), std::vector<std::string>{});
    e.send("position fen 8/8/8/8/8/8/8/K6k w - - 0 1");
    sync(e);
    EXPECT_EQ(record(), std::string(pgn_head()) + "\n*\n");
    EXPECT_EQ(leftovers(), std::vector<std::string>{});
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
        // The first iteration's line: the search is under way, so the record
        // had to be written already. (A later one need not come: a process
        // held back a second may see the clock's search end before it.)
        ASSERT_TRUE(e.waitPrefix("info depth 1", kWait)) << go_line;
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

// Failures of the record are reported on the error stream and in the log,
// naming the file concerned; standard output, which the GUI reads, carries
// nothing but the answers.
TEST_F(BookProcess, AFailedRenameIsReportedOnTheErrorStreamAndInTheLog) {
    // A file cannot take the place of a directory named like the record.
    std::filesystem::create_directories(dir_.file("tavrel.pgn/tavrel.pgn.tmp"));
    EngineProcess& e = start({"-pgn", "-log", "engine.log"});
    const std::string temporary = temporary_name(e);
    const std::string message = "could not rename game record " + temporary + " to tavrel.pgn";
    e.send("position startpos moves e2e4");
    EXPECT_TRUE(e.waitExact(message, kWait, Stream::Err));
    sync(e);
    EXPECT_EQ(e.transcript(Stream::Out), std::vector<std::string>{"readyok"});
    EXPECT_NE(read_file(dir_.file("engine.log")).find(message + "\n"), std::string::npos);
    // The game is kept under the temporary name the message gives.
    EXPECT_EQ(read_file(dir_.file(temporary)), std::string(pgn_head()) + "\n1. e2e4 \n*\n");
}

TEST_F(BookProcess, ATemporaryFileThatCannotBeCreatedIsReportedAndPlayGoesOn) {
    EngineProcess& e = start({"-pgn", "-log", "engine.log"});
    const std::string temporary = temporary_name(e);
    std::filesystem::create_directory(dir_.file(temporary));
    const std::string message = "could not write game record " + temporary;
    e.send("position startpos moves e2e4");
    EXPECT_TRUE(e.waitExact(message, kWait, Stream::Err));
    sync(e);
    EXPECT_EQ(e.transcript(Stream::Out), std::vector<std::string>{"readyok"});
    EXPECT_NE(read_file(dir_.file("engine.log")).find(message + "\n"), std::string::npos);
    EXPECT_FALSE(exists("tavrel.pgn"));
}

// A GUI that sends the next "position" and "go" in one write the moment an
// answer comes (an engine playing itself on a short clock) leaves the engine
// no idle moment. Read as each answer comes, the record still holds the whole
// game but for at most that answer, and a kill during the next search finds
// it holding at least every move before the searched one.
class FastGui : public BookProcess {
protected:
    static constexpr const char* kGo = "go wtime 300 btime 300";

    // Plays `plies` answers against itself, the first from the start position,
    // checking the record as each answer arrives; the game so far.
    std::vector<std::string> play(EngineProcess& e, int plies) {
        std::vector<std::string> game;
        e.send("position startpos");
        sync(e);   // the record starts as the empty game
        e.send(kGo);
        for (int ply = 0; ply < plies; ++ply) {
            if (ply > 0) e.sendRaw(position_of(game) + "\n" + kGo + "\n");
            const auto move = next_move(e);
            if (!move) {
                ADD_FAILURE() << "no answer at ply " << ply;
                return game;
            }
            game.push_back(*move);
            check_record(game, 1, "as answer " + std::to_string(ply + 1) + " came");
        }
        return game;
    }
    static std::optional<std::string> next_move(EngineProcess& e, std::chrono::milliseconds wait = kWait) {
        const auto line = e.waitPrefix("bestmove", wait);
        if (!line) return std::nullopt;
        return line->substr(9, line->find(' ', 9) - 9);
    }
    static std::string position_of(const std::vector<std::string>& game) {
        std::string line = "position startpos moves";
        for (const auto& m : game) line += " " + m;
        return line;
    }
    // The record is whole, holds the first moves of `game`, and lacks at most
    // `may_lack` of its last ones.
    void check_record(const std::vector<std::string>& game, size_t may_lack, const std::string& when) {
        const auto moves = whole_record_moves(record());
        ASSERT_TRUE(moves) << when << ": no whole record:\n" << record();
        ASSERT_LE(moves->size(), game.size()) << when;
        EXPECT_TRUE(std::equal(moves->begin(), moves->end(), game.begin())) << when << "\n" << record();
        EXPECT_LE(game.size() - moves->size(), may_lack)
            << when << ": " << game.size() - moves->size() << " plies behind\n" << record();
    }
};

TEST_F(FastGui, TheRecordKeepsUpWithAnswersReadAsTheyCome) {
    EngineProcess& e = start({"-pgn"});
    sync(e);
    play(e, 40);
}

TEST_F(FastGui, AKillDuringASearchLeavesTheGameBeforeIt) {
    for (const int plies : {1, 12, 25}) {
        std::filesystem::remove(dir_.file("tavrel.pgn"));
        EngineProcess& e = start({"-pgn"});
        sync(e);
        std::vector<std::string> game = play(e, plies);
        ASSERT_EQ(game.size(), static_cast<size_t>(plies));
        // A longer search sent at once, with too little time (under a second)
        // to write the record before it: the kill comes once it runs.
        e.sendRaw(position_of(game) + "\ngo wtime 30000 btime 30000\n");
        ASSERT_TRUE(e.waitPrefix("info depth", kWait)) << plies;
        e.kill();
        // Should the answer have beaten the kill, the record may hold it too.
        const auto late = next_move(e, 100ms);
        if (late) game.push_back(*late);
        check_record(game, late ? 1 : 0, "killed after " + std::to_string(plies) + " plies");
    }
}
// Two engines keeping their records in one folder (a GUI playing Tavrel
// against Tavrel, or two analyses side by side), both rewriting the record
// as fast as they can: neither reports a failure, and every read of the
// record finds one whole game that one of them was given.
TEST_F(BookProcess, TwoEnginesInOneFolderLeaveOneWholeGame) {
    static const char* const moves[] = {"e2e4", "e7e5", "g1f3", "b8c6", "f1b5", "a7a6", "b5a4",
                                        "g8f6", "e1g1", "f8e7", "f1e1", "b7b5", "a4b3"};
    constexpr int kMoves = sizeof moves / sizeof moves[0];
    constexpr int kRounds = 2000;
    std::vector<std::string> games;   // game i: the first i moves
    for (int i = 0; i <= kMoves; ++i) {
        std::string line = "position startpos moves";
        for (int k = 0; k < i; ++k) line = line + " " + moves[k];
        games.push_back(line);
    }
    EngineProcess* engines[2] = {&start({"-pgn"}), &start({"-pgn"})};
    for (EngineProcess* e : engines) {
        e->send(games[0]);
        sync(*e);
    }

    std::atomic<bool> done{false};
    int reads = 0;
    std::vector<std::string> torn;
    std::thread reader([&] {
        while (!done) {
            const std::string text = record();
            ++reads;
            const auto m = whole_record_moves(text);
            const bool known = m && m->size() <= kMoves && std::equal(m->begin(), m->end(), moves);
            if (!known && torn.size() < 5) torn.push_back(text);
        }
    });
    // Every "isready" brings the record up to date; each engine gets its
    // whole run of games in one write, so the two write at the same time.
    for (int n = 0; n < 2; ++n) {
        std::string batch;
        for (int r = 0; r < kRounds; ++r) batch += games[(r * 7 + n * 3) % games.size()] + "\nisready\n";
        engines[n]->sendRaw(batch);
    }
    for (EngineProcess* e : engines)
        for (int r = 0; r < kRounds; ++r) ASSERT_TRUE(e->waitExact("readyok", kWait)) << r;
    done = true;
    reader.join();

    for (EngineProcess* e : engines) {
        std::vector<std::string> unknown;
        for (const auto& line : e->transcript(Stream::Out))
            if (line != "readyok") unknown.push_back(line);
        EXPECT_EQ(unknown.size(), 0u) << "lines a GUI does not know, the first: " << unknown.front();
        e->send("quit");
        ASSERT_TRUE(e->waitExit(kWait));
        EXPECT_EQ(e->transcript(Stream::Err).size(), 1u) << e->transcript(Stream::Err).back();   // the banner
    }
    EXPECT_GT(reads, 0);
    EXPECT_EQ(torn, std::vector<std::string>{}) << "of " << reads << " reads";
    EXPECT_TRUE(whole_record_moves(record())) << record();
    EXPECT_EQ(leftovers(), std::vector<std::string>{});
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
