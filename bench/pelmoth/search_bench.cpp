// pelmoth-searchbench: fixed positions, each searched to a fixed depth by one
// thread with fresh tables; prints nodes, time and speed per position and the
// node total, which is the search's signature.
//
//   pelmoth-searchbench [--depth N] [--expect NODES]
//
// With --expect the program exits with status 1 when the total differs.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "interface/init.h"
#include "board/move_text.h"
#include "search/search_driver.h"
#include "board/setup.h"
#include "search/tt.h"

namespace {

const char* const kPositions[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P3/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N2N2/PP2BPPP/R1BQ1RK1 w - - 0 9",
    "2r3k1/5pp1/p3p2p/1p1rP3/3P4/P4P2/1P3KPP/2R1R3 b - - 0 28",
    "8/5k2/3p4/1p1Pp2p/pP2Pp1P/P4P1K/8/8 b - - 0 1",
    "6k1/5p1p/4p1p1/3pP3/1r1P4/6P1/4RPKP/8 w - - 0 35",
};

}  // namespace

int main(int argc, char** argv) {
    using namespace pelmoth;
    int depth = 12;
    long long expect = -1;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--depth")) depth = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--expect")) expect = std::atoll(argv[i + 1]);
    }
    if (depth < 1 || depth > 56) {
        std::fprintf(stderr, "usage: pelmoth-searchbench [--depth N] [--expect NODES]\n");
        return 2;
    }
    init_engine_tables();
    tt_init(64);
    auto ctx = std::make_unique<RootContext>();
    auto pos = std::make_unique<Position>();
    unsigned long long total = 0;
    double seconds = 0;
    for (const char* fen : kPositions) {
        if (!set_position_from_fen(*pos, fen)) return 2;
        const auto start = std::chrono::steady_clock::now();
        const FixedSearchResult r = search_fixed_depth(*ctx, *pos, depth);
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("%-72s %-6s %6d %12llu nodes %8.3f s %10.0f nps\n", fen, move_text(r.best).c_str(), r.score,
                    static_cast<unsigned long long>(r.nodes), s, s > 0 ? r.nodes / s : 0.0);
        total += r.nodes;
        seconds += s;
    }
    std::printf("depth %d: %llu nodes (signature), %.3f s, %.0f nps\n", depth, total, seconds,
                seconds > 0 ? total / seconds : 0.0);
    tt_free();
    if (expect >= 0 && static_cast<long long>(total) != expect) {
        std::printf("signature mismatch: expected %lld\n", expect);
        return 1;
    }
    return 0;
}
