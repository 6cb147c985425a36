// pelmoth-searchbench: fixed positions, each searched to a fixed depth by one
// thread with fresh tables; prints nodes, time and speed per position and the
// node total, which is the search's signature.
//
//   pelmoth-searchbench [--depth N] [--expect NODES] [--help]
//
// The depth is 12 unless given (1 to 56). With --expect the program exits with
// status 1 when the total differs. Anything else on the command line is
// refused with status 2.
#include <cerrno>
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

void usage(std::FILE* out) { std::fprintf(out, "usage: pelmoth-searchbench [--depth N] [--expect NODES] [--help]\n"); }

// A whole decimal number from `least` to `most`; false for anything else.
bool read_number(const char* text, unsigned long long least, unsigned long long most, unsigned long long& value) {
    if (!text || *text < '0' || *text > '9') return false;
    char* end = nullptr;
    errno = 0;
    value = std::strtoull(text, &end, 10);
    return errno == 0 && *end == '\0' && value >= least && value <= most;
}

struct Options {
    int depth = 12;
    bool check = false;
    unsigned long long expected = 0;
    bool help = false;
};

// False (after saying what) when the command line holds a word it does not
// know or an option without a fitting number.
bool read_options(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        unsigned long long n = 0;
        if (!std::strcmp(arg, "--help")) {
            o.help = true;
        } else if (!std::strcmp(arg, "--depth") && read_number(value, 1, 56, n)) {
            o.depth = static_cast<int>(n);
            ++i;
        } else if (!std::strcmp(arg, "--expect") && read_number(value, 0, ~0ULL, n)) {
            o.check = true;
            o.expected = n;
            ++i;
        } else {
            const bool option = !std::strcmp(arg, "--depth") || !std::strcmp(arg, "--expect");
            std::fprintf(stderr, "pelmoth-searchbench: cannot use \"%s%s%s\"\n", arg, option && value ? " " : "",
                         option && value ? value : "");
            return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace pelmoth;
    Options opt;
    if (!read_options(argc, argv, opt)) {
        usage(stderr);
        return 2;
    }
    if (opt.help) {
        usage(stdout);
        return 0;
    }
    const int depth = opt.depth;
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
    if (opt.check && total != opt.expected) {
        std::printf("signature mismatch: expected %llu\n", opt.expected);
        return 1;
    }
    return 0;
}
