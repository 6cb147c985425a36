// The program as a GUI or a user at a terminal meets it: start-up lines, the
// command table, UCI identification, position set-up, the shape of a search's
// answer, pondering and infinite searches, and input that must not break it.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <set>
#include <string>

#include "pelmoth_process.h"
#include "pelmoth_test_util.h"

using namespace pelmoth_test;

namespace {

bool contains(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

bool any_prefix(const std::vector<std::string>& lines, const std::string& prefix) {
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
}

std::set<std::string> legal_texts(const char* fen) {
    auto pos = board(fen);
    std::set<std::string> out;
    for (Move m : legal_moves(*pos)) out.insert(move_text(m));
    return out;
}

class Protocol : public PelmothProcessTest {};

TEST_F(Protocol, StartUpReportsItsTablesAndProcessors) {
    start_console();
    ASSERT_FALSE(startup_.empty());
    EXPECT_EQ(startup_[0], "Pelmoth Chess v1.0 32-bit");
    EXPECT_TRUE(contains(startup_, "Hash table:   4194304 entries of 16 bytes =   64 MB total"));
    const std::regex cpus("([0-9]+) cpu\\(s\\) detected");
    int found = 0;
    for (const auto& l : startup_) {
        std::smatch m;
        if (std::regex_match(l, m, cpus)) {
            ++found;
            EXPECT_GE(std::stoi(m[1]), 1);
            EXPECT_LE(std::stoi(m[1]), 16);
        }
    }
    EXPECT_EQ(found, 1);
    EXPECT_FALSE(any_prefix(startup_, "DTB"));
}

TEST_F(Protocol, UciAndIsreadyOnOneLine) {
    EngineProcess& e = start_console();
    e.send("uci#isready");
    std::vector<std::string> lines;
    ASSERT_TRUE(e.waitExact("readyok", kWait, Stream::Out, &lines));
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[0], "id name Pelmoth 1.0 32-bit");
    EXPECT_TRUE(any_prefix(lines, "id author "));
    EXPECT_TRUE(contains(lines, "option name Hash type spin default 64 min 16 max 1024"));
    EXPECT_TRUE(contains(lines, "option name Ponder type check default false"));
    EXPECT_TRUE(contains(lines, "option name OwnBook type check default true"));
    EXPECT_TRUE(contains(lines, "option name Book File type string default book.pmo"));
    EXPECT_TRUE(contains(lines, "option name UCI_Chess960 type check default false"));
    EXPECT_TRUE(contains(lines, "option name MultiPV type spin default 1 min 1 max 100"));
    EXPECT_TRUE(any_prefix(lines, "option name Threads type spin default "));
    EXPECT_TRUE(contains(lines, "option name Minimum Split Depth type spin default 6 min 4 max 10"));
    EXPECT_EQ(lines[lines.size() - 2], "option name Clear Hash type button");
    EXPECT_EQ(lines.back(), "uciok");
    for (const auto& l : lines) {
        EXPECT_EQ(l.find("DravonaTb"), std::string::npos) << l;
        EXPECT_EQ(l.find("Tablebase Usage"), std::string::npos) << l;
    }
}

TEST_F(Protocol, EmptyLineShowsTheBoardInConsoleModeOnly) {
    EngineProcess& e = start_console();
    e.send("");
    const auto board = lines_until_ready(e);
    EXPECT_TRUE(contains(board, "8 | r | n | b | q | k | b | n | r |"));
    EXPECT_TRUE(contains(board, "1 | R | N | B | Q | K | B | N | R |"));
    EXPECT_EQ(std::count(board.begin(), board.end(), "  +---+---+---+---+---+---+---+---+"), 9);
    EXPECT_TRUE(any_prefix(board, "Hashkey: c7186aaea371f00c mgpsq: "));
    EXPECT_TRUE(any_prefix(board, "FEN: rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq"));
    e.send("uci");
    ASSERT_TRUE(e.waitExact("uciok", kWait));
    e.send("");
    EXPECT_TRUE(lines_until_ready(e).empty());
}

TEST_F(Protocol, RefusedInputIsNamedAndChangesNothing) {
    EngineProcess& e = start_console();
    e.send("   ");
    e.send("position startpos moves e2e4");
    e.send("position fen junk");
    e.send("position startpos moves e2e4 e7e5 e9e4 g1f3");
    e.send("position");
    const auto lines = lines_until_ready(e);
    EXPECT_TRUE(contains(lines, "invalid move or command: "));
    EXPECT_TRUE(contains(lines, "illegal FEN"));
    EXPECT_TRUE(contains(lines, "illegal move e9e4"));
    // The moves before the refused one stay played, the rest is dropped.
    e.send("");
    EXPECT_TRUE(any_prefix(lines_until_ready(e), "FEN: rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq"));
    e.send("position startpos moves e2e4");
    e.send("position fen junk");
    e.send("");
    EXPECT_TRUE(any_prefix(lines_until_ready(e), "FEN: rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq"));
}

TEST_F(Protocol, TypedMovesPlayInCoordinatesOrSan) {
    EngineProcess& e = start_console();
    e.send("e2e4#Nf6#xyz");
    e.send("");
    const auto lines = lines_until_ready(e);
    EXPECT_TRUE(contains(lines, "invalid move or command: xyz"));
    EXPECT_TRUE(any_prefix(lines, "FEN: rnbqkb1r/pppppppp/5n2/8/4P3/8/PPPP1PPP/RNBQKBNR w KQkq"));
}

TEST_F(Protocol, CommandLineWordsRunAsTheFirstLine) {
    start_console({"position", "startpos", "moves", "e2e4#perft", "1"});
    EXPECT_TRUE(any_prefix(startup_, "20 nodes in "));
}

TEST_F(Protocol, DepthSearchAnswersWithInfoLinesAndALegalMove) {
    EngineProcess& e = start_uci();
    e.send("position startpos");
    e.send("go depth 3");
    const Answer a = wait_answer(e);
    ASSERT_TRUE(a.arrived);
    EXPECT_TRUE(legal_texts(START_FEN).count(a.best)) << a.best;
    int pvLines = 0;
    const std::regex shape(
        "info multipv 1 depth [0-9]+ seldepth [0-9]+ nodes [0-9]+ time [0-9]+ nps [0-9]+ hashfull [0-9]+ tbhits 0 "
        "score (cp -?[0-9]+|mate -?[0-9]+)( lowerbound| upperbound)? pv ([a-h][1-8][a-h][1-8][nbrq]? )+");
    for (const auto& l : a.lines) {
        if (l.rfind("info multipv", 0) != 0) continue;
        ++pvLines;
        EXPECT_TRUE(std::regex_match(l, shape)) << l;
    }
    EXPECT_GE(pvLines, 1);
}

TEST_F(Protocol, StopWithoutASearchPrintsNothing) {
    EngineProcess& e = start_uci();
    e.send("stop");
    e.send("?");
    e.send("ponderhit");
    e.send("wait");
    EXPECT_TRUE(lines_until_ready(e).empty());
}

TEST_F(Protocol, InfiniteSearchAnswersOnlyAfterStop) {
    EngineProcess& e = start_uci();
    e.send("position startpos");
    e.send("go infinite");
    EXPECT_FALSE(e.waitPrefix("bestmove", 700ms));
    e.send("stop");
    const Answer a = wait_answer(e);
    ASSERT_TRUE(a.arrived);
    EXPECT_TRUE(legal_texts(START_FEN).count(a.best)) << a.best;
}

TEST_F(Protocol, PonderSearchAnswersAfterPonderhitOrStop) {
    EngineProcess& e = start_uci();
    e.send("setoption name Ponder value true");
    for (const char* end : {"ponderhit", "stop"}) {
        e.send("position startpos moves e2e4");
        e.send("go ponder wtime 2000 btime 2000");
        EXPECT_FALSE(e.waitPrefix("bestmove", 700ms)) << end;
        e.send(end);
        const Answer a = wait_answer(e);
        ASSERT_TRUE(a.arrived) << end;
        EXPECT_TRUE(legal_texts("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq -").count(a.best)) << a.best;
    }
}

TEST_F(Protocol, RootWithoutMovesAnswersNull) {
    EngineProcess& e = start_uci();
    for (const char* fen : {"7k/6Q1/6K1/8/8/8/8/8 b - -", "7k/5Q2/6K1/8/8/8/8/8 b - -"}) {
        e.send(std::string("position fen ") + fen);
        e.send("go depth 3");
        const Answer a = wait_answer(e);
        ASSERT_TRUE(a.arrived) << fen;
        EXPECT_EQ(a.best, "null") << fen;
    }
}

TEST_F(Protocol, SearchmovesRestrictTheRoot) {
    EngineProcess& e = start_uci();
    e.send("position startpos");
    e.send("go searchmoves a2a3 depth 2");
    EXPECT_EQ(wait_answer(e).best, "a2a3");
    // A word that is no move ends the list and is read as a keyword, which
    // takes the word after it.
    e.send("go searchmoves h2h3 b1a3 junk 99 depth 1");
    const Answer a = wait_answer(e);
    EXPECT_TRUE(a.best == "h2h3" || a.best == "b1a3") << a.best;
}

TEST_F(Protocol, CastlingTextFollowsTheChess960Option) {
    EngineProcess& e = start_uci();
    e.send("position fen 4k3/8/8/8/8/8/8/4K2R w K -");
    e.send("go searchmoves e1g1 depth 1");
    EXPECT_EQ(wait_answer(e).best, "e1g1");
    e.send("setoption name UCI_Chess960 value true");
    e.send("position fen 4k3/8/8/8/8/8/8/4K2R w K -");
    e.send("go searchmoves e1h1 depth 1");
    EXPECT_EQ(wait_answer(e).best, "e1h1");
}

TEST_F(Protocol, ConsoleSearchEndsWithSanAndStatistics) {
    EngineProcess& e = start_console();
    e.send("go depth 2");
    std::vector<std::string> lines;
    ASSERT_TRUE(e.waitPrefix("phash: ", kWait, Stream::Out, &lines));
    const auto best = std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("bestmove ", 0) == 0; });
    ASSERT_NE(best, lines.end());
    auto pos = board(START_FEN);
    std::set<std::string> sans;
    for (Move m : legal_moves(*pos)) sans.insert("bestmove " + san_text(m, *pos));
    EXPECT_TRUE(sans.count(*best)) << *best;
    EXPECT_TRUE(any_prefix(lines, "time: "));
}

