// Move-path counts for testing the generators: perft and its per-move listing.
#pragma once

#include "position.h"

namespace pelmoth {

// Paths of `depth` moves; depth 0 counts the one empty path, a negative depth none.
u64 perft(Position& pos, int depth);
// Prints "SAN = count" per root move in generation order and returns the total.
u64 divide(Position& pos, int depth);

}  // namespace pelmoth
