// Evaluations per second: the shared positions and the positions of short
// random games from them, each evaluated in full (the cache bypassed), many
// times over.
//
// usage: ostrevan-evalbench [rounds]   (default 2000)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench_positions.h"
#include "eval.h"
#include "movegen.h"

int main(int argc, char** argv) {
    using namespace ostrevan;
    // atoi turns a non-numeric argument into 0, which runs no rounds and reports a rate of 0.
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 2000;
    init_evaluation();
    alloc_pawn_table(32);
    std::vector<position> set;
    // Fixed xorshift seed: the walked positions, and so the checksum, are the same on every run.
    unsigned long long seed = 2463534242ULL;
    for (int i = 0; i < ostrevan_bench::COUNT; ++i) {
        position p;
        parse_fen(p, ostrevan_bench::POSITIONS[i]);
        // Each position is stored before its move is made, so a start yields at most 40 entries.
        // With 16 starts that is at most 640. A mate or stalemate is still stored before the walk
        // stops.
        for (int ply = 0; ply < 40; ++ply) {
            set.push_back(p);
            move_list l;
            generate_legal_moves(p, l, true);
            if (!l.count) break;
            seed ^= seed << 13, seed ^= seed >> 7, seed ^= seed << 17;
            undo_record u;
            // seed % count picks an index from 0 to count - 1.
            make_move(p, u, l.moves[seed % unsigned(l.count)].move);
        }
    }
    long long checksum = 0;
    const auto t0 = std::chrono::steady_clock::now();
    for (int r = 0; r < rounds; ++r)
        for (position& p : set) {
            eval_info ei;
            // Summing the scores keeps every evaluation's result in use.
            checksum += evaluate_uncached(p, ei);
        }
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    // Counted in double, since rounds times positions can pass the range of int.
    const double n = double(rounds) * double(set.size());
    std::printf("%zu positions x %d rounds: %.0f evaluations in %.3f s, %.0f evaluations/s (checksum %lld)\n",
                set.size(), rounds, n, s, s > 0 ? n / s : 0.0, checksum);
    return 0;
}
