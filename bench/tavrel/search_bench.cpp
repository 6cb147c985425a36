// Searches a fixed set of positions to a fixed depth, each in a fresh engine
// process, and prints the nodes of each search, their total (a signature of
// the search: it changes exactly when the search itself changes), the time
// and the nodes per second.
//
// usage: tavrel-searchbench [depth] [engine binary] [expected total]
// With an expected total the tool exits 1 when the signature differs (the
// test that pins the search runs it so at a small depth).
#include <chrono>
#include <cstdio>
#include <cstdlib>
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

}  // namespace

int main(int argc, char** argv) {
    const int depth = argc > 1 ? std::atoi(argv[1]) : 12;
    const std::string binary = argc > 2 ? argv[2] : TAVREL_BIN;
    const bool check = argc > 3;
    const unsigned long long expected = check ? std::strtoull(argv[3], nullptr, 10) : 0;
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
