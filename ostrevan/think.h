// The root of a search: book, root ordering, iterative deepening with
// aspiration windows, root time decisions and the principal-variation lines.
#pragma once

#include "movegen.h"
#include "node_tick.h"
#include "position.h"

namespace ostrevan {

// Moves given with "searchmoves" (0-terminated); used when the flag is set.
extern packed_move searchmoves_list[MAX_MOVES];

i32 aspiration_low(i32 x);
i32 aspiration_high(i32 x);
void print_pv_info(const pv_line& pv, int depth, i32 alpha, i32 beta, i32 score);
void store_pv_in_tt(position& p, const pv_line& pv, int depth);
// Leaves the best and the ponder move in search_info.
void think(position& p);

}  // namespace ostrevan
