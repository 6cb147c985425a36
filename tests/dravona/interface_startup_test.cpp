// Dravona's command line, banners, ini file, saved options, log files, command
// script and command loop, seen from outside the process.
#include <filesystem>
#include <string>
#include <vector>

#include "interface_session.h"

namespace dravona::test {
namespace {

namespace fs = std::filesystem;

// Directory iteration order is unspecified, so the names are sorted to let a test compare them
// with a literal list; only bare file names are kept, and subdirectories count as entries too.
std::vector<std::string> files_in(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The directory is new and empty, so an empty listing after the exit shows that the version switch
// wrote no ini, log or counter file.
TEST_F(DravonaProcess, VersionSwitchPrintsAndExitsCreatingNothing) {
    WorkDir dir;
    EngineProcess& e = start({"-v"}, dir.path.string());
    ASSERT_TRUE(e.waitExact("dravona v0.86", kWait));
    const auto st = e.waitExit(kWait);
    ASSERT_TRUE(st.has_value());
    EXPECT_TRUE(st->exited);
    EXPECT_EQ(st->code, 0);
    EXPECT_TRUE(files_in(dir.path).empty());
}

TEST_F(DravonaProcess, BannersPerMode) {
    // The blank second line is not checked by index; only the name and warranty lines are.
    const std::vector<std::string> head = {"Dravona v0.86", "", "There is NO WARRANTY of any kind"};
    {
        EngineProcess& e = start();
        e.send("ping 1");
        std::vector<std::string> lines;
        ASSERT_TRUE(e.waitExact("pong 1", kWait, Stream::Out, &lines));
        // Seven lines are needed because indices 0 to 6 are read below, all gathered before the
        // pong.
        ASSERT_GE(lines.size(), 7u);
        EXPECT_EQ(lines[0], head[0]);
        EXPECT_EQ(lines[2], head[2]);
        EXPECT_EQ(lines[3], "# mode = winboard/xboard");
        EXPECT_EQ(lines[4], "# Type 'screen' for a better output in console mode");
        EXPECT_EQ(lines[5], "# Type 'help' for a list of useful commands");
        EXPECT_EQ(lines[6], "");
        quit(e);
    }
    {
        // In screen mode only the first and third lines have fixed places, so the mode, ready and
        // ini lines are checked by count, each exactly once.
        EngineProcess& e = start({"-s"});
        e.send("ping 2");
        std::vector<std::string> lines;
        ASSERT_TRUE(e.waitExact("pong 2", kWait, Stream::Out, &lines));
        ASSERT_GE(lines.size(), 3u);
        EXPECT_EQ(lines[0], head[0]);
        EXPECT_EQ(lines[2], head[2]);
        EXPECT_EQ(std::count(lines.begin(), lines.end(), "# mode = winboard/xboard"), 0);
        EXPECT_EQ(std::count(lines.begin(), lines.end(), "# mode = screen"), 1);
        EXPECT_EQ(std::count(lines.begin(), lines.end(), "# Position initialized, dravona's ready."), 1);
        EXPECT_EQ(std::count(lines.begin(), lines.end(), "INITIALIZATION from dravona.ini.txt..."), 1);
        quit(e);
    }
    {
        // In UCI mode no banner goes out: none of the lines gathered while waiting for the id line
        // may hold the name or the warranty text.
        EngineProcess& e = start({"-u"});
        e.send("uci");
        std::vector<std::string> lines;
        ASSERT_TRUE(e.waitExact("id name Dravona v0.86", kWait, Stream::Out, &lines));
        for (const auto& l : lines) {
            EXPECT_EQ(l.find("Dravona"), std::string::npos) << l;
            EXPECT_EQ(l.find("WARRANTY"), std::string::npos) << l;
        }
        quit(e);
    }
}

// With "-x" the engine treats "uci" as an unknown word, yet it still takes "xboard" and answers
// with its feature lines.
TEST_F(DravonaProcess, XboardSwitchRefusesUci) {
    EngineProcess& e = start({"-x"});
    e.send("uci");
    EXPECT_TRUE(e.waitExact("Error (unknown command): uci", kWait));
    e.send("xboard");
    EXPECT_TRUE(e.waitExact("feature done=0", kWait));
    quit(e);
}

// The table size taken is kept small: the engine sizes its tables before it
// answers anything, and under a sanitizer that costs processor time by the
// megabyte.
TEST_F(DravonaProcess, IniFileRefusedLinesAndAcceptedName) {
    // Comment, empty and blank-only lines pass silently. The name line is taken, while the rest of
    // the file tries refused values, an unknown word, a key without spaces and a 100000-character
    // comment before a last valid line.
    WorkDir dir;
    write_file(dir / "dravona.ini.txt",
               "; a comment\n"
               "\n"
               "   \n"
               "name = \"Tester 1.0\"\n"
               "log = yes\n"
               "bogus = 1\n"
               "hashmem = 16\n"
               "hashmem = 16 M\n"
               "cores = 17\n"
               "cores = 0\n"
               "log=on\n"
               "; " + std::string(100000, 'a') + "\n"
               "mute_plies = 3\n");
    // No switch is given, yet "uci" is still answered with uciok, unlike the "-x" run above.
    EngineProcess& e = start({}, dir.path.string());
    e.send("uci");
    std::vector<std::string> lines;
    ASSERT_TRUE(e.waitExact("uciok", kWait, Stream::Out, &lines));
    // Only tellusererror lines are kept; one goes out for each refused line, in file order, then
    // one summary line.
    std::vector<std::string> told;
    for (const auto& l : lines)
        if (l.rfind("tellusererror", 0) == 0) told.push_back(l);
    const std::vector<std::string> expected = {
        "tellusererror Error in dravona.ini.txt --> command: log --> Error in log initialization",
        "tellusererror bogus: Command not recognized in ini file",
        "tellusererror Error in dravona.ini.txt --> command: hashmem --> Error in hash initialization",
        "tellusererror Error in dravona.ini.txt --> command: cores --> Wrong number of cores or out of range",
        "tellusererror Error in dravona.ini.txt --> command: cores --> Wrong number of cores or out of range",
        "tellusererror log=on: Command not recognized in ini file",
        "tellusererror dravona had an initialization failure from file dravona.ini.txt",
    };
    // The comparison is exact and ordered: one hashmem error for two hashmem lines, two cores
    // errors, and the summary last.
    EXPECT_EQ(told, expected);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "id name Tester 1.0"), 1);
    // A default of 3 shows that the line after the overlong comment was still read.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "option name Mute_plies type spin default 3 min 1 max 64"), 1);
    quit(e);
    EXPECT_FALSE(fs::exists(dir / "lastlog.txt"));   // "log = yes" left logging off
}

// Runs the engine once in dir and ends it.
void run_once(DravonaProcess* t, EngineProcess& e) {
    // A pong comes from the command loop, so the engine has finished its startup before the caller
    // sends quit.
    e.send("ping 5");
    ASSERT_TRUE(e.waitExact("pong 5", kWait));
    (void)t;
}

// Each run waits for the previous one to quit, so it sees the files that run left behind, most of
// all the log counter.
class DravonaLogs : public DravonaProcess {
protected:
    void run(const WorkDir& dir, int times) {
        for (int i = 0; i < times; ++i) {
            EngineProcess& e = start({}, dir.path.string());
            run_once(this, e);
            quit(e);
        }
    }
};

// Five runs with max_logs 3 number their logs 0001 to 0005, but only the newest three are left.
// lastlog.txt holds the last number used, and the newest log holds the header, the session mark
// and both sides of the ping.
TEST_F(DravonaLogs, LogsRotateAtTheirMaximum) {
    WorkDir dir;
    write_file(dir / "dravona.ini.txt", "log = on\nmax_logs = 3\n");
    run(dir, 5);
    const std::vector<std::string> want = {"dravona.ini.txt", "lastlog.txt", "log0003.txt", "log0004.txt",
                                           "log0005.txt"};
    EXPECT_EQ(files_in(dir.path), want);
    EXPECT_EQ(read_file(dir / "lastlog.txt"), "5\n");
    const std::string log = read_file(dir / "log0005.txt");
    EXPECT_EQ(log.rfind("Dravona v0.86\nCompiled: ", 0), 0u) << log.substr(0, 80);
    EXPECT_NE(log.find("\nPlaying Session\n---------------\n"), std::string::npos);
    EXPECT_NE(log.find("\t\t\t\treceived <-- ping 5\n"), std::string::npos);
    EXPECT_NE(log.find("to_gui --> pong 5\n"), std::string::npos);
}

// log_path moves the log files into "logs", while lastlog.txt stays in the working directory. A
// file there that is not a log is left alone.
TEST_F(DravonaLogs, LogPathNumberWrapAndZeroKept) {
    WorkDir dir;
    fs::create_directory(dir / "logs");
    write_file(dir / "dravona.ini.txt", "log = on\nlog_path = \"logs\"\nmax_logs = 0\n");
    // Seeding the counter at 9998 makes the three runs cross the wrap from 9999 to 0000.
    write_file(dir / "lastlog.txt", "9998\n");
    write_file(dir / "logs/keep.txt", "not a log\n");
    run(dir, 3);
    // 9999, then 0000, then 0001: a count of 0 still keeps the file in use.
    const std::vector<std::string> want = {"keep.txt", "log0001.txt"};
    EXPECT_EQ(files_in(dir / "logs"), want);
    EXPECT_EQ(read_file(dir / "lastlog.txt"), "1\n");
}

// The saved options file is read after the ini file: its Log=0 wins over "log = on", so neither
// the counter nor a log file appears.
TEST_F(DravonaLogs, SavedLogOptionDecides) {
    WorkDir dir;
    write_file(dir / "dravona.ini.txt", "log = on\n");
    write_file(dir / "saved.ini", "Engine=Dravona v0.86\n; comment\nLog=0\nTB Test=NULL\n");
    run(dir, 1);
    EXPECT_FALSE(fs::exists(dir / "lastlog.txt"));
    EXPECT_FALSE(fs::exists(dir / "log0001.txt"));
}

TEST_F(DravonaProcess, ScriptRunsBeforeStandardInput) {
    WorkDir dir;
    // The script has an empty line and one with leading blanks; both pings in it must still run.
    write_file(dir / "script.txt", "ping 1\n\n   ping 2\n");
    EngineProcess& e = start({"-i", "script.txt"}, dir.path.string());
    e.send("ping 3");
    std::vector<std::string> lines;
    ASSERT_TRUE(e.waitExact("pong 3", kWait, Stream::Out, &lines));
    std::vector<std::string> pongs;
    for (const auto& l : lines)
        if (l.rfind("pong", 0) == 0) pongs.push_back(l);
    // Only pong 1 and pong 2 come before pong 3, in that order, so the script ran before standard
    // input was read.
    EXPECT_EQ(pongs, (std::vector<std::string>{"pong 1", "pong 2"}));
    quit(e);

    // "-i" without a name, or with two, is passed over.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"-i"}, std::vector<std::string>{"-i", "script.txt", "x"}}) {
        EngineProcess& f = start(args, dir.path.string());
        f.send("ping 4");
        std::vector<std::string> seen;
        ASSERT_TRUE(f.waitExact("pong 4", kWait, Stream::Out, &seen));
        // No pong 1 shows that the script was not run with these arguments.
        EXPECT_EQ(std::count(seen.begin(), seen.end(), "pong 1"), 0);
        quit(f);
    }
}

