// The search's progress lines: the UCI "info" form and the console table.
// Both run on the search thread and read the root context's clock fields.
#pragma once

#include "base/types.h"

namespace pelmoth {

constexpr int UCI_PV_MOVES = 128;

void print_info_uci(int depth, int score, int bound, const Move* pv);
void print_progress_console(int depth, int score, int bound, const Move* pv);
// The printer of an "epdtest" search: the console line indented, and the stop
// once the test's move has held long enough.
void print_progress_epd(int depth, int score, int bound, const Move* pv);

// Nodes per second as the progress lines print it; 0 before any time passed.
int nodes_per_second(u64 nodes, int elapsed_ms);

}  // namespace pelmoth
