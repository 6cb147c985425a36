// Searches a fixed set of positions to a fixed depth, each in a fresh engine
// process, and prints the nodes of each search, their total (a signature of
// the search: it changes exactly when the search itself changes), the time
// and the nodes per second.
//
// usage: tavrel-searchbench [depth] [engine binary]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "engine_process.h"

namespace {

const char* const POSITIONS[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
    "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P3/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    "r1b1k2r/ppq2ppp/2n1pn2/3p4/1bPP4/2N1PN2/PPQ2PPP/R1B1KB1R w KQkq - 0 1",
    "2r3k1/pp3ppp/2n1b3/3p4/3P4/2PB1N2/P4PPP/R5K1 b - - 0 1",
    "r2q1rk1/pb1nbppp/1p2pn2/2pp4/2PP4/1PN1PN2/PB2BPPP/R2Q1RK1 w - - 0 1",
    "6k1/5p2/6p1/8/7P/6P1/5PK1/3b1B2 w - - 0 1",
    "8/pp4k1/2p3p1/3p4/3P1P2/2P3K1/PP6/8 w - - 0 1",
    "4rrk1/1b3ppp/p7/1p1Pq3/4P3/1B3Q2/PP3PPP/3RR1K1 b - - 0 1",
    "r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - 4 4",
    "rnbqkb1r/pp1p1ppp/4pn2/2p5/2PP4/2N5/PP2PPPP/R1BQKBNR w KQkq - 0 4",
    "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2NBPN2/PP3PPP/R2QK2R w KQ - 0 8",
    "3r1rk1/pp3pp1/2p1bq1p/4p3/2P1P3/1P3NP1/P4PBP/R2Q1RK1 w - - 0 17",
    "8/8/4k3/3p4/3P4/4K3/8/8 w - - 0 1",
    "8/5k2/8/3R4/8/8/3r4/4K3 w - - 0 1",
    "2kr3r/ppp2ppp/2n5/2b1p3/4P1b1/2NP1N2/PPP2PPP/R1B1KB1R w KQ - 0 9",
    "6k1/pp3pp1/2p4p/8/2P1Q3/1P4P1/P4P1P/4q1K1 w - - 0 30",
};
constexpr int COUNT = sizeof POSITIONS / sizeof POSITIONS[0];

unsigned long long nodes_of(const std::string& line) {
    std::istringstream in(line);
    std::string w;
    while (in >> w)
        if (w == "nodes" && in >> w) return std::strtoull(w.c_str(), nullptr, 10);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const int depth = argc > 1 ? std::atoi(argv[1]) : 10;
    const std::string binary = argc > 2 ? argv[2] : TAVREL_BIN;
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
    return 0;
}
