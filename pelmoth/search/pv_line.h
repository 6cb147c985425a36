// The principal variation read back from the PV table.
#pragma once

#include "board/position.h"

namespace pelmoth {

constexpr int MAX_PV_MOVES = 120;

// Fills `out` (room for MAX_PV_MOVES + 1) with the line starting with `first`,
// zero-terminated; the position is left as it was.
void extract_pv(Position& pos, Move* out, Move first, bool tablebases);

}  // namespace pelmoth