TEST_F(DravonaProcess, CommandLoopHelpUnknownWordsAndLongLines) {
    EngineProcess& e = start();
    e.send("help");
    ASSERT_TRUE(e.waitExact("for more information", kWait));
    e.send("help xboard");
    ASSERT_TRUE(e.waitExact("Goes to xboard/winboard mode.", kWait));
    e.send("help nosuchword");
    ASSERT_TRUE(e.waitExact("No help available", kWait));
    e.send("hello there");
    ASSERT_TRUE(e.waitExact("Error (unknown command): hello", kWait));
    // A 100000-character line must neither stop the loop nor be echoed at length: the ping after
    // it is still answered, and no line printed exceeds 300 characters.
    e.send(std::string(100000, 'z'));
    e.send("ping 7");
    std::vector<std::string> lines;
    ASSERT_TRUE(e.waitExact("pong 7", kWait, Stream::Out, &lines));
    for (const auto& l : lines) EXPECT_LE(l.size(), 300u);
    quit(e);
}

// Closing standard input, with no quit, must end the process with status 0.
TEST_F(DravonaProcess, EndOfInputEndsTheProgram) {
    EngineProcess& e = start({"-u"});
    e.send("uci");
    ASSERT_TRUE(e.waitExact("uciok", kWait));
    end_input(e);
}

}  // namespace
}  // namespace dravona::test
