// Evaluations per second over a fixed set of positions, in three situations:
// nothing cached (evaluation cache and pawn hash both missed), the pawn hash hit
// but the evaluation cache bypassed, and evaluation-cache hits.
#include <chrono>
#include <cstdio>

#include "bench_positions.h"
#include "eval.h"
#include "geometry.h"
#include "keys.h"
#include "position.h"

using namespace tavrel;

namespace {

using tavrel_bench::COUNT;
using tavrel_bench::POSITIONS;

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
