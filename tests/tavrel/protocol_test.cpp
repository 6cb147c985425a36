// Tavrel as a GUI sees it: the command line, the banner, the UCI replies and the
// way the process treats its input.
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "engine_process.h"
#include "test_files.h"

namespace {

using testsupport::EngineProcess;
using testsupport::Stream;
using namespace std::chrono_literals;

constexpr auto kWait = 10s;

int count(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
    return n;
}

class TavrelProcess : public ::testing::Test {
protected:
    void TearDown() override {
        for (auto& e : engines_) EXPECT_EQ(e->sanitizerReport(), "");
    }
    EngineProcess& start(const std::vector<std::string>& args = {}, const std::string& dir = "") {
        engines_.push_back(std::make_unique<EngineProcess>(TAVREL_BIN, args, dir));
        return *engines_.back();
    }
    std::vector<std::unique_ptr<EngineProcess>> engines_;
};

TEST_F(TavrelProcess, BannerAndUciOptionList) {
    EngineProcess& e = start();
    ASSERT_TRUE(e.waitExact("Tavrel version 1.3", kWait, Stream::Err));
    e.send("uci");
    std::vector<std::string> lines;
    ASSERT_TRUE(e.waitExact("uciok", kWait, Stream::Out, &lines));
    const std::vector<std::string> expected = {
        "id name Tavrel64 1.3",
        "id author the Tavrel developers",
        "option name Ponder type check default true",
        "option name Hash type spin default 32 min 0 max 4096",
        "option name OwnBook type check default true",
        "option name MultiPV type spin default 1 min 1 max 99",
        "option name Book File type string default tavrel.bin",
        "option name Best Line type check default true",
        "option name use extensions type check default true",
        "option name Operator overhead seconds type spin default 0 min 0 max 20",
        "option name Drawscore type spin default -5 min -50 max 50",
    };
    EXPECT_EQ(lines, expected);
    e.send("isready");
    EXPECT_TRUE(e.waitExact("readyok", kWait));
    e.send("quit");
    auto st = e.waitExit(kWait);
    ASSERT_TRUE(st);
    EXPECT_TRUE(st->exited);
    EXPECT_EQ(st->code, 0);
}

// The usage text's lines for the switches: every switch the program takes.
const std::vector<std::string> kUsageSwitches = {
    "  -log FILE      log file name",
    "  -cpu N         N not 0: time is counted in processor seconds",
    "  -pgn           keep the game record in tavrel.pgn",
    "  -quiet         no \"info currmove\" lines",
    "  -help          display this help message",
};

TEST_F(TavrelProcess, CommandLineErrorsPrintUsageAndEndWith255) {
    struct Case {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"-log"}, "Error.  No argument."},
        {{"log", "x"}, "Error in command line processing.  option expected at argument 1"},
        {{"-quiet", "-nosuch"}, "Error. option -nosuch not found."},
        {{"-cpu"}, "Error.  No argument."},
    };
    for (const Case& c : cases) {
        EngineProcess& e = start(c.args);
        auto st = e.waitExit(kWait);
        ASSERT_TRUE(st);
        EXPECT_EQ(st->code, 255);
        const auto& err = e.transcript(Stream::Err);
        ASSERT_GE(err.size(), 4u);
        EXPECT_EQ(err[0], c.message);
        // The usage text follows: a blank line, the usage line, a blank line, the switches.
        EXPECT_EQ(err[1], "");
        EXPECT_EQ(err[2].rfind("usage: ", 0), 0u);
        const std::vector<std::string> switches(err.begin() + 4, err.begin() + std::min<size_t>(err.size(), 9));
        EXPECT_EQ(switches, kUsageSwitches);
        EXPECT_TRUE(e.transcript(Stream::Out).empty());
    }
}

