// The UCI dialogue that needs no search: the option list, readiness and the
// memory it sizes, options, positions and the words UCI mode ignores.
#include <algorithm>
#include <string>
#include <vector>

#include "interface/options.h"
#include "interface/protocols.h"
#include "base/settings.h"
#include "interface_session.h"
#include "tablebases/tb_settings.h"

namespace dravona::test {
namespace {

// The memory options are held to the limits they announce (the tables are
// sized from them), and "isready" gives the tablebase cache the size that
// "DravonaTbCache" asks for.
TEST(DravonaUciMemory, OptionsKeepTheirLimitsAndIsreadySizesTheCache) {
    const int mode = GUI_mode;
    GUI_mode = MODE_UCI;
    struct Case {
        const char* name;
        const char* value;
        int held;
    } cases[] = {
        {"Hash", "2000000", 1024}, {"Hash", "1", 8},  {"Hash", "64", 64},
        {"DravonaTbCache", "5000", 1024}, {"DravonaTbCache", "0", 1}, {"DravonaTbCache", "32", 32},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(option_process(c.name, c.value), 1) << c.name;
        const int now = std::string(c.name) == "Hash" ? Total_allocation_mem.load() : TB_cache_size_MiB;
        EXPECT_EQ(now, c.held) << c.name << " " << c.value;
    }
    option_process("Hash", "16");
    const command_entry* row = uci_list;
    while (row->word && std::string(row->word) != "isready") ++row;
    ASSERT_NE(row->word, nullptr);
    testing::internal::CaptureStdout();
    row->handler(command_args{nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "", nullptr});
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "readyok\n");
    EXPECT_EQ(TB_cache_size.load(), u64{32} << 20);
    GUI_mode = mode;
}

class DravonaUci : public DravonaProcess {
protected:
    // Sends isready and hands back the lines before its answer.
    std::vector<std::string> ready(EngineProcess& e) {
        e.send("isready");
        std::vector<std::string> lines;
        EXPECT_TRUE(e.waitExact("readyok", kWait, Stream::Out, &lines));
        return lines;
    }
};

TEST_F(DravonaUci, UciReplyIsExact) {
    EngineProcess& e = start({"-u"});
    e.send("uci");
    std::vector<std::string> lines;
    ASSERT_TRUE(e.waitExact("uciok", kWait, Stream::Out, &lines));
    std::vector<std::string> got;
    for (const auto& l : lines)
        if (l.rfind("id ", 0) == 0 || l.rfind("option ", 0) == 0) got.push_back(l);
    const std::vector<std::string> expected = {
        "id name Dravona v0.86",
        "id author the Dravona developers",
        "option name Ponder type check default false",
        "option name OwnBook type check default false",
        "option name Hash type spin default 16 min 8 max 1024",
        "option name Cores type spin default 1 min 1 max 16",
        "option name Mute_plies type spin default 1 min 1 max 64",
        "option name Terse_plies type spin default 1 min 1 max 64",
        "option name Current move info type check default false",
        "option name Book use type check default false",
        "option name Book file 1 type string default ",
        "option name Book file 2 type string default ",
        "option name Book Restart type button ",
        "option name Log type check default false",
        "option name Log files (max) type spin default 10 min 1 max 100",
        "option name Log Path type string default ",
        "option name SMP width (min) type spin default 1 min 0 max 5",
        "option name SMP depth (min) type spin default 4 min 0 max 10",
        "option name Nullmove type check default true",
        "option name Consider lag type check default true",
        "option name DravonaTbPath type string default ",
        "option name DravonaTbCache type spin default 8 min 1 max 1024",
        "option name DravonaTbScheme type combo default none var none var cp1 var cp2 var cp3 var cp4",
        "option name TB Endgame type combo default none var Dravona var none",
        "option name TB probing hard depth type spin default 4 min 0 max 10",
        "option name TB probing soft depth type spin default 2 min 0 max 10",
        "option name TB Restart type button ",
        "option name TB pouncing mode type check default false",
        "option name TB long output type check default false",
    };
    EXPECT_EQ(got, expected);
    quit(e);
}

TEST_F(DravonaUci, OptionsSetWithoutRegardToCaseAndShowInTheList) {
    EngineProcess& e = start_uci();
    ready(e);
    e.send("setoption name mute_PLIES value 7");
    e.send("setoption name Nullmove value false");
    e.send("setoption name Book file 1 value  my book.bin  ");
    e.send("setoption name DravonaTbScheme value cp2");
    e.send("setoption name Nullmove value yes");          // refused: not a check value
    e.send("setoption name No Such Option value 1");
    // A text longer than the option holds is refused, not cut: the path
    // keeps the 255 characters it was given before.
    e.send("setoption name Log Path value " + std::string(255, 'p'));
    e.send("setoption name Log Path value " + std::string(256, 'q'));
    e.send("setoption name Log Path value " + std::string(5000, 'r'));
    e.send("setoption");
    e.send("uci");
    std::vector<std::string> lines;
    ASSERT_TRUE(e.waitExact("uciok", kWait, Stream::Out, &lines));
    auto has = [&](const std::string& l) { return std::count(lines.begin(), lines.end(), l) == 1; };
    EXPECT_TRUE(has("info string Log Path: <value longer than 255 characters refused>"));
    EXPECT_TRUE(has("info string setoption refused: the line is longer than 4095 characters"));
    EXPECT_TRUE(has("info string No Such Option: <Option Not Recognized>"));
    EXPECT_TRUE(has("option name Mute_plies type spin default 7 min 1 max 64"));
    EXPECT_TRUE(has("option name Nullmove type check default false"));
    EXPECT_TRUE(has("option name Book file 1 type string default my book.bin"));
    EXPECT_TRUE(has("option name DravonaTbScheme type combo default cp2 var none var cp1 var cp2 var cp3 var cp4"));
    EXPECT_TRUE(has("option name Log Path type string default " + std::string(255, 'p')));
    quit(e);
}

TEST_F(DravonaUci, FirstIsreadySizesTheTablesLaterOnesOnlyAfterAHashChange) {
    WorkDir dir;
    write_file(dir / "dravona.ini.txt", "log = on\nallow_memory_override_by_gui = off\n");
    {
        EngineProcess& e = start_uci(dir.path.string());
        ready(e);
        ready(e);
        e.send("setoption name Hash value 32");
        ready(e);
        quit(e);
    }
    const std::string log = read_file(dir / "log0001.txt");
    // One allocation at the first isready; the Hash change is ignored.
    int allocations = 0;
    for (size_t p = log.find("allocating hash"); p != std::string::npos; p = log.find("allocating hash", p + 1))
        ++allocations;
    EXPECT_EQ(allocations, 1) << log;

    write_file(dir / "dravona.ini.txt", "log = on\n");
    {
        EngineProcess& e = start_uci(dir.path.string());
        ready(e);
        e.send("setoption name Hash value 32");
        ready(e);
        ready(e);
        quit(e);
    }
    const std::string log2 = read_file(dir / "log0002.txt");
    allocations = 0;
    for (size_t p = log2.find("Success allocating hash"); p != std::string::npos;
         p = log2.find("Success allocating hash", p + 1))
        ++allocations;
    EXPECT_EQ(allocations, 2) << log2;
}

TEST_F(DravonaUci, PositionErrorsAndIgnoredWords) {
    EngineProcess& e = start_uci();
    ready(e);
    e.send("position");
    ASSERT_TRUE(e.waitExact("Error (Error in UCI position): ", kWait));
    e.send("position midgame");
    ASSERT_TRUE(e.waitExact("Error (Error in UCI position): ", kWait));
    e.send("position fen this is no fen");
    e.send("hello");
    e.send("xboard");
    e.send("go_nowhere 7");
    const auto lines = ready(e);
    for (const auto& l : lines) EXPECT_EQ(l.rfind("Error", 0), std::string::npos) << l;
    // A FEN that does not load leaves the start position.
    e.send("d");
    std::vector<std::string> board;
    ASSERT_TRUE(e.waitPrefix("| R N B Q K B N R |", kWait, Stream::Out, &board));
    quit(e);
}

TEST_F(DravonaUci, PositionMovesStopAtTheFirstIllegalOne) {
    EngineProcess& e = start_uci();
    ready(e);
    e.send("position startpos moves e2e4 e2e4 d7d5");
    ASSERT_TRUE(e.waitExact("Error (Error in UCI position): ", kWait));
    e.send("d");
    std::vector<std::string> board;
    ASSERT_TRUE(e.waitPrefix("| R N B Q K B N R |", kWait, Stream::Out, &board));
    // e2e4 stays played, d7d5 is not: Black is to move with the pawn on e4.
    EXPECT_EQ(std::count(board.begin(), board.end(), "| r n b q k b n r | [Black]"), 1);
    EXPECT_EQ(std::count(board.begin(), board.end(), "| . . . . P . . . |    ep: -"), 1);
    // A four-field FEN takes its moves as if the counters were given.
    e.send("position fen 4k3/8/8/8/8/8/8/4K2R w K - moves e1g1 e8d7");
    e.send("d");
    board.clear();
    ASSERT_TRUE(e.waitPrefix("| . . . . . R K . |", kWait, Stream::Out, &board));
    EXPECT_EQ(std::count(board.begin(), board.end(), "| . . . k . . . . |"), 1);
    quit(e);
}

// A "position" line longer than a command line may be (a game past about
// 815 plies) is refused whole with an info line: the position set before it
// stays, never the one its head would set. A line of 4095 characters is
// still taken.
TEST_F(DravonaUci, OverlongPositionLineIsRefusedAndThePositionKept) {
    EngineProcess& e = start_uci();
    ready(e);
    e.send("position startpos moves e2e4");
    // The head of 4095 characters ends at a move: it would set the position
    // after e2e4 e7e5 and 203 rounds of knights out and home.
    std::string line = "position  startpos moves e2e4 e7e5";
    const char* cycle[4] = {"g1f3", "g8f6", "f3g1", "f6g8"};
    for (int i = 0; i < 1000; ++i) line += std::string(" ") + cycle[i % 4];
    e.send(line);
    e.send("d");
    std::vector<std::string> board;
    ASSERT_TRUE(e.waitPrefix("| R N B Q K B N R |", kWait, Stream::Out, &board));
    EXPECT_EQ(std::count(board.begin(), board.end(), "| r n b q k b n r | [Black]"), 1);
    EXPECT_EQ(std::count(board.begin(), board.end(), "| . . . . P . . . |    ep: -"), 1);
    EXPECT_EQ(std::count(board.begin(), board.end(),
                         "info string position refused: the line is longer than 4095 characters"),
              1);
    for (const auto& l : board) EXPECT_EQ(l.rfind("Error", 0), std::string::npos) << l;
    // The longest line taken: 4095 characters, the last move whole.
    std::string longest = "position startpos moves e2e4 e7e5";
    for (int i = 0; i < 812; ++i) longest += std::string(" ") + cycle[i % 4];
    longest += std::string(4095 - longest.size(), ' ');
    ASSERT_EQ(longest.size(), 4095u);
    e.send(longest);
    e.send("d");
    board.clear();
    ASSERT_TRUE(e.waitExact("| R N B Q K B N R | [White]", kWait, Stream::Out, &board));
    EXPECT_EQ(std::count(board.begin(), board.end(), "| r n b q k b n r |"), 1);
    EXPECT_EQ(std::count(board.begin(), board.end(), "| . . . . p . . . |    Castling: KQkq"), 1);
    for (const auto& l : board) EXPECT_EQ(l.rfind("info string", 0), std::string::npos) << l;
    quit(e);
}

TEST_F(DravonaUci, OnlyMoveAndNoMoveAnswerWithoutASearch) {
    EngineProcess& e = start_uci();
    ready(e);
    e.send("position fen k7/2Q5/7p/8/8/8/8/K7 b - - 0 1");
    e.send("go wtime 100 btime 100");
    ASSERT_TRUE(e.waitExact("bestmove h6h5", kWait));
    e.send("position fen k7/2Q5/8/8/8/8/8/K7 b - - 0 1");
    e.send("go depth 3");
    ASSERT_TRUE(e.waitExact("bestmove 0000", kWait));
    e.send("position fen k7/1Q6/1K6/8/8/8/8/8 b - - 0 1");
    e.send("go infinite");
    e.send("isready");
    ASSERT_TRUE(e.waitExact("readyok", kWait));
    e.send("stop");
    ASSERT_TRUE(e.waitExact("bestmove 0000", kWait));
    quit(e);
}

// Words that reach a search just as it starts: the engine answers, stops and
// keeps its game record and clock to itself (the sanitizer builds see any
// race on them).
TEST_F(DravonaUci, NewGameAndReadinessWhileASearchStarts) {
    EngineProcess& e = start_uci();
    ready(e);
    for (int round = 0; round < 8; ++round) {
        e.send("position startpos moves e2e4");
        e.send("go infinite");
        e.send("ucinewgame");
        ready(e);
        e.send("stop");
        ASSERT_TRUE(e.waitPrefix("bestmove", kWait)) << round;
    }
    quit(e);
}

}  // namespace
}  // namespace dravona::test
