// EPD test suites: the file lookup and the perft runner that checks the move
// generator against the counts of each line.
#pragma once

#include <cstdio>

#include "position.h"

namespace pelmoth {

constexpr int EPD_LINE_SIZE = 1024;  // lines are read up to 1023 characters

// Opens the first of: name, name.epd, tests/epd/name, tests/epd/name.epd.
std::FILE* open_epd_file(const char* name);

using PerftCount = u64 (*)(Position& pos, int depth);

// Runs the "D<depth> <count>" operations of every line up to `max_depth` on
// `root`, which is left at the start position.
void run_epd_perft(const char* name, int max_depth, PerftCount count, Position& root);

}  // namespace pelmoth