TEST_F(TavrelProcess, HelpEndsWithStatusZeroBeforeOpeningTheLog) {
    EngineProcess& e = start({"-LOG", "trace.log", "-HeLp"});
    auto st = e.waitExit(kWait);
    ASSERT_TRUE(st);
    EXPECT_EQ(st->code, 0);
    EXPECT_EQ(count(tavrel_test::read_file(e.workdir() + "/trace.log"), "uci"), 0);
    EXPECT_FALSE(access((e.workdir() + "/trace.log").c_str(), F_OK) == 0);
    const auto& err = e.transcript(Stream::Err);
    ASSERT_GE(err.size(), 2u);
    EXPECT_EQ(err[1].rfind("usage: ", 0), 0u);
    // What a user reads first names every switch, with a blank line to end.
    const std::vector<std::string> expected_tail = [] {
        std::vector<std::string> t = kUsageSwitches;
        t.push_back("");
        return t;
    }();
    ASSERT_GE(err.size(), 3 + expected_tail.size());
    EXPECT_EQ(std::vector<std::string>(err.end() - static_cast<long>(expected_tail.size()), err.end()), expected_tail);
}

TEST_F(TavrelProcess, LogSwitchAppendsAcrossRuns) {
    const tavrel_test::TempDir dir;
    for (int run = 0; run < 2; ++run) {
        EngineProcess& e = start({"-Log", "trace.log"}, dir.path());
        e.send("isready");
        ASSERT_TRUE(e.waitExact("readyok", kWait));
        e.send("quit");
        ASSERT_TRUE(e.waitExit(kWait));
    }
    const std::string log = tavrel_test::read_file(dir.file("trace.log"));
    EXPECT_EQ(count(log, "uci -> isready\n"), 2);
    EXPECT_EQ(count(log, "cmd = quit\n"), 2);
}

TEST_F(TavrelProcess, SetoptionReplies) {
    struct Case {
        std::string command;
        std::string reply;
    } cases[] = {
        {"setoption name Hash value 0", "info string Hash tables turned OFF"},
        {"setoption name Hash value 8", "info string Hash table size is now 8 meg"},
        {"setoption name No Such Thing value 3", "info string no such thing not recognized"},
        {"setoption name use extensions value maybe", "info string maybe not recognized as checkbox argument"},
        {"setoption name LMR value false", "info string LMR set to false"},
        {"setoption name mcExclusive value true", "info string mcExclusive set to true"},
        {"setoption name Book File value My Book.BIN", "info string book file is my book.bin"},
        // After "value" the words are the value, keywords or not.
        {"setoption name Book File value name", "info string book file is name"},
        {"setoption name Book File value name value x", "info string book file is name value x"},
    };
    EngineProcess& e = start();
    for (const Case& c : cases) {
        e.send(c.command);
        e.send("isready");
        std::vector<std::string> lines;
        ASSERT_TRUE(e.waitExact("readyok", kWait, Stream::Out, &lines)) << c.command;
        EXPECT_EQ(lines, std::vector<std::string>{c.reply}) << c.command;
    }
    // Options without a reply answer nothing at all.
    e.send("setoption name MultiPV value 3");
    e.send("setoption name Drawscore value 500");
    e.send("setoption name use extensions value FALSE");
    e.send("setoption name OwnBook value false");
    e.send("setoption name Best Line value false");
    e.send("uci");
    std::vector<std::string> lines;
    ASSERT_TRUE(e.waitExact("uciok", kWait, Stream::Out, &lines));
    auto has = [&](const std::string& l) { return std::find(lines.begin(), lines.end(), l) != lines.end(); };
    EXPECT_TRUE(has("id name Tavrel64 1.3"));
    EXPECT_TRUE(has("option name MultiPV type spin default 3 min 1 max 99"));
    EXPECT_TRUE(has("option name Drawscore type spin default 500 min -50 max 50"));
    EXPECT_TRUE(has("option name use extensions type check default false"));
    EXPECT_TRUE(has("option name OwnBook type check default false"));
    EXPECT_TRUE(has("option name Best Line type check default false"));
    EXPECT_TRUE(has("option name Book File type string default name value x"));
    EXPECT_TRUE(has("option name Hash type spin default 32 min 0 max 4096"));
}

