// Quiescence and the node searches below the root: zero-window searches in and
// out of check, the principal-variation search, the exclusion search with
// internal iterative deepening and the singular-move test.
#pragma once

#include "node_tick.h"
#include "position.h"

namespace ostrevan {

extern i32 static_eval_at[MAX_PLY + 2];
extern packed_move killer1_at[MAX_PLY + 2];
extern packed_move killer2_at[MAX_PLY + 2];

// Clears the per-search tables (history, gain, killers, static evaluations).
void clear_search_tables();

i32 qsearch(position& p, i32 alpha, i32 beta, int depth, pv_line& pv, bool pv_node);
i32 qsearch_check(position& p, i32 alpha, i32 beta, int depth, pv_line& pv, bool pv_node);
i32 search_zw(position& p, i32 beta, int depth, bool in_check, pv_line& pv, bool no_null);
i32 search_pv(int depth, pv_line& pv, i32 alpha, i32 beta, position& p, bool in_check);
bool is_passed_pawn_push(const position& p, packed_move m);

}  // namespace ostrevan
