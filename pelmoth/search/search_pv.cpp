/*
 * Searches the principal-variation nodes with an open window. search_pv checks the stop signals
 * and mate distance, then reads the hash bucket. It may deepen internally to find a hash move, or
 * test that move for singularity. It then picks moves and hands each one to pv_move, which tries
 * reduced and null-window searches before the full window. Stores, history and killer updates
 * follow rising scores. From a suitable depth the remaining moves may be split, and helpers run
 * search_split_pv against the split point's shared alpha.
 */
#include "board/check_info.h"
#include "eval/material.h"
#include "search/move_picker.h"
#include "board/movegen.h"
#include "search/node_helpers.h"
#include "search/qsearch.h"
#include "search/search.h"
#include "search/search_control.h"
#include "search/search_node.h"
#include "search/split.h"

namespace pelmoth {
namespace {

// The hash move, its score and the depth it was stored at; move 0 and depth 0 mean none was found,
// and later steps compare their depth against it.
struct HashInfo {
    Move move = 0;
    int score = 0;
    int depth = 0;
};

// The quiescence search of a PV node at the horizon.
int pv_horizon(SearchContext& ctx, SearchStackEntry* ss, int alpha, int beta) {
    return ctx.position.state->checkers ? qsearch_pv_evasions(ctx, ss, 1, alpha, beta)
                                        : qsearch_pv(ctx, ss, 1, alpha, beta);
}

// Reads the node's bucket: the hash move is the move of the deepest lower
// bound. Only an exact tablebase result ends a PV node; true with `score`.
bool probe(const Position& pos, u32 keyLow, u32 keyHigh, int d, int alpha, int beta, HashInfo& h, int& score) {
    const int ply = pos.searchPly;
    TtEntry* bucket = tt_bucket(keyLow);
    for (int i = 0; i < 4; ++i) {
        const TtEntry e = read_entry(bucket + i);
        if (e.check != keyHigh) continue;
        // Among matching entries the one with the greatest lower-bound depth supplies the move, so
        // a later entry replaces an earlier one only when strictly deeper.
        if (e.move && e.lowerDepth > h.depth) {
            h.move = e.move;
            h.score = tt_score_from_table(e.lower, ply);
            h.depth = e.lowerDepth;
        }
        if ((e.flags & TT_EXACT) && e.lowerDepth >= d) {
            tt_refresh(bucket + i);
            // An entry of depth 128 ends the node only for a draw, a mate, or a score outside the
            // window: with window (-50, 50) a stored 60 returns, a stored 20 is searched.
            if (e.lowerDepth == 128) {
                const int s = tt_score_from_table(e.lower, ply);
                if (s == 0 || s > MATE_BOUND || s < -MATE_BOUND || s >= beta || s < alpha) {
                    score = s;
                    return true;
                }
            }
        }
    }
    return false;
}

// Two-step internal iterative deepening for a node without a good hash move;
// false when the thread must stop.
bool internal_deepening(SearchContext& ctx, SearchStackEntry* ss, int d, int alpha, int beta, HashInfo& h) {
    // The window widens by 2*d on each side, clamped to plus or minus MATE: with d = 12 and (10,
    // 20) the searches run on (-14, 44).
    const int lo = std::max(alpha - 2 * d, -MATE), hi = std::min(beta + 2 * d, MATE);
    if (d > 9) {
        const int s = search_pv(ctx, ss, d - 8, lo, hi);
        if (stopping(ctx)) return false;
        // A fail low at d - 8 gives no usable move, so the d - 4 search is skipped as well.
        if (s <= lo) return true;
        h = HashInfo{ss->move, s, d - 8};
    }
    // The move is taken from ss->move, which search_pv sets to its best move on return (0 when no
    // move rose above alpha).
    const int s = search_pv(ctx, ss, d - 4, lo, hi);
    if (stopping(ctx)) return false;
    if (s > lo) h = HashInfo{ss->move, s, d - 4};
    return true;
}

// Singular extension of the hash move: when every other move falls clearly
// short of its score, the hash move is searched deeper. Returns the extra
// extension, or -1 when the thread must stop.
int singular_extension(SearchContext& ctx, SearchStackEntry* ss, int d, int alpha, int beta, HashInfo& h,
                       bool inCheck) {
    Position& pos = ctx.position;
    // A hash score stored more than 12 half plies too shallow is first refreshed by a search of
    // the hash move at d - 10, or by its known result.
    if (h.depth < d - 12) {
        ss->move = h.move;
        PositionState cs;
        const int s = make_and_evaluate(ctx, h.move, cs, alpha - 768, beta + 768)
                          ? cs.eval
                          : search_pv(ctx, ss + 1, d - 10, -beta, -alpha);
        h.score = -s;
        undo_move(pos, h.move);
        if (stopping(ctx)) return -1;
    }
    if (h.score < -31999) return 0;
    // The test runs at d - r with r half of d, at most 12: with d = 20, r = 10, b1 = score - 25
    // and b2 = score - 50.
    const int r = d < 26 ? d / 2 : 12;
    const bool n = !inCheck && null_move_material(pos) && !null_move_unsafe(pos);
    const int b1 = h.score - d - d / 4;
    int extra = 0;
    int s = search_all_node(ctx, ss, d - r, b1, n, h.move);
    if (stopping(ctx)) return -1;
    // If every other move stays below b1 the hash move gets one extra half ply, and if they also
    // stay below b2 it gets two.
    if (s < b1) {
        const int b2 = h.score - d / 2 - 2 * d;
        s = search_all_node(ctx, ss, d - r, b2, n, h.move);
        if (stopping(ctx)) return -1;
        extra = 1 + (s < b2 ? 1 : 0);
    }
    // The excluded searches ran on this same entry and reset its hash move, so it is set again
    // here.
    ss->hash_move = h.move;
    return extra;
}

}  // namespace

bool tb_probe_node(SearchContext&, int&, int, int) { return false; }

namespace {

// Makes `m`, the count-th move picked at `stage`, searches it within
// (alpha, beta) and takes it back: a reduced and a null-window try before the
// full window, except for the hash move. `ext` is the node's own extension.
int pv_move(SearchContext& ctx, SearchStackEntry* ss, int d, int alpha, int beta, int ext, Move hashMove, Move m,
            int count, int stage) {
    Position& pos = ctx.position;
    ss->move = m;
    PositionState cs;
    int s;
    // A move whose result is known needs no search; the child's evaluation is from the opponent's
    // side, hence the negation.
    if (make_and_evaluate(ctx, m, cs, alpha - 768, beta + 768)) {
        s = -cs.eval;
    } else {
        // The child depth takes the larger of the move's own extension and the node's, less one
        // ply of 2 half plies.
        const int e = std::max(search_extension(pos, *ss, m), ext);
        const int nd = d + e - 2;
        if (nd > 1 && m != hashMove) {
            // s starts just above alpha so that, without the reduced try, the null-window search
            // still runs.
            s = alpha + 1;
            // Late unextended quiet moves are reduced by the log of their number, never below
            // depth 2: the 9th loses msb(4) = 2 half plies, the 13th msb(8) = 3.
            if (nd != 2 && count >= 9 && e == 0 && stage == PICK_QUIETS) {
                const int reduced = std::max(nd - msb(static_cast<u32>(count - 5)), 2);
                ss->reduction = nd - reduced;
                s = -search_cut_node(ctx, ss + 1, reduced, -alpha, true);
                ss->reduction = 0;
            }
            // A score above alpha is checked at full depth with a null window, and only one that
            // still beats alpha gets the full window.
            if (s > alpha && !stopping(ctx)) {
                s = -search_cut_node(ctx, ss + 1, nd, -alpha, true);
                if (s > alpha && !stopping(ctx)) s = -search_pv(ctx, ss + 1, nd, -beta, -alpha);
            }
        } else {
            // The hash move and moves at depth 1 or less go straight to the full window.
            s = -search_pv(ctx, ss + 1, nd, -beta, -alpha);
        }
    }
    undo_move(pos, m);
    return s;
}

}  // namespace

int search_pv(SearchContext& ctx, SearchStackEntry* ss, int d, int alpha, int beta) {
    Position& pos = ctx.position;
    PositionState& st = *pos.state;
    const int ply = pos.searchPly;
    if (ply >= MAX_SEARCH_PLY) return st.eval;
    init_root_stack_entry(ctx, ss);
    // Below depth 2 the node drops into quiescence unless the danger extension is due; then it
    // searches at depth 2, and the state's flag keeps the line from extending this way again.
    if (d < 2) {
        if (!danger_extension_due(pos, ss, alpha)) return pv_horizon(ctx, ss, alpha, beta);
        st.danger_extension_done = 1;
        d = 2;
    }
    if (ply >= 200) return pv_horizon(ctx, ss, alpha, beta);
    ThreadStats& stats = ctx.record->stats;
    if (ply > stats.max_ply.load(std::memory_order_relaxed)) stats.max_ply.store(ply, std::memory_order_relaxed);
    if (thread_should_stop(ctx) || count_node_and_poll(ctx)) return 0;
    // Mate-distance bounds: alpha0 is at least the score of being mated here, e.g. -32762 at ply
    // 5.
    if (alpha > MATE - ply) return alpha;
    if (beta <= ply - MATE) return beta;
    const int alpha0 = std::max(alpha, ply - MATE);

    const u32 keyLow = key_low(st.key), keyHigh = key_high(st.key);
    HashInfo h;
    int score;
    if (probe(pos, keyLow, keyHigh, d, alpha0, beta, h, score)) return score;
    if (d > 9 && (st.flags & MATERIAL_TABLEBASE) && tb_probe_node(ctx, score, alpha0, beta)) return score;
    // Internal deepening runs without a hash move from depth 6 on, or from depth 10 on when the
    // stored move is more than 8 half plies shallow: with d = 20, a move stored at 11 triggers it.
    if ((!h.move && d > 5) || (d > 9 && d > h.depth + 8)) {
        if (!internal_deepening(ctx, ss, d, alpha0, beta, h)) return 0;
    }

    ss->hash_move = h.move;
    const bool inCheck = st.checkers != 0;
    ss->in_check = inCheck;
    MovePicker mp;
    int ext = 0;
    if (inCheck) {
        picker_init_pv_evasions(mp, pos, *ss);
        // In check, fewer than three evasions extend the node: one evasion adds 2, two add 1.
        if (mp.evasion_count < 3) ext = 3 - mp.evasion_count;
    } else {
        picker_init(mp, pos, *ss, PICK_NORMAL);
    }
    // The singular test needs depth 16 or more, a hash move legal here, and a node extension of at
    // most 1.
    if (d > 15 && h.move && ext <= 1 && move_is_possible(pos, h.move) && legal_here(pos, h.move)) {
        const int extra = singular_extension(ctx, ss, d, alpha0, beta, h, inCheck);
        if (extra < 0) return 0;
        ext += extra;
    }

    const u32 us = pos.sideToMove, them = pos.otherSide;
    // best starts at the mated score, the floor that searched moves and walk-backs raise.
    int best = ply - MATE, count = 0;
    Move bestMove = 0;
    while (Move m = picker_next(mp)) {
        ++count;
        ss->move = m;
        if (walks_back(pos, ss, m, alpha)) {
            // Walking back is worth a draw at least: never leave a mate score
            // behind for a position that has a move.
            best = std::max(best, static_cast<int>(draw_value[them]));
            continue;
        }
        const int s = pv_move(ctx, ss, d, alpha, beta, ext, h.move, m, count, mp.stage);
        if (stopping(ctx)) return 0;
        // A quiet move that fails to raise alpha loses history only when the static evaluation is
        // above alpha0 - 128.
        if (s <= alpha && alpha0 < st.eval + 128 && is_quiet(m)) history_penalize(history, m, d);
        if (s > best) {
            best = s;
            if (s > alpha) {
                bestMove = m;
                if (is_quiet(m)) history_reward(history, m, d);
                // Each new best above alpha is stored as a lower bound as soon as it is found.
                tt_store_lower(keyLow, keyHigh, d, s, ply, m);
                alpha = s;
                if (s >= beta) break;
            }
        }
        // Once the remaining moves are split to helpers the loop ends, and a thread stopped
        // meanwhile returns 0.
        if (split_allowed(ctx, d, NODE_PV) &&
            split(ctx, ss, d, alpha, beta, best, bestMove, count, mp, 0, NODE_PV)) {
            if (thread_should_stop(ctx)) return 0;
            break;
        }
    }

    ss->move = bestMove;
    // No move picked: mated when in check, otherwise the draw value from the side to move's view.
    if (count == 0) return inCheck ? ply - MATE : -draw_value[us];
    if (best >= beta) {
        // A mate given at the next ply is kept as this entry's mate killer.
        if (best == MATE - 1 - ply) ss->mate_killer = bestMove;
        if (is_quiet(bestMove)) {
            history_reward(history, bestMove, d);
            store_killer(*ss, bestMove);
        }
        // A fail high is stored as a lower bound, a best move inside the window as a PV entry, and
        // a fail low without a move as an upper bound.
        tt_store_lower(keyLow, keyHigh, d, best, ply, bestMove);
    } else if (bestMove) {
        store_pv_entry(keyLow, keyHigh, d, best, ply, bestMove);
    } else {
        tt_store_upper(keyLow, keyHigh, d, best, ply);
    }
    return best;
}

// A helper's share of a PV split point: it takes moves one at a time, searches each against the
// split point's current alpha and offers the score back. It ends when the moves run out, a cut-off
// comes or its thread must stop. The node's own extension is not applied here, and the hash move
// comes from the helper's root entry.
void search_split_pv(SearchContext& ctx, SplitPoint& sp) {
    Position& pos = ctx.position;
    const PositionState& st = *pos.state;
    SearchStackEntry* ss = ctx.root_entry();
    const int d = sp.depth, beta = sp.beta, ply = pos.searchPly;
    const u32 keyLow = key_low(st.key), keyHigh = key_high(st.key);
    // The penalty condition uses the shared alpha read once on entry, not the alpha of each move.
    const bool penalise = sp.alpha.load(std::memory_order_relaxed) < st.eval + 128;
    int count = 0, stage = 0;
    while (!thread_should_stop(ctx)) {
        const Move m = take_split_move(sp, count, stage);
        if (!m) break;
        const int alpha = sp.alpha.load(std::memory_order_relaxed);
        ss->move = m;
        if (walks_back(pos, ss, m, alpha)) {
            raise_split_best(sp, draw_value[pos.otherSide]);
            continue;
        }
        const int s = pv_move(ctx, ss, d, alpha, beta, 0, ss->hash_move, m, count, stage);
        if (thread_should_stop(ctx)) break;
        if (s <= alpha && penalise && is_quiet(m)) history_penalize(history, m, d);
        const Offer o = offer_score(sp, ctx, s, m, true);
        if (o == Offer::cutoff) break;
        // A score that raised the shared best is rewarded and stored as a lower bound, as in
        // search_pv.
        if (o == Offer::raised) {
            if (is_quiet(m)) history_reward(history, m, d);
            tt_store_lower(keyLow, keyHigh, d, s, ply, m);
        }
    }
    // Every way out of the loop leaves the split point here.
    leave_split_point(sp, ctx.index);
}

}  // namespace pelmoth
