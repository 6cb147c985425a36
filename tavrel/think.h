// The think driver: iterative deepening over the root search, the reports and
// the "bestmove" answer.
#pragma once

#include "position.h"

namespace tavrel {

int think(position& root, int max_depth, const char* search_moves, double budget);

}  // namespace tavrel
