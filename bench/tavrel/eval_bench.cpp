// Evaluations per second over a fixed set of positions, in three situations:
// nothing cached (evaluation cache and pawn hash both missed), the pawn hash hit
// but the evaluation cache bypassed, and evaluation-cache hits.
#include <chrono>
#include <cstdio>

#include "eval.h"
#include "position.h"

using namespace tavrel;

namespace {

const char* const POSITIONS[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
    "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P3/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    "r1b1k2r/ppq2ppp/2n1pn2/3p4/1bPP4/2N1PN2/PPQ2PPP/R1B1KB1R w KQkq - 0 1",
    "2r3k1/pp3ppp/2n1b3/3p4/3P4/2PB1N2/P4PPP/R5K1 b - - 0 1",
    "r2q1rk1/pb1nbppp/1p2pn2/2pp4/2PP4/1PN1PN2/PB2BPPP/R2Q1RK1 w - - 0 1",
    "6k1/5p2/6p1/8/7P/6P1/5PK1/3b1B2 w - - 0 1",
    "8/pp4k1/2p3p1/3p4/3P1P2/2P3K1/PP6/8 w - - 0 1",
    "4rrk1/1b3ppp/p7/1p1Pq3/4P3/1B3Q2/PP3PPP/3RR1K1 b - - 0 1",
};
constexpr int COUNT = sizeof POSITIONS / sizeof POSITIONS[0];

volatile long long sink;

template <class F>
void measure(const char* label, int rounds, F&& one) {
    long long sum = 0;
    const auto t0 = std::chrono::steady_clock::now();
    for (int r = 0; r < rounds; ++r)
        for (int i = 0; i < COUNT; ++i) sum += one(r, i);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    sink = sum;
    const double n = static_cast<double>(rounds) * COUNT;
    std::printf("%-44s %12.0f evaluations/s  (%.0f ns each)\n", label, n / seconds, seconds / n * 1e9);
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 200000;
    attack_tables_init();
    zobrist_init();
    eval_init();
    static position set[COUNT];
    for (int i = 0; i < COUNT; ++i) {
        if (!position_set_fen(set[i], POSITIONS[i])) return 1;
        set[i].pst_sum = compute_pst_sum(set[i]);
        set[i].phase = compute_phase(set[i]);
    }
    std::printf("%d positions, %d rounds\n", COUNT, rounds);
    eval_breakdown b;
    measure("full (pawn hash missed, no evaluation cache)", rounds, [&](int r, int i) {
        position pos = set[i];
        // A fresh pawn key every time: the pawn part is computed anew.
        pos.pawn_key ^= (static_cast<u64>(r) * COUNT + i + 1) * 0x9e3779b97f4a7c15ULL;
        return evaluate_uncached(pos, b);
    });
    measure("pawn hash hit, no evaluation cache", rounds,
            [&](int, int i) { return evaluate_uncached(set[i], b); });
    measure("evaluation cache hit", rounds, [&](int, int i) { return evaluate(set[i]); });
    return 0;
}
