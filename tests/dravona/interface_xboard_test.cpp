// The xboard dialogue and console words that need no search: features,
// time-control parsing, settings, position set-up, pause and perft.
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "interface_session.h"

namespace dravona::test {
namespace {

class DravonaXboard : public DravonaProcess {
protected:
    EngineProcess& start_xb(const std::vector<std::string>& args = {}, const std::string& dir = "") {
        EngineProcess& e = start(args, dir);
        e.send("xboard");
        EXPECT_TRUE(e.waitExact("feature done=0", kWait));
        answer(e, "");
        return e;
    }
};

TEST_F(DravonaXboard, ProtoverAnnouncesFeaturesOptionsAndNameInOrder) {
    EngineProcess& e = start_xb();
    std::vector<std::string> lines = answer(e, "protover 2");
    const std::vector<std::string> head = {
        "feature done=0", "feature ping=1", "feature setboard=1", "feature playother=1", "feature usermove=1",
        "feature time=1", "feature reuse=1", "feature analyze=1", "feature variants=\"normal\"",
        "feature colors=0", "feature name=1", "feature sigint=0", "feature sigterm=0", "feature smp=1",
        "feature egt=\"dravona\"", "feature sn=1", "feature nps=1", "feature memory=1",
        "feature option=\"Engine -string Dravona v0.86\"",
        "feature option=\"Ponder -combo *Set by GUI /// Always On /// Always Off\""};
    ASSERT_GE(lines.size(), head.size() + 3);
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + static_cast<long>(head.size())), head);
    const size_t n = lines.size();
    EXPECT_EQ(lines[n - 4], "feature option=\"Save -save \"");
    EXPECT_EQ(lines[n - 3], "feature myname=\"Dravona v0.86\"");
    EXPECT_EQ(lines[n - 2], "feature san=0");
    EXPECT_EQ(lines[n - 1], "feature done=1");
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "feature option=\"TB Compression -combo *none /// cp1 /// cp2 /// cp3 /// cp4\""), 1);
    quit(e);
}

TEST_F(DravonaXboard, RefusedArgumentsAnswerWithTheRowsError) {
    EngineProcess& e = start_xb();
    struct Case {
        const char* command;
        std::vector<std::string> lines;
    } cases[] = {
        {"level 40 5 0", {}},
        {"level 0 2:30 12", {}},
        {"level 0 :30 1", {"Error (Wrong parameters): "}},
        {"level 0 5: 1", {"Error (Wrong parameters): "}},
        {"level 0 1:2:3 1", {"Error (Wrong parameters): "}},
        // Figures beyond the clock's range, or with text after the number.
        {"level 2147483647 2:99999999999 1e9", {"Error (Wrong parameters): "}},
        {"level 10001 5 0", {"Error (Wrong parameters): "}},
        {"level 10000 100000 6000000", {}},
        {"level 0 100001 0", {"Error (Wrong parameters): "}},
        {"level 0 5 6000001", {"Error (Wrong parameters): "}},
        {"level 0 5:60 0", {"Error (Wrong parameters): "}},
        {"level 0 5:59 0", {}},
        {"level 0 -5 0", {"Error (Wrong parameters): "}},
        {"level 0 5 1e9", {"Error (Wrong parameters): "}},
        {"level 40x 5 0", {"Error (Wrong parameters): "}},
        {"level 40", {"Error (Wrong parameters): "}},
        {"st x", {"Error (Wrong parameters): "}},
        {"sd", {"Error (Wrong parameters): "}},
        {"nps x", {"Error:"}},
        {"book maybe", {"Error (Wrong parameters): "}},
        {"kibitz maybe", {"Error (Invalid parameter): "}},
        {"kibitz off", {}},
        {"screenwidth 74", {"Error (Invalid parameter): ", "Valid range is 75 or higher"}},
        {"screenwidth 75", {}},
        {"smpwidth 65", {"Error (Invalid parameter): ", "Valid range is 0 to 64"}},
        {"testbail 0", {"Error (Invalid parameter): ", "Valid range is 1 or bigger"}},
        {"cores x", {"Error (Invalid parameter): "}},
        {"cores 0", {}},
        {"cores 40", {}},
        {"include e2e5", {"Error (Invalid parameter): "}},
        {"include e2e4 d2d4", {}},
        {"exclude none", {}},
        {"e2e5", {"Error (Illegal move): e2e5"}},
        {"usermove e2e5", {"Error (Illegal move): e2e5"}},
        {"hello", {"Error (unknown command): hello"}},
        {"sn 99999999999999999999999", {}},
        {"egtpath other /tmp", {}},
        {"memory 0", {"Error:"}},
        {"option Nullmove=maybe", {"telluser Nullmove: <Option Not Recognized>"}},
        {"option hash=1", {"telluser hash: <Option Not Recognized>"}},
        {"option", {"telluser <Option Not Recognized>"}},
    };
    for (const auto& c : cases) EXPECT_EQ(answer(e, c.command), c.lines) << c.command;
    quit(e);
}

