// Move-path counts for testing the generators: perft and its per-move listing.
#pragma once

#include "board/position.h"

namespace pelmoth {

// The deepest count the commands run: the count recurses once per ply, and no
// deeper count could finish anyway.
constexpr int MAX_PERFT_DEPTH = 64;

// Paths of `depth` moves; depth 0 counts the one empty path, a negative depth none.
u64 perft(Position& pos, int depth);
// Prints "SAN = count" per root move in generation order and returns the total.
u64 divide(Position& pos, int depth);

}  // namespace pelmoth
