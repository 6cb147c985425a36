// tavrel-perft: counts the legal move paths of positions with Tavrel's own move
// generator and make_move, and compares them with expected counts.
//
//   tavrel-perft DEPTH FEN...
//   tavrel-perft --epd FILE [--max-depth N]
//
// An EPD line reads "FEN ;D1 n ;D2 n ..."; lines starting with '#' and blank
// lines are passed over. Prints one line per position and depth with the count,
// the expected count when there is one, the time and the nodes per second, and
// exits with status 1 on any mismatch (2 on a usage or input error).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "geometry.h"
#include "keys.h"
#include "movegen.h"
#include "position.h"

namespace {

using tavrel::move;
using tavrel::position;
using tavrel::u64;

u64 perft(const position& pos, int depth) {
    move list[tavrel::MAX_MOVES];
    const int n = tavrel::generate_moves(pos, list);
    const int mover = tavrel::side_to_move(pos);
    u64 total = 0;
    for (int i = 0; i < n; ++i) {
        position child;
        tavrel::make_move(pos, child, list[i]);
        if (tavrel::king_attacked(child, mover)) continue;
        total += depth > 1 ? perft(child, depth - 1) : 1;
    }
    return total;
}

struct expectation {
    int depth;
    u64 count;
};

void report_unusable(const std::string& fen) { std::printf("%s\n  cannot be set up\n", fen.c_str()); }

// The FEN text the engine's reader is working on. The reader ends the whole
// process on a text without a side to move ("w" or "b"), its error line left
// open; the tool then closes that line and reports the text as it reports any
// other it cannot set up.
const std::string* fen_in_setup = nullptr;

void finish_ended_setup() {
    if (!fen_in_setup) return;
    std::fputc('\n', stderr);
    report_unusable(*fen_in_setup);
}

// Runs one position to `max_depth` (every depth from 1); false on a mismatch.
bool run_position(const std::string& fen, const std::vector<expectation>& expected, int max_depth) {
    position root{};
    fen_in_setup = &fen;
    const bool set_up = tavrel::position_set_fen(root, fen.c_str());
    fen_in_setup = nullptr;
    if (!set_up) {
        report_unusable(fen);
        return false;
    }
    std::printf("%s\n", fen.c_str());
    bool ok = true;
    for (int depth = 1; depth <= max_depth; ++depth) {
        const auto start = std::chrono::steady_clock::now();
        const u64 count = perft(root, depth);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const double nps = seconds > 0 ? static_cast<double>(count) / seconds : 0.0;
        std::printf("  depth %2d  count %14llu", depth, static_cast<unsigned long long>(count));
        bool known = false;
        for (const expectation& e : expected) {
            if (e.depth != depth) continue;
            known = true;
            const bool match = e.count == count;
            ok = ok && match;
            std::printf("  expected %14llu %s", static_cast<unsigned long long>(e.count), match ? "ok" : "MISMATCH");
        }
        if (!known) std::printf("  %-32s", "");
        std::printf("  %9.3f s  %12.0f nps\n", seconds, nps);
        std::fflush(stdout);
    }
    return ok;
}

// Splits "FEN ;D1 n ;D2 n" into the FEN text and its counts; false when malformed.
bool parse_epd_line(const std::string& line, std::string& fen, std::vector<expectation>& expected) {
    const size_t semi = line.find(';');
    fen = line.substr(0, semi);
    while (!fen.empty() && (fen.back() == ' ' || fen.back() == '\t')) fen.pop_back();
    expected.clear();
    size_t at = semi;
    while (at != std::string::npos) {
        const size_t next = line.find(';', at + 1);
        const std::string field = line.substr(at + 1, next == std::string::npos ? std::string::npos : next - at - 1);
        int depth = 0;
        unsigned long long count = 0;
        if (std::sscanf(field.c_str(), " D%d %llu", &depth, &count) != 2 || depth < 1) return false;
        expected.push_back({depth, count});
        at = next;
    }
    return !fen.empty();
}

int usage() {
    std::fprintf(stderr, "usage: tavrel-perft DEPTH FEN...\n       tavrel-perft --epd FILE [--max-depth N]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    tavrel::attack_tables_init();
    tavrel::zobrist_init();
    std::atexit(finish_ended_setup);
    if (argc >= 3 && std::strcmp(argv[1], "--epd") == 0) {
        int max_depth = 1000;
        if (argc == 5 && std::strcmp(argv[3], "--max-depth") == 0)
            max_depth = std::atoi(argv[4]);
        else if (argc != 3)
            return usage();
        std::ifstream in(argv[2]);
        if (!in) {
            std::fprintf(stderr, "cannot read %s\n", argv[2]);
            return 2;
        }
        bool ok = true;
        int positions = 0;
        std::string line, fen;
        std::vector<expectation> expected;
        const auto start = std::chrono::steady_clock::now();
        while (std::getline(in, line)) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (line.find_first_not_of(" \t") == std::string::npos || line[line.find_first_not_of(" \t")] == '#')
                continue;
            if (!parse_epd_line(line, fen, expected)) {
                std::fprintf(stderr, "malformed line: %s\n", line.c_str());
                return 2;
            }
            int deepest = 0;
            for (const expectation& e : expected) deepest = e.depth > deepest ? e.depth : deepest;
            ok = run_position(fen, expected, deepest < max_depth ? deepest : max_depth) && ok;
            ++positions;
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("%d positions, %.3f s, %s\n", positions, seconds, ok ? "all counts match" : "MISMATCHES");
        return ok && positions > 0 ? 0 : 1;
    }
    if (argc < 3) return usage();
    char* end = nullptr;
    const long depth = std::strtol(argv[1], &end, 10);
    if (*end || depth < 1 || depth > 20) return usage();
    std::string fen;
    for (int i = 2; i < argc; ++i) {
        if (i > 2) fen += ' ';
        fen += argv[i];
    }
    return run_position(fen, {}, static_cast<int>(depth)) ? 0 : 1;
}
