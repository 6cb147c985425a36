// A GUI's side of a Tavrel game: the engine process after the UCI handshake,
// and a board kept in the test process that checks every move the engine
// answers against the legal moves of the engine's own (perft-verified) move
// generator.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "engine_process.h"
#include "notation.h"
#include "position.h"
#include "tavrel_test_util.h"

namespace tavrel_test {

using namespace std::chrono_literals;

// Generous: the sanitizer build is several times slower.
constexpr auto kSearchWait = std::chrono::seconds(60);

inline std::vector<std::string> words_of(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

// The value after `key` in an "info" line, or nothing.
inline std::optional<std::string> info_value(const std::string& line, const std::string& key) {
    const auto w = words_of(line);
    for (size_t i = 0; i + 1 < w.size(); ++i)
        if (w[i] == key) return w[i + 1];
    return std::nullopt;
}

// A game as a GUI keeps it: the start text and the moves, with the positions
// linked through their parents.
class Board {
public:
    explicit Board(const std::string& fen = "") : fen_(fen) {
        init_tables();
        line_.reserve(2048);
        line_.emplace_back();
        EXPECT_EQ(tavrel::position_set_fen(line_.back(), fen.c_str()), 1) << fen;
    }

    const tavrel::position& current() const { return line_.back(); }
    const std::vector<std::string>& moves() const { return moves_; }

    // The texts of the legal moves of the current position.
    std::vector<std::string> legal() const { return legal_texts(current()); }

    bool is_legal(const std::string& m) const {
        const auto l = legal();
        return std::find(l.begin(), l.end(), m) != l.end();
    }

    // Plays a legal move; false (nothing changed) for any other text.
    bool play(const std::string& m) {
        if (!is_legal(m)) return false;
        tavrel::position next;
        if (!tavrel::play_move_text(line_.back(), next, m.c_str())) return false;
        line_.push_back(next);
        moves_.push_back(m);
        return true;
    }

    // 1 when `reply` is legal after `first` (both from the current position).
    bool legal_after(const std::string& first, const std::string& reply) const {
        Board copy(fen_);
        for (const auto& m : moves_) copy.play(m);
        return copy.play(first) && copy.is_legal(reply);
    }

    std::string position_command() const {
        std::string out = fen_.empty() ? "position startpos" : "position fen " + fen_;
        if (!moves_.empty()) {
            out += " moves";
            for (const auto& m : moves_) out += " " + m;
        }
        return out;
    }

private:
    std::string fen_;
    std::vector<tavrel::position> line_;
    std::vector<std::string> moves_;
};

// The engine after "uci" and "isready".
inline std::unique_ptr<testsupport::EngineProcess> start_engine(const std::vector<std::string>& args = {}) {
    auto e = std::make_unique<testsupport::EngineProcess>(TAVREL_BIN, args);
    e->send("uci");
    EXPECT_TRUE(e->waitExact("uciok", kSearchWait));
    e->send("isready");
    EXPECT_TRUE(e->waitExact("readyok", kSearchWait));
    return e;
}

// The answer to a "go" command: every line up to and including "bestmove".
struct answer {
    std::vector<std::string> lines;   // the info lines before "bestmove"
    std::string best;                 // the move ("ZZZZ" when none), empty when none came
    std::string ponder;               // the expected reply, empty when none
    bool arrived = false;
};

inline answer wait_answer(testsupport::EngineProcess& e, std::chrono::milliseconds timeout = kSearchWait) {
    answer a;
    const auto line = e.waitPrefix("bestmove", timeout, testsupport::Stream::Out, &a.lines);
    if (!line) return a;
    a.arrived = true;
    const auto w = words_of(*line);
    if (w.size() >= 2) a.best = w[1];
    if (w.size() >= 4 && w[2] == "ponder") a.ponder = w[3];
    return a;
}

// The iteration reports ("info depth N time ..."), in order.
inline std::vector<std::string> reports(const answer& a) {
    std::vector<std::string> out;
    for (const auto& l : a.lines)
        if (l.rfind("info depth ", 0) == 0 && info_value(l, "time")) out.push_back(l);
    return out;
}

}  // namespace tavrel_test