// A GUI sends the increment, and a time per move, as they were set, with a
// fraction when they have one: those are taken to the centisecond. A word
// that is not plainly a number of seconds is refused whole, never read up to
// where it stops being one; the base time stays minutes or minutes:seconds.
TEST_F(DravonaXboard, FractionalSecondsAreTakenAndOtherWordsRefused) {
    EngineProcess& e = start_xb();
    const std::vector<std::string> refused{"Error (Wrong parameters): "};
    const std::vector<std::string> taken{};
    struct Case {
        const char* command;
        bool taken;
    } cases[] = {
        {"level 0 0:30 0.5", true},
        {"level 40 5 0.25", true},
        {"level 0 1 1.5", true},
        {"level 0 1 .5", true},
        {"level 0 1 2.", true},
        {"level 0 1 0.125", true},
        {"level 10000 100000 6000000.00", true},
        {"level 0 5 6000000.01", false},
        {"level 0 1 1.5.5", false},
        {"level 0 1 1,5", false},
        {"level 0 1 -0.5", false},
        {"level 0 1 +1", false},
        {"level 0 1 0.5s", false},
        {"level 0 1 .", false},
        {"level 0 1 1e1", false},
        {"level 0 0:30.5 1", false},
        {"level 0 1.5 1", false},
        {"level 0.5 1 1", false},
        {"st 0.5", true},
        {"st 2.5", true},
        {"st 30", true},
        {"st 6000000", true},
        {"st 6000000.5", false},
        {"st 0.5x", false},
        {"st 5abc", false},
        {"st -1", false},
        {"st .", false},
        {"st 1e3", false},
        {"st", false},
    };
    for (const auto& c : cases) EXPECT_EQ(answer(e, c.command), c.taken ? taken : refused) << c.command;
    quit(e);
}

// Beyond the 1024 MB the engine announces, a memory request is cut to that
// figure, not refused: no error, and the tables are sized for 1024 MB (the
// log names the figure). Sizing them takes seconds under a sanitizer, many
// times that on a busy machine, and so does giving them back: the answers
// are awaited by the engine's processor time, and the tables are made small
// again before "quit" rather than at the exit.
TEST_F(DravonaXboard, OverLargeMemoryRequestIsCutToTheAnnouncedMaximum) {
    WorkDir dir;
    write_file(dir / "dravona.ini.txt", "log = on\n");
    EngineProcess& e = start_xb({}, dir.path.string());
    EXPECT_EQ(answer_work(e, "memory 2000000"), std::vector<std::string>{});
    EXPECT_EQ(answer_work(e, "memory 16"), std::vector<std::string>{});
    quit(e);
    const std::string log = read_file(dir / "log0001.txt");
    const size_t cut = log.find("allocate 1024 Mb\n");
    ASSERT_NE(cut, std::string::npos) << log;
    EXPECT_LT(log.find("success allocating", cut), log.find("allocate 16 Mb\n")) << log;
    EXPECT_EQ(log.find("problems allocating"), std::string::npos) << log;
}

// Lines from a GUI on Windows end in a carriage return; a line longer than
// the reader takes is refused whole with an error line: neither its head nor
// its tail runs as a command.
TEST_F(DravonaXboard, CarriageReturnsAndOverlongLines) {
    EngineProcess& e = start_xb();
    EXPECT_EQ(answer(e, "book on\r"), std::vector<std::string>{});
    EXPECT_EQ(answer(e, "sd x\r"), std::vector<std::string>{"Error (Wrong parameters): "});
    EXPECT_EQ(answer(e, "bogus\r"), std::vector<std::string>{"Error (unknown command): bogus"});
    EXPECT_EQ(answer(e, "\r"), std::vector<std::string>{});
    // 4095 characters is the longest line taken; a longer one is refused,
    // so neither "bogus" nor "quit" runs, nor "sd" with a number cut short.
    const std::string whole = "name " + std::string(4090, 'x');
    const std::vector<std::string> refused{"Error (line too long): name"};
    EXPECT_EQ(answer(e, whole + "\nbogus"), std::vector<std::string>{"Error (unknown command): bogus"});
    // Its carriage return belongs to the line end, not to the line.
    EXPECT_EQ(answer(e, whole + "\r"), std::vector<std::string>{});
    EXPECT_EQ(answer(e, whole + "bogus"), refused);
    EXPECT_EQ(answer(e, whole + "quit"), refused);
    EXPECT_EQ(answer(e, "name " + std::string(10000, 'z') + " quit"), refused);
    EXPECT_EQ(answer(e, "sd" + std::string(4090, ' ') + "12345"),
              std::vector<std::string>{"Error (line too long): sd"});
    quit(e);
}

