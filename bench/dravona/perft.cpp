// Counts legal move paths with Dravona's generators and make/unmake.
//
//   dravona-perft DEPTH FEN...
//   dravona-perft --epd FILE [--max-depth N]
//
// The EPD form reads lines "FEN ;D1 n ;D2 n ..." ('#' lines are comments) and
// checks every listed depth up to N. For each position and depth it prints the
// count, the expected count when known, the time and the nodes per second; the
// exit status is 1 when any count differs, 2 for bad arguments or input.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>

#include "board/makemove.h"
#include "board/movegen.h"
#include "board/position.h"
#include "interface/startup.h"

namespace {

using namespace dravona;

constexpr int MAX_DEPTH = 40;

u64 perft(position_record* pos, int depth) {
    u32 moves[GEN_MOVES_MAX];
    u32* end = generate_plain(moves, pos);
    u64 n = 0;
    for (u32* m = moves; m < end; ++m) {
        if (!makemovepseudo_verify(pos, *m)) continue;
        n += depth > 1 ? perft(pos, depth - 1) : 1;
        lazy_unmakemove(pos, *m);
    }
    return n;
}

// Runs one position to the listed depths; returns the number of mismatches,
// or -1 when the FEN does not load.
int run(const std::string& fen, const std::map<int, u64>& expected, int max_depth) {
    position_record pos;
    if (!position_init(&pos, 0)) return -1;
    int error = 0;
    const std::string text = fen + " 0 1";   // the counters do not matter here
    const int ok = position_load_FEN(fen.c_str(), &pos, &error) || error == FEN_NO_COUNTERS ||
                   position_load_FEN(text.c_str(), &pos, &error);
    if (!ok) {
        std::printf("%s\n  refused (error %d)\n", fen.c_str(), error);
        position_done(&pos);
        return -1;
    }
    build_allinfo(&pos);
    position_setcheckinfo(&pos);
    std::printf("%s\n", fen.c_str());
    int bad = 0;
    for (int d = 1; d <= max_depth; ++d) {
        auto it = expected.find(d);
        if (!expected.empty() && it == expected.end()) continue;
        const auto t0 = std::chrono::steady_clock::now();
        const u64 n = perft(&pos, d);
        const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        const double nps = secs > 0 ? static_cast<double>(n) / secs : 0;
        std::printf("  depth %2d  %12llu", d, static_cast<unsigned long long>(n));
        if (it != expected.end()) {
            const bool match = it->second == n;
            if (!match) ++bad;
            std::printf("  expected %12llu  %s", static_cast<unsigned long long>(it->second),
                        match ? "ok" : "MISMATCH");
        }
        std::printf("  %9.3f s  %12.0f nps\n", secs, nps);
        std::fflush(stdout);
    }
    position_done(&pos);
    return bad;
}

int usage() {
    std::fprintf(stderr, "usage: dravona-perft DEPTH FEN...\n       dravona-perft --epd FILE [--max-depth N]\n");
    return 2;
}

bool parse_depth(const char* s, int* depth) {
    char* end;
    const long v = std::strtol(s, &end, 10);
    if (*s == '\0' || *end != '\0' || v < 1 || v > MAX_DEPTH) return false;
    *depth = static_cast<int>(v);
    return true;
}

int run_epd(const char* file, int max_depth) {
    std::ifstream in(file);
    if (!in) {
        std::fprintf(stderr, "cannot open %s\n", file);
        return 2;
    }
    int bad = 0, positions = 0;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        const size_t semi = line.find(';');
        std::string fen = line.substr(0, semi);
        while (!fen.empty() && (fen.back() == ' ' || fen.back() == '\r')) fen.pop_back();
        if (fen.empty()) continue;
        std::map<int, u64> expected;
        for (size_t p = semi; p != std::string::npos; p = line.find(';', p + 1)) {
            int d;
            unsigned long long n;
            if (std::sscanf(line.c_str() + p, ";D%d %llu", &d, &n) == 2 && d >= 1 && d <= MAX_DEPTH)
                expected[d] = n;
        }
        const int r = run(fen, expected, max_depth);
        if (r < 0) return 2;
        bad += r;
        ++positions;
    }
    std::printf("%d positions, %d mismatches\n", positions, bad);
    return bad ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    dravona::dravona_initialization();
    int rc;
    if (argc >= 3 && std::strcmp(argv[1], "--epd") == 0) {
        int max_depth = MAX_DEPTH;
        if (argc == 5 && std::strcmp(argv[3], "--max-depth") == 0) {
            if (!parse_depth(argv[4], &max_depth)) return usage();
        } else if (argc != 3) {
            return usage();
        }
        rc = run_epd(argv[2], max_depth);
    } else if (argc >= 3) {
        int depth;
        if (!parse_depth(argv[1], &depth)) return usage();
        std::string fen = argv[2];
        for (int i = 3; i < argc; ++i) fen += std::string(" ") + argv[i];
        const int r = run(fen, {}, depth);
        rc = r < 0 ? 2 : 0;
    } else {
        return usage();
    }
    dravona::dravona_done();
    return rc;
}
