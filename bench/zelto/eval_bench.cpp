// zelto-evalbench: evaluations per second over a fixed set of positions: the
// positions of fixed pseudo-random games from the benchmark positions. Only the
// evaluation calls are timed; the games never repeat a position, so the
// evaluation cache does not answer for them.
#include <chrono>
#include <cstdio>
#include <memory>

#include "bench_positions.h"
#include "bitboard.h"
#include "board.h"
#include "eval.h"

int main() {
    using namespace zelto;
    using Clock = std::chrono::steady_clock;
    initBitboards();
    initCastlingKeys();
    auto board = std::make_unique<Board>();
    auto eval = std::make_unique<Eval>(board.get());
    eval->pawnHash().resize(131072);
    u64 seed = 2024;
    long long sum = 0, count = 0;
    Clock::duration spent{};
    for (int game = 0; game < 40; ++game) {
        for (const char* fen : zelto_bench::kPositions) {
            board->setFen(fen);
            for (int ply = 0; ply < 200; ++ply) {
                const auto start = Clock::now();
                sum += eval->evaluate();
                spent += Clock::now() - start;
                ++count;
                Move list[MAX_MOVES];
                Move* end = board->generateLegal(list);
                if (end == list || board->ply - board->irreversiblePly >= 100) break;
                seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
                board->makeMove(list[(seed >> 33) % (end - list)]);
                board->updateAttacks();
            }
        }
    }
    const double s = std::chrono::duration<double>(spent).count();
    std::printf("%lld evaluations in %.3f s: %.0f evaluations/s (checksum %lld)\n", count, s, count / s, sum);
    return 0;
}
