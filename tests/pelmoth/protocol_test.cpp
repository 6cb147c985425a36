// The program as a GUI or a user at a terminal meets it: start-up lines, the
// command table, UCI identification, position set-up, the shape of a search's
// answer, pondering and infinite searches, and input that must not break it.
// Each test is one session, since a start of the program is the dear part.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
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

bool is_number(const std::string& w) {
    return !w.empty() && std::all_of(w.begin() + (w[0] == '-'), w.end(), [](char c) { return c >= '0' && c <= '9'; }) &&
           w != "-";
}

bool is_move_text(const std::string& w) {
    auto square = [&](size_t i) { return w[i] >= 'a' && w[i] <= 'h' && w[i + 1] >= '1' && w[i + 1] <= '8'; };
    return (w.size() == 4 || (w.size() == 5 && std::string("nbrq").find(w[4]) != std::string::npos)) && square(0) &&
           square(2);
}

// "info multipv 1 depth D seldepth S nodes N time T nps P hashfull H tbhits 0
// score (cp|mate) X [lowerbound|upperbound] pv M1 M2 ... " with a blank at the end.
bool has_info_shape(const std::string& line) {
    const auto w = split_words(line);
    const char* keys[] = {"info", "multipv", "", "depth", "", "seldepth", "", "nodes", "", "time", "", "nps", "",
                          "hashfull", "", "tbhits", "", "score"};
    if (w.size() < 22 || line.back() != ' ') return false;
    for (size_t i = 0; i < 18; ++i)
        if (*keys[i] ? w[i] != keys[i] : !is_number(w[i])) return false;
    if (w[1 + 1] != "1" || w[16] != "0" || (w[18] != "cp" && w[18] != "mate") || !is_number(w[19])) return false;
    size_t i = 20;
    if (w[i] == "lowerbound" || w[i] == "upperbound") ++i;
    if (i >= w.size() || w[i] != "pv" || i + 1 >= w.size()) return false;
    return std::all_of(w.begin() + static_cast<long>(i) + 1, w.end(), is_move_text);
}

std::set<std::string> legal_texts(const char* fen) {
    auto pos = board(fen);
    std::set<std::string> out;
    for (Move m : legal_moves(*pos)) out.insert(move_text(m));
    return out;
}

class Protocol : public PelmothProcessTest {};

TEST_F(Protocol, ConsoleSession) {
    // The command-line words run first, as one line with "#" between commands.
    EngineProcess& e = start_console({"position", "startpos", "moves", "e2e4#perft", "1"});
    ASSERT_FALSE(startup_.empty());
    EXPECT_EQ(startup_[0], "Pelmoth Chess v1.0 32-bit");
    EXPECT_TRUE(contains(startup_, "Hash table:   4194304 entries of 16 bytes =   64 MB total"));
    int found = 0;
    for (const auto& l : startup_) {
        const auto w = split_words(l);
        if (w.size() != 3 || w[1] != "cpu(s)" || w[2] != "detected" || !is_number(w[0])) continue;
        ++found;
        EXPECT_GE(std::stoi(w[0]), 1);
        EXPECT_LE(std::stoi(w[0]), 16);
    }
    EXPECT_EQ(found, 1);
    EXPECT_FALSE(any_prefix(startup_, "DTB"));
    EXPECT_TRUE(any_prefix(startup_, "20 nodes in "));

    // An empty line shows the board.
    e.send("position startpos");
    e.send("");
    auto lines = lines_until_ready(e);
    EXPECT_TRUE(contains(lines, "8 | r | n | b | q | k | b | n | r |"));
    EXPECT_TRUE(contains(lines, "1 | R | N | B | Q | K | B | N | R |"));
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "  +---+---+---+---+---+---+---+---+"), 9);
    EXPECT_TRUE(any_prefix(lines, "Hashkey: c7186aaea371f00c mgpsq: "));
    EXPECT_TRUE(any_prefix(lines, "FEN: rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq"));

    // Refused input is named; what came before it stays.
    lines = replies(e, {"   ", "position startpos moves e2e4", "position fen junk", ""});
    EXPECT_TRUE(contains(lines, "invalid move or command: "));
    EXPECT_TRUE(contains(lines, "illegal FEN"));
    EXPECT_TRUE(any_prefix(lines, "FEN: rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq"));
    lines = replies(e, {"position startpos moves e2e4 e7e5 e9e4 g1f3", "position", ""});
    EXPECT_TRUE(contains(lines, "illegal move e9e4"));
    EXPECT_TRUE(any_prefix(lines, "FEN: rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq"));

    // Typed moves, in coordinates or SAN.
    lines = replies(e, {"position startpos", "e2e4#Nf6#xyz", ""});
    EXPECT_TRUE(contains(lines, "invalid move or command: xyz"));
    EXPECT_TRUE(any_prefix(lines, "FEN: rnbqkb1r/pppppppp/5n2/8/4P3/8/PPPP1PPP/RNBQKBNR w KQkq"));

    // A console search ends with its move in SAN and the statistics.
    e.send("position startpos");
    e.send("go depth 2");
    lines.clear();
    ASSERT_TRUE(e.waitPrefix("phash: ", kWait, Stream::Out, &lines));
    const auto best = std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("bestmove ", 0) == 0; });
    ASSERT_NE(best, lines.end());
    auto pos = board(START_FEN);
    std::set<std::string> sans;
    for (Move m : legal_moves(*pos)) sans.insert("bestmove " + san_text(m, *pos));
    EXPECT_TRUE(sans.count(*best)) << *best;
    EXPECT_TRUE(any_prefix(lines, "time: "));

    // In UCI mode the empty line shows nothing.
    e.send("uci");
    ASSERT_TRUE(e.waitExact("uciok", kWait));
    e.send("");
    EXPECT_TRUE(lines_until_ready(e).empty());
}

