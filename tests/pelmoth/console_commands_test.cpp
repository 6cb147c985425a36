// The console and test commands through the program: reports, set-up,
// move-path counts, the EPD runners, book commands and the default book.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "book_test_util.h"
#include "pelmoth_process.h"

using namespace pelmoth_test;

namespace {

int count_prefix(const std::vector<std::string>& lines, const std::string& prefix) {
    return static_cast<int>(
        std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }));
}

// The FEN of the board display, without the move counters.
std::string board_fen(EngineProcess& e) {
    e.send("");
    for (const auto& l : lines_until_ready(e))
        if (l.rfind("FEN: ", 0) == 0) {
            const auto w = split_words(l.substr(5));
            return w.size() >= 4 ? w[0] + " " + w[1] + " " + w[2] + " " + w[3] : l;
        }
    return "";
}

class ConsoleCommands : public PelmothProcessTest {};

TEST_F(ConsoleCommands, ConsoleSession) {
    EngineProcess& e = start_console();
    // Reports and counts.
    e.send("probe");
    e.send("perft 1");
    e.send("perft 0");
    e.send("perft");
    e.send("see e2e4");
    e.send("see e2e5");
    auto lines = lines_until_ready(e);
    EXPECT_EQ(count_prefix(lines, "Tablebase support not available!"), 1);
    EXPECT_EQ(count_prefix(lines, "20 nodes in "), 1);
    EXPECT_EQ(count_prefix(lines, "result = SEE_GOOD"), 1);
    EXPECT_EQ(lines.size(), 3u);
    // White's queen takes a pawn defended by a pawn.
    lines = replies(e, {"setboard 4k3/8/3p4/4p3/8/8/8/4QK2 w - -", "see Qxe5", "divide 1"});
    EXPECT_EQ(count_prefix(lines, "result = SEE_BAD"), 1);
    EXPECT_EQ(count_prefix(lines, "Qxe5+ = 1"), 1);

    // The colour flip, twice.
    e.send("setboard r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K1R1 w Qkq -");
    const std::string before = board_fen(e);
    e.send("flip");
    EXPECT_EQ(board_fen(e), "r3k1r1/pppbbppp/2n2q1P/1P2p3/3pn3/BN2PNP1/P1PPQPB1/R3K2R b KQq -");
    e.send("flip");
    EXPECT_EQ(board_fen(e), before);

    // The evaluation report: one score and the terms, or the endgame note.
    lines = replies(e, {"setboard rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", "eval"});
    EXPECT_EQ(count_prefix(lines, "eval = "), 1);
    EXPECT_EQ(count_prefix(lines, "Eval assymetry"), 0);
    EXPECT_GT(lines.size(), 5u);
    lines = replies(e, {"setboard 8/8/8/4k3/8/8/8/KR6 w - -", "eval"});
    EXPECT_EQ(count_prefix(lines, "eval = "), 1);
    EXPECT_EQ(count_prefix(lines, "evaluated by endgame knowledge"), 1);

    // A refused FEN leaves the start position.
    e.send("position startpos moves e2e4");
    e.send("setboard 9/9 w - -");
    EXPECT_EQ(count_prefix(lines_until_ready(e), "illegal FEN"), 1);
    EXPECT_EQ(board_fen(e), "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -");

    // EPD perft over the reference counts; missing files are named.
    lines = replies(e, {std::string("epdperft ") + PROJECT_DATA_DIR + "/perft.epd 2", "epdperft no_such_file",
                        "epdperft"});
    EXPECT_EQ(count_prefix(lines, "FAILED"), 0);
    EXPECT_EQ(count_prefix(lines, "Passed: 12/12, Failed 0/12"), 1);
    EXPECT_EQ(count_prefix(lines, "file \"no_such_file\" not found"), 1);

    // Book commands name their mistakes.
    lines = replies(e, {"makebook", "makebook a.pgn b.pmo minscore", "makebook a.pgn b.pmo maxply 2 colour",
                        "mergebook a.pmo", "book"});
    EXPECT_EQ(count_prefix(lines, "syntax:"), 2);
    EXPECT_EQ(count_prefix(lines, "makebook <file_name.pgn> <book_name.pmo> mingames <n> maxply <m>"), 1);
    EXPECT_EQ(count_prefix(lines, "mergebook <book1.pmo> <book2.pmo> <output.pmo>"), 1);
    EXPECT_EQ(count_prefix(lines, "missing value for: minscore"), 1);
    EXPECT_EQ(count_prefix(lines, "missing value for: colour"), 1);
    EXPECT_EQ(count_prefix(lines, "Book moves:"), 0);

    // An EPD test: the mate is found, with its credit; then a new game. The
    // runner stops a solved position at depth 14, a few hundred nodes here,
    // so the time given is only a bound: one that a process left without a
    // processor for a second or two cannot outlast before the first reported
    // iteration (depth 2) is done.
    write_text(e.workdir() + "/mate.epd",
               "6k1/5ppp/8/8/8/8/8/R5K1 w - - bm Ra8#; id \"back rank\"; c0 \"Ra8=10, Kf2=1\";\n"
               "no operation here\n");
    e.send("epdtest mate 20000");
    e.send("epdtest missing");
    lines.clear();
    ASSERT_TRUE(e.waitPrefix("file \"missing\" not found", kWait, Stream::Out, &lines));
    EXPECT_EQ(count_prefix(lines, "  1)"), 1);
    EXPECT_EQ(count_prefix(lines, "     Searching for: Ra8# "), 1);
    EXPECT_EQ(count_prefix(lines, " Found in "), 1);
    EXPECT_EQ(count_prefix(lines, " Partial credit: 10 (total 10 of 10)"), 1);
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
        return l.find("1 of 1 matching") != std::string::npos;
    }));
    EXPECT_EQ(board_fen(e), "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -");

    // "wait" returns at once without a search, and holds the next line back
    // until a running search has given its move.
    e.send("uci");
    ASSERT_TRUE(e.waitExact("uciok", kWait));
    e.send("wait");
    e.send("wait 30");
    EXPECT_TRUE(lines_until_ready(e).empty());
    e.send("go depth 2");
    e.send("wait");
    e.send("isready");
    lines.clear();
    ASSERT_TRUE(e.waitExact("readyok", kWait, Stream::Out, &lines));
    EXPECT_EQ(count_prefix(lines, "bestmove "), 1);
}

