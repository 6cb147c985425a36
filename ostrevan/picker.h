// The staged move picker: each kind of node reads its moves stage by stage
// through next_move; the root list is scored once and read with pick_root_move.
#pragma once

#include "movegen.h"

namespace ostrevan {

enum : int { LIST_EVASIONS = 0, LIST_SEARCH = 3, LIST_QS_PV = 10, LIST_QS_DEEP = 16, LIST_QS_ZERO = 20, LIST_QS_PV_DEEP = 25 };
enum : int { STAGE_EVASIONS = 1, STAGE_HASH = 2, STAGE_CAPTURES = 3, STAGE_GOOD_CAPTURES = 5, STAGE_QS_CAPTURES = 6,
             STAGE_BAD_CAPTURES = 7, STAGE_KILLERS = 8, STAGE_QUIETS = 9, STAGE_SAFE_CHECKS = 11, STAGE_CHECKS = 12,
             STAGE_GAIN_QUIETS = 13, STAGE_END = 14 };

extern i32 history_table[1024];

// Per-node state of the picker beyond the shared move_list record.
struct picker {
    move_list list;
    u64 check_candidates;
    i32 static_eval;   // of this node, for the gain stage
    move_entry deferred[MAX_MOVES];
    int deferred_count;
};

void picker_start(picker& pk, int list_start, packed_move hash_move, packed_move killer1, packed_move killer2,
                  i32 bound, int ply, int depth, int side, u64 pinned, u64 check_candidates, i32 static_eval);
packed_move next_move(picker& pk, const position& p);
int picker_stage(const picker& pk);
inline int mvv_lva(packed_move m) { return move_captured(m) * 6 + move_promo(m) - move_kind(m); }

void score_root_moves(move_list& l);
packed_move pick_root_move(move_list& l);

}  // namespace ostrevan
