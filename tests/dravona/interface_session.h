// Dravona as a GUI sees it: the engine process started through the shared
// harness, with helpers for the files of its working directory.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine_process.h"

namespace dravona::test {

using testsupport::EngineProcess;
using testsupport::Stream;
using namespace std::chrono_literals;

// Generous: the sanitizer builds are several times slower and CI is loaded.
constexpr auto kWait = std::chrono::seconds(30);

// For a command whose work takes seconds of processor time under a sanitizer
// (a table build, the tables sized to a gigabyte), kWait is no bound: a busy
// machine stretches those seconds many times over. Such an answer is awaited
// until the engine has had kWorkBudget of processor time for it, whatever the
// wall clock reads meanwhile; only an engine that stays without a processor
// for kStarvedWait (one stuck, or a machine far past any load a test run
// meets) ends the wait by the wall clock.
constexpr auto kWorkBudget = std::chrono::seconds(60);
constexpr auto kStarvedWait = std::chrono::minutes(5);

// The processor time the engine's process has had so far, all its threads
// together; nothing once it has been reaped.
inline std::chrono::milliseconds processor_time(const EngineProcess& e) {
    clockid_t clock;
    timespec t{};
    if (clock_getcpuclockid(e.pid(), &clock) != 0 || clock_gettime(clock, &t) != 0) return {};
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::seconds(t.tv_sec) +
                                                                 std::chrono::nanoseconds(t.tv_nsec));
}

inline std::string read_file(const std::filesystem::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void write_file(const std::filesystem::path& p, const std::string& text) {
    std::ofstream out(p);
    out << text;
}

// A working directory that outlives single engine runs.
struct WorkDir {
    std::filesystem::path path;
    WorkDir() {
        char tmpl[] = "/tmp/dravona-test-XXXXXX";
        path = ::mkdtemp(tmpl);
    }
    ~WorkDir() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    std::filesystem::path operator/(const std::string& name) const { return path / name; }
};

// Whether the built engine searches (answers "go depth 1" with a searched
// line); asked once per test run.
inline bool engine_searches() {
    static const bool searches = [] {
        EngineProcess e(DRAVONA_BIN, {"-u"});
        e.send("uci");
        e.send("position startpos moves e2e4 e7e5");
        e.send("go depth 1");
        std::vector<std::string> lines;
        const auto best = e.waitPrefix("bestmove", std::chrono::seconds(20), Stream::Out, &lines);
        e.send("quit");
        e.waitExit(std::chrono::seconds(10));
        if (!best) return false;
        for (const auto& l : lines)
            if (l.rfind("info depth", 0) == 0) return true;
        return false;
    }();
    return searches;
}

class DravonaProcess : public ::testing::Test {
protected:
    void TearDown() override {
        for (auto& e : engines_) EXPECT_EQ(e->sanitizerReport(), "");
    }
    EngineProcess& start(const std::vector<std::string>& args = {}, const std::string& dir = "") {
        engines_.push_back(std::make_unique<EngineProcess>(DRAVONA_BIN, args, dir));
        return *engines_.back();
    }
    // The engine in UCI mode, its "uci" answered.
    EngineProcess& start_uci(const std::string& dir = "") {
        EngineProcess& e = start({"-u"}, dir);
        e.send("uci");
        EXPECT_TRUE(e.waitExact("uciok", kWait));
        return e;
    }
    // Ends the engine with "quit" and checks that it exits with status 0.
    void quit(EngineProcess& e) {
        e.send("quit");
        const auto st = e.waitExit(kWait);
        ASSERT_TRUE(st.has_value());
        EXPECT_TRUE(st->exited);
        EXPECT_EQ(st->code, 0);
    }
    // Closes the engine's input and checks that it ends with status 0.
    void end_input(EngineProcess& e) {
        e.closeStdin();
        const auto st = e.waitExit(kWait);
        ASSERT_TRUE(st.has_value());
        EXPECT_TRUE(st->exited);
        EXPECT_EQ(st->code, 0);
    }
    // The lines a command prints, up to the answer of a following ping.
    std::vector<std::string> answer(EngineProcess& e, const std::string& command) {
        const std::string pong = send_with_ping(e, command);
        std::vector<std::string> lines;
        const bool answered = e.waitExact(pong, kWait, Stream::Out, &lines).has_value();
        expect_answered(answered, command, lines);
        return lines;
    }
    // The same for a command whose work grows with the machine's load: the
    // answer is awaited by the engine's processor time (kWorkBudget).
    std::vector<std::string> answer_work(EngineProcess& e, const std::string& command) {
        const std::string pong = send_with_ping(e, command);
        const auto had = processor_time(e);
        const auto starved = std::chrono::steady_clock::now() + kStarvedWait;
        std::vector<std::string> lines;
        bool answered = false;
        while (!answered && processor_time(e) - had < kWorkBudget && std::chrono::steady_clock::now() < starved &&
               !e.waitExit(std::chrono::milliseconds(0)))
            answered = e.waitExact(pong, std::chrono::seconds(1), Stream::Out, &lines).has_value();
        expect_answered(answered, command, lines);
        return lines;
    }
    std::vector<std::unique_ptr<EngineProcess>> engines_;

private:
    // Sends the command and a numbered ping; hands back the awaited pong.
    static std::string send_with_ping(EngineProcess& e, const std::string& command) {
        static int n = 100;
        e.send(command);
        e.send("ping " + std::to_string(++n));
        return "pong " + std::to_string(n);
    }
    static void expect_answered(bool answered, const std::string& command, const std::vector<std::string>& lines) {
        std::string seen;
        for (const auto& l : lines) seen += "  | " + l + "\n";
        EXPECT_TRUE(answered) << command << "\n" << seen;
    }
};

}  // namespace dravona::test
