// The two zero-window searches of the deeper plies. They share one body; the
// node kind decides the constants, the extension rule, which stored bounds
// are trusted, and what the children are.
#include "board/check_info.h"
#include "eval/material.h"
#include "search/move_picker.h"
#include "board/movegen.h"
#include "search/node_helpers.h"
#include "search/qsearch.h"
#include "search/search.h"
#include "search/search_control.h"
#include "search/search_node.h"
#include "board/see.h"
#include "search/split.h"
#include "board/tables.h"

namespace pelmoth {
namespace {

template <bool Cut>
int child_search(SearchContext& ctx, SearchStackEntry* ss, int depth, int beta, bool nullAllowed) {
    if constexpr (Cut)
        return search_all_node(ctx, ss, depth, beta, nullAllowed, 0);
    else
        return search_cut_node(ctx, ss, depth, beta, nullAllowed);
}

template <bool Cut>
int zw_search(SearchContext& ctx, SearchStackEntry* ss, int depth, int beta, bool nullAllowed, Move excluded);

// The all-node's own extension of the move just made.
int all_node_extension(const Position& child, const SearchStackEntry& parent, Move m) {
    const PositionState& cs = *child.state;
    if (cs.checkers) return 1;
    const u32 captured = move_captured(m);
    if (captured && !is_pawn(captured) && (cs.phaseWeight & 0xFF) == 0) return 1;
    if (parent.in_check) return cs.phase > 71 ? 1 : 0;
    return passed_push_rank(child, m) >= 5 ? 1 : 0;
}

// Reduction of the move searched `count`-th, in half plies.
template <bool Cut>
int reduction(bool inCheck, int count, int d, int ext, int stage, bool childInCheck) {
    if (inCheck) {
        if (count < 2) return 0;
        if constexpr (Cut)
            return msb(static_cast<u32>(d - 7)) + 2 + (count != 2 ? 1 : 0);
        else
            return count == 2 ? 1 : 2;
    }
    if (stage != PICK_QUIETS) return 0;
    if constexpr (Cut)
        return ext == 0 ? msb(static_cast<u32>(count + 3)) + 4 : 0;
    else
        return count >= 4 && !childInCheck ? msb(static_cast<u32>(count)) : 0;
}

struct ProbeResult {
    bool cut = false;
    int score = 0;
    Move hashMove = 0;
};

// Reads the node's bucket; `n` loses its null-move permission when an upper
// bound says the node fails low.
template <bool Cut>
ProbeResult probe(SearchStackEntry* ss, u32 keyLow, u32 keyHigh, int d, int beta, int ply, bool& n) {
    ProbeResult r;
    int hashDepth = -1;
    TtEntry* bucket = tt_bucket(keyLow);
    for (int i = 0; i < 4; ++i) {
        const TtEntry e = read_entry(bucket + i);
        if (e.check != keyHigh) continue;
        if (e.move && e.lowerDepth >= hashDepth) {
            r.hashMove = e.move;
            hashDepth = e.lowerDepth;
        }
        if (e.lowerDepth && d <= e.lowerDepth && (!Cut || !(e.flags & TT_LOWER_ALL))) {
            const int lower = tt_score_from_table(e.lower, ply);
            if (lower >= beta && (e.move || n)) {
                tt_refresh(bucket + i);
                if (e.move) ss->move = e.move;
                return ProbeResult{true, lower, 0};
            }
        }
        if (e.upperDepth > 0) {
            const int upper = tt_score_from_table(e.upper, ply);
            if (upper < beta) {
                n = false;
                if (d <= e.upperDepth && (Cut || !(e.flags & TT_UPPER_CUT))) {
                    tt_refresh(bucket + i);
                    return ProbeResult{true, upper, 0};
                }
            }
        }
    }
    return r;
}

// What every move of a zero-window node is searched with: the node's own
// loop and, once the node is shared, every thread working at it.
struct ZwFrame {
    int d = 0, beta = 0;
    bool prune = false;  // the pruning rules apply (not in check, below 17 half plies)
    int m5 = 0, fut = 0;  // their margins
    Move threat = 0;
};

ZwFrame zw_frame(const PositionState& st, int d, int beta, bool inCheck, Move threat, bool cut) {
    ZwFrame f;
    f.d = d;
    f.beta = beta;
    f.threat = threat;
    f.prune = !inCheck && d < 17;
    // The margins exist only where pruning runs, so the shifts stay small.
    if (f.prune) {
        const int shift = d > 6 ? d - 6 : 0;
        f.m5 = 5 << shift;
        f.fut = st.eval + ((cut ? 3 : 13) << shift);
    }
    return f;
}

// Searches `m`, the count-th move, picked at `stage`, with the extra
// extension `se`; false when a pruning rule dropped it.
template <bool Cut>
bool zw_move(SearchContext& ctx, SearchStackEntry* ss, const ZwFrame& f, Move m, int count, int stage, int se, int& s) {
    Position& pos = ctx.position;
    const PositionState& st = *pos.state;
    const u32 them = pos.otherSide;
    const bool inCheck = st.checkers != 0;
    const int d = f.d, beta = f.beta;
    ss->move = m;
    if (f.prune && stage == PICK_QUIETS && !move_gives_check(pos, m)) {
        if (count >= 7 && is_quiet(m) && f.fut + gain_of(m) < beta + 100 + 5 * count &&
            move_ignores_threat(pos, m, f.threat))
            return false;
        if (!Cut && beta >= f.m5 + st.eval - 319 && !is_king_move(m) && !see(pos, m)) return false;
    }
    PositionState cs;
    if (make_and_evaluate(ctx, m, cs, beta - 768, beta + 768)) {
        s = -cs.eval;
    } else {
        const bool childInCheck = cs.checkers != 0;
        if (f.prune && count >= (Cut ? 4 : 7) && is_quiet(m) && !childInCheck &&
            f.m5 - cs.eval < beta + 3 * count - 42 && cs.evalAlert[them] <= ss->king_danger[them]) {
            undo_move(pos, m);
            return false;
        }
        int ext;
        if constexpr (Cut)
            ext = std::max(search_extension_nonpv(pos, *ss, m), se);
        else
            ext = all_node_extension(pos, *ss, m);
        const int r = reduction<Cut>(inCheck, count, d, ext, stage, childInCheck);
        bool full = true;
        s = 0;
        if (r > 0) {
            ss->reduction = r;
            s = -child_search<Cut>(ctx, ss + 1, d + ext - 2 - r, 1 - beta, true);
            ss->reduction = 0;
            full = s >= beta;
        }
        if (full && !stopping(ctx)) s = -child_search<Cut>(ctx, ss + 1, d + ext - 2, 1 - beta, true);
    }
    undo_move(pos, m);
    return true;
}

// The key a node stores under: with an excluded move (the singular test) the
// key is changed so that the test keeps entries of its own.
u64 node_key(const Position& pos, Move excluded) {
    u64 key = pos.state->key;
    const u32 us = pos.sideToMove;
    if (excluded) key ^= zobrist_psq[us][move_from(excluded)] ^ zobrist_psq[us][move_to(excluded)];
    return key;
}

// The null move, tried when the static evaluation reaches beta: a side that can
// pass and still reach beta needs no search. A pass that beats beta is checked
// by a search 10 half plies shallower; a pass that falls far short after a
// reduced move ends the node below beta. `threat` becomes the reply that
// refuted the pass; `q` (null moves below) is cleared when passing is unsafe.
template <bool Cut>
Early null_move_step(SearchContext& ctx, SearchStackEntry* ss, int d, int beta, Move excluded, Move hashMove,
                     u32 keyLow, u32 keyHigh, Move& threat, bool& q) {
    Position& pos = ctx.position;
    const PositionState& st = *pos.state;
    const int ply = pos.searchPly;
    if (null_move_unsafe(pos)) {
        q = false;
        return {};
    }
    PositionState ns;
    do_null_move(pos, ns);
    int s;
    if (decided(ns)) {
        s = -ns.eval;
    } else {
        s = -qsearch(ctx, ss + 1, 0, 1 - beta);
        threat = ss[1].move;
        if (s >= beta && !stopping(ctx)) {
            const int nd = null_move_depth(s - beta, d);
            if (nd > 1) {
                s = -child_search<Cut>(ctx, ss + 1, nd, 1 - beta, false);
                if (stopping(ctx)) {
                    undo_null_move(pos);
                    return {true, 0};
                }
                threat = ss[1].move;
            }
        }
    }
    undo_null_move(pos);
    if (stopping(ctx)) return {true, 0};
    if (s >= beta && (Cut || !excluded || d > 17)) {
        const int v = zw_search<Cut>(ctx, ss, d - 10, beta, false, excluded);
        if (stopping(ctx)) return {true, 0};
        if (v >= beta) {
            if (hashMove || (st.flags & FLAG_DRAW)) return {true, v};
            if constexpr (Cut)
                tt_store_lower(keyLow, keyHigh, d, v, ply, 0);
            else
                tt_store_lower_all(keyLow, keyHigh, d, v, ply, 0);
            return {true, v};
        }
    } else if ((s < beta - 128 || s < -MATE_BOUND) && (Cut || !excluded) && ss[-1].reduction != 0) {
        return {true, beta - 1};
    }
    return {};
}

// A cut node without a hash move searches 4 half plies shallower to find one;
// false when the thread must stop.
bool find_hash_move(SearchContext& ctx, SearchStackEntry* ss, int d, int beta, bool q, Move& hashMove) {
    const int v = search_cut_node(ctx, ss, d - 4, beta, q);
    if (stopping(ctx)) return false;
    if (v >= beta) hashMove = ss->move;
    return true;
}

// Sets the picker up. Far below beta only captures and checks are tried, and
// further below enemy pawns short of promotion are no targets either; the
// move count of such a node starts at 1. Returns the count the move loop
// starts from.
template <bool Cut>
int start_picker(MovePicker& mp, const Position& pos, SearchStackEntry& ss, int d, int beta, bool& penalise) {
    const PositionState& st = *pos.state;
    const u32 them = pos.otherSide;
    penalise = false;
    if (st.checkers) {
        picker_init(mp, pos, ss, PICK_EVASIONS);
        return 0;
    }
    picker_init(mp, pos, ss, PICK_NORMAL);
    penalise = beta < st.eval + 128;
    const int m = Cut ? 640 : 512;
    if (d < 20 && beta > st.eval + 128 * d - m && !(st.flags & MATERIAL_NO_LAZY)) {
        mp.stage = PICK_CAPTURES_AND_CHECKS;
        Bitboard targets = pos.pieces[them];
        if (beta > st.eval + 128 * d - 256)
            targets &= ~(pos.pieces[make_piece(PAWN, them)] & ~enemy_seventh_rank(pos));
        mp.target = targets;
        return 1;
    }
    return 0;
}

// The singular test of a cut node's hash move: the node without it, searched
// shallower against two lowered bounds b1 > b2; the further the other moves
// stay below, the more the hash move is extended (`se`). False when the thread
// must stop.
bool singular_extension(SearchContext& ctx, SearchStackEntry* ss, int d, int b1, int b2, bool q, Move m, int& se) {
    const int ply = ctx.position.searchPly;
    const int r = d < 26 ? d / 2 : 12;
    int v = search_all_node(ctx, ss, d - r, b1, q, m);
    if (stopping(ctx)) return false;
    if (v < b1) {
        se = d < 4 * ply ? 1 : 2;
        v = search_all_node(ctx, ss, d - r, b2, q, m);
        if (stopping(ctx)) return false;
        if (v < b2) se += 1 + (d >= 8 * ply ? 1 : 0);
    }
    ss->hash_move = m;
    return true;
}

// The node's result after its moves: mate or stalemate without a move (not
// for the singular test, which left one out), else the bound is stored, and a
// quiet move that beat beta is rewarded.
template <bool Cut>
int finish_node(SearchStackEntry* ss, const Position& pos, int d, int beta, int best, Move bestMove, int count,
                bool plainNode, u32 keyLow, u32 keyHigh) {
    const int ply = pos.searchPly;
    const bool inCheck = pos.state->checkers != 0;
    ss->move = bestMove;
    if (count == 0 && plainNode) return inCheck ? ply - MATE : -draw_value[pos.sideToMove];
    if (best < beta) {
        if (!(inCheck && plainNode)) best = beta - 1;
        if constexpr (Cut)
            tt_store_upper_cut(keyLow, keyHigh, d, best, ply);
        else
            tt_store_upper(keyLow, keyHigh, d, best, ply);
        return best;
    }
    if (is_quiet(bestMove) && !inCheck) {
        history_reward(history, bestMove, d);
        store_killer(*ss, bestMove);
    }
    if (best == MATE - 1 - ply) ss->mate_killer = bestMove;
    if constexpr (Cut)
        tt_store_lower(keyLow, keyHigh, d, best, ply, bestMove);
    else
        tt_store_lower_all(keyLow, keyHigh, d, best, ply, bestMove);
    return best;
}

template <bool Cut>
int zw_search(SearchContext& ctx, SearchStackEntry* ss, int d, int beta, bool nullAllowed, Move excluded) {
    Position& pos = ctx.position;
    PositionState& st = *pos.state;
    const int ply = pos.searchPly;
    if (ply >= MAX_SEARCH_PLY) return st.eval;
    if (!excluded) {
        if (d <= 9) return search_shallow(ctx, ss, d, beta, nullAllowed);
        if (ply > 199) return search_shallow(ctx, ss, 6, beta, nullAllowed);
    }
    init_root_stack_entry(ctx, ss);
    if (thread_should_stop(ctx) || count_node_and_poll(ctx)) return 0;
    if (beta > MATE - ply) return beta - 1;
    if (beta <= ply - MATE) return beta;

    const bool inCheck = st.checkers != 0;
    ss->in_check = inCheck;
    bool n = nullAllowed && !inCheck && null_move_material(pos);
    const u64 key = node_key(pos, excluded);
    const u32 keyLow = key_low(key), keyHigh = key_high(key);
    const ProbeResult pr = probe<Cut>(ss, keyLow, keyHigh, d, beta, ply, n);
    if (pr.cut) return pr.score;
    Move hashMove = pr.hashMove;
    if ((st.flags & MATERIAL_TABLEBASE) && (Cut || d > 9)) {
        int score;
        if (tb_probe_node(ctx, score, beta, beta)) return score;
    }

    Move threat = 0;
    bool q = n;
    if (n && st.eval >= beta) {
        const Early e = null_move_step<Cut>(ctx, ss, d, beta, excluded, hashMove, keyLow, keyHigh, threat, q);
        if (e.ends) return e.score;
    }
    if constexpr (Cut) {
        if (!hashMove && !inCheck && !find_hash_move(ctx, ss, d, beta, q, hashMove)) return 0;
    }

    ss->hash_move = hashMove;
    ss->in_check = inCheck;
    MovePicker mp;
    bool penalise;
    int count = start_picker<Cut>(mp, pos, *ss, d, beta, penalise);
    const ZwFrame f = zw_frame(st, d, beta, inCheck, threat, Cut);
    const int b1 = beta - d / 2 - 2 * d, b2 = beta - 5 * d;
    int se = 0;
    bool singularDone = false;
    int best = ply - MATE;
    Move bestMove = 0;

    while (Move m = picker_next(mp)) {
        if (!Cut && m == excluded) continue;
        ++count;
        if (walks_back(pos, ss, m, beta)) {
            if (inCheck) best = std::max(best, static_cast<int>(draw_value[pos.otherSide]));
            continue;
        }
        if constexpr (Cut) {
            if (m == hashMove && !singularDone && d >= 16 && beta >= -31999) {
                singularDone = true;
                if (!singular_extension(ctx, ss, d, b1, b2, q, m, se)) return 0;
            }
        }
        int s;
        if (!zw_move<Cut>(ctx, ss, f, m, count, mp.stage, se, s)) continue;
        if (stopping(ctx)) return 0;
        if (s > best) {
            best = s;
            if (s >= beta) {
                bestMove = m;
                break;
            }
        }
        if (penalise && is_quiet(m)) history_penalize(history, m, d);
        if ((Cut || !excluded) && split_allowed(ctx, d, Cut ? NODE_CUT : NODE_ALL) &&
            split(ctx, ss, d, 0, beta, best, bestMove, count, mp, threat, Cut ? NODE_CUT : NODE_ALL)) {
            if (thread_should_stop(ctx)) return 0;
            break;
        }
    }
    return finish_node<Cut>(ss, pos, d, beta, best, bestMove, count, Cut || !excluded, keyLow, keyHigh);
}

// One thread's loop at a shared zero-window node.
template <bool Cut>
void zw_split_worker(SearchContext& ctx, SplitPoint& sp) {
    Position& pos = ctx.position;
    const PositionState& st = *pos.state;
    SearchStackEntry* ss = ctx.root_entry();
    const bool inCheck = st.checkers != 0;
    const ZwFrame f = zw_frame(st, sp.depth, sp.beta, inCheck, sp.threat, Cut);
    const bool penalise = !inCheck && f.beta < st.eval + 128;
    int count = 0, stage = 0;
    while (!thread_should_stop(ctx)) {
        const Move m = take_split_move(sp, count, stage);
        if (!m) break;
        if (walks_back(pos, ss, m, f.beta)) {
            if (inCheck) raise_split_best(sp, draw_value[pos.otherSide]);
            continue;
        }
        int s;
        if (!zw_move<Cut>(ctx, ss, f, m, count, stage, 0, s)) continue;
        if (thread_should_stop(ctx)) break;
        if (penalise && is_quiet(m) && s < f.beta) history_penalize(history, m, f.d);
        if (offer_score(sp, ctx, s, m, false) == Offer::cutoff) break;
    }
    leave_split_point(sp, ctx.index);
}

}  // namespace

void search_split_cut(SearchContext& ctx, SplitPoint& sp) { zw_split_worker<true>(ctx, sp); }
void search_split_all(SearchContext& ctx, SplitPoint& sp) { zw_split_worker<false>(ctx, sp); }

int search_cut_node(SearchContext& ctx, SearchStackEntry* ss, int depth, int beta, bool null_allowed) {
    return zw_search<true>(ctx, ss, depth, beta, null_allowed, 0);
}

int search_all_node(SearchContext& ctx, SearchStackEntry* ss, int depth, int beta, bool null_allowed, Move excluded) {
    return zw_search<false>(ctx, ss, depth, beta, null_allowed, excluded);
}

}  // namespace pelmoth
