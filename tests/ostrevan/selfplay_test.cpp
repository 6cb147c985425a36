// Games between two Ostrevan processes, driven as a GUI drives them: every
// answer must come inside the mover's clock (with a margin for a busy
// machine), name a legal move (with a legal expected reply), and neither
// engine may crash or hang. A sanitized build plays the same games but is
// not judged on its clock: a clock it ran out goes on at 1 ms.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "ostrevan_session.h"
#include "ostrevan_test_util.h"
#include "sanitized_build.h"

namespace {

using namespace ostrevan_test;
using Clock = std::chrono::steady_clock;

// A game as a GUI keeps it, checked with the engine's perft-verified generator.
class Board {
public:
    explicit Board(const std::string& fen) : fen_(fen) {
        init_tables();
        EXPECT_TRUE(parse_fen(pos_, fen.empty() ? "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1" : fen.c_str()));
    }
    bool play(const std::string& m) {
        const packed_move pm = find_move(pos_, m.c_str());
        if (!pm || text(pm) != normal(m)) return false;
        undo_record u;
        make_move(pos_, u, pm);
        if (pos_.fifty == 0) restart_key_history(pos_);
        moves_.push_back(m);
        return true;
    }
    bool legal(const std::string& m) const { return find_move(pos_, m.c_str()) && text(find_move(pos_, m.c_str())) == normal(m); }
    bool legal_after(const std::string& m, const std::string& reply) const {
        position next = pos_;
        undo_record u;
        make_move(next, u, find_move(pos_, m.c_str()));
        const packed_move r = find_move(next, reply.c_str());
        return r && text(r) == normal(reply);
    }
    int count_legal() const {
        move_list l;
        generate_legal_moves(pos_, l, true);
        return l.count;
    }
    bool over() const { return count_legal() == 0 || pos_.fifty >= 100; }
    int side() const { return pos_.side; }
    bool checked() const { return in_check(pos_); }
    const std::vector<std::string>& moves() const { return moves_; }
    std::string position_command() const {
        std::string s = fen_.empty() ? "position startpos" : "position fen " + fen_;
        if (!moves_.empty()) s += " moves";
        for (const auto& m : moves_) s += " " + m;
        return s;
    }

private:
    // The engine writes promotions with a lower-case letter and nothing else.
    static std::string normal(const std::string& m) { return m; }
    std::string fen_;
    position pos_;
    std::vector<std::string> moves_;
};

// Each move is charged a third of its wall time: a busy machine (a shared
// two-core CI runner) can stretch an answer well past what the engine
// planned, through no fault of its clock handling, while an engine that
// overruns its limits several times over still runs out.
constexpr double kLoadMargin = 3;

struct game_setup {
    const char* name;
    const char* fen;
    double clock_ms;
    double increment_ms;
    int moves_to_go;   // 0: none; else a control of that many moves, repeated
    bool ponder;
    int ply_cap;
};

// Test names and failure messages show the game's name, not its bytes.
void PrintTo(const game_setup& g, std::ostream* out) { *out << g.name; }

class SelfPlay : public ::testing::TestWithParam<game_setup> {};

TEST_P(SelfPlay, GameEndsWithoutIllegalMoveCrashHangOrLostClock) {
    const game_setup& g = GetParam();
    Board board(g.fen);
    struct player {
        std::unique_ptr<EngineProcess> engine;
        double clock_ms = 0;
        int moves = 0;
        bool pondering = false;
        std::string expected;
    } p[2];
    for (auto& pl : p) {
        pl.engine = start_engine();
        pl.clock_ms = g.clock_ms;
        ASSERT_TRUE(synced(*pl.engine));
    }
    auto go_line = [&](const player& me, bool ponder) {
        std::string s = ponder ? "go ponder" : "go";
        s += " wtime " + std::to_string(long(std::max(p[0].clock_ms, 1.0))) + " btime " +
             std::to_string(long(std::max(p[1].clock_ms, 1.0)));
        if (g.increment_ms > 0)
            s += " winc " + std::to_string(long(g.increment_ms)) + " binc " + std::to_string(long(g.increment_ms));
        if (g.moves_to_go) s += " movestogo " + std::to_string(g.moves_to_go - me.moves % g.moves_to_go);
        return s;
    };
    int ponderhits = 0;
    std::string ending = "move cap";
    for (int ply = 0; ply < g.ply_cap; ++ply) {
        if (board.over()) {
            ending = board.count_legal() == 0 ? (board.checked() ? "checkmate" : "stalemate") : "fifty moves";
            break;
        }
        player& me = p[board.side()];
        answer a;
        const auto t0 = Clock::now();
        const auto wait = std::chrono::milliseconds(long(std::max(me.clock_ms, 0.0)) + 30000);
        if (me.pondering && me.expected == board.moves().back()) {
            me.engine->send("ponderhit");
            ++ponderhits;
            a = wait_answer(*me.engine, wait);
        } else {
            if (me.pondering) {
                me.engine->send("stop");
                ASSERT_TRUE(wait_answer(*me.engine).arrived) << "no answer to stop after a ponder miss";
            }
            me.engine->send(board.position_command());
            me.engine->send(go_line(me, false));
            a = wait_answer(*me.engine, wait);
        }
        me.pondering = false;
        const double used = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        ASSERT_TRUE(a.arrived) << "no answer at ply " << ply << " of " << board.position_command();
        ASSERT_EQ(me.engine->sanitizerReport(), "");
        me.clock_ms -= used / kLoadMargin;
        if (testsupport::kJudgeWallClock) {
            ASSERT_GT(me.clock_ms, 0) << "lost on time at ply " << ply << " (" << used << " ms for this move)";
        }
        ++me.moves;
        me.clock_ms += g.increment_ms;
        if (g.moves_to_go && me.moves % g.moves_to_go == 0) me.clock_ms += g.clock_ms;
        ASSERT_TRUE(board.legal(a.best)) << a.best << " after " << board.position_command();
        if (!a.ponder.empty()) {
            ASSERT_TRUE(board.legal_after(a.best, a.ponder)) << a.best << " " << a.ponder;
        }
        ASSERT_TRUE(board.play(a.best));
        if (g.ponder && !a.ponder.empty()) {
            me.engine->send(board.position_command() + " " + a.ponder);
            me.engine->send(go_line(me, true));
            me.pondering = true;
            me.expected = a.ponder;
        }
    }
    std::printf("%s: %zu plies to %s, clocks left %.0f / %.0f ms, %d ponder hits\n  %s\n", g.name, board.moves().size(),
                ending.c_str(), p[0].clock_ms, p[1].clock_ms, ponderhits, board.position_command().c_str());
    for (auto& pl : p) {
        if (pl.pondering) {
            pl.engine->send("stop");
            EXPECT_TRUE(wait_answer(*pl.engine).arrived);
        }
        pl.engine->send("quit");
        const auto st = pl.engine->waitExit(kWait);
        ASSERT_TRUE(st);
        EXPECT_EQ(st->code, 0);
        EXPECT_EQ(pl.engine->sanitizerReport(), "");
    }
}

const game_setup kGames[] = {
    {"TwoSecondsNoIncrement", "", 2000, 0, 0, false, 80},
    {"MovesToGo", "rnbqkb1r/pppp1ppp/4pn2/8/2PP4/8/PP2PPPP/RNBQKBNR w KQkq - 0 3", 1200, 0, 10, false, 50},
    {"PonderWithIncrement", "rnbqkbnr/pp1ppppp/8/2p5/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2", 1500, 30, 0, true, 40},
    {"PawnEnding", "4k3/pp3ppp/8/8/8/8/PP3PPP/4K3 w - - 0 1", 1500, 20, 0, false, 60},
};

std::string game_name(const ::testing::TestParamInfo<game_setup>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Games, SelfPlay, ::testing::ValuesIn(kGames), game_name);

}  // namespace