// A warning text that ends in a line break still makes one line.
TEST_F(DravonaXboard, WarningsEndingInALineBreakStayOnOneLine) {
    WorkDir dir;
    write_file(dir / "dravona.ini.txt", "log_path = \"" + (dir / "missing" / "dir").string() + "\"\n");
    EngineProcess& e = start({}, dir.path.string());
    e.send("xboard");
    ASSERT_TRUE(e.waitExact("feature done=0", kWait));
    answer(e, "");
    EXPECT_EQ(answer(e, "log on"), std::vector<std::string>{"telluser <Error trying to open log>"});
    quit(e);
}

TEST_F(DravonaXboard, SetboardFenAndBadText) {
    EngineProcess& e = start_xb();
    EXPECT_EQ(answer(e, "setboard 8/8/8 w"),
              (std::vector<std::string>{"Error (wrong FEN or EPD): 8/8/8 w", "tellusererror Error loading FEN:",
                                        "8/8/8 w"}));
    const std::string fen = "4k3/8/8/3pP3/8/8/8/4K2R w K d6 7 41";
    EXPECT_TRUE(answer(e, "setboard " + fen).empty());
    EXPECT_EQ(answer(e, "fen"), std::vector<std::string>{fen});
    // A 2,000-character text is cut and refused, nothing more.
    const auto lines = answer(e, "setboard " + std::string(2000, 'p'));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].rfind("Error (wrong FEN or EPD): ", 0), 0u);
    EXPECT_EQ(answer(e, "fen"), std::vector<std::string>{fen});
    quit(e);
}

TEST_F(DravonaXboard, PauseDropsWordsUntilResumeAndQuitEndsIt) {
    EngineProcess& e = start_xb();
    e.send("pause");
    e.send("ping 1");
    e.send("  resume  ");
    e.send("ping 2");
    std::vector<std::string> lines;
    ASSERT_TRUE(e.waitExact("pong 2", kWait, Stream::Out, &lines));
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "pong 1"), 0);
    e.send("pause");
    quit(e);
    EngineProcess& f = start_xb();
    f.send("pause");
    end_input(f);
}

TEST_F(DravonaXboard, ForcedMovesInBothNotationsTakeBackAndResult) {
    WorkDir dir;
    write_file(dir / "dravona.ini.txt", "log = on\n");
    EngineProcess& e = start({}, dir.path.string());
    answer(e, "xboard");
    EXPECT_TRUE(answer(e, "new").empty());
    EXPECT_TRUE(answer(e, "force").empty());
    EXPECT_TRUE(answer(e, "usermove e2e4").empty());
    EXPECT_TRUE(answer(e, "Nf6").empty());
    EXPECT_TRUE(answer(e, "g1f3").empty());
    EXPECT_EQ(answer(e, "fen"),
              std::vector<std::string>{"rnbqkb1r/pppppppp/5n2/8/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 2 2"});
    EXPECT_TRUE(answer(e, "undo").empty());
    EXPECT_EQ(answer(e, "fen"), std::vector<std::string>{"rnbqkb1r/pppppppp/5n2/8/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 1 2"});
    EXPECT_TRUE(answer(e, "remove").empty());
    EXPECT_EQ(answer(e, "fen"), std::vector<std::string>{"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"});
    EXPECT_TRUE(answer(e, "f2f3").empty());
    EXPECT_TRUE(answer(e, "e7e5").empty());
    EXPECT_TRUE(answer(e, "g2g4").empty());
    // Black mates: the engine announces the result itself.
    EXPECT_EQ(answer(e, "d8h4"), std::vector<std::string>{"0-1 {Dravona says Black mates}"});
    EXPECT_TRUE(answer(e, "result 0-1 {Black mates}").empty());
    quit(e);
    const std::string log = read_file(dir / "log0001.txt");
    EXPECT_NE(log.find("{Black mates}"), std::string::npos);
    EXPECT_NE(log.find("PONDER NONE   = 7"), std::string::npos) << log;
}

