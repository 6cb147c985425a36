// Searches stopped at random moments, as a GUI does it: the engine process is
// told a core count, a position and "go infinite", then "stop" after a random
// pause; every search must answer with one legal "bestmove" in good time. The
// protocol test runs a few rounds, the benchmark dravona-smpstress the long
// form.
#pragma once

#include <chrono>
#include <cstdio>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "board/makemove.h"
#include "board/movegen.h"
#include "board/position.h"
#include "engine_process.h"
#include "board/move_text.h"

namespace dravona::test {

// The largest "cores" value the engine accepts.
constexpr int STRESS_MAX_CORES = 16;

// Middle games with many splits, a wide-open tactical one and an ending.
inline const char* const STRESS_FENS[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    "2r3k1/pp3ppp/2n5/3p4/3P4/2P2N2/P4PPP/2R3K1 b - - 0 25",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
};

// The legal moves of a position in coordinate text.
inline std::set<std::string> legal_move_texts(const char* fen) {
    std::set<std::string> out;
    position_record pos;
    position_init(&pos, 0);
    int error = 0;
    if (position_load_FEN(fen, &pos, &error)) {
        build_allinfo(&pos);
        position_setcheckinfo(&pos);
        u32 list[GEN_MOVES_MAX];
        u32* end = generate_plain(list, &pos);
        for (u32* m = list; m < end; ++m) {
            if (!makemovepseudo_verify(&pos, *m)) continue;
            lazy_unmakemove(&pos, *m);
            char text[MOVE_TEXT_SIZE];
            out.insert(move_strcoor(text, *m));
        }
    }
    position_done(&pos);
    return out;
}

struct stop_stress_figures {
    int searches = 0;            // searches started
    int answered = 0;            // of them answered with one legal move
    double total_answer_ms = 0;  // from "stop" to "bestmove", summed
    double worst_answer_ms = 0;
    int worst_cores = 0;
    double worst_by_cores[STRESS_MAX_CORES + 1] = {};
    std::string failure;         // empty while every search answered well
};

// Runs `rounds` rounds; each round searches once with every core count from 1
// to STRESS_MAX_CORES, the position and the pause before "stop" (0 to
// max_pause_ms) drawn at random. Stops at the first search that does not
// answer within `patience`, answers with an illegal move or answers twice.
// The engine must be in UCI mode already.
inline stop_stress_figures stop_stress_run(testsupport::EngineProcess& e, int rounds, unsigned seed,
                                           int max_pause_ms, std::chrono::milliseconds patience) {
    using Clock = std::chrono::steady_clock;
    stop_stress_figures f;
    std::mt19937 rng(seed);
    constexpr int n_fens = static_cast<int>(sizeof STRESS_FENS / sizeof STRESS_FENS[0]);
    std::vector<std::set<std::string>> legal;
    for (const char* fen : STRESS_FENS) legal.push_back(legal_move_texts(fen));
    for (int r = 0; r < rounds; ++r) {
        for (int cores = 1; cores <= STRESS_MAX_CORES; ++cores) {
            const int which = static_cast<int>(rng() % n_fens);
            const int pause_ms = static_cast<int>(rng() % static_cast<unsigned>(max_pause_ms + 1));
            e.send(std::string("position fen ") + STRESS_FENS[which]);
            e.send("setoption name Cores value " + std::to_string(cores));
            e.send("go infinite");
            ++f.searches;
            std::this_thread::sleep_for(std::chrono::milliseconds(pause_ms));
            const auto stopped = Clock::now();
            e.send("stop");
            const auto best = e.waitPrefix("bestmove", patience);
            const std::string where = "cores " + std::to_string(cores) + ", " + STRESS_FENS[which] + ", stop after " +
                                      std::to_string(pause_ms) + " ms";
            if (!best) {
                f.failure = "no bestmove within the patience (" + where + ")";
                return f;
            }
            const double ms = std::chrono::duration<double, std::milli>(Clock::now() - stopped).count();
            const std::string move = best->substr(9, best->find(' ', 9) - 9);
            if (!legal[static_cast<std::size_t>(which)].count(move)) {
                f.failure = "illegal answer \"" + *best + "\" (" + where + ")";
                return f;
            }
            // Nothing more may come of that search: a second answer would
            // show before the engine's answer to "isready".
            std::vector<std::string> after;
            e.send("isready");
            if (!e.waitExact("readyok", patience, testsupport::Stream::Out, &after)) {
                f.failure = "no readyok after the answer (" + where + ")";
                return f;
            }
            for (const std::string& line : after)
                if (line.rfind("bestmove", 0) == 0) {
                    f.failure = "a second answer \"" + line + "\" (" + where + ")";
                    return f;
                }
            ++f.answered;
            f.total_answer_ms += ms;
            if (ms > f.worst_by_cores[cores]) f.worst_by_cores[cores] = ms;
            if (ms > f.worst_answer_ms) {
                f.worst_answer_ms = ms;
                f.worst_cores = cores;
            }
        }
    }
    return f;
}

}  // namespace dravona::test