TEST_F(Protocol, UciSession) {
    EngineProcess& e = start_console();
    e.send("uci#isready");
    std::vector<std::string> lines;
    ASSERT_TRUE(e.waitExact("readyok", kWait, Stream::Out, &lines));
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[0], "id name Pelmoth 1.0 32-bit");
    EXPECT_TRUE(any_prefix(lines, "id author "));
    for (const char* option : {"option name Hash type spin default 64 min 16 max 1024",
                               "option name Ponder type check default false",
                               "option name OwnBook type check default true",
                               "option name Book File type string default book.pmo",
                               "option name UCI_Chess960 type check default false",
                               "option name MultiPV type spin default 1 min 1 max 100",
                               "option name Minimum Split Depth type spin default 6 min 4 max 10"})
        EXPECT_TRUE(contains(lines, option)) << option;
    EXPECT_TRUE(any_prefix(lines, "option name Threads type spin default "));
    EXPECT_EQ(lines[lines.size() - 2], "option name Clear Hash type button");
    EXPECT_EQ(lines.back(), "uciok");
    for (const auto& l : lines) {
        EXPECT_EQ(l.find("DravonaTb"), std::string::npos) << l;
        EXPECT_EQ(l.find("Tablebase Usage"), std::string::npos) << l;
    }

    // Nothing to stop: nothing printed.
    for (const char* quiet : {"stop", "?", "ponderhit", "wait", "setoption name DravonaTbCache value 64"}) e.send(quiet);
    EXPECT_TRUE(lines_until_ready(e).empty());

    // A depth search: progress lines that end in a blank, then a legal move.
    e.send("position startpos");
    e.send("go depth 3");
    Answer a = wait_answer(e);
    ASSERT_TRUE(a.arrived);
    EXPECT_TRUE(legal_texts(START_FEN).count(a.best)) << a.best;
    int pvLines = 0;
    for (const auto& l : a.lines) {
        if (l.rfind("info multipv", 0) != 0) continue;
        ++pvLines;
        EXPECT_TRUE(has_info_shape(l)) << l;
    }
    EXPECT_GE(pvLines, 1);

    // Roots without a move: mated, then stalemated.
    for (const char* fen : {"7k/6Q1/6K1/8/8/8/8/8 b - -", "7k/5Q2/6K1/8/8/8/8/8 b - -"}) {
        e.send(std::string("position fen ") + fen);
        e.send("go depth 3");
        EXPECT_EQ(wait_answer(e).best, "null") << fen;
    }

    // searchmoves: only the listed moves; a word that is no move ends the list
    // and is read as a keyword, which takes the word after it.
    e.send("position startpos");
    e.send("go searchmoves a2a3 depth 2");
    EXPECT_EQ(wait_answer(e).best, "a2a3");
    e.send("go searchmoves h2h3 b1a3 junk 99 depth 2");
    a = wait_answer(e);
    EXPECT_TRUE(a.best == "h2h3" || a.best == "b1a3") << a.best;

    // Castling text: king to its square, or king takes rook under Chess960.
    e.send("position fen 4k3/8/8/8/8/8/8/4K2R w K -");
    e.send("go searchmoves e1g1 depth 1");
    EXPECT_EQ(wait_answer(e).best, "e1g1");
    e.send("setoption name UCI_Chess960 value true");
    e.send("position fen 4k3/8/8/8/8/8/8/4K2R w K -");
    e.send("go searchmoves e1h1 depth 1");
    EXPECT_EQ(wait_answer(e).best, "e1h1");
}

TEST_F(Protocol, SearchesThatWaitForTheGui) {
    EngineProcess& e = start_uci();
    e.send("position startpos");
    e.send("go infinite");
    EXPECT_FALSE(e.waitPrefix("bestmove", 700ms));
    // "wait 300" gives up after 300 ms from the command, the search still running.
    const auto waitSent = std::chrono::steady_clock::now();
    e.send("wait 300");
    std::vector<std::string> waited;
    e.send("isready");
    ASSERT_TRUE(e.waitExact("readyok", kWait, Stream::Out, &waited));
    EXPECT_GE(std::chrono::steady_clock::now() - waitSent, 290ms);
    EXPECT_FALSE(std::any_of(waited.begin(), waited.end(), [](const std::string& l) { return l.rfind("bestmove", 0) == 0; }));
    e.send("stop");
    Answer a = wait_answer(e);
    ASSERT_TRUE(a.arrived);
    EXPECT_TRUE(legal_texts(START_FEN).count(a.best)) << a.best;

    e.send("setoption name Ponder value true");
    for (const char* end : {"ponderhit", "stop"}) {
        e.send("position startpos moves e2e4");
        e.send("go ponder wtime 2000 btime 2000");
        EXPECT_FALSE(e.waitPrefix("bestmove", 700ms)) << end;
        e.send(end);
        a = wait_answer(e);
        ASSERT_TRUE(a.arrived) << end;
        EXPECT_TRUE(legal_texts("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq -").count(a.best)) << a.best;
    }
}

TEST_F(Protocol, HostileInputLeavesTheEngineUsable) {
    EngineProcess& e = start_uci();
    e.send("position");
    e.send("go wtime -5 btime -99999999999999999999 winc 99999999999999999999 movestogo -3");
    ASSERT_TRUE(wait_answer(e).arrived);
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
    // The end of input during a search ends the program after the move.
    e.send("go infinite");
    e.closeStdin();
    EXPECT_TRUE(wait_answer(e).arrived);
    const auto status = e.waitExit(kWait);
    ASSERT_TRUE(status);
    EXPECT_TRUE(status->exited);
    EXPECT_EQ(status->code, 0);
}

}  // namespace
