/*
 * Runs EPD test files in two modes. The perft mode sets up each line's FEN and compares a counting
 * function's node count with each "D<depth> <count>" operation. The search mode sets up each bm or
 * am line, searches it for a fixed time and judges the best move of every iteration. The case and
 * tracker at file scope are filled by the runner, updated from the search thread through
 * epd_iteration, and read for the report once the search returns.
 */
#include "interface/epd_runner.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>

#include "board/check_info.h"
#include "base/line_reader.h"
#include "board/move_text.h"
#include "board/setup.h"

namespace pelmoth {

namespace {

// Truncates to whole milliseconds on the monotonic clock, so changes to the wall clock do not
// disturb test timings.
int elapsed_ms(std::chrono::steady_clock::time_point start) {
    return static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
}

// Sums over a whole file: tests run, tests whose count matched, milliseconds and nodes, for the
// closing summary.
struct PerftTotals {
    int tests = 0, passed = 0, time = 0;
    u64 nodes = 0;
};

// Runs one "D<depth> <count>" piece; false when the piece ends the line.
bool run_perft_piece(char* piece, int max_depth, PerftCount count, Position& root, PerftTotals& totals) {
    // The piece looks like " D5 4865609". Words are split on spaces and tabs, and the first
    // character of the depth word is skipped, whatever it is.
    char* save = nullptr;
    const char* depthWord = strtok_r(piece, " \t", &save);
    const char* countWord = strtok_r(nullptr, " \t", &save);
    if (!depthWord || !countWord) return false;
    const long depth = std::strtol(depthWord + 1, nullptr, 10);
    const u64 expected = std::strtoull(countWord, nullptr, 10);
    // A depth above max_depth or below 1, or a count of 0 (an unparsable count also reads as 0),
    // ends the line: the caller breaks, so no later piece of that line runs.
    if (depth > max_depth || depth < 1 || expected == 0) return false;
    const auto start = std::chrono::steady_clock::now();
    const u64 nodes = count(root, static_cast<int>(depth));
    const int ms = elapsed_ms(start);
    totals.nodes += nodes;
    totals.time += ms;
    ++totals.tests;
    const bool pass = nodes == expected;
    if (pass) ++totals.passed;
    // Nodes per millisecond is the same as thousands of nodes per second, and the +1 avoids
    // dividing by zero. For example, 4865609 nodes in 999 ms gives 4865609 / 1000 = 4865 knps.
    std::printf("%s - Depth: %d Nodes: %llu, Expected: %llu (%d ms, %d knps )\n", pass ? "PASSED" : "FAILED",
                static_cast<int>(depth), static_cast<unsigned long long>(nodes),
                static_cast<unsigned long long>(expected), ms, static_cast<int>(nodes / (static_cast<u64>(ms) + 1)));
    return true;
}

}  // namespace

// The four forms are tried in order, and the first one that opens for reading wins. The path is
// cut to 255 characters by snprintf. The caller must close the file.
std::FILE* open_epd_file(const char* name) {
    static const char* const forms[4] = {"%s", "%s.epd", "tests/epd/%s", "tests/epd/%s.epd"};
    for (const char* form : forms) {
        char path[256];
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
    while (read_bounded_line(f, line, sizeof line)) {
        ++lineNumber;
        char* save = nullptr;
        // Takes the FEN piece up to the first ';' and leaves save pointing at the remaining
        // operations, which the loop below walks.
        char* fen = strtok_r(line, ";", &save);
        std::printf("#%d ", lineNumber);
        // The ply is reset before every set-up, so each line starts from ply 0 whatever the
        // previous line left.
        root.ply = 0;
        if (!fen || !set_position_from_fen(root, fen)) {
            std::printf("illegal FEN\n");
            continue;
        }
        std::printf("FEN: %s\n", fen);
        // Stops at the end of the line, at an empty piece, or at the first piece run_perft_piece
        // refuses.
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
    // Leaves root at the start position, as the header promises, because the front end's game uses
    // this position.
    root.ply = 0;
    set_start_position(root);
}

namespace {

// m receives the parse result even when the test fails, so callers store m only when this returns
// true.
bool legal_word(const Position& pos, const char* text, Move& m) {
    m = parse_move(text, pos);
    return m && move_is_possible(pos, m) && legal_here(pos, m);
}

// The first ';' piece of a line: the position and its bm or am operation.
std::string test_text_of(const char* line) {
    // Without a ';' the whole line is the test text.
    const char* end = std::strchr(line, ';');
    return end ? std::string(line, static_cast<size_t>(end - line)) : std::string(line);
}

void read_expected_moves(const std::string& text, const Position& pos, EpdCase& c) {
    // read_epd_case chose the kind by finding this same word in the same text, so at is a real
    // index. The +3 skips the two letters and the space after them.
    const size_t at = text.find(c.kind == EPD_BEST_MOVE ? "bm" : "am");
    std::string words = at + 3 <= text.size() ? text.substr(at + 3) : std::string();
    char* save = nullptr;
    // Each word that is a legal move joins the list, up to 63. Other words are skipped without a
    // message.
    for (char* w = strtok_r(words.data(), " \t", &save); w; w = strtok_r(nullptr, " \t", &save)) {
        Move m = 0;
        if (c.expectedCount < EPD_MAX_EXPECTED && legal_word(pos, w, m)) c.expected[c.expectedCount++] = m;
    }
}

// A " c0 \"move=credit, ...\"" comment: each part whose move is legal adds a credit.
void read_credits(const std::string& piece, const Position& pos, EpdCase& c) {
    // The piece begins with ` c0 "` (five characters, its quote at index 4). A piece with no
    // second quote therefore has close == 4 and is ignored.
    const size_t close = piece.rfind('"');
    if (close <= 4) return;
    const std::string list = piece.substr(5, close - 5);
    size_t start = 0;
    // The list is split at commas. For "Nf3=10,e4=5", the first part "Nf3=10" splits at the '='
    // into move "Nf3" and credit 10, then start moves to 7 for "e4=5". After the last part, start
    // is size+1, which ends the loop. An empty list yields one empty part with no '=', which adds
    // nothing.
    while (start <= list.size()) {
        size_t comma = list.find(',', start);
        if (comma == std::string::npos) comma = list.size();
        const std::string part = list.substr(start, comma - start);
        const size_t eq = part.rfind('=');
        Move m = 0;
        if (eq != std::string::npos && c.creditCount < EPD_MAX_CREDITS && legal_word(pos, part.substr(0, eq).c_str(), m))
            c.credits[c.creditCount++] = EpdCredit{m, static_cast<i32>(std::strtol(part.c_str() + eq + 1, nullptr, 10))};
        start = comma + 1;
    }
}

}  // namespace

bool read_epd_case(const char* line, Position& root, EpdCase& c) {
    const std::string text = test_text_of(line);
    // "bm" is tested first, so a text holding both words is treated as a best-move test.
    if (text.find("bm") != std::string::npos) c.kind = EPD_BEST_MOVE;
    else if (text.find("am") != std::string::npos) c.kind = EPD_AVOID_MOVE;
    else return false;
    root.ply = 0;
    // The FEN parser gets the whole first piece, including the operation.
    return set_position_from_fen(root, text.c_str());
}

// Must follow a successful read_epd_case, because moves and credits are parsed against the root
// that call set up.
void describe_epd_case(const char* line, int number, Position& root, EpdCase& c) {
    const std::string text = test_text_of(line);
    c.expectedCount = 0;
    read_expected_moves(text, root, c);
    std::printf("%3d)", number);
    c.creditCount = 0;
    // Every piece after the first but the last is echoed.
    const std::string all(line);
    size_t start = all.find(';');
    // Only pieces closed by a following ';' are echoed and searched for credits. A c0 comment must
    // therefore be followed by a ';', and it must start exactly with ` c0 "`.
    while (start != std::string::npos) {
        const size_t next = all.find(';', start + 1);
        if (next == std::string::npos) break;
        const std::string piece = all.substr(start + 1, next - start - 1);
        std::printf("%s;", piece.c_str());
        if (piece.compare(0, 5, " c0 \"") == 0) read_credits(piece, root, c);
        start = next;
    }
    std::printf("\n     FEN: %s\n", text.c_str());
    std::printf("%s", c.kind == EPD_AVOID_MOVE ? "     Avoid move(s): " : "     Searching for: ");
    char san[MOVE_TEXT_SIZE];
    // The expected moves are printed in SAN for the root position.
    for (int i = 0; i < c.expectedCount; ++i) std::printf("%s ", format_san(c.expected[i], root, san));
    std::printf("\n\n");
}

// Returns the credit of the first entry whose move equals best, by a linear search.
int epd_credit(const EpdCase& c, Move best) {
    for (int i = 0; i < c.creditCount; ++i)
        if (c.credits[i].move == best) return c.credits[i].credit;
    return 0;
}

// In a best-move test the best move passes when it is listed; in an avoid test it passes when it
// is not.
bool epd_track(EpdTracker& t, const EpdCase& c, int depth, int bound, Move best, int elapsed_ms) {
    t.lastBest = best;
    bool listed = false;
    for (int i = 0; i < c.expectedCount; ++i) listed = listed || c.expected[i] == best;
    const bool satisfied = c.kind == EPD_BEST_MOVE ? listed : !listed;
    if (!satisfied) {
        // A failing iteration clears the record, so foundDepth always marks the start of the
        // current unbroken run of passing iterations.
        t.foundDepth = 0;
        t.foundTime = 0;
    } else if (t.foundDepth == 0) {
        t.foundDepth = depth;
        // The +1 keeps a pass at 0 ms apart from foundTime 0, which means not found.
        t.foundTime = elapsed_ms + 1;
    }
    // Only a solved position stops early: three more iterations kept a right move.
    return t.earlyStop && t.foundDepth != 0 && depth - t.foundDepth >= 3 && depth >= 14 && bound != 2;
}

namespace {

// The position under test and its tracker, shared with the search thread's
// progress printer; the runner writes them only while no search runs.
EpdCase epd_case;
EpdTracker epd_tracker;

// Whole seconds, truncated: 125400 ms gives 125 s, printed as "02:05".
const char* minutes_seconds(int ms, char* buffer, size_t size) {
    const int seconds = ms / 1000;
    std::snprintf(buffer, size, "%02d:%02d", seconds / 60, seconds % 60);
    return buffer;
}

// "rated" adds each found case's time to solve, or the full time allowance when the case is not
// found. "creditMax" grows by 10 for each case that has credits.
struct EpdTotals {
    int tried = 0, found = 0, time = 0, rated = 0, credit = 0, creditMax = 0;
};

void report_epd_result(EpdTotals& totals, int ms, int elapsed) {
    char a[16], b[16];
    totals.time += elapsed;
    if (epd_tracker.foundTime != 0) {
        totals.rated += epd_tracker.foundTime;
        ++totals.found;
        std::printf(" Found in %5s", minutes_seconds(epd_tracker.foundTime, a, sizeof a));
    } else {
        // An unsolved case is rated at the full allowance ms, not at the time it actually took.
        totals.rated += ms;
        std::printf(" Not found :(");
    }
    std::printf(", Total time: %5s, Rated time: %5s, %d of %d matching\n", minutes_seconds(totals.time, a, sizeof a),
                minutes_seconds(totals.rated, b, sizeof b), totals.found, totals.tried);
    if (epd_case.creditCount > 0) {
        // Credit goes to the last iteration's best move, not to the first passing one.
        const int credit = epd_credit(epd_case, epd_tracker.lastBest);
        totals.creditMax += 10;
        totals.credit += credit;
        std::printf(" Partial credit: %2d (total %d of %d)\n", credit, totals.credit, totals.creditMax);
    }
    std::printf("\n");
}

}  // namespace

bool epd_iteration(int depth, int bound, Move best, int elapsed_ms) {
    return epd_track(epd_tracker, epd_case, depth, bound, best, elapsed_ms);
}

// For each case the steps run in order: read the case, reset the tracker, describe, prepare,
// search, report. The tracker must be fresh before the search, because epd_iteration writes to it
// during the search. Empty lines and lines read_epd_case refuses are skipped without counting.
void run_epd_test(const char* name, int ms, bool bang, Position& root, const EpdSearch& engine) {
    std::FILE* f = open_epd_file(name);
    if (!f) {
        std::printf("file \"%s\" not found\n", name);
        return;
    }
    char line[EPD_LINE_SIZE];
    EpdTotals totals;
    while (read_bounded_line(f, line, sizeof line)) {
        if (!line[0] || !read_epd_case(line, root, epd_case)) continue;
        ++totals.tried;
        epd_tracker = EpdTracker{};
        // A "!" turns off early stopping, so every case searches for its full time.
        epd_tracker.earlyStop = !bang;
        describe_epd_case(line, totals.tried, root, epd_case);
        engine.prepare(root);
        const int elapsed = engine.search(root, ms);
        std::printf("\n");
        report_epd_result(totals, ms, elapsed);
    }
    std::fclose(f);
    // Runs the engine's new-game reset after the last case.
    engine.new_game(root);
}

}  // namespace pelmoth
