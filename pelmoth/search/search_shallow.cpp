#include "board/check_info.h"
#include "eval/material.h"
#include "search/move_picker.h"
#include "search/node_helpers.h"
#include "search/qsearch.h"
#include "search/search.h"
#include "search/search_control.h"
#include "search/search_node.h"
#include "board/see.h"

namespace pelmoth {
namespace {

// Static cut-offs from the evaluation alone; true with `result` set when the
// node ends here.
bool static_cutoff(const Position& pos, const SearchStackEntry* ss, int d, int beta, int& result) {
    const PositionState& st = *pos.state;
    const int e = st.eval;
    const u32 us = pos.sideToMove;
    if (beta > e + 2841 && e >= -17999 && beta <= 17999) {
        const bool pawnAboutToPromote = (pos.pieces[make_piece(PAWN, us)] & own_seventh_rank(pos)) != 0;
        const bool queenAttacked = (st.attacked[us] & pos.pieces[make_piece(QUEEN, pos.otherSide)]) != 0;
        if (!pawnAboutToPromote && !queenAttacked) {
            result = beta - 1;
            return true;
        }
    }
    if (e >= beta + 25 * d + 175 && ss->king_danger[us] == 0) {
        result = e;
        return true;
    }
    return false;
}

// Far below beta only captures and checks are tried; the captures of classes
// that cannot make up the difference leave the targets, and `best` rises to
// what taking an attacked one would at least give.
Bitboard capture_check_targets(const Position& pos, int d, int beta, int& best) {
    const PositionState& st = *pos.state;
    const int base = st.eval + 21 * d;
    const u32 them = pos.otherSide;
    const Bitboard attacked = st.attacked[pos.sideToMove];
    const i32* row = margin_row(st);
    Bitboard targets = pos.pieces[them];
    if (beta > base + row[0]) {
        targets &= ~(pos.pieces[make_piece(PAWN, them)] & ~enemy_seventh_rank(pos));
        if (attacked & pos.pieces[make_piece(PAWN, them)]) best = st.eval + row[1];
    }
    if (beta > base + row[2]) {
        const Bitboard minors = pos.pieces[make_piece(KNIGHT, them)] | pos.pieces[make_piece(BISHOP, them)];
        targets &= ~minors;
        if (attacked & minors) best = st.eval + row[3];
    }
    if (beta > base + row[4]) {
        targets &= ~pos.pieces[make_piece(ROOK, them)];
        if (attacked & pos.pieces[make_piece(ROOK, them)]) best = st.eval + row[5];
    }
    return targets;
}

// Below two plies the node is quiescence, unless the king of the side to move
// came under new danger: then it is searched one ply deeper, once per line.
// False when quiescence answers for the node (its score in `result`).
bool shallow_depth(SearchContext& ctx, SearchStackEntry* ss, int& d, int beta, int& result) {
    Position& pos = ctx.position;
    PositionState& st = *pos.state;
    if (d >= 2) return true;
    d = 1;
    if (st.checkers) return true;
    if (!danger_extension_due(pos, ss, beta)) {
        result = qsearch(ctx, ss, 0, beta);
        return false;
    }
    st.danger_extension_done = 1;
    d = 2;
    return true;
}

struct ShallowProbe {
    bool cut = false;
    int score = 0;
    Move hashMove = 0;  // of the deepest lower bound
};

// Reads the node's bucket: a deep enough bound on the right side of beta ends
// the node.
ShallowProbe probe(SearchStackEntry* ss, u32 keyLow, u32 keyHigh, int d, int beta, int ply) {
    ShallowProbe r;
    int hashDepth = 0;
    const TtEntry* bucket = tt_bucket(keyLow);
    for (int i = 0; i < 4; ++i) {
        const TtEntry e = read_entry(bucket + i);
        if (e.check != keyHigh) continue;
        if (e.lowerDepth > hashDepth) {
            r.hashMove = e.move;
            hashDepth = e.lowerDepth;
        }
        if (e.lowerDepth && d <= e.lowerDepth) {
            const int lower = tt_score_from_table(e.lower, ply);
            if (lower >= beta) {
                ss->move = e.move;
                return ShallowProbe{true, lower, r.hashMove};
            }
        }
        if (e.upperDepth > 0 && d <= e.upperDepth) {
            const int upper = tt_score_from_table(e.upper, ply);
            if (upper < beta) return ShallowProbe{true, upper, r.hashMove};
        }
    }
    return r;
}

// The null move: with the evaluation at beta, a pass answered by quiescence
// alone that still reaches beta ends the node; one that falls far short after
// a reduced move ends it below beta.
Early null_move_step(SearchContext& ctx, SearchStackEntry* ss, int d, int beta, Move hashMove, u32 keyLow, u32 keyHigh) {
    Position& pos = ctx.position;
    PositionState ns;
    do_null_move(pos, ns);
    const int s = decided(ns) ? -ns.eval : -qsearch(ctx, ss + 1, 0, 1 - beta);
    undo_null_move(pos);
    if (stopping(ctx)) return {true, 0};
    if (s >= beta) {
        if (!hashMove) tt_store_lower(keyLow, keyHigh, d, s, pos.searchPly, 0);
        return {true, s};
    }
    if ((s < beta - 128 || s < -MATE_BOUND) && ss[-1].reduction != 0) return {true, beta - 1};
    return {};
}

// A move dropped before it is made: in check, a quiet evasion that loses
// material (counted in `pruned`); otherwise a late quiet move whose expected
// gain cannot reach beta, or a move that loses material, save the hash move,
// king moves and moves of a piece that shields a check.
bool prune_before_making(const Position& pos, const MovePicker& mp, Move m, Move hashMove, int d, int beta, int count,
                         int& pruned) {
    const PositionState& st = *pos.state;
    const u32 us = pos.sideToMove;
    if (st.checkers) {
        const bool exempt = !is_quiet(m) || m == hashMove || is_king_move(m) || beta < -31999;
        if (exempt || see(pos, m)) return false;
        ++pruned;
        return true;
    }
    const int e = st.eval;
    if (count > d && mp.stage == PICK_QUIETS && pos.count[us] > 0 && !move_gives_check(pos, m) &&
        e + 5 * d + gain_of(m) < beta + 97 + 6 * count)
        return true;
    return (is_quiet(m) || d < 6) && m != hashMove && !is_king_move(m) && !(st.blockers[us] & square_bb(move_to(m))) &&
           !see(pos, m);
}

// How the child after `m` is searched: a checking move loses no depth when it
// answers a check late in the game, other replies to check lose one ply or
// two, everything else two. Late quiet moves that raise no king danger are
// dropped (false) once made.
bool plan_child(const Position& pos, const SearchStackEntry* ss, Move m, int d, int beta, int count, bool inCheck,
                int& nd, bool& childNull) {
    const PositionState& cs = *pos.state;
    const u32 them = pos.sideToMove;  // the parent's opponent moves in the child
    childNull = true;
    if (cs.checkers) {
        nd = inCheck && cs.phase >= 72 ? d : d - 1;
        childNull = false;
    } else if (inCheck) {
        nd = cs.phase >= 72 ? d - 1 : d - 2;
    } else {
        nd = d - 2;
        if (count > std::min(d, 6) && 5 * d - cs.eval < beta + 2 * count) {
            const int danger = cs.evalAlert[them];
            if (danger == 0 || (danger <= ss->king_danger[them] && is_quiet(m))) return false;
        }
    }
    return true;
}

// A move that beat beta: a quiet one (not in check) gains history and a killer
// slot, a mate in one is kept as the mate killer, and the bound is stored.
int fail_high(const Position& pos, SearchStackEntry* ss, Move m, int s, int d, u32 keyLow, u32 keyHigh) {
    const int ply = pos.searchPly;
    if (is_quiet(m) && !pos.state->checkers) {
        history_reward(history, m, d);
        store_killer(*ss, m);
    }
    if (s == MATE - 1 - ply) ss->mate_killer = m;
    tt_store_lower(keyLow, keyHigh, d, s, ply, m);
    return s;
}

}  // namespace

int search_shallow(SearchContext& ctx, SearchStackEntry* ss, int d, int beta, bool null_allowed) {
    Position& pos = ctx.position;
    PositionState& st = *pos.state;
    const int ply = pos.searchPly;
    if (ply >= MAX_SEARCH_PLY) return st.eval;
    const bool inCheck = st.checkers != 0;
    if (int result; !shallow_depth(ctx, ss, d, beta, result)) return result;
    init_root_stack_entry(ctx, ss);
    ThreadStats& stats = ctx.record->stats;
    if (ply > stats.max_ply.load(std::memory_order_relaxed)) stats.max_ply.store(ply, std::memory_order_relaxed);
    if (thread_should_stop(ctx) || count_node_and_poll(ctx)) return 0;
    if (beta > MATE - ply) return beta - 1;
    if (beta <= ply - MATE) return beta;

    const u32 keyLow = key_low(st.key), keyHigh = key_high(st.key);
    const ShallowProbe pr = probe(ss, keyLow, keyHigh, d, beta, ply);
    if (pr.cut) return pr.score;
    const Move hashMove = pr.hashMove;

    ss->in_check = inCheck;
    const u32 us = pos.sideToMove, them = pos.otherSide;
    const int e = st.eval;
    int best;
    if (inCheck) {
        best = ply - MATE;
    } else {
        int result;
        if (static_cutoff(pos, ss, d, beta, result)) return result;
        best = std::min(beta - 1, e);
        if (e >= beta && null_allowed && null_move_material(pos)) {
            const Early early = null_move_step(ctx, ss, d, beta, hashMove, keyLow, keyHigh);
            if (early.ends) return early.score;
        }
    }

    ss->hash_move = hashMove;
    MovePicker mp;
    bool penalise = false, captureCheckMode = false;
    if (inCheck) {
        picker_init(mp, pos, *ss, PICK_EVASIONS);
    } else {
        picker_init(mp, pos, *ss, PICK_NORMAL);
        penalise = beta < e + 128;
        if (beta > e + 21 * d + 128) {
            captureCheckMode = true;
            mp.stage = PICK_CAPTURES_AND_CHECKS;
            mp.target = capture_check_targets(pos, d, beta, best);
        }
    }

    int count = 0, pruned = 0;
    while (const Move m = picker_next(mp)) {
        ++count;
        ss->move = m;
        if (walks_back(pos, ss, m, beta)) {
            if (inCheck) best = std::max(best, static_cast<int>(draw_value[them]));
            continue;
        }
        if (prune_before_making(pos, mp, m, hashMove, d, beta, count, pruned)) continue;
        PositionState cs;
        int s;
        if (make_and_evaluate(ctx, m, cs, beta - 384, beta + 384)) {
            s = -cs.eval;
        } else {
            int nd;
            bool childNull;
            if (!plan_child(pos, ss, m, d, beta, count, inCheck, nd, childNull)) {
                undo_move(pos, m);
                continue;
            }
            s = -search_shallow(ctx, ss + 1, nd, 1 - beta, childNull);
        }
        undo_move(pos, m);
        if (stopping(ctx)) return 0;
        best = std::max(best, s);
        if (s >= beta) return fail_high(pos, ss, m, s, d, keyLow, keyHigh);
        if (penalise && is_quiet(m)) history_penalize(history, m, d);
    }
    ss->move = 0;
    if (count > 0) {
        if (pruned > 0 && best < -MATE_BOUND) best = beta - 1;
    } else {
        if (inCheck) return ply - MATE;
        if (!captureCheckMode) return -draw_value[us];
    }
    tt_store_upper(keyLow, keyHigh, d, best, ply);
    return best;
}

}  // namespace pelmoth