TEST_F(Protocol, HostileInputLeavesTheEngineUsable) {
    EngineProcess& e = start_uci();
    e.send("position");
    e.send("go wtime -5 btime -99999999999999999999 winc 99999999999999999999 movestogo -3");
    ASSERT_TRUE(wait_answer(e).arrived);
    e.send("position startpos");
    e.send("go wtime 99999999999999999999 btime 99999999999999999999 winc 99999999999999999999 movestogo 1");
    const bool early = e.waitPrefix("bestmove", 300ms).has_value();
    e.send("stop");
    if (!early) {
        ASSERT_TRUE(wait_answer(e).arrived);
    }
    e.send(std::string(10000, 'x'));
    e.send("setoption name " + std::string(3000, 'n') + " value " + std::string(3000, 'v'));
    e.send("go searchmoves" + std::string(300 * 5, ' ') + " depth 1");
    ASSERT_TRUE(wait_answer(e).arrived);
    // 600 reversible moves: the knights shuffle out and back.
    std::string moves;
    for (int i = 0; i < 150; ++i) moves += " g1f3 g8f6 f3g1 f6g8";
    e.send("position startpos moves" + moves);
    e.send("go depth 2");
    const Answer a = wait_answer(e);
    ASSERT_TRUE(a.arrived);
    EXPECT_TRUE(legal_texts(START_FEN).count(a.best)) << a.best;
    EXPECT_TRUE(e.running());
}

TEST_F(Protocol, EndOfInputDuringASearchEndsTheProgram) {
    EngineProcess& e = start_uci();
    e.send("go infinite");
    e.closeStdin();
    const auto status = e.waitExit(kWait);
    ASSERT_TRUE(status);
    EXPECT_TRUE(status->exited);
    EXPECT_EQ(status->code, 0);
    EXPECT_TRUE(any_prefix(e.transcript(Stream::Out), "bestmove "));
}

}  // namespace
