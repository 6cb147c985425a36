/*
 * Runs perft checks from EPD files. Each line is read whole, split at ';' into a FEN and "D<depth>
 * <count>" pieces, and set up on the caller's root position. Each piece calls the supplied counter
 * and compares its node total with the expected count. Per-piece results and the run's totals are
 * printed, and root is reset to the start position at the end.
 */
#include "epd_runner.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>

#include "setup.h"

namespace pelmoth {

namespace {

// One line without its line break, at most size - 1 characters; the rest of a
// longer line is passed over rather than read as a line of its own.
bool read_epd_line(std::FILE* f, char* buf, int size) {
    int n = 0, c;
    bool any = false;
    while ((c = std::fgetc(f)) != EOF) {
        any = true;
        if (c == '\n') break;
        // NUL bytes become blanks, so the string is not cut short early, and '\r' is dropped.
        // Characters past size - 1 are still read to the line break and thrown away.
        if (n < size - 1 && c != '\r') buf[n++] = c == 0 ? ' ' : static_cast<char>(c);
    }
    buf[n] = 0;
    // True whenever any character was read: an empty line returns true with buf empty, and a last
    // line without a line break is still returned.
    return any;
}

int elapsed_ms(std::chrono::steady_clock::time_point start) {
    return static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
}

struct PerftTotals {
    int tests = 0, passed = 0, time = 0;
    u64 nodes = 0;
};

// Runs one "D<depth> <count>" piece; false when the piece ends the line.
bool run_perft_piece(char* piece, int max_depth, PerftCount count, Position& root, PerftTotals& totals) {
    char* save = nullptr;
    const char* depthWord = strtok_r(piece, " \t", &save);
    const char* countWord = strtok_r(nullptr, " \t", &save);
    if (!depthWord || !countWord) return false;
    // The first character is skipped without being checked, so "D5" gives depth 5.
    const long depth = std::strtol(depthWord + 1, nullptr, 10);
    const u64 expected = std::strtoull(countWord, nullptr, 10);
    // A depth outside 1..max_depth or an expected count of 0 (also an unparsable one) ends the
    // line; the pieces after it are not run.
    if (depth > max_depth || depth < 1 || expected == 0) return false;
    const auto start = std::chrono::steady_clock::now();
    const u64 nodes = count(root, static_cast<int>(depth));
    const int ms = elapsed_ms(start);
    totals.nodes += nodes;
    totals.time += ms;
    ++totals.tests;
    const bool pass = nodes == expected;
    if (pass) ++totals.passed;
    // Nodes per millisecond equals thousands per second; the + 1 keeps a 0 ms run from dividing by
    // zero. Example: 2,000,000 nodes in 999 ms give 2000 knps.
    std::printf("%s - Depth: %d Nodes: %llu, Expected: %llu (%d ms, %d knps )\n", pass ? "PASSED" : "FAILED",
                static_cast<int>(depth), static_cast<unsigned long long>(nodes),
                static_cast<unsigned long long>(expected), ms, static_cast<int>(nodes / (static_cast<u64>(ms) + 1)));
    return true;
}

}  // namespace

std::FILE* open_epd_file(const char* name) {
    static const char* const forms[4] = {"%s", "%s.epd", "tests/epd/%s", "tests/epd/%s.epd"};
    for (const char* form : forms) {
        char path[256];
        // Paths longer than 255 characters are cut by snprintf before fopen is tried.
        std::snprintf(path, sizeof path, form, name);
        if (std::FILE* f = std::fopen(path, "r")) return f;
    }
    return nullptr;
}

void run_epd_perft(const char* name, int max_depth, PerftCount count, Position& root) {
    std::FILE* f = open_epd_file(name);
    if (!f) {
        std::printf("file \"%s\" not found\n", name);
        return;
    }
    char line[EPD_LINE_SIZE];
    int lineNumber = 0;
    PerftTotals totals;
    while (read_epd_line(f, line, sizeof line)) {
        ++lineNumber;
        char* save = nullptr;
        char* fen = strtok_r(line, ";", &save);
        std::printf("#%d ", lineNumber);
        root.ply = 0;
        // An empty line gives no token, and it is reported as an illegal FEN like a FEN that fails
        // to set up.
        if (!fen || !set_position_from_fen(root, fen)) {
            std::printf("illegal FEN\n");
            continue;
        }
        std::printf("FEN: %s\n", fen);
        // The line ends at the first empty piece, at the end of the pieces, or at a piece that
        // run_perft_piece turns down.
        for (char* piece = strtok_r(nullptr, ";", &save); piece && *piece; piece = strtok_r(nullptr, ";", &save))
            if (!run_perft_piece(piece, max_depth, count, root, totals)) break;
        std::printf("%s\n", std::string(64, '-').c_str());
    }
    std::fclose(f);
    const int failed = totals.tests - totals.passed;
    std::printf("**** Summary ****\n");
    std::printf("Passed: %d/%d, Failed %d/%d, Total time: %d\n", totals.passed, totals.tests, failed, totals.tests,
                totals.time);
    std::printf("Total nodes: %llu, Avg speed: %d knps\n\n", static_cast<unsigned long long>(totals.nodes),
                static_cast<int>(totals.nodes / (static_cast<u64>(totals.time) + 1)));
    root.ply = 0;
    set_start_position(root);
}

}  // namespace pelmoth
