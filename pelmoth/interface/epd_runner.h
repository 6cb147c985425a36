// EPD test suites: the file lookup, the perft runner that checks the move
// generator against the counts of each line, and the pieces of the search
// test: reading a test position and following the search's best move.
#pragma once

#include <cstdio>
#include <functional>

#include "board/position.h"

namespace pelmoth {

constexpr int EPD_LINE_SIZE = 1024;  // lines are read up to 1023 characters

// Opens the first of: name, name.epd, tests/epd/name, tests/epd/name.epd.
std::FILE* open_epd_file(const char* name);

using PerftCount = u64 (*)(Position& pos, int depth);

// Runs the "D<depth> <count>" operations of every line up to `max_depth` on
// `root`, which is left at the start position.
void run_epd_perft(const char* name, int max_depth, PerftCount count, Position& root);

constexpr int EPD_MAX_EXPECTED = 63;
constexpr int EPD_MAX_CREDITS = 66;
enum EpdKind { EPD_BEST_MOVE = 0, EPD_AVOID_MOVE = 1 };

struct EpdCredit {
    Move move;
    i32 credit;
};

// One test position of an "epdtest" file: the moves of its bm or am operation
// and the partial credits of its "c0" comment.
struct EpdCase {
    int kind = EPD_BEST_MOVE;
    Move expected[EPD_MAX_EXPECTED] = {};
    int expectedCount = 0;
    EpdCredit credits[EPD_MAX_CREDITS] = {};
    int creditCount = 0;
};

// Sets up the line's position on `root` and reads its operation; false (line
// skipped) without "bm" or "am" or with a position that does not parse.
bool read_epd_case(const char* line, Position& root, EpdCase& c);
// Prints the case's header ("%3d)", the echoed operations, the FEN and the
// moves searched for or avoided) and fills its credit list.
void describe_epd_case(const char* line, int number, Position& root, EpdCase& c);
// The credit of the move the search settled on: 0 when the list names it not.
int epd_credit(const EpdCase& c, Move best);

// What the progress printer of an "epdtest" search keeps: since which depth and
// elapsed time the best move has passed the test.
struct EpdTracker {
    bool earlyStop = true;
    int foundDepth = 0;
    int foundTime = 0;
    Move lastBest = 0;
};

// Notes one iteration's best move; true when the search may stop early.
bool epd_track(EpdTracker& t, const EpdCase& c, int depth, int bound, Move best, int elapsed_ms);

// What "epdtest" needs of the engine. `prepare` clears what a test position
// must not inherit (hash tables, book use, history); `search` searches the
// root for the given milliseconds, reporting every iteration through
// epd_iteration and stopping early when that asks for it, and gives the time
// it took; `new_game` returns the engine to a new game at the end of the file.
struct EpdSearch {
    std::function<void(Position&)> prepare;
    std::function<int(Position&, int)> search;
    std::function<void(Position&)> new_game;
};

// The progress printer's part of an "epdtest" search (on the search thread,
// while the runner waits for it): true when the search should stop.
bool epd_iteration(int depth, int bound, Move best, int elapsed_ms);

void run_epd_test(const char* name, int ms, bool bang, Position& root, const EpdSearch& engine);

}  // namespace pelmoth
