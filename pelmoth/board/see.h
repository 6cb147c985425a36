// Static exchange: does a move keep its material when both sides go on
// capturing on its target square with their cheapest piece?
#pragma once

#include "board/position.h"

namespace pelmoth {

bool see(const Position& pos, Move m);

}  // namespace pelmoth