// A take-back is done or refused aloud, never dropped: past ply 1,000 the
// plies are taken back as before it, and a take-back the game cannot give
// (more plies than were played) answers an error and changes nothing.
TEST_F(DravonaXboard, TakeBacksPastPlyOneThousandAndRefusedOnes) {
    EngineProcess& e = start_xb();
    answer(e, "new");
    answer(e, "force");
    EXPECT_EQ(answer(e, "undo"), std::vector<std::string>{"Error (no move to take back): undo"});
    answer(e, "e2e4");
    EXPECT_EQ(answer(e, "remove"), std::vector<std::string>{"Error (no move to take back): remove"});
    EXPECT_EQ(answer(e, "fen"), std::vector<std::string>{"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1"});
    answer(e, "new");
    answer(e, "force");
    // Knights out and home again, 1,005 plies (the claims of repetition and
    // of the fifty-move rule they bring are not what this is about).
    const char* cycle[4] = {"g1f3", "g8f6", "f3g1", "f6g8"};
    for (int i = 0; i < 1005; ++i) e.send(cycle[i % 4]);
    for (const auto& l : answer(e, "")) EXPECT_EQ(l.find("Illegal"), std::string::npos) << l;
    answer(e, "undo");
    EXPECT_EQ(answer(e, "fen"), std::vector<std::string>{"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 1004 503"});
    // The move taken back is legal again.
    for (const auto& l : answer(e, "g1f3")) EXPECT_EQ(l.find("Illegal"), std::string::npos) << l;
    // Three removes go back across ply 1,000 to ply 999.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(answer(e, "remove"), std::vector<std::string>{}) << i;
    EXPECT_EQ(answer(e, "fen"), std::vector<std::string>{"rnbqkb1r/pppppppp/5n2/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 999 500"});
    quit(e);
}

// Perft from the console against the counts of data/perft.epd.
TEST_F(DravonaXboard, PerftMatchesTheReferenceCounts) {
    EngineProcess& e = start({"-s"});
    answer(e, "");
    EXPECT_EQ(answer(e, "perft -1"), std::vector<std::string>{});
    auto lines = answer(e, "perft 0");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "depth 0: leaves:          1 accum:          1");
    lines = answer(e, "perft 2");
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[1], "depth 1: leaves:         20 accum:         21");
    EXPECT_EQ(lines[2], "depth 2: leaves:        400 accum:        421");

    std::ifstream epd(std::string(PROJECT_DATA_DIR) + "/perft.epd");
    std::string text;
    int checked = 0;
    while (std::getline(epd, text) && checked < 12) {
        if (text.empty() || text[0] == '#') continue;
        const std::string fen = text.substr(0, text.find(';'));
        const size_t d3 = text.find(";D3 ");
        if (d3 == std::string::npos) continue;
        const long want = std::stol(text.substr(d3 + 4));
        EXPECT_TRUE(answer(e, "setboard " + fen + " 0 1").empty()) << fen;
        lines = answer(e, "perftdiv 3");
        ASSERT_GE(lines.size(), 2u);
        long sum = 0;
        for (const auto& l : lines)
            if (l.rfind("   --> ", 0) == 0) sum += std::stol(l.substr(l.rfind(' ')));
        EXPECT_EQ(sum, want) << fen;
        char head[64];
        std::snprintf(head, sizeof head, "depth 3: leaves: %10ld", want);
        EXPECT_EQ(lines[lines.size() - 2], head) << fen;
        ++checked;
    }
    EXPECT_GT(checked, 3);
    quit(e);
}

// Analysis starts a search on the game; a result, a core count, time
// controls and a move in SAN (checked for legality on the game) arriving at
// once must leave the search's data alone; under ThreadSanitizer this runs
// the paths where races were found.
TEST_F(DravonaXboard, ResultCoresAndMoveRightAfterAnalysisStarts) {
    EngineProcess& e = start_xb();
    answer(e, "protover 2");
    for (int round = 0; round < 8; ++round) {
        e.send("new");
        e.send("force");
        e.send("analyze");
        e.send("result 1-0 {adjudicated}");
        e.send("cores 2");
        e.send("st 5");
        e.send("level 40 5 0");
        e.send("usermove Nf3");
        answer(e, "exit");
    }
    answer(e, "force");
    quit(e);
}

}  // namespace
}  // namespace dravona::test
