// zelto-searchbench: each fixed position searched to a fixed depth with a
// cleared table; prints the nodes, the time and the speed per position and
// the node total, which is the search's signature.
//
//   zelto-searchbench [--depth N] [--expect NODES] [--help]
//
// With --expect the program exits with status 1 when the total differs; an
// argument it does not know is refused with status 2.
#include <cerrno>
#include <chrono>
#include <climits>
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

namespace {

const char* const kUsage =
    "usage: zelto-searchbench [--depth N] [--expect NODES] [--help]\n"
    "  --depth N       search every position to depth N (1-60, default 11)\n"
    "  --expect NODES  exit with status 1 when the node total differs\n"
    "  --help          print this text\n";

// A whole decimal number in [low, high], or false.
bool parseNumber(const char* text, long long low, long long high, long long& out) {
    char* end = nullptr;
    errno = 0;
    const long long v = std::strtoll(text, &end, 10);
    if (errno || end == text || *end || v < low || v > high) return false;
    out = v;
    return true;
}

int refuse(const char* what, const char* arg) {
    std::fprintf(stderr, "zelto-searchbench: %s: %s\n%s", what, arg, kUsage);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace zelto;
    long long depth = 11;
    long long expect = -1;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (!std::strcmp(arg, "--help")) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        const bool isDepth = !std::strcmp(arg, "--depth");
        if (!isDepth && std::strcmp(arg, "--expect")) return refuse("unknown argument", arg);
        if (i + 1 >= argc) return refuse("missing value after", arg);
        const char* value = argv[++i];
        if (isDepth ? !parseNumber(value, 1, 60, depth) : !parseNumber(value, 0, LLONG_MAX, expect))
            return refuse("bad value", value);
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
        tc.setMaxDepth(static_cast<i32>(depth));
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
    std::printf("depth %lld: %llu nodes (signature), %.3f s, %.0f nps\n", depth, total, seconds,
                seconds > 0 ? total / seconds : 0.0);
    search.shutdown();
    if (expect >= 0 && static_cast<long long>(total) != expect) {
        std::printf("signature mismatch: expected %lld\n", expect);
        return 1;
    }
    return 0;
}