TEST_F(TavrelProcess, PositionErrorsEndTheProcess) {
    struct Case {
        std::string command;
        std::string message;
    } cases[] = {
        {"position", "Error here!"},
        {"position sideways moves e2e4", "Error here!"},
        {"position fen 4k3/8/8/8/8/8/8/4K3 x - -", "Error in ctm for fen \"4k3/8/8/8/8/8/8/4K3 x - -\""},
        // The side letter is judged before the placement (here one without kings).
        {"position fen 8/8/8/8/8/8/8/8 x - -", "Error in ctm for fen \"8/8/8/8/8/8/8/8 x - -\""},
    };
    for (const Case& c : cases) {
        EngineProcess& e = start();
        e.send(c.command);
        auto st = e.waitExit(kWait);
        ASSERT_TRUE(st) << c.command;
        EXPECT_EQ(st->code, 1) << c.command;
        EXPECT_EQ(e.transcript(Stream::Err).back(), c.message) << ::testing::PrintToString(e.transcript(Stream::Err));
    }
}

TEST_F(TavrelProcess, OddInputNeverEndsOrBreaksTheEngine) {
    EngineProcess& e = start();
    // A line split across writes waits for its end.
    e.sendRaw("isre");
    EXPECT_FALSE(e.waitExact("readyok", 300ms));
    e.sendRaw("ady\n");
    EXPECT_TRUE(e.waitExact("readyok", kWait));
    // Over-long and odd lines: ignored or cut, never fatal.
    e.send(std::string(100000, 'x'));
    e.send("go " + std::string(60000, 'y'));
    e.send("setoption name " + std::string(5000, 'n') + " value " + std::string(5000, 'v'));
    e.send("position startpos moves " + std::string(40000, 'm'));
    std::string many = "position startpos moves";
    for (int i = 0; i < 1500; ++i) many += (i % 2) ? " g8f6 f6g8" : " g1f3 f3g1";
    e.send(many);
    e.send("\t\r  ");
    e.send("isready");
    EXPECT_TRUE(e.waitExact("readyok", kWait));
    // The end of input ends the conversation: the process exits as "quit" does.
    e.closeStdin();
    const auto st = e.waitExit(kWait);
    ASSERT_TRUE(st);
    EXPECT_TRUE(st->exited);
    EXPECT_EQ(st->code, 0);
}

// When the input ends during a search, a search that ends by itself finishes
// and answers; one that only "stop" or "ponderhit" could end answers at once.
// Commands read before the end still run, and the process then exits with
// status 0, its log and game record written. A last line without a line end
// still counts.
TEST_F(TavrelProcess, EndOfInputEndsTheProcessAfterTheAnswer) {
    const struct {
        const char* go;
        bool waits_for_stop;   // only "stop" or "ponderhit" would end it
    } cases[] = {
        {"go depth 5", false},
        {"go wtime 100 btime 100", false},
        {"go infinite", true},
        {"go ponder wtime 60000 btime 60000", true},
    };
    for (const auto& c : cases) {
        EngineProcess& e = start({"-pgn", "-log", "engine.log"});
        e.send("position startpos moves e2e4");
        e.send(c.go);
        // Such a search is surely under way before the input ends.
        if (c.waits_for_stop) {
            ASSERT_TRUE(e.waitPrefix("info depth 2", kWait)) << c.go;
        }
        e.send("position startpos moves d2d4");
        e.send("go depth 1");
        e.sendRaw("isready");
        e.closeStdin();
        std::vector<std::string> lines;
        const auto first = e.waitPrefix("bestmove", kWait, Stream::Out, &lines);
        ASSERT_TRUE(first) << c.go;
        const auto second = e.waitPrefix("bestmove", kWait, Stream::Out, &lines);
        ASSERT_TRUE(second) << c.go << ": the command held back did not run";
        const auto st = e.waitExit(kWait);
        ASSERT_TRUE(st) << c.go;
        const auto& out = e.transcript(Stream::Out);
        EXPECT_NE(std::find(out.begin(), out.end(), "readyok"), out.end()) << c.go;
        EXPECT_TRUE(st->exited) << c.go;
        EXPECT_EQ(st->code, 0) << c.go;
        const std::string log = tavrel_test::read_file(e.workdir() + "/engine.log");
        // Each answer is logged once; the second may well be the same move
        // (e7e5 answers both 1. e4 and 1. d4 when the machine is busy).
        const std::string first_move = first->substr(9, 4);
        const int answers_with_it = second->substr(9, 4) == first_move ? 2 : 1;
        EXPECT_EQ(count(log, "bestmove " + first_move), answers_with_it) << c.go << "\n" << log.substr(0, 2000);
        // The record holds the second game with the engine's answer in it.
        const std::string record = tavrel_test::read_file(e.workdir() + "/tavrel.pgn");
        EXPECT_NE(record.find("1. d2d4 " + second->substr(9, 4)), std::string::npos) << c.go << "\n" << record;
    }
}

