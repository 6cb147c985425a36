// Zelto as a GUI drives it: the process on pipes, its error log (where the
// error stream goes once UCI mode starts, sanitizer reports included) and
// helpers for "go" answers.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine_process.h"

namespace zelto_test {

using namespace std::chrono_literals;
using testsupport::EngineProcess;
using testsupport::Stream;

// Generous: the sanitizer builds on a loaded machine are many times slower.
constexpr auto kWait = std::chrono::seconds(60);

inline std::vector<std::string> words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

inline int countPrefix(const std::vector<std::string>& lines, const std::string& prefix) {
    int n = 0;
    for (const auto& l : lines) n += l.rfind(prefix, 0) == 0;
    return n;
}

class ZeltoTest : public ::testing::Test {
protected:
    // Folders of the test's own, kept until after the checks of TearDown.
    ~ZeltoTest() override {
        std::error_code ec;
        for (const std::string& d : dirs_) std::filesystem::remove_all(d, ec);
    }
    void TearDown() override {
        for (auto& e : engines_) {
            EXPECT_EQ(e->sanitizerReport(), "");
            const std::string log = errorLog(*e);
            EXPECT_EQ(log.find("Sanitizer"), std::string::npos) << log;
        }
    }
    EngineProcess& start() {
        engines_.push_back(std::make_unique<EngineProcess>(ZELTO_BIN));
        EngineProcess& e = *engines_.back();
        EXPECT_TRUE(e.waitExact("initialized", kWait));
        return e;
    }
    // A fresh folder, removed with the test; empty when none could be made.
    std::string scratchDir() {
        char name[] = "/tmp/zelto-shared-XXXXXX";
        if (!mkdtemp(name)) return "";
        dirs_.push_back(name);
        return name;
    }
    // The engine started in `dir`, its start-up lines read.
    EngineProcess& startIn(const std::string& dir) {
        engines_.push_back(std::make_unique<EngineProcess>(ZELTO_BIN, std::vector<std::string>{}, dir));
        EngineProcess& e = *engines_.back();
        EXPECT_TRUE(e.waitExact("initialized", kWait));
        return e;
    }
    // The engine after "uci".
    EngineProcess& startUci() {
        EngineProcess& e = start();
        e.send("uci");
        EXPECT_TRUE(e.waitExact("uciok", kWait));
        return e;
    }
    // The engine searching the start position without limits, past `depth`.
    EngineProcess& startSearching(int depth) {
        EngineProcess& e = startUci();
        e.send("position startpos");
        e.send("go infinite");
        EXPECT_TRUE(e.waitPrefix("info depth " + std::to_string(depth) + " ", kWait));
        return e;
    }
    static std::string errorLog(const EngineProcess& e) {
        std::ifstream in(e.workdir() + "/zelto-0.3a-error.log");
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::vector<std::unique_ptr<EngineProcess>> engines_;
    std::vector<std::string> dirs_;
};

// The lines of a "go" answer up to its bestmove.
struct Answer {
    std::vector<std::string> info;
    std::string best, ponder;
    bool arrived = false;
};

inline Answer waitAnswer(EngineProcess& e, std::chrono::milliseconds timeout = kWait) {
    Answer a;
    const auto line = e.waitPrefix("bestmove", timeout, Stream::Out, &a.info);
    if (!line) return a;
    a.arrived = true;
    const auto w = words(*line);
    if (w.size() > 1) a.best = w[1];
    if (w.size() > 3 && w[2] == "ponder") a.ponder = w[3];
    return a;
}

}  // namespace zelto_test
