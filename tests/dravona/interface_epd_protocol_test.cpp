// The EPD tools and the development words from the console: a test suite
// judged move by move, the evaluation test, the filter, their help texts,
// and the tools refusing to run while the engine thinks.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "interface_session.h"

namespace dravona::test {
namespace {

// Fixture over DravonaProcess that adds a console start and a whole-line lookup; each test drives
// one engine process through answer() and reads the files the tools leave in that process's
// workdir.
class DravonaEpd : public DravonaProcess {
protected:
    // Starts the engine with "-s" and reads the reply to one empty line here, so that reply is
    // consumed before the test sends its own commands.
    EngineProcess& start_console() {
        EngineProcess& e = start({"-s"});
        answer(e, "");
        return e;
    }
    // Matches a whole line exactly, not a substring; checks that need a fragment join the lines or
    // search a file with find instead.
    static bool has(const std::vector<std::string>& lines, const std::string& line) {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
};

TEST_F(DravonaEpd, SuiteJudgesBestAndAvoidedMoves) {
    EngineProcess& e = start_console();
    const std::filesystem::path dir = e.workdir();
    // Nf3 and e4 are the only legal moves; the rook takes the queen rather
    // than the bishop taking on h7.
    const std::vector<std::string> tests = {
        "b3k3/8/8/8/8/8/7P/6NK w - - bm Nf3; id \"knight\";",
        "8/8/8/8/8/1b2P3/2k5/K7 w - - bm Qe4; id \"pawn\";",
        "6k1/5ppp/8/R2q4/8/3B4/5PPP/6K1 w - - am Bxh7; id \"avoid\";",
        "6k1/5ppp/8/R2q4/8/3B4/5PPP/6K1 w - - id \"neither\";",
    };
    // A newline follows every record, so the file has four lines and ends in a newline.
    std::string text;
    for (const auto& t : tests) text += t + "\n";
    write_file(dir / "suite.epd", text);
    // The depth limit keeps the search of each of the four positions short.
    answer(e, "sd 3");
    const auto out = answer(e, "epdtest suite.epd");
    EXPECT_TRUE(has(out, "Test done.")) << text;
    EXPECT_TRUE(has(out, "TEST #3"));
    EXPECT_TRUE(has(out, "am Bxh7; id \"avoid\";"));
    // Test 3 counts as solved because the chosen Rxd5 is not the avoided Bxh7; test 4 has neither
    // bm nor am, so it can only land in wrong.txt.
    EXPECT_EQ(read_file(dir / "right.txt"), tests[0] + "\n" + tests[1] + "\n" + tests[2] + "\n");
    EXPECT_EQ(read_file(dir / "wrong.txt"), tests[3] + "\n");
    const std::string report = read_file(dir / "test.txt");
    // Each row is the test number right-aligned to width 4, a colon, Yes or No, then the chosen
    // move; test 2 with bm Qe4 is reported as e4 and judged Yes.
    for (const char* row : {"   1:   Yes   Nf3 ", "   2:   Yes   e4 ", "   3:   Yes   Rxd5 ", "   4:    No   Rxd5 "})
        EXPECT_NE(report.find(row), std::string::npos) << row << "\n" << report;
    EXPECT_NE(report.find("   avoid    am Bxh7\n"), std::string::npos) << report;
    // 3 solved out of 4 tests gives 3 / 4 = 75.00%.
    EXPECT_NE(report.find("solved: 3\nwrong : 1\nratio : 75.00%\n"), std::string::npos) << report;
    // The console keeps the position of the final test.
    EXPECT_EQ(answer(e, "fen"), std::vector<std::string>{"6k1/5ppp/8/R2q4/8/3B4/5PPP/6K1 w - - 0 1"});
    // A name containing ".txt." would be a temporary left over from writing one of the output
    // files.
    for (const auto& entry : std::filesystem::directory_iterator(dir))  // no temporary left behind
        EXPECT_EQ(entry.path().filename().string().find(".txt."), std::string::npos) << entry.path();

    // The evaluation test and the filter on the same file.
    const auto eval = answer(e, "evaltest suite.epd");
    EXPECT_TRUE(has(eval, "Test done."));
    const std::string evalout = read_file(dir / "evalout.txt");
    // evalout.txt gets one line for each of the four records, whether or not the record has bm or
    // am.
    EXPECT_EQ(std::count(evalout.begin(), evalout.end(), '\n'), 4) << evalout;
    // The fourth record repeats the third's position, so epdout.txt keeps only the first three.
    EXPECT_EQ(read_file(dir / "epdout.txt"), tests[0] + "\n" + tests[1] + "\n" + tests[2] + "\n");
    const auto filtered = answer(e, "_hiddenepd suite.epd");
    EXPECT_EQ(filtered.front(), "Undocumented command to process epd");
    // The filter reads all four records and keeps none of them, which leaves epd-processed.txt
    // empty.
    EXPECT_TRUE(has(filtered, "Epd positions processed from suite.epd: 4, positive= 0"));
    EXPECT_EQ(read_file(dir / "epd-processed.txt"), "");

    // Missing names and files, directories and binary input.
    write_file(dir / "binary.epd", std::string("\x00\x01\xff\xfe\n\x7f", 6) + std::string(3000, '\x02'));
    // A directory with an input file's name has to be refused just like a missing file.
    std::filesystem::create_directory(dir / "adir");
    // With no name given, the error line ends with an empty name after "file ".
    EXPECT_EQ(answer(e, "epdtest"), std::vector<std::string>{"Error in handling file "});
    EXPECT_EQ(answer(e, "evaltest nothere.epd"), std::vector<std::string>{"Error in handling file nothere.epd"});
    EXPECT_EQ(answer(e, "epdtest adir"), std::vector<std::string>{"Error in handling file adir"});
    // Binary input does not stop either tool; both still finish with "Test done.", and the process
    // is still alive at the check below.
    EXPECT_TRUE(has(answer(e, "epdtest binary.epd"), "Test done."));
    EXPECT_TRUE(has(answer(e, "evaltest binary.epd"), "Test done."));
    // Unlike the two test tools, the filter answers a missing name with a parameter error.
    EXPECT_EQ(answer(e, "_hiddenepd"), std::vector<std::string>{"Error (Wrong parameters): "});
    // A 3000-character name gets the same file error as any other bad name.
    EXPECT_TRUE(has(answer(e, "epdtest " + std::string(3000, 'p')), "Error in handling file "));
    EXPECT_TRUE(e.running());
    quit(e);
}

TEST_F(DravonaEpd, HelpNamesTheFilesTheToolsWrite) {
    EngineProcess& e = start_console();
    const auto epd = answer(e, "help epdtest");
    EXPECT_TRUE(has(epd, "right.txt, wrong.txt (split the records on solved and unsolved positions)"));
    EXPECT_TRUE(has(epd, "test.txt (contains a summarized information of the results)"));
    const auto eval = answer(e, "help evaltest");
    EXPECT_TRUE(has(eval, "evalout.txt"));
    EXPECT_TRUE(has(answer(e, "help items"), "Items for the static evaluation of the current position,"));
    // The underscore words have no help text of their own.
    for (const char* hidden : {"_parfit", "_damping", "_hidden"})
        EXPECT_TRUE(has(answer(e, std::string("help ") + hidden), "No help available")) << hidden;
    // The listing of words leaves the development words out.
    const auto list = answer(e, "help");
    // The listing is joined into one string so a word can be found anywhere in it.
    std::string all;
    for (const auto& l : list) all += l + "\n";
    EXPECT_NE(all.find("epdtest"), std::string::npos);
    EXPECT_NE(all.find("evaltest"), std::string::npos);
    EXPECT_EQ(all.find("_parfit"), std::string::npos);
    quit(e);
}

TEST_F(DravonaEpd, ToolsWaitForAnIdleEngine) {
    EngineProcess& e = start_console();
    const std::filesystem::path dir = e.workdir();
    write_file(dir / "suite.epd", "8/8/8/8/8/1b2P3/2k5/K7 w - - bm e4;\n");
    write_file(dir / "refs.epd", "r3k2r/pppq1ppp/2n2n2/3pp3/3PP3/2N2N2/PPPQ1PPP/R3K2R b KQkq - c0 0.5;\n");
    write_file(dir / "params.txt", "EV_side_bonus ~ 31\n");
    // Sixty seconds per move keeps the search started by "go" running while every busy command is
    // sent.
    answer(e, "st 60");
    e.send("go");
    // Each of these commands is sent during the search; their replies are collected and checked
    // below for traces of the tools' normal output.
    const std::vector<std::string> busy = {
        "epdtest suite.epd", "evaltest suite.epd", "_parfit refs.epd", "_pardev refs.epd",
        "_evalfens refs.epd out.epd", "_parsave saved.txt", "_parload params.txt", "items", "_hidden",
        "perft 3", "score"};
    std::vector<std::string> out;
    for (const auto& c : busy) {
        const auto lines = answer(e, c);
        out.insert(out.end(), lines.begin(), lines.end());
    }
    // Of the tools, the filter is the one that answers the refusal with its own line.
    const auto filter = answer(e, "_hiddenepd suite.epd");
    EXPECT_TRUE(has(filter, "Cannot process epd during search"));
    // Only the search's own lines came out.
    for (const auto& l : out) {
        EXPECT_EQ(l.find("Undocumented"), std::string::npos) << l;
        EXPECT_EQ(l.find("Test done"), std::string::npos) << l;
        EXPECT_EQ(l.find("depth 3"), std::string::npos) << l;
        EXPECT_EQ(l.find("===>"), std::string::npos) << l;
        EXPECT_EQ(l.find("turn bonus"), std::string::npos) << l;
    }
    // No tool wrote its output file while the engine was busy.
    for (const char* f : {"test.txt", "evalout.txt", "out.epd", "saved.txt", "fitted-parameters-named.txt"})
        EXPECT_FALSE(std::filesystem::exists(dir / f)) << f;
    answer(e, "force");   // stops the search
    // Idle again: the same words work.
    const auto saved = answer(e, "_parsave saved.txt");
    EXPECT_TRUE(has(saved, "Undocumented command to save parameters: saved.txt"));
    EXPECT_TRUE(std::filesystem::exists(dir / "saved.txt"));
    quit(e);
}

}  // namespace
}  // namespace dravona::test