// Input that used to crash the program or change the game behind its back.
TEST_F(ConsoleCommands, DeepCountsAndReportsLeaveTheEngineWhole) {
    EngineProcess& e = start_console();
    // A depth no count could reach is refused in words; the engine goes on.
    auto lines = replies(e, {"perft 100000", "divide 65", "perft 2"});
    EXPECT_EQ(count_prefix(lines, "depth 100000 is too large, at most 64"), 1);
    EXPECT_EQ(count_prefix(lines, "depth 65 is too large, at most 64"), 1);
    EXPECT_EQ(count_prefix(lines, "400 nodes in "), 1);
    write_text(e.workdir() + "/deep.epd", "4k3/8/8/8/8/8/8/4K3 w - - 0 1 ;D1 5 ;D100000 1 ;D1 5\n");
    lines = replies(e, {"epdperft deep 100000"});
    EXPECT_EQ(count_prefix(lines, "PASSED - Depth: 1 Nodes: 5,"), 1);
    EXPECT_EQ(count_prefix(lines, "Passed: 1/1, Failed 0/1"), 1);

    // "eval" leaves the game as it was: the en-passant capture stays legal.
    e.send("setboard rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3");
    lines = replies(e, {"eval", "exf6"});
    EXPECT_EQ(count_prefix(lines, "invalid move or command"), 0);
    EXPECT_EQ(board_fen(e), "rnbqkbnr/ppp1p1pp/5P2/3p4/8/8/PPPP1PPP/RNBQKBNR b KQkq -");
    // ... and a late half-move clock is no asymmetry.
    lines = replies(e, {"setboard r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 60 3", "eval"});
    EXPECT_EQ(count_prefix(lines, "eval = "), 1);
    EXPECT_EQ(count_prefix(lines, "Eval assymetry"), 0);
}

