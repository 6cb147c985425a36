// The alpha-beta node of the main search: draws, table cutoffs, endgame
// probes, extensions, pruning, the null move and the move loop.
#pragma once

#include "board/position.h"
#include "search/history.h"
#include "search/variation.h"

namespace dravona {

// node_flags: single-reply check extensions (bits 0-1), the parent's
// extension in plies (bits 4-5).
constexpr u32 NF_SINGLE_REPLY_MASK = 3;
constexpr u32 NF_EXT_SHIFT = 4;

i32 absearch(position_record* pos, draft d, i32 plies, i32 alpha, i32 beta, variation* line, variation* follow,
             i32* stop, i32* draw, u32 node_flags, i32 pv_distance, draft reduction);

i32 is_pvnode(const position_record* pos, i32 alpha, i32 beta);
i32 unproductive_promotion(const position_record* pos, u32 move);
void update_current_ev(position_record* pos, i32 score, i32 plies);
i32 wp_outofsquare(i32 pawn_sq, i32 king_sq);

// What the extension rules give a node: the extension in draft units (may be
// negative), the node flags for its children, the reduction it keeps and the
// static evaluation.
struct node_extension {
    draft ext = 0;
    u32 flags = 0;
    draft reduction = 0;
    i32 ev = 0;
};
// The extension of a node at distance plies with draft d, its window's alpha
// and the flags and reduction its parent passed.
node_extension extension_rules(position_record* pos, i32 alpha, i32 plies, draft d, u32 node_flags, draft reduction,
                               bool in_check);

// Reverse futility: whether a node of draft d with pessimistic estimate e is
// cut against beta (the pawn and material threat tests are given).
bool reverse_futility_cut(draft d, i32 e, i32 beta, bool pawn_threat, i32 material_threat);
// Whether a move just made at a node of draft d may be searched with a late
// reduction: only moves of the pool's last regular phase (quiet moves and the
// losing captures, after the killers), at more than two plies, where the path
// allows reductions (pv_distance not negative), when the move gives no check,
// and not with alpha more than two pawns below zero and under six men left.
bool reduction_eligible(i32 pool_phase, draft d, i32 pv_distance, bool gives_check, i32 alpha, u32 men);
// The null-move reduction R for draft d and evaluation margin ev - beta.
draft null_move_R(draft d, i32 ev_minus_beta);
// The futility margin at depth dp in plies after n moves, np missing pieces.
i32 futility_margin(i32 dp, i32 n, i32 np);

}  // namespace dravona
