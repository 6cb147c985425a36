// Move generation, the staged picker and the static exchange evaluation.
#pragma once

#include "position.h"

namespace tavrel {

constexpr int MAX_MOVES = 256;

// Every pseudo-legal move of the side to move, in the generator's fixed order.
int generate_moves(const position& pos, move* list);

}  // namespace tavrel
