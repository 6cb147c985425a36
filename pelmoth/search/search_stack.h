// One record per search ply: the move searched, the moves that ordering
// borrows from earlier visits, and what a child needs to know of its parent.
#pragma once

#include "base/types.h"

namespace pelmoth {

constexpr int SEARCH_STACK_SIZE = 256;

struct SearchStackEntry {
    Move move;
    Move hash_move;
    Move killers[2];  // newest first
    Move mate_killer;
    i32 reduction;
    i32 king_danger[2];
    i32 in_check;
};

}  // namespace pelmoth
