// The xboard game as a GUI plays it: moves both ways, SAN, "?", pondering
// with a hit and a miss, hints, the clock, draw claims and game-end
// announcements, wait mode, commands right after the engine's move, and a
// game between two pondering engines (run under ThreadSanitizer too).
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "game_board.h"
#include "interface_session.h"
#include "sanitized_build.h"

namespace dravona::test {
namespace {

using Clock = std::chrono::steady_clock;

bool starts(const std::string& line, const std::string& prefix) { return line.rfind(prefix, 0) == 0; }

bool is_result(const std::string& line) {
    return starts(line, "1-0 {") || starts(line, "0-1 {") || starts(line, "1/2-1/2 {");
}

double ms_since(Clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

class DravonaXboardGame : public DravonaProcess {
protected:
    void SetUp() override {
        if (!engine_searches()) GTEST_SKIP() << "the engine does not search yet";
    }
    EngineProcess& start_xb(const std::string& dir = "") {
        EngineProcess& e = start({}, dir);
        e.send("xboard");
        EXPECT_TRUE(e.waitExact("feature done=0", kWait));
        answer(e, "protover 2");
        return e;
    }
    // The engine's next move, "" when none came.
    std::string next_move(EngineProcess& e, std::vector<std::string>* lines = nullptr) {
        const auto l = e.waitPrefix("move ", std::chrono::seconds(60), Stream::Out, lines);
        EXPECT_TRUE(l.has_value());
        return l ? l->substr(5) : "";
    }
};

// Each session sets up a game and expects these lines, in this order.
TEST_F(DravonaXboardGame, ClaimsAndAnnouncementsOfTheEngineAndOfTheOpponentsMove) {
    const std::string back_rank = "setboard 6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1";
    struct Session {
        const char* what;
        std::vector<std::string> commands;
        std::vector<std::string> expected;   // prefixes, in order
    } sessions[] = {
        {"the engine mates", {"new", "force", back_rank, "sd 3", "go"},
         {"move a1a8", "1-0 {Dravona says White mates}"}},
        {"the engine mates, moves in SAN (line ended the Windows way)",
         {"accepted san\r", "new", "force", back_rank, "sd 3", "go"},
         {"move Ra8", "1-0 {Dravona says White mates}"}},
        {"the opponent mates", {"new", "force", back_rank, "playother", "usermove a1a8"},
         {"1-0 {Dravona says White mates}"}},
        {"the opponent stalemates",
         {"new", "force", "setboard k7/8/1K6/8/8/8/8/2Q5 w - - 0 1", "playother", "usermove c1c7"},
         {"1/2-1/2 {Dravona says Stalemate}"}},
        {"the opponent leaves bare kings",
         {"new", "force", "setboard 4k3/8/8/8/8/8/3r4/4K3 w - - 0 1", "playother", "usermove e1d2"},
         {"1/2-1/2 {Insufficient material}"}},
        {"the engine's move completes 50 moves",
         {"new", "force", "setboard 8/8/8/4k3/8/8/R7/4K3 w - - 99 80", "sd 2", "go"},
         {"offer draw", "move ", "1/2-1/2 {Draw by 50 moves rule claimed by Dravona}"}},
        {"the opponent repeats the position",
         {"new", "force", "g1f3", "g8f6", "f3g1", "f6g8", "g1f3", "g8f6", "f3g1", "f6g8"},
         {"1/2-1/2 {Draw by repetition claimed by Dravona}"}},
    };
    for (const auto& s : sessions) {
        EngineProcess& e = start_xb();
        for (const auto& c : s.commands) e.send(c);
        std::vector<std::string> seen;
        for (const auto& want : s.expected) {
            std::vector<std::string> lines;
            const auto got = e.waitPrefix(want, kWait, Stream::Out, &lines);
            seen.insert(seen.end(), lines.begin(), lines.end());
            ASSERT_TRUE(got.has_value()) << s.what << ": no line " << want;
        }
        // Nothing more is played once the game has ended.
        for (const auto& l : e.drain(std::chrono::milliseconds(300)))
            EXPECT_FALSE(starts(l, "move ")) << s.what << ": " << l;
        quit(e);
    }
}

// "time" sets the engine's clock; its move comes within three times it by the
// test's own wall clock (a margin a busy machine keeps), and "?" makes a long
// think move at once. A sanitized build plays the same moves but is not
// judged on their times.
TEST_F(DravonaXboardGame, ClockFromTimeIsKeptAndQuestionMarkMovesNow) {
    EngineProcess& e = start_xb();
    struct Case {
        const char* level;
        long time_cs;
    } cases[] = {{"level 0 0:03 0", 300}, {"level 40 1 0", 6000}, {"level 0 0:01 1", 100}};
    for (const auto& c : cases) {
        GameBoard board;
        answer(e, "new");
        answer(e, c.level);
        e.send("time " + std::to_string(c.time_cs));
        e.send("otim " + std::to_string(c.time_cs));
        const auto t0 = Clock::now();
        e.send("usermove e2e4");
        ASSERT_TRUE(board.play("e2e4"));
        const auto legal = board.legal();
        const std::string m = next_move(e);
        const double used = ms_since(t0);
        EXPECT_EQ(legal.count(m), 1u) << m;
        if (testsupport::kJudgeWallClock) {
            EXPECT_LT(used, 3 * c.time_cs * 10.0) << c.level << ": the move took " << used << " ms";
        }
    }
    // An hour for the game: without "?" the engine would think for minutes.
    answer(e, "new");
    answer(e, "level 0 60 0");
    e.send("time 360000");
    e.send("otim 360000");
    e.send("usermove d2d4");
    e.drain(std::chrono::milliseconds(300));
    const auto t0 = Clock::now();
    e.send("?");
    EXPECT_FALSE(next_move(e).empty());
    if (testsupport::kJudgeWallClock) {
        EXPECT_LT(ms_since(t0), 20000.0);
    }
    quit(e);
}

// A fraction of a second in the increment or in the time per move reaches the
// clock: with 5 s left, "level 0 1 2.5" plans a second of thinking where the
// clock alone gives a tenth, and "st 0.5" is half a second, not none. Only
// lower bounds are checked, well between the two: no load makes a move come
// sooner.
TEST_F(DravonaXboardGame, FractionalSecondsReachTheClock) {
    EngineProcess& e = start_xb();
    struct Case {
        const char* control;
        double at_least_ms;
    } cases[] = {{"level 0 1 2.5", 400}, {"st 0.5", 250}};
    for (const auto& c : cases) {
        answer(e, "new");
        EXPECT_EQ(answer(e, c.control), std::vector<std::string>{}) << c.control;
        answer(e, "time 500");
        answer(e, "otim 500");
        const auto t0 = Clock::now();
        e.send("go");
        EXPECT_FALSE(next_move(e).empty()) << c.control;
        const double used = ms_since(t0);
        EXPECT_GE(used, c.at_least_ms) << c.control << ": the move came after " << used << " ms";
        answer(e, "force");
    }
    quit(e);
}

// With "hard" the engine ponders on the reply it expects ("hint" names it):
// that reply makes it move from its ponder search, another one stops the
// ponder search and starts a new one. The log tells which path was taken.
TEST_F(DravonaXboardGame, PonderHitAndMissAndHint) {
    WorkDir dir;
    write_file(dir / "dravona.ini.txt", "log = on\n");
    {
        EngineProcess& e = start_xb(dir.path.string());
        GameBoard board;
        answer(e, "new");
        answer(e, "hard");
        answer(e, "level 0 0:30 0");
        answer(e, "nopost");
        auto opponent_moves = [&](const std::string& m) {
            ASSERT_TRUE(board.play(m)) << m;
            e.send("time 3000");
            e.send("otim 3000");
            e.send("usermove " + m);
            const auto legal = board.legal();
            const std::string reply = next_move(e);
            ASSERT_EQ(legal.count(reply), 1u) << reply << " after " << m;
            ASSERT_TRUE(board.play(reply));
        };
        opponent_moves("e2e4");
        // The hit: the expected reply.
        auto hint = answer(e, "hint");
        ASSERT_EQ(hint.size(), 1u);
        ASSERT_TRUE(starts(hint[0], "Hint: ")) << hint[0];
        opponent_moves(hint_coordinates(hint[0].substr(6), board.white_to_move()));
        // The miss: any other legal move.
        hint = answer(e, "hint");
        ASSERT_EQ(hint.size(), 1u);
        const std::string expected = hint_coordinates(hint[0].substr(6), board.white_to_move());
        std::string other;
        for (const auto& m : board.legal())
            if (m != expected) other = m;
        ASSERT_FALSE(other.empty());
        opponent_moves(other);
        quit(e);
    }
    const std::string log = read_file(dir / "log0001.txt");
    EXPECT_NE(log.find("PONDER HIT!"), std::string::npos);
    EXPECT_NE(log.find("PONDER MISS"), std::string::npos);
    EXPECT_NE(log.find("Ponder switch"), std::string::npos);
    EXPECT_NE(log.find("Ponder miss detected"), std::string::npos);
}

// Once the engine has moved its thread is over but not yet joined: commands
// refused while a thread runs must work then.
TEST_F(DravonaXboardGame, CommandsRightAfterTheEnginesMove) {
    WorkDir dir;
    std::filesystem::create_directory(dir / "tb");
    EngineProcess& e = start_xb(dir.path.string());
    answer(e, "new");
    answer(e, "st 1");
    e.send("go");
    ASSERT_FALSE(next_move(e).empty());
    e.drain(std::chrono::milliseconds(200));
    EXPECT_EQ(answer(e, "option Save"), std::vector<std::string>{"telluser <Parameters saved>"});
    EXPECT_TRUE(std::filesystem::exists(dir / "saved.ini"));
    EXPECT_EQ(answer(e, "egtpath dravona " + (dir / "tb").string()), std::vector<std::string>{});
    quit(e);
}

// Wait mode makes each command wait for the engine's move, but never for a
// search that only a command can end: pondering after the move, analysis.
TEST_F(DravonaXboardGame, WaitModeWaitsForTheMoveOnly) {
    {
        EngineProcess& e = start_xb();
        answer(e, "hard");
        answer(e, "wait");
        answer(e, "new");
        answer(e, "level 0 0:10 0");
        const auto t0 = Clock::now();
        e.send("go");
        std::vector<std::string> lines = answer(e, "");
        const double used = ms_since(t0);
        int moves = 0;
        for (const auto& l : lines) moves += starts(l, "move ");
        EXPECT_EQ(moves, 1) << "the ping was answered before the move";
        if (testsupport::kJudgeWallClock) {
            EXPECT_LT(used, 10000.0);   // the 10 s of the clock
        }
        answer(e, "force");
        end_input(e);
    }
    {
        // With pondering on, the engine thread starts its ponder search
        // around the moment its move goes out: many short decisions, each
        // followed at once by a ping, look for a pong that overtakes its move.
        EngineProcess& e = start_xb();
        answer(e, "hard");
        answer(e, "wait");
        answer(e, "level 0 10 0");   // pondering follows clocked moves only
        answer(e, "sd 1");
        int early = 0;
        for (int round = 0; round < 60; ++round) {
            answer(e, "new");
            e.send("go");
            const std::vector<std::string> lines = answer(e, "");
            int moves = 0;
            for (const auto& l : lines) moves += starts(l, "move ");
            early += moves != 1;
        }
        EXPECT_EQ(early, 0) << "pings answered before the move they followed";
        answer(e, "force");
        end_input(e);
    }
    {
        // A reply that hits the ponder move turns the running ponder search
        // into the decision on the engine's next move, without a new thread:
        // a ping in the same write as the reply still comes after that move.
        // A reply that misses starts a new decision, which is waited for too.
        EngineProcess& e = start_xb();
        answer(e, "hard");
        answer(e, "wait");
        answer(e, "nopost");
        answer(e, "level 0 0:02 1");
        int hits = 0, early = 0;
        for (int round = 0; round < 24; ++round) {
            GameBoard board;
            answer(e, "new");
            answer(e, "time 100");
            answer(e, "otim 100");
            e.send("go");
            const std::vector<std::string> first = answer(e, "");
            std::string engine_move;
            for (const auto& l : first)
                if (starts(l, "move ")) engine_move = l.substr(5);
            ASSERT_TRUE(board.play(engine_move)) << "round " << round << ": " << engine_move;
            const std::vector<std::string> hint = answer(e, "hint");
            std::string expected;   // the ponder move, when the engine has one
            for (const auto& l : hint)
                if (starts(l, "Hint: ")) expected = hint_coordinates(l.substr(6), board.white_to_move());
            std::string reply;
            if (round % 4 != 3 && board.legal().count(expected)) {
                reply = expected;
                ++hits;
            } else {
                for (const auto& m : board.legal())
                    if (m != expected) reply = m;
            }
            e.send("usermove " + reply + "\nping " + std::to_string(round));
            std::vector<std::string> lines;
            ASSERT_TRUE(e.waitExact("pong " + std::to_string(round), kWait, Stream::Out, &lines).has_value());
            int moves = 0;
            for (const auto& l : lines) moves += starts(l, "move ");
            early += moves != 1;
            answer(e, "force");
        }
        EXPECT_GE(hits, 12) << "too few replies hit the ponder move to test the hit";
        EXPECT_EQ(early, 0) << "pings answered before the move that the reply started";
        end_input(e);
    }
    {
        // The same over UCI: "ponderhit" makes the ponder search the decision,
        // so a command in the same write waits for its bestmove.
        EngineProcess& e = start({});
        e.send("wait");
        e.send("uci");
        ASSERT_TRUE(e.waitExact("uciok", kWait));
        int early = 0;
        for (int round = 0; round < 8; ++round) {
            e.send("position startpos moves e2e4 e7e5");
            e.send("go ponder wtime 1000 btime 1000");
            e.send("ponderhit\nisready");
            std::vector<std::string> lines;
            ASSERT_TRUE(e.waitExact("readyok", kWait, Stream::Out, &lines).has_value());
            int answers = 0;
            for (const auto& l : lines) answers += starts(l, "bestmove ");
            early += answers != 1;
            // A bestmove that came after readyok is collected here.
            if (answers == 0) {
                ASSERT_TRUE(e.waitPrefix("bestmove", kWait).has_value());
            }
        }
        EXPECT_EQ(early, 0) << "readyok sent before the bestmove of the ponder hit";
        quit(e);
    }
    {
        EngineProcess& e = start_xb();
        answer(e, "wait");
        e.send("analyze");
        e.drain(std::chrono::milliseconds(200));
        answer(e, "exit");
        quit(e);
    }
    {
        EngineProcess& e = start_xb();
        answer(e, "hard");
        answer(e, "wait");
        answer(e, "new");
        answer(e, "level 0 0:05 0");
        answer(e, "go");
        end_input(e);   // the ponder search must not keep the program alive
    }
    {
        // The end of input during a search that wait mode waits for ends the
        // conversation as "quit" does: a search to depth 40 takes far longer
        // than the 30 s the exit is given, on any machine.
        EngineProcess& e = start_xb();
        answer(e, "wait");
        answer(e, "new");
        answer(e, "sd 40");
        e.send("go");
        e.waitPrefix(" 6 ", kWait);   // well into the search
        end_input(e);
    }
}

// "d" while the engine thinks, plays its move and ponders: the board is read
// while the engine thread may be writing the game (ThreadSanitizer).
TEST_F(DravonaXboardGame, DisplayDuringTheEnginesMove) {
    {
        EngineProcess& e = start_xb();
        answer(e, "hard");
        answer(e, "new");
        answer(e, "st 1");
        e.send("go");
        for (int i = 0; i < 40; ++i) {
            e.send("d");
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
        }
        answer(e, "force");
        quit(e);
    }
    {
        EngineProcess& e = start_uci();
        e.send("position startpos");
        e.send("go movetime 300");
        for (int i = 0; i < 30; ++i) {
            e.send("d");
            std::this_thread::sleep_for(std::chrono::milliseconds(15));
        }
        ASSERT_TRUE(e.waitPrefix("bestmove", kWait).has_value());
        quit(e);
    }
}

// Two engines play each other through xboard with pondering on, as a GUI
// runs them: "time"/"otim" before each move, the opponent's move as
// "usermove". Every move must be legal; the engines' hand-over between the
// command loop and the pondering engine thread runs on every move.
TEST_F(DravonaXboardGame, TwoPonderingEnginesPlayAGame) {
    constexpr double kClockMs = 4000;
    constexpr size_t kPlyCap = 60;
    EngineProcess* side[2] = {&start_xb(), &start_xb()};
    for (EngineProcess* e : side) {
        answer(*e, "new");
        answer(*e, "hard");
        answer(*e, "level 0 0:04 0");
        answer(*e, "nopost");
    }
    GameBoard board;
    double clock[2] = {kClockMs, kClockMs};
    std::string last;
    const char* ending = "ply cap";
    while (board.plies() < kPlyCap) {
        const int s = board.white_to_move() ? 0 : 1;
        EngineProcess& e = *side[s];
        char t[64];
        std::snprintf(t, sizeof t, "time %ld", static_cast<long>(std::max(clock[s], 1.0) / 10));
        e.send(t);
        std::snprintf(t, sizeof t, "otim %ld", static_cast<long>(std::max(clock[1 - s], 1.0) / 10));
        e.send(t);
        const auto legal = board.legal();
        const auto t0 = Clock::now();
        e.send(last.empty() ? "go" : "usermove " + last);
        std::vector<std::string> lines;
        const auto l =
            e.waitLine([](const std::string& x) { return starts(x, "move ") || is_result(x); },
                       std::chrono::seconds(60), Stream::Out, &lines);
        clock[s] -= ms_since(t0);
        ASSERT_TRUE(l.has_value()) << "no answer at ply " << board.plies();
        if (is_result(*l)) {
            ending = "the engine's own announcement";
            break;
        }
        last = l->substr(5);
        ASSERT_EQ(legal.count(last), 1u) << last << " at ply " << board.plies();
        ASSERT_TRUE(board.play(last));
        if (board.legal().empty()) {
            ending = board.in_check() ? "checkmate" : "stalemate";
            break;
        }
        if (const char* d = board.draw()) {
            ending = d;
            break;
        }
    }
    std::printf("%zu plies to %s; clocks left %.0f / %.0f ms\n", board.plies(), ending, clock[0], clock[1]);
    for (EngineProcess* e : side) {
        answer(*e, "force");
        quit(*e);
    }
}

}  // namespace
}  // namespace dravona::test