TEST_F(TavrelProcess, CommandsHeldBackDuringASearchRunOnceAndAreLoggedOnce) {
    EngineProcess& e = start({"-log", "engine.log"});
    e.send("uci");
    ASSERT_TRUE(e.waitExact("uciok", kWait));
    e.send("go infinite");
    ASSERT_TRUE(e.waitPrefix("info depth 2", kWait));
    e.send("setoption name MultiPV value 2");
    e.send("stop");
    ASSERT_TRUE(e.waitPrefix("bestmove", kWait));
    e.send("uci");
    std::vector<std::string> lines;
    ASSERT_TRUE(e.waitExact("uciok", kWait, Stream::Out, &lines));
    EXPECT_NE(std::find(lines.begin(), lines.end(), "option name MultiPV type spin default 2 min 1 max 99"),
              lines.end());
    e.send("quit");
    ASSERT_TRUE(e.waitExit(kWait));
    const std::string log = tavrel_test::read_file(e.workdir() + "/engine.log");
    EXPECT_EQ(count(log, "uci -> setoption name MultiPV value 2"), 1) << log.substr(0, 2000);
    EXPECT_EQ(count(log, "cmd = setoption"), 1);
}

// A background or nohup start hands the engine signals that are ignored; they
// must stay so rather than end the engine.
TEST_F(TavrelProcess, InheritedIgnoredSignalsStayIgnored) {
    struct sigaction ignore {}, saved {};
    ignore.sa_handler = SIG_IGN;
    ASSERT_EQ(sigaction(SIGINT, &ignore, &saved), 0);
    EngineProcess& quiet = start();
    sigaction(SIGINT, &saved, nullptr);
    EngineProcess& plain = start();
    for (EngineProcess* e : {&quiet, &plain}) {
        e->send("isready");
        ASSERT_TRUE(e->waitExact("readyok", kWait));
        kill(e->pid(), SIGINT);
    }
    quiet.send("isready");
    EXPECT_TRUE(quiet.waitExact("readyok", kWait));
    // Without the inherited "ignore" the signal ends the engine as usual.
    const auto st = plain.waitExit(kWait);
    ASSERT_TRUE(st);
    EXPECT_EQ(st->signal, SIGINT);
}

// Standard input may be the user's terminal, shared with the shell: the
// non-blocking flag must not outlive the engine.
TEST(TavrelStdin, NonBlockingFlagIsPutBackAtExit) {
    for (const char* command : {"quit\n", "position nonsense\n"}) {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            dup2(fds[0], 0);
            int null = open("/dev/null", O_WRONLY);
            dup2(null, 1);
            dup2(null, 2);
            execl(TAVREL_BIN, TAVREL_BIN, static_cast<char*>(nullptr));
            _exit(127);
        }
        ASSERT_EQ(write(fds[1], command, strlen(command)), static_cast<ssize_t>(strlen(command)));
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status));
        EXPECT_EQ(fcntl(fds[0], F_GETFL) & O_NONBLOCK, 0) << command;
        close(fds[0]);
        close(fds[1]);
    }
}

}  // namespace
