// The history file as sessions sharing a folder and odd files in its place
// meet it: two engines typing at once, and a device or a pipe named
// ".zeltohistory".
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "zelto_process.h"

using namespace zelto_test;

namespace {

std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Resident memory of a running process in kB, from /proc; -1 when unknown.
long residentKb(pid_t pid) {
    const std::string status = fileText("/proc/" + std::to_string(pid) + "/status");
    const auto at = status.find("VmRSS:");
    return at == std::string::npos ? -1 : std::stol(status.substr(at + 6));
}

// Far above the engine's size in any build (its table is 32 MB), far below
// what reading an endless file reaches in a few seconds.
constexpr long kMemoryBoundKb = 1L << 20;

using ZeltoHistoryTest = ZeltoTest;

// Two sessions in one folder (a GUI playing Zelto against Zelto), each typing
// 60 lines while the other does: every line in the file is one a session
// typed, none is lost, and the file is cut to the newest 100 of all, so what
// is left of each session is the end of what it typed, in order.
TEST_F(ZeltoHistoryTest, TwoSessionsInOneFolderKeepWholeLines) {
    const std::string dir = scratchDir();
    ASSERT_FALSE(dir.empty());
    EngineProcess* sessions[2] = {&startIn(dir), &startIn(dir)};
    const std::vector<std::string> moves = {"e2e4", "e7e5", "g1f3", "b8c6", "f1b5",
                                            "a7a6", "b5a4", "g8f6", "e1g1", "f8e7"};
    std::vector<std::string> typed[2];
    for (int i = 0; i < 60; ++i) {
        for (int s = 0; s < 2; ++s) {
            // Lines of many lengths, so that one written over another shows.
            std::string line = "s";
            line += std::to_string(s);
            line += 'x';
            line += std::to_string(i);
            for (size_t m = 0; m <= static_cast<size_t>(i * 7 + s * 3) % moves.size(); ++m) (line += ' ') += moves[m];
            typed[s].push_back(line);
            sessions[s]->send(line);
            // Taking turns line by line first, so that the sessions surely
            // meet in the file; then both as fast as they can.
            const std::string echo = "unknown command: '" + line.substr(0, line.find(' ')) + "'";
            if (i < 30) {
                ASSERT_TRUE(sessions[s]->waitExact(echo, kWait));
            }
        }
    }
    for (EngineProcess* e : sessions) e->closeStdin();
    for (EngineProcess* e : sessions) {
        const auto status = e->waitExit(kWait);
        ASSERT_TRUE(status);
        EXPECT_EQ(status->code, 0);
    }

    const std::string text = fileText(dir + "/.zeltohistory");
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n');
    std::vector<std::string> kept[2];
    int lines = 0;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line); ++lines) {
        const int s = line.rfind("s0x", 0) == 0 ? 0 : 1;
        kept[s].push_back(line);
    }
    EXPECT_EQ(lines, 100) << text;
    // A torn line fails here too: it is no line its session typed.
    for (int s = 0; s < 2; ++s) {
        ASSERT_LE(kept[s].size(), typed[s].size()) << text;
        const std::vector<std::string> tail(typed[s].end() - static_cast<long>(kept[s].size()), typed[s].end());
        EXPECT_EQ(kept[s], tail) << "session " << s << "\n" << text;
    }
}

// A history that is a device or a pipe is skipped as an unreadable one is:
// the engine answers in bounded memory, ends on "quit", and leaves the thing
// in the file's place as it was.
TEST_F(ZeltoHistoryTest, HistoryThatIsNoRegularFileIsSkipped) {
    struct Case {
        const char* what;
        bool fifo;  // a named pipe; otherwise a link to /dev/zero
    };
    for (const Case& c : {Case{"link to /dev/zero", false}, Case{"named pipe", true}}) {
        SCOPED_TRACE(c.what);
        const std::string dir = scratchDir();
        ASSERT_FALSE(dir.empty());
        const std::string history = dir + "/.zeltohistory";
        if (c.fifo)
            ASSERT_EQ(mkfifo(history.c_str(), 0600), 0);
        else
            std::filesystem::create_symlink("/dev/zero", history);
        EngineProcess& e = startIn(dir);
        for (int i = 0; i < 3; ++i) e.send("xyz" + std::to_string(i));
        e.send("isready");
        bool answered = false;
        long peakKb = 0;
        for (const auto deadline = std::chrono::steady_clock::now() + kWait;
             !answered && std::chrono::steady_clock::now() < deadline;) {
            answered = e.waitExact("readyok", 100ms).has_value();
            peakKb = std::max(peakKb, residentKb(e.pid()));
            if (peakKb > kMemoryBoundKb) break;
        }
        EXPECT_TRUE(answered);
        EXPECT_LE(peakKb, kMemoryBoundKb);
        if (!answered) {
            e.kill();
            continue;
        }
        e.send("quit");
        const auto status = e.waitExit(kWait);
        ASSERT_TRUE(status);
        EXPECT_EQ(status->code, 0);
        struct stat info;
        ASSERT_EQ(lstat(history.c_str(), &info), 0);
        if (c.fifo) {
            EXPECT_TRUE(S_ISFIFO(info.st_mode));
        } else {
            EXPECT_TRUE(S_ISLNK(info.st_mode));
            EXPECT_EQ(std::filesystem::read_symlink(history), "/dev/zero");
        }
    }
}

}  // namespace
