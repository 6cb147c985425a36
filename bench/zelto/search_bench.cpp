// zelto-searchbench: each fixed position searched to a fixed depth with a
// cleared table; prints the nodes, the time and the speed per position and
// the node total, which is the search's signature.
//
//   zelto-searchbench [--depth N] [--expect NODES]
//
// With --expect the program exits with status 1 when the total differs.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bench_positions.h"
#include "bitboard.h"
#include "board.h"
#include "log.h"
#include "search.h"
#include "timecontrol.h"
#include "tt.h"

int main(int argc, char** argv) {
    using namespace zelto;
    int depth = 11;
    long long expect = -1;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--depth")) depth = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--expect")) expect = std::atoll(argv[i + 1]);
    }
    if (depth < 1 || depth > 60) {
        std::fprintf(stderr, "usage: zelto-searchbench [--depth N] [--expect NODES]\n");
        return 2;
    }
    initBitboards();
    initCastlingKeys();
    logStream.store(nullptr);  // no console lines
    Tt::instance().resize(16384);
    Search& search = Search::instance();
    search.startThreads();
    TimeControl& tc = TimeControl::instance();
    unsigned long long total = 0;
    double seconds = 0;
    for (const char* fen : zelto_bench::kPositions) {
        Tt::instance().clear();
        if (!search.rootBoard().setFen(fen)) return 2;
        tc.setInfinite(true);
        tc.setNodes(0);
        tc.setMaxDepth(depth);
        const auto start = std::chrono::steady_clock::now();
        search.start();
        search.waitIdle();
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const unsigned long long nodes = search.worker().stats.total();
        char best[16];
        search.rootBoard().moveToString(search.bestMove(), best);
        std::printf("%-72s %-8s %12llu nodes %8.3f s %10.0f nps\n", fen, best, nodes, s, s > 0 ? nodes / s : 0.0);
        total += nodes;
        seconds += s;
    }
    std::printf("depth %d: %llu nodes (signature), %.3f s, %.0f nps\n", depth, total, seconds,
                seconds > 0 ? total / seconds : 0.0);
    search.shutdown();
    if (expect >= 0 && static_cast<long long>(total) != expect) {
        std::printf("signature mismatch: expected %lld\n", expect);
        return 1;
    }
    return 0;
}