// A fresh working folder, removed again afterwards, with a one-move book:
// the default native book.pmo, or a Polyglot book under another name.
class BookFolder {
public:
    BookFolder() {
        make_folder();
        auto start = board(START_FEN);
        write_native_book(path_ + "/book.pmo", {BookEntry{start->state->key, find_move(*start, "b1c3"), 5, 0}});
    }
    BookFolder(const std::string& polyglotName, const char* from, const char* to) {
        make_folder();
        write_text(path_ + "/" + polyglotName, polyglot_record(polyglot_key(*board(START_FEN)), sq(from), sq(to), 0, 1));
    }
    ~BookFolder() { std::filesystem::remove_all(path_); }
    const std::string& path() const { return path_; }

private:
    void make_folder() {
        char pattern[] = "/tmp/pelmoth_book_XXXXXX";
        path_ = ::mkdtemp(pattern);
    }
    std::string path_;
};

TEST_F(ConsoleCommands, TheDefaultBookAnswersWithoutASearch) {
    BookFolder folder;
    engines_.push_back(std::make_unique<EngineProcess>(PELMOTH_BIN, std::vector<std::string>{}, folder.path()));
    EngineProcess& e = *engines_.back();
    const auto startup = lines_until_ready(e);
    EXPECT_EQ(count_prefix(startup, "Opening book: \"book.pmo\" - 1 entries [native]"), 1);
    e.send("book");
    const auto listed = lines_until_ready(e);
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0], "Book moves:");
    EXPECT_EQ(listed[1], "      5 Nc3");
    e.send("uci");
    ASSERT_TRUE(e.waitExact("uciok", kWait));
    e.send("position startpos");
    e.send("go depth 6");
    const Answer a = wait_answer(e);
    EXPECT_EQ(a.best, "b1c3");
    EXPECT_EQ(count_prefix(a.lines, "info multipv"), 0);
    e.send("setoption name OwnBook value false");
    e.send("go depth 2");
    EXPECT_GE(count_prefix(wait_answer(e).lines, "info multipv"), 1);
}

// A GUI user names a book with "Book File" and leaves OwnBook as announced;
// no book.pmo is in the folder. The book then plays: a2a3, which no search
// of the start position would choose, comes without a search.
TEST_F(ConsoleCommands, ABookNamedByTheGuiIsPlayed) {
    BookFolder folder("mine.bin", "a2", "a3");
    engines_.push_back(std::make_unique<EngineProcess>(PELMOTH_BIN, std::vector<std::string>{}, folder.path()));
    EngineProcess& e = *engines_.back();
    EXPECT_EQ(count_prefix(lines_until_ready(e), "Opening book \"book.pmo\" not found"), 1);
    e.send("uci");
    std::vector<std::string> announced;
    ASSERT_TRUE(e.waitExact("uciok", kWait, Stream::Out, &announced));
    EXPECT_EQ(count_prefix(announced, "option name OwnBook type check default true"), 1);
    const auto opened = replies(e, {"setoption name Book File value mine.bin"});
    EXPECT_EQ(count_prefix(opened, "Opening book: \"mine.bin\" - 1 entries [polyglot]"), 1);
    e.send("position startpos");
    e.send("go wtime 60000 btime 60000");
    const Answer a = wait_answer(e);
    EXPECT_EQ(a.best, "a2a3");
    EXPECT_EQ(count_prefix(a.lines, "info multipv"), 0);
}

}  // namespace
