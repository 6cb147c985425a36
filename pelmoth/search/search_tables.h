// Small tables and formulas of the search: quiescence margins by game phase,
// the depth after a null move and the node-poll masks of the time check.
#pragma once

#include "base/types.h"

namespace pelmoth {

// [phase / 4][column]: pawn, minor and rook values blended by phase, with two
// safety steps each.
extern i32 qsearch_margins[33][6];

void init_qsearch_margins();

// Depth (half plies) after a null move that beat beta by `x`.
int null_move_depth(int x, int depth);

// Poll every 2^k nodes: k from the remaining node budget (64 bits, no sign
// shifts) or from the milliseconds left before the hard limit.
u32 poll_mask_for_nodes(u64 remaining);
u32 poll_mask_for_time(int leftMs);

}  // namespace pelmoth
