// An Ostrevan process as a GUI drives it, with helpers to read its replies.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <sys/types.h>
#include <vector>

#include "engine_process.h"

namespace ostrevan_test {

using testsupport::EngineProcess;
using testsupport::Stream;
using namespace std::chrono_literals;

// Generous: the sanitizer build on a loaded machine is many times slower.
constexpr auto kWait = std::chrono::seconds(30);
constexpr auto kSearchWait = std::chrono::seconds(90);

inline std::vector<std::string> words_of(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

inline std::optional<std::string> value_after(const std::string& line, const std::string& key) {
    const auto w = words_of(line);
    for (size_t i = 0; i + 1 < w.size(); ++i)
        if (w[i] == key) return w[i + 1];
    return std::nullopt;
}

inline std::string read_file(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Resident memory of a running process in kB, from /proc; -1 when unknown.
inline long resident_kb(pid_t pid) {
    const std::string status = read_file("/proc/" + std::to_string(pid) + "/status");
    const auto at = status.find("VmRSS:");
    return at == std::string::npos ? -1 : std::stol(status.substr(at + 6));
}

struct answer {
    bool arrived = false;
    std::string best, ponder;
    std::vector<std::string> lines;   // everything before the bestmove line
};

inline answer wait_answer(EngineProcess& e, std::chrono::milliseconds timeout = kSearchWait) {
    answer a;
    const auto line = e.waitPrefix("bestmove", timeout, Stream::Out, &a.lines);
    if (!line) return a;
    a.arrived = true;
    const auto w = words_of(*line);
    if (w.size() >= 2) a.best = w[1];
    if (w.size() >= 4 && w[2] == "ponder") a.ponder = w[3];
    return a;
}

// Starts the engine and waits for its banner.
inline std::unique_ptr<EngineProcess> start_engine(const std::string& dir = "") {
    auto e = std::make_unique<EngineProcess>(OSTREVAN_BIN, std::vector<std::string>{}, dir);
    EXPECT_TRUE(e->waitExact("Use Universal Chess Interface(UCI) commands", kWait));
    return e;
}

// Sends isready and waits for readyok, so that every earlier line was handled.
inline bool synced(EngineProcess& e, std::vector<std::string>* before = nullptr) {
    e.send("isready");
    return e.waitExact("readyok", kWait, Stream::Out, before).has_value();
}

// A test that starts engine processes; each must end without a sanitizer report.
class EngineTest : public ::testing::Test {
protected:
    void TearDown() override {
        for (auto& e : engines_) EXPECT_EQ(e->sanitizerReport(), "");
    }
    EngineProcess& start(const std::string& dir = "") {
        engines_.push_back(start_engine(dir));
        return *engines_.back();
    }
    std::vector<std::unique_ptr<EngineProcess>> engines_;
};

}  // namespace ostrevan_test
