// Searches the shared positions to a fixed depth, each in a fresh engine
// process, and prints the nodes of each search, their total (a signature of
// the search: it changes exactly when the search itself changes), the time
// and the nodes per second.
//
// usage: ostrevan-searchbench [--depth N] [--expect NODES] [--help]
// With --expect the exit status is 1 when the total differs. Any other
// argument is refused with the usage text and exit status 2.
#include <chrono>
#include <cstdio>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "bench_positions.h"
#include "engine_process.h"

namespace {

unsigned long long nodes_of(const std::string& line) {
    std::istringstream in(line);
    std::string w;
    while (in >> w)
        if (w == "nodes" && in >> w) return std::strtoull(w.c_str(), nullptr, 10);
    return 0;
}

constexpr const char* USAGE = "usage: ostrevan-searchbench [--depth N] [--expect NODES] [--help]\n"
                              "  --depth N       search depth, 1 to 127 (default 12)\n"
                              "  --expect NODES  exit with status 1 when the node total differs\n";

// A whole decimal argument within [low, high].
bool read_number(const char* text, long long low, long long high, long long& out) {
    char* end = nullptr;
    errno = 0;
    const long long v = std::strtoll(text, &end, 10);
    if (end == text || *end || errno || v < low || v > high) return false;
    out = v;
    return true;
}

struct bench_options {
    int depth = 12;
    long long expect = -1;
};

// False, after the usage text, for anything not understood; exits for --help.
bool parse_options(int argc, char** argv, bench_options& o) {
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        long long v = 0;
        if (!std::strcmp(arg, "--help")) {
            std::fputs(USAGE, stdout);
            std::exit(0);
        } else if (!std::strcmp(arg, "--depth") && i + 1 < argc && read_number(argv[i + 1], 1, 127, v)) {
            o.depth = int(v), ++i;
        } else if (!std::strcmp(arg, "--expect") && i + 1 < argc && read_number(argv[i + 1], 0, LLONG_MAX, v)) {
            o.expect = v, ++i;
        } else {
            std::fprintf(stderr, "ostrevan-searchbench: cannot use argument '%s'\n%s", arg, USAGE);
            return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    bench_options options;
    if (!parse_options(argc, argv, options)) return 2;
    const int depth = options.depth;
    const std::string binary = OSTREVAN_BIN;
    using Clock = std::chrono::steady_clock;
    using ostrevan_bench::COUNT;
    using ostrevan_bench::POSITIONS;
    unsigned long long total = 0;
    double seconds = 0;
    std::printf("%d positions to depth %d, each in a fresh process\n", COUNT, depth);
    for (int i = 0; i < COUNT; ++i) {
        testsupport::EngineProcess engine(binary);
        engine.send("isready");
        if (!engine.waitExact("readyok", std::chrono::seconds(60))) {
            std::fprintf(stderr, "engine did not start\n");
            return 1;
        }
        engine.send(std::string("position fen ") + POSITIONS[i]);
        const auto t0 = Clock::now();
        engine.send("go depth " + std::to_string(depth));
        std::vector<std::string> lines;
        const auto best = engine.waitPrefix("bestmove", std::chrono::minutes(30), testsupport::Stream::Out, &lines);
        const double s = std::chrono::duration<double>(Clock::now() - t0).count();
        if (!best || lines.empty()) {
            std::fprintf(stderr, "no answer for position %d\n", i + 1);
            return 1;
        }
        const unsigned long long n = nodes_of(lines.back());
        total += n;
        seconds += s;
        std::printf("%2d  %12llu nodes  %8.3f s  %-22s  %s\n", i + 1, n, s, best->c_str() + 9, POSITIONS[i]);
        engine.send("quit");
        engine.waitExit(std::chrono::seconds(10));
    }
    std::printf("total %llu nodes (signature)  %.3f s  %.0f nodes/s\n", total, seconds,
                seconds > 0 ? static_cast<double>(total) / seconds : 0.0);
    if (options.expect >= 0 && total != static_cast<unsigned long long>(options.expect)) {
        std::printf("signature mismatch: expected %lld\n", options.expect);
        return 1;
    }
    return 0;
}
