// Searches a fixed set of positions to a fixed depth, each in a fresh engine
// process, and prints the nodes of each search, their total (a signature of
// the search: it changes exactly when the search itself changes), the time
// and the nodes per second.
//
// usage: tavrel-searchbench [--depth N] [--expect NODES] [--help]
// The depth is 12 unless given. With --expect the tool exits 1 when the
// signature differs (the test that pins the search runs it so at a small
// depth). Anything else on the command line is refused.
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

#include "bench_positions.h"
#include "engine_process.h"

namespace {

using tavrel_bench::COUNT;
using tavrel_bench::POSITIONS;

unsigned long long nodes_of(const std::string& line) {
    std::istringstream in(line);
    std::string w;
    while (in >> w)
        if (w == "nodes" && in >> w) return std::strtoull(w.c_str(), nullptr, 10);
    return 0;
}

void usage(std::FILE* out) {
    std::fprintf(out, "usage: tavrel-searchbench [--depth N] [--expect NODES] [--help]\n");
}

// A whole decimal number of at least `least`; false for anything else.
bool read_number(const char* text, unsigned long long least, unsigned long long& value) {
    if (!text || !*text || *text == '-' || *text == '+') return false;
    char* end = nullptr;
    errno = 0;
    value = std::strtoull(text, &end, 10);
    return errno == 0 && *end == '\0' && value >= least;
}

struct options {
    int depth = 12;
    bool check = false;
    unsigned long long expected = 0;
};

// False (after a message) when the command line holds something unknown or
// a value that is no number.
bool read_options(int argc, char** argv, options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        unsigned long long n = 0;
        if (arg == "--depth" && read_number(value, 1, n) && n <= 100) {
            o.depth = static_cast<int>(n);
            ++i;
        } else if (arg == "--expect" && read_number(value, 0, n)) {
            o.check = true;
            o.expected = n;
            ++i;
        } else {
            std::fprintf(stderr, "tavrel-searchbench: cannot use \"%s%s%s\"\n", arg.c_str(), value ? " " : "",
                         (arg == "--depth" || arg == "--expect") && value ? value : "");
            return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (!std::strcmp(argv[i], "--help")) {
            usage(stdout);
            return 0;
        }
    options opt;
    if (!read_options(argc, argv, opt)) {
        usage(stderr);
        return 2;
    }
    const int depth = opt.depth;
    const std::string binary = TAVREL_BIN;
    const bool check = opt.check;
    const unsigned long long expected = opt.expected;
    using Clock = std::chrono::steady_clock;
    unsigned long long total = 0;
    double seconds = 0;
    std::printf("%d positions to depth %d, each in a fresh process\n", COUNT, depth);
    for (int i = 0; i < COUNT; ++i) {
        testsupport::EngineProcess engine(binary);
        engine.send("uci");
        engine.send("isready");
        if (!engine.waitExact("readyok", std::chrono::seconds(30))) {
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
        std::printf("%2d  %12llu nodes  %8.3f s  %-12s  %s\n", i + 1, n, s, best->c_str() + 9, POSITIONS[i]);
        engine.send("quit");
        engine.waitExit(std::chrono::seconds(10));
    }
    std::printf("total %llu nodes (signature)  %.3f s  %.0f nodes/s\n", total, seconds,
                seconds > 0 ? static_cast<double>(total) / seconds : 0.0);
    if (check && total != expected) {
        std::fprintf(stderr, "signature %llu differs from the expected %llu\n", total, expected);
        return 1;
    }
    return 0;
}
