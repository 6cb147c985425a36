// The front end as a GUI and a console user see it: start-up lines, the "uci"
// reply, the error log, console commands and the status machine.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "zelto_process.h"

using namespace zelto_test;

namespace {

TEST_F(ZeltoTest, StartUpLinesAndUciReply) {
    // The start-up lines on stdout must match exactly; 33554432 bytes is the default Hash of 32
    // MB.
    EngineProcess& e = start();
    const std::vector<std::string> banner = {
        "zelto-0.3a", "a UCI chess engine with a console", "", "",
        "allocating hash...allocated 33554432 bytes=32Mb", "starting threads...", "", "initialized"};
    EXPECT_EQ(e.transcript(Stream::Out), banner);
    e.send("uci");
    std::vector<std::string> lines;
    // The lines collected are those read before the matched line, so "uciok" itself is not among
    // them.
    ASSERT_TRUE(e.waitExact("uciok", kWait, Stream::Out, &lines));
    const std::vector<std::string> expected = {
        "",
        "id name zelto-0.3a",
        "id author the Zelto developers",
        "option name Hash    type spin  default 32 min 1 max 4096",
        "option name Ponder  type check default false",
        "option name SendPv  type check default true",
        "option name UCI_Opponent    type string",
        "option name UCI_EngineAbout type string default zelto by the Zelto developers",
    };
    EXPECT_EQ(lines, expected);
    e.send("isready");
    EXPECT_TRUE(e.waitExact("readyok", kWait));
}

TEST_F(ZeltoTest, FailuresGoToTheErrorLog) {
    EngineProcess& e = startUci();
    // The echo names only the first word of the line, while the error log holds all of it.
    e.send("frobnicate now");
    EXPECT_TRUE(e.waitExact("unknown command: 'frobnicate'", kWait));
    e.send("setoption name Foo value 1");
    // A Hash given with a value, a Hash without one and "Clear Hash" must log no "not supported"
    // line; only the unknown Foo does.
    e.send("setoption name Hash value 2");
    e.send("setoption name Hash");
    e.send("setoption name Clear Hash");
    // The bad move is logged and the moves after it are not played, so the position stops after
    // e2e4.
    e.send("position startpos moves e2e4 xyz e7e5");
    e.send("go depth 1");
    const Answer a = waitAnswer(e);
    EXPECT_TRUE(a.arrived);
    // e7e5 was not played: Black is to move.
    EXPECT_TRUE(a.best.size() == 4 && (a.best[1] == '7' || a.best[1] == '8')) << a.best;
    // No limit at all: an error line, and the search runs on the phase times it has.
    e.send("position startpos");
    // A "go" with no limit is logged but still searches; it is stopped once depth 2 is reported.
    e.send("go");
    ASSERT_TRUE(e.waitPrefix("info depth 2 ", kWait));
    e.send("stop");
    EXPECT_TRUE(waitAnswer(e).arrived);
    e.send("isready");
    // Waiting for "readyok" makes sure every line sent has been handled before the error log is
    // read.
    ASSERT_TRUE(e.waitExact("readyok", kWait));
    const std::string log = errorLog(e);
    EXPECT_NE(log.find("go(): no time/depth/node limit\n"), std::string::npos) << log;
    EXPECT_NE(log.find("unknown uci command: frobnicate now\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Option not supported: Foo\n"), std::string::npos) << log;
    EXPECT_NE(log.find("WARNING invalid move from GUI: xyz\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("Option not supported: Hash"), std::string::npos) << log;
    EXPECT_EQ(log.find("Option not supported: Clear"), std::string::npos) << log;
}

TEST_F(ZeltoTest, ConsoleCommands) {
    EngineProcess& e = start();
    e.send("perft 5");
    const auto perft = e.waitPrefix("perft 5", kWait);
    ASSERT_TRUE(perft);
    // "%-20s  %10.0f ops in ...": the label padded to 20, two blanks, the count in 10.
    const std::string head = std::string("perft 5") + std::string(13, ' ') + "  " + "   4865609 ops in ";
    EXPECT_EQ(perft->rfind(head, 0), 0u) << *perft;
    EXPECT_NE(perft->find(" seconds  ops/ms="), std::string::npos) << *perft;
    e.send("divide 1");
    std::vector<std::string> lines;
    // The divide block runs: its header, 20 move lines of count 1, a closing rule, and then the
    // total; the 22 lines before the total are checked from the end.
    ASSERT_TRUE(e.waitExact("total            20", kWait, Stream::Out, &lines));
    ASSERT_GE(lines.size(), 22u);
    EXPECT_EQ(lines[lines.size() - 22], "----divide---");
    EXPECT_EQ(lines[lines.size() - 21], "a2a4              1");
    EXPECT_EQ(lines.back(), "-------------------");
    e.send("m");
    ASSERT_TRUE(e.waitExact("20 moves", kWait, Stream::Out, &lines));
    // The move list is the line just before the move count.
    EXPECT_EQ(lines.back().rfind("a4/0 a3/0 b4/0 b3/0 ", 0), 0u) << lines.back();
    // "perft 0" gets no checked answer; the "md" answer that follows shows the console reads on
    // after it.
    e.send("perft 0");
    e.send("md 7");
    EXPECT_TRUE(e.waitExact("maxdepth=7", kWait));
    e.send("mt 2");
    EXPECT_TRUE(e.waitExact("maxtime=2.00s", kWait));
    e.send("xyz");
    EXPECT_TRUE(e.waitExact("unknown command: 'xyz'", kWait));
    e.send("Nf6");
    EXPECT_TRUE(e.waitExact("not a move: 'Nf6'", kWait));
    e.send("e2e4");
    // A legal move is answered with the FEN of the new position.
    EXPECT_TRUE(e.waitExact("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1", kWait));
    e.send("fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR x KQkq - 0 1");
    EXPECT_TRUE(e.waitExact("fen: invalid stm: x", kWait, Stream::Err));
    // A refused "fen" writes its message to stderr and prints the position again unchanged, still
    // the one after e2e4.
    EXPECT_TRUE(e.waitExact("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1", kWait));
    // A line that is a bare FEN sets the position, written back with the counters "0 0".
    e.send("8/8/8/8/8/8/8/K6k w - - 0 1");
    EXPECT_TRUE(e.waitExact("8/8/8/8/8/8/8/K6k w - - 0 0", kWait));
    e.send("quit");
    const auto status = e.waitExit(kWait);
    ASSERT_TRUE(status);
    EXPECT_TRUE(status->exited);
    EXPECT_EQ(status->code, 0);
    // Every line typed went into the history file.
    std::ifstream history(e.workdir() + "/.zeltohistory");
    std::stringstream text;
    text << history.rdbuf();
    EXPECT_NE(text.str().find("perft 5\n"), std::string::npos) << text.str();
    EXPECT_NE(text.str().find("quit"), std::string::npos) << text.str();
}

// An empty list when the file cannot be opened.
std::vector<std::string> historyLines(const std::string& dir) {
    std::ifstream in(dir + "/.zeltohistory");
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

// The history file keeps the last 100 lines, in order, however the lines come:
// in one long session, or in short sessions one after another in the same
// directory (each of them far below the limit on its own), ended by "quit" or
// by the end of input.
TEST_F(ZeltoTest, HistoryFileKeepsTheLastLinesInOrder) {
    EngineProcess& e = start();
    for (int i = 1; i <= 250; ++i) e.send("xyz" + std::to_string(i));
    ASSERT_TRUE(e.waitExact("unknown command: 'xyz250'", kWait));
    e.send("quit");
    ASSERT_TRUE(e.waitExit(kWait));
    std::vector<std::string> expected;
    // 250 lines and "quit" make 251; the newest 100 are xyz152 to xyz250, which is 99 lines, plus
    // "quit".
    for (int i = 152; i <= 250; ++i) expected.push_back("xyz" + std::to_string(i));
    expected.push_back("quit");
    EXPECT_EQ(historyLines(e.workdir()), expected);

    char dir[] = "/tmp/zelto-history-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    std::vector<std::string> sent;
    // Each session adds 60 lines: odd sessions type 59 and then "quit", even ones type 60 and end
    // by closing stdin. The total passes 100 in session 2.
    for (int session = 1; session <= 6; ++session) {
        engines_.push_back(std::make_unique<EngineProcess>(ZELTO_BIN, std::vector<std::string>{}, dir));
        EngineProcess& s = *engines_.back();
        ASSERT_TRUE(s.waitExact("initialized", kWait));
        const int typed = session % 2 ? 59 : 60;
        for (int i = 1; i <= typed; ++i) {
            std::string line = "s";
            line += std::to_string(session);
            line += 'x';
            line += std::to_string(i);
            sent.push_back(line);
            s.send(line);
        }
        // Waiting for the echo of the last line makes sure all of them were read before the
        // session ends.
        ASSERT_TRUE(s.waitExact("unknown command: '" + sent.back() + "'", kWait));
        if (session % 2) {
            sent.push_back("quit");
            s.send("quit");
        } else {
            s.closeStdin();
        }
        ASSERT_TRUE(s.waitExit(kWait));
        // After session 1 all 60 lines are kept; from session 2 on, only the newest 100 are.
        const size_t kept = std::min<size_t>(sent.size(), 100);
        EXPECT_EQ(historyLines(dir), std::vector<std::string>(sent.end() - static_cast<long>(kept), sent.end()))
            << "after session " << session;
    }

    // A file left longer by something else is cut when the engine starts,
    // before any line is added: an empty line adds nothing.
    {
        std::ofstream out(std::string(dir) + "/.zeltohistory");
        for (int i = 1; i <= 250; ++i) out << "old" << i << "\n";
    }
    engines_.push_back(std::make_unique<EngineProcess>(ZELTO_BIN, std::vector<std::string>{}, dir));
    EngineProcess& s = *engines_.back();
    ASSERT_TRUE(s.waitExact("initialized", kWait));
    s.send("");
    // Seeing the board's last line shows the empty line was handled before the file is read.
    ASSERT_TRUE(s.waitPrefix("phash=", kWait));  // the last line of the board
    const std::vector<std::string> kept = historyLines(dir);
    ASSERT_EQ(kept.size(), 100u);
    // Of old1 to old250, the cut keeps the newest 100: old151 to old250.
    EXPECT_EQ(kept.front(), "old151");
    EXPECT_EQ(kept.back(), "old250");
    s.send("quit");
    EXPECT_TRUE(s.waitExit(kWait));
    std::filesystem::remove_all(dir);
}

TEST_F(ZeltoTest, BoardDrawingWithHistoryAndIniFile) {
    char dir[] = "/tmp/zelto-ini-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    // A comment line, a key with blanks around it and a line with no "=" must not stop the ini
    // file from loading.
    std::ofstream(std::string(dir) + "/zelto.ini") << "# comment\n depth = 12 \nnoequals\n";
    engines_.push_back(std::make_unique<EngineProcess>(ZELTO_BIN, std::vector<std::string>{}, dir));
    EngineProcess& e = *engines_.back();
    ASSERT_TRUE(e.waitExact("initialized", kWait));
    EXPECT_NE(std::find(e.transcript(Stream::Out).begin(), e.transcript(Stream::Out).end(), "inifile=zelto.ini"),
              e.transcript(Stream::Out).end());
    e.send("e4");
    e.send("e5");
    e.send("Nf3");
    std::vector<std::string> lines;
    // SAN input is accepted by the console; after 1. e4 e5 2. Nf3, Black is to move.
    ASSERT_TRUE(e.waitExact("rnbqkbnr/pppp1ppp/8/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 1 3", kWait, Stream::Out, &lines));
    ASSERT_GE(lines.size(), 20u);
    // The drawing has a top border and then two lines per rank, so the line of rank r is at top +
    // 2 + 2 * (8 - r), which puts rank 1 at top + 16.
    const size_t top = lines.size() - 20;  // the blank line before the drawing
    EXPECT_EQ(lines[top + 1], "   +---+---+---+---+---+---+---+---+");
    // Black pieces are drawn between stars and White ones in brackets, with the game's moves
    // beside the board.
    EXPECT_EQ(lines[top + 2], " 8 |*r*|*n*|*b*|*q*|*k*|*b*|*n*|*r*|   1. e2e4   e7e5  ");
    EXPECT_EQ(lines[top + 3], "   +---+---+---+---+---+---+---+---+   2. Ng1f3  ...");
    EXPECT_EQ(lines[top + 16], " 1 |(R)|(N)|(B)|(Q)|(K)|(B)|   |(R)|  40-40=0 ");
    e.send("quit");
    EXPECT_TRUE(e.waitExit(kWait));
    std::filesystem::remove_all(dir);
}

// Every (status, event) pair: the lines sent (WAIT: until the next bestmove),
// the number of "bestmove" lines in all, the first bestmove when it is fixed,
// and a line the error log must hold.
struct StatusCase {
    // The name is also used as the test's name.
    const char* name;
    // "WAIT" waits for the next bestmove line, "SLEEP" pauses for 500 ms, and any other line is
    // sent to the engine.
    std::vector<std::string> lines;
    // The number of bestmove lines expected in the whole stdout transcript.
    int bestmoves;
    // An empty string leaves the first bestmove unchecked.
    const char* firstBest;
    // An empty string leaves the error log unchecked.
    const char* errorLine;
};

// The status numbers in the messages pair up with the case names: 0 for idle, 2 for searching, 3
// for pondering. A "ponderhit" or a "stop" with no search before it answers "0000" at once.
const std::vector<StatusCase> kStatusCases = {
    {"IdlePosition", {"position startpos", "go depth 1", "WAIT", "position startpos"}, 1, "", ""},
    {"IdleGo", {"position startpos", "go depth 1", "WAIT", "go depth 1"}, 2, "", "Expected current status==POSITION, got 0"},
    {"IdlePonderhit", {"position startpos", "go depth 1", "WAIT", "ponderhit"}, 1, "", ""},
    {"IdleStop", {"position startpos", "go depth 1", "WAIT", "stop"}, 1, "", ""},
    {"PositionPosition", {"position startpos", "position startpos"}, 0, "", ""},
    {"PositionGo", {"position startpos", "go depth 2"}, 1, "", ""},
    {"PositionPonderhit", {"position startpos", "ponderhit"}, 1, "0000",
     "uci:: ponderhit without preceeding go(): send bestmove 0000"},
    {"PositionStop", {"position startpos", "stop"}, 1, "0000", "uci:: stop without preceeding go?"},
    {"SearchingPosition", {"position startpos", "go infinite", "position startpos"}, 1, "",
     "uci::position(): search still running? status=2"},
    {"SearchingGo", {"position startpos", "go infinite", "go depth 1"}, 2, "", "Expected current status==POSITION, got 2"},
    {"SearchingPonderhit", {"position startpos", "go infinite", "ponderhit", "stop"}, 1, "",
     "uci::ponderhit status==SEARCHING, ponderhit ignored"},
    {"SearchingStop", {"position startpos", "go infinite", "stop"}, 1, "", ""},
    {"SearchingEnds", {"position startpos", "go depth 3"}, 1, "", ""},
    {"PonderingPosition", {"position startpos", "go ponder", "position startpos"}, 1, "",
     "uci::position(): search still running? status=3"},
    {"PonderingGo", {"position startpos", "go ponder", "go depth 1"}, 2, "", "Expected current status==POSITION, got 3"},
    {"PonderingPonderhit", {"position startpos", "go ponder wtime 2000 btime 2000", "ponderhit"}, 1, "", ""},
    {"PonderingStop", {"position startpos", "go ponder", "stop"}, 1, "", ""},
    // A ponder search that ends by itself keeps its bestmove for the ponderhit;
    // a late stop then adds nothing.
    {"PonderingEnds", {"position fen 8/8/8/8/8/8/8/K6k w - - 0 1", "go ponder", "SLEEP", "ponderhit", "WAIT", "stop"}, 1,
     "", ""},
};

// Prints a case by its name in test output rather than as raw bytes.
void PrintTo(const StatusCase& c, std::ostream* os) { *os << c.name; }

class StatusMachine : public ZeltoTest, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(StatusMachine, EveryStatusAndEvent) {
    const StatusCase& c = GetParam();
    EngineProcess& e = startUci();
    std::vector<std::string> seen;
    for (const auto& line : c.lines) {
        if (line == "WAIT") {
            ASSERT_TRUE(e.waitPrefix("bestmove", kWait, Stream::Out, &seen)) << c.name;
            seen.push_back("bestmove");
        } else if (line == "SLEEP") {
            std::this_thread::sleep_for(500ms);
        } else {
            e.send(line);
        }
    }
    // Let searches that must end do so, then count.
    for (int i = countPrefix(seen, "bestmove"); i < c.bestmoves; ++i) {
        ASSERT_TRUE(e.waitPrefix("bestmove", kWait, Stream::Out, &seen)) << c.name;
        seen.push_back("bestmove");
    }
    e.send("isready");
    std::vector<std::string> rest;
    ASSERT_TRUE(e.waitExact("readyok", kWait, Stream::Out, &rest));
    // After "readyok", late output is drained so that an extra bestmove would still be counted.
    e.drain(300ms);
    int total = 0;
    std::string first;
    // Counting over the whole transcript rather than the lines seen also catches bestmove lines
    // that no wait consumed.
    for (const auto& l : e.transcript(Stream::Out))
        if (l.rfind("bestmove", 0) == 0) {
            // The second word of a bestmove line is the move.
            if (!total) first = words(l)[1];
            ++total;
        }
    EXPECT_EQ(total, c.bestmoves) << c.name;
    if (*c.firstBest) {
        EXPECT_EQ(first, c.firstBest) << c.name;
    }
    if (*c.errorLine) {
        EXPECT_NE(errorLog(e).find(c.errorLine), std::string::npos) << c.name << "\n" << errorLog(e);
    }
}

// Each instance is named after its case.
INSTANTIATE_TEST_SUITE_P(Pairs, StatusMachine, ::testing::ValuesIn(kStatusCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
