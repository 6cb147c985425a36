// Pelmoth as a GUI drives it: the process on pipes and the lines of a "go"
// answer.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine_process.h"

namespace pelmoth_test {

using namespace std::chrono_literals;
using testsupport::EngineProcess;
using testsupport::Stream;

// Generous: the sanitizer builds on a loaded machine are many times slower.
constexpr auto kWait = std::chrono::seconds(60);

inline std::vector<std::string> split_words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

// The lines of a "go" answer up to its bestmove.
struct Answer {
    std::vector<std::string> lines;
    std::string best, ponder;
    bool arrived = false;
};

inline Answer wait_answer(EngineProcess& e, std::chrono::milliseconds timeout = kWait) {
    Answer a;
    const auto line = e.waitPrefix("bestmove", timeout, Stream::Out, &a.lines);
    if (!line) return a;
    a.arrived = true;
    const auto w = split_words(*line);
    if (w.size() > 1) a.best = w[1];
    if (w.size() > 3 && w[2] == "ponder") a.ponder = w[3];
    return a;
}

// The lines an "isready" flushes out: everything the engine printed before it.
inline std::vector<std::string> lines_until_ready(EngineProcess& e) {
    std::vector<std::string> lines;
    e.send("isready");
    EXPECT_TRUE(e.waitExact("readyok", kWait, Stream::Out, &lines));
    return lines;
}

// Sends the commands and hands back everything they printed.
inline std::vector<std::string> replies(EngineProcess& e, const std::vector<std::string>& commands) {
    for (const auto& c : commands) e.send(c);
    return lines_until_ready(e);
}

class PelmothProcessTest : public ::testing::Test {
protected:
    void TearDown() override {
        for (auto& e : engines_) {
            if (e->running()) {
                e->send("quit");
                const auto status = e->waitExit(kWait);
                EXPECT_TRUE(status && status->exited && status->code == 0);
            }
            EXPECT_EQ(e->sanitizerReport(), "");
        }
    }
    // The engine in console mode, its start-up lines read.
    EngineProcess& start_console(const std::vector<std::string>& args = {}) {
        engines_.push_back(std::make_unique<EngineProcess>(PELMOTH_BIN, args));
        EngineProcess& e = *engines_.back();
        startup_ = lines_until_ready(e);
        return e;
    }
    EngineProcess& start_uci() {
        EngineProcess& e = start_console();
        e.send("uci");
        EXPECT_TRUE(e.waitExact("uciok", kWait));
        return e;
    }
    std::vector<std::unique_ptr<EngineProcess>> engines_;
    std::vector<std::string> startup_;
};

}  // namespace pelmoth_test
