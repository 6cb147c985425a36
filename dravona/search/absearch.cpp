/*
 * Runs a depth-limited alpha-beta search on one node and recurses through absearch for its
 * children. absearch fills a node record and then runs a fixed sequence of stages, where any stage
 * may decide the node early. The sequence is: entry checks, the transposition or learned-table
 * probe, endgame and tablebase shortcuts, extensions, quiescence when less than a ply remains,
 * reverse-futility and null-move pruning, the choice of the first move, the full-window first
 * move, and a null-window loop that can hand its remaining moves to helper threads. finish writes
 * history, killers and the table. Every exit goes through leave, which releases the node's line
 * buffers and restores the position's null flag.
 */
#include "search/absearch.h"

#include <algorithm>
#include <cstdio>

#include "board/attacks.h"
#include "board/geometry.h"
#include "board/makemove.h"
#include "search/move_pool.h"
#include "board/movegen.h"
#include "board/see.h"
#include "eval/endgame.h"
#include "eval/evaluation.h"
#include "eval/material.h"
#include "eval/params.h"
#include "base/log.h"
#include "base/pause.h"
#include "base/settings.h"
#include "search/thinking.h"
#include "base/counters.h"
#include "eval/pawn_bits.h"
#include "search/iterate.h"
#include "search/node_common.h"
#include "search/parallel.h"
#include "search/quiescence.h"
#include "search/time_control.h"
#include "search/transposition.h"
#include "tablebases/tb_glue.h"
#include "tablebases/tb_settings.h"

namespace dravona {

namespace {

// Caps the losers array. book_result silently drops moves past this count, so history only ever
// sees the first GEN_MOVES_MAX non-best moves.
constexpr u32 MAX_LOSERS = GEN_MOVES_MAX;

// Variations hold both moves and end markers, so a zero, a null move or a line-end code must never
// be treated as a playable move.
bool real_move(u32 m) { return m != 0 && m != NULL_MOVE && !is_line_end(m); }

u32 men_total(const position_record* pos) { return pos->pieces[0].men + pos->pieces[1].men; }

bool has_pawns(const position_record* pos) { return pos->pieces[0].bb[PAWN] | pos->pieces[1].bb[PAWN]; }

bool has_bishop_rook_queen(const side_pieces& s) { return s.count[BISHOP] + s.count[ROOK] + s.count[QUEEN] > 0; }

// A repetition on the path: the current key against the keys 2, 4, 6 ...
// entries before it.
bool repeats_on_path(const position_record* pos) {
    // Keys are compared with the same side to move, so only even distances back from the last
    // entry count.
    const repetinfo& r = pos->repetinfo;
    // With fewer than three keys there is no entry two back. For example, with n = 5 the loop
    // compares index 4 against indices 2 and 0.
    if (r.n < 3) return false;
    const u32 last = r.n - 1;
    for (i32 i = static_cast<i32>(last) - 2; i >= 0; i -= 2)
        if (r.lo[i] == r.lo[last] && r.hi[i] == r.hi[last]) return true;
    return false;
}

// What the transposition probe found.
struct tt_hit {
    bool hit = false;
    i32 score = 0;
    i32 draft = 0;
    u32 bound = 0;
    u32 move = 0;
};

// Probes the transposition table first and the learned table only on a miss when USE_LEARNED is
// set. Probe and hit counters are kept per thread.
tt_hit probe_tables(position_record* pos) {
    tt_hit h;
    counter_inc(pos->thread_id, CNT_TT_PROBES);
    h.hit = tra_retrieve(pos, &h.score, &h.draft, &h.bound, &h.move);
    if (!h.hit && USE_LEARNED) h.hit = lrn_retrieve(pos, &h.score, &h.draft, &h.bound, &h.move);
    if (h.hit) counter_inc(pos->thread_id, CNT_TT_HITS);
    return h;
}

// The first rule needs enough stored draft and a bound on the right side of the window. The two
// later rules accept scores beyond ±31700 whatever their draft. For example, a lower bound of
// 31750 stored at draft 0 still cuts against beta 500.
bool tt_cuts(const tt_hit& h, draft d, i32 alpha, i32 beta) {
    if (h.draft >= d &&
        (h.bound == PEA_EXACT || (h.bound == PEA_LOWER && h.score >= beta) || (h.bound == PEA_UPPER && h.score <= alpha)))
        return true;
    if (h.score > 31700 && h.score >= beta && (h.bound == PEA_EXACT || h.bound == PEA_LOWER)) return true;
    return h.score < -31700 && h.score <= alpha && (h.bound == PEA_EXACT || h.bound == PEA_UPPER);
}

// Classifies a result against the window. For example, with alpha 10 and beta 20, a value of 15 is
// exact, 20 is a lower bound and 10 is an upper bound.
u32 bound_of(i32 v, i32 alpha, i32 beta) { return v >= beta ? PEA_LOWER : v > alpha ? PEA_EXACT : PEA_UPPER; }

// Passed pawn: nothing of the enemy's pawns in front of it on its file or the
// files beside it, and no pawn of its own blocking its file further up.
bool pawn_passed(const position_record* pos, u32 sq, u32 side) {
    const u64 w = pos->pieces[0].bb[PAWN], b = pos->pieces[1].bb[PAWN];
    return ((side == 0 ? bb_white_passers(w, b) : bb_black_passers(w, b)) & sq_bit(sq)) != 0;
}

// Whether the move may give check (its piece attacks the enemy king from the
// target, or it uncovers a line to it).
bool may_give_check(const position_record* pos, u32 move, u64 disc_candidates) {
    const u32 side = side_to_move(*pos);
    const u32 k = pos->pieces[side ^ 1].king_sq;
    const u32 from = mv_from(move), to = mv_to(move);
    // A discovered-check candidate counts unless its from square, its to square and the enemy king
    // all share one file, where the piece stays on the line. A move along a shared rank or
    // diagonal still counts as possibly checking.
    if ((disc_candidates & sq_bit(from)) && !(sq_file(from) == sq_file(to) && sq_file(to) == sq_file(k))) return true;
    // A promotion is judged by the piece it becomes, not by the pawn.
    const u32 kind = mv_kind(move) == MV_PROMO ? mv_promo(move) : mv_piece(move);
    switch (kind) {
    case KNIGHT: return (Reach[KNIGHT][to] & sq_bit(k)) != 0;
    case PAWN: return (pawn_attacks(sq_bit(to), side) & sq_bit(k)) != 0;
    case BISHOP:
    case ROOK:
    case QUEEN:
        // The path is tested with the from square emptied, because the moving piece no longer
        // blocks it. Kings fall to the default and never count.
        return possible_attack(to, k, kind | side_colour(side)) &&
               isopenpath(occupancy(*pos) & ~sq_bit(from), to, k);
    default: return false;
    }
}

// Whether a pinned piece of either side attacks the square.
bool pinned_piece_attacks(const position_record* pos, u64 pinned, u32 to) {
    // Both sides' pinned pieces are passed in. Pawns use their capture pattern, and knights and
    // kings need no open path.
    const u64 occ = occupancy(*pos);
    for (u64 b = pinned; b;) {
        const u32 sq = bitpop(b);
        const u32 piece = pos->board[sq];
        const u32 kind = piece_kind(piece);
        if (kind == PAWN) {
            if (pawn_attacks(sq_bit(sq), piece_side(piece)) & sq_bit(to)) return true;
        } else if (possible_attack(sq, to, piece) && (kind == KNIGHT || kind == KING || isopenpath(occ, sq, to))) {
            return true;
        }
    }
    return false;
}

// Ranks are zero-based, so 1 and 6 are the second and seventh ranks, checked for either colour
// alike.
bool pawn_to_2nd_or_7th(u32 move) {
    if (mv_piece(move) != PAWN) return false;
    const u32 r = sq_rank(mv_to(move));
    return r == 1 || r == 6;
}

// Everything one node keeps while it runs.
struct node {
    // alpha0 starts as the argument, but absearch resets it after pruning. finish compares best
    // against it to learn whether any move raised alpha.
    node(position_record* p, i32 pl, i32 a, i32 b, variation* ln, variation* fl, i32* st, i32* dr, u32 nf, i32 pvd,
         draft dft, draft red)
        : pos(p), plies(pl), alpha(a), beta(b), alpha0(a), line(ln), follow(fl), stop(st), draw(dr), flags(nf),
          pv_distance(pvd), d(dft), reduction(red), saved_null_flag(p->null_flag) {}
    position_record* pos;
    i32 plies;
    i32 alpha, beta, alpha0;
    variation* line;
    variation* follow;
    i32* stop;
    i32* draw;
    u32 flags;
    i32 pv_distance;
    // The code uses 64 draft units per ply, as every child call at dd - 64 with plies + 1 shows.
    draft d;        // the draft argument
    draft dd = 0;   // the node's own draft (with the extension)
    draft ext = 0;
    draft reduction;
    bool pv = false;
    bool in_check = false;
    // Bounds taken from deeper table entries or tablebases. finish clamps the node's result into
    // [L, U].
    i32 L = -SCORE_INF, U = SCORE_INF;
    i32 ev = -SCORE_INF;
    tt_hit tt;
    i32 best = -SCORE_INF;
    u32 best_move = 0;
    // A nonzero value means the best line ran into a path-dependent draw. finish then skips the
    // table store and passes the flag up through *draw.
    i32 best_draw = 0;
    bool best_killer = false;
    i32 searched = 0;
    i32 loop_searched = 0;
    i32 pruned = 0;
    i32 pruned_best = -SCORE_INF;
    // Counts the reduction-eligible moves so far, and serves as the index into get_redukt so that
    // later moves get larger reductions.
    i32 eligible = 0;
    // Moves searched without becoming best, passed to histheur_storelosers in finish.
    u32 losers[MAX_LOSERS];
    i32 nlosers = 0;
    node_lines lines;
    u32 saved_null_flag;
    u32 first_move = 0;
    variation* follow_rest = nullptr;
    move_pool pool{};
    bool pool_built = false;
};

// Every exit from a node must come through here, or its line buffers leak and the null flag stays
// altered. SCORE_STOPPED passes unadjusted so callers can recognise it.
i32 leave(node& n, i32 v) {
    n.lines.release();
    n.pos->null_flag = n.saved_null_flag;
    return v == SCORE_STOPPED ? v : adjust_out(v);
}

i32 leave_with_code(node& n, i32 v, u32 code) {
    line_end(n.line, code);
    return leave(n, v);
}

// Steps before any table: window, stop, draws by rule. Returns true with
// *out set when the node is decided.
bool entry_decides(node& n, i32* out) {
    position_record* pos = n.pos;
    // An empty or inverted window returns beta at once and marks the line as pruned.
    if (n.alpha >= n.beta) {
        *out = leave_with_code(n, n.beta, LINE_END_PRUNED);
        return true;
    }
    n.pv = n.beta - n.alpha > 1;
    if (n.pv) n.pv_distance = 0;
    // A one-point window is rebuilt from the framed alpha after mate_frame, so it stays exactly
    // one point wide.
    const bool null_window = n.beta == n.alpha + 1;
    n.alpha = mate_frame(n.alpha);
    n.beta = null_window ? n.alpha + 1 : mate_frame(n.beta);
    if (n.line) n.line->n = 0;
    if (node_stop_test(pos, n.stop)) {
        *out = leave(n, SCORE_STOPPED);
        return true;
    }
    if (PAUSE) xb_pause();
    n.in_check = current_undo(*pos).in_check != 0;
    // Windows this far out need no search; the bound itself is returned. Beta is only accepted
    // this way when the side to move is not in check.
    if (n.alpha >= 32099) return *out = leave(n, n.alpha), true;
    if (n.beta <= -32098 && !n.in_check) return *out = leave(n, n.beta), true;
    // The draw flag goes up to the parent, whose best_draw then keeps this path-dependent score
    // out of the transposition table.
    if (repeats_on_path(pos)) {
        *n.draw = 1;
        return *out = leave(n, 0), true;
    }
    // Positions in the game record count from ply 2 on. Without pawns, sheet_happenedbefore is
    // also accepted as a draw.
    if (n.plies > 1 && Search_sheet && sheet_findrep(Search_sheet, pos->key)) return *out = leave(n, 0), true;
    if (!has_pawns(pos) && n.plies > 1 && Search_sheet && sheet_happenedbefore(Search_sheet, pos->key))
        return *out = leave(n, 0), true;
    // A reversible-move count of 100 scores a draw unless not_checkmated says the side to move is
    // mated.
    if (current_undo(*pos).rev_count >= 100 && not_checkmated(pos)) {
        *n.draw = 1;
        return *out = leave(n, 0), true;
    }
    const u32 me = side_to_move(*pos);
    // A bare king cannot win. When both kings are bare, or the bare side already has alpha at or
    // above 0, the node is 0. When the opponent is bare and beta is at or below 0, 0 fails high.
    const bool my_bare = pos->pieces[me].men == 1, their_bare = pos->pieces[me ^ 1].men == 1;
    if (my_bare && (their_bare || n.alpha >= 0)) return *out = leave(n, 0), true;
    if (their_bare && n.beta <= 0) return *out = leave(n, 0), true;
    return false;
}

bool table_decides(node& n, i32* out) {
    if (!TR_use) return false;
    n.tt = probe_tables(n.pos);
    if (!n.tt.hit) return false;
    // Only entries deeper than this node tighten L or U. Shallower ones still supply a move for
    // ordering.
    if (n.tt.draft > n.d) {
        if (n.tt.bound == PEA_LOWER) n.L = n.tt.score;
        if (n.tt.bound == PEA_UPPER) n.U = n.tt.score;
    }
    // Table cutoffs are refused at plies 1 and 2, so the first plies are always searched.
    if (n.plies <= 2 || !tt_cuts(n.tt, n.d, n.alpha, n.beta)) return false;
    counter_inc(n.pos->thread_id, CNT_TT_CUTS);
    if (n.line) {
        variation_append(n.line, LINE_END_TT);
        // An entry without a move (a bound only) ends the line at the mark.
        if (real_move(n.tt.move)) variation_append(n.line, n.tt.move);
    }
    transref_refresh(n.pos, n.tt.score, n.tt.draft, n.tt.bound, n.tt.move);
    // A quiet move whose stored score reaches beta becomes a killer at this ply, just as a
    // searched cutoff would.
    if (n.tt.score >= n.beta && n.tt.move && n.tt.move != NULL_MOVE && !mv_captured(n.tt.move))
        killer_table_addmove(n.pos->thread_id, n.plies, n.tt.move);
    *out = leave(n, n.tt.score);
    return true;
}

bool endgame_decides(node& n, i32* out) {
    position_record* pos = n.pos;
    const u32 me = side_to_move(*pos);
    // Covers a total of at most three men (kings included) where the side to move has a rook or
    // queen and the static evaluation reaches beta.
    if (men_total(pos) - 2 < 2 && (pos->pieces[me].count[ROOK] || pos->pieces[me].count[QUEEN]) &&
        evaluation(pos, -SCORE_INF, SCORE_INF) >= n.beta)
        return *out = leave_with_code(n, n.beta, LINE_END_PRUNED), true;
    if (TB_on && men_total(pos) <= static_cast<u32>(TB_pieces_used)) {
        i32 t = 0, kind = 0;
        // Hard probes are asked for at PV nodes and the first three plies. The draft is passed in
        // whole plies.
        const i32 hard = (n.pv || n.plies < 4) ? 1 : 0;
        if (TB_is_hit(pos, me, hard, n.d / 64, n.alpha, n.beta, &t, &kind)) {
            // A decisive result, or any result outside pouncing mode (or in analysis mode), is
            // stored as exact. A zero result is replaced by material_eval / 32, so 640 becomes 20.
            if (t != 0 || !(TB_pouncing_state && !Analysis_mode)) {
                if (t == 0) t = material_eval(pos, me) / 32;
                transref_store(pos, t, 63, PEA_EXACT, 0);
                return *out = leave_with_code(n, t, LINE_END_TB), true;
            }
            t = material_eval(pos, me) / 32;
            // In pouncing mode a drawn result becomes a material bound instead. It is a lower
            // bound when the ply parity matches root_flag and an upper bound otherwise. It cuts if
            // it falls outside the window, and otherwise only tightens L or U.
            const bool lower = (n.plies & 1) == static_cast<i32>(pos->root_flag & 1);
            if ((lower && t >= n.beta) || (!lower && t <= n.alpha)) {
                transref_store(pos, t, 63, lower ? PEA_LOWER : PEA_UPPER, 0);
                return *out = leave_with_code(n, t, LINE_END_TB), true;
            }
            if (lower) n.L = std::max(n.L, t);
            else n.U = std::min(n.U, t);
        }
    }
    if (men_total(pos) < 4 && kpk_initialized && n.plies > 2) {
        i32 s = 0;
        // The KPK probe cuts on a draw, or on a decisive score that is already outside the window.
        if (po_is_kpk(pos, &s) && (s == 0 || (s > 0 && s >= n.beta) || (s < 0 && s <= n.alpha)))
            return *out = leave_with_code(n, s, LINE_END_PRUNED), true;
    }
    return false;
}

// Extensions and the node's own draft.
void extend(node& n) {
    const node_extension x = extension_rules(n.pos, n.alpha, n.plies, n.d, n.flags, n.reduction, n.in_check);
    n.reduction = x.reduction;
    n.flags = x.flags;
    n.ev = x.ev;
    n.ext = x.ext;
    // The own draft is clamped at zero and capped. Anything from 4096 up becomes 4032.
    n.dd = std::max<draft>(0, n.d + x.ext);
    if (n.dd >= 4096) n.dd = 4032;
}

// Hands a node without a whole ply left to the quiescence search.
i32 quiescence_node(node& n) {
    position_record* pos = n.pos;
    // The node was counted by the caller but is handed off, so its clock tick is taken back.
    node_clock_untick();
    i32 v = quies_search(pos, n.plies, n.alpha, n.beta, n.line, n.stop, 1, 0);
    // Stored at draft 0 with its bound taken from the window, and only when the search was not
    // stopped.
    if (TR_use && !*n.stop) transref_store(pos, v, 0, bound_of(v, n.alpha, n.beta), 0);
    const u32 rc = current_undo(*pos).rev_count;
    // With pawns and a reversible count above 68, the score shrinks toward zero and the draw flag
    // is set. With rc 84 and v 320, the result is 320 × 16 / 32 = 160.
    if (!*n.stop && has_pawns(pos) && rc > 68) {
        *n.draw = 1;
        v = v * static_cast<i32>(100 - rc) / 32;
    }
    return leave(n, v);
}

bool pruning_decides(node& n, i32* out) {
    position_record* pos = n.pos;
    const u32 me = side_to_move(*pos);
    n.ev = static_eval(pos, -SCORE_INF, SCORE_INF);
    const i32 mat = material_eval(pos, me);
    // When ev is below the material score, the estimate is pushed further down by the same gap.
    // For example, ev 100 and material 150 give e = 50.
    const i32 e = n.ev > mat ? n.ev : 2 * n.ev - mat;
    if (!n.in_check && n.dd <= 256) {
        // Pawn threats are weighed at one ply or less, and material threats from one to four
        // plies.
        const bool pawn_threat = n.dd <= 64 ? pawn_threaten(pos, me) != 0 : false;
        const i32 threat = n.dd > 64 ? material_threat(pos, me) : 0;
        if (reverse_futility_cut(n.dd, e, n.beta, pawn_threat, threat))
            return *out = leave_with_code(n, n.beta, LINE_END_PRUNED), true;
    }
    const draft R = null_move_R(n.dd, n.ev - n.beta);
    // The null-move child searches dd - R - 64, floored at 0. For example, dd 320 with ev - beta =
    // 900 gives R = 320, which exceeds 256, so nd = 0.
    const draft nd = R > n.dd - 64 ? 0 : n.dd - R - 64;
    const i32 ndp = nd / 64;
    const bool tt_forbids = n.tt.hit && n.tt.score < n.beta && (n.tt.bound == PEA_UPPER || n.tt.bound == PEA_EXACT);
    // A shallow null search is only tried when ev already clears beta: by 2 × EV_side_bonus at nd
    // under one ply, and by beta - 250 at one ply.
    const bool ev_ok = ndp == 0 ? n.ev >= n.beta + 2 * EV_side_bonus : ndp == 1 ? n.ev >= n.beta - 250 : true;
    const u32 m1 = current_undo(*pos).last_move;
    if (NULLMOVE_ON && n.dd > 64 && n.plies > 1 && m1 != NULL_MOVE && !n.in_check &&
        has_bishop_rook_queen(pos->pieces[me]) && has_bishop_rook_queen(pos->pieces[me ^ 1]) && !tt_forbids && ev_ok &&
        n.beta > -31700 && has_pawns(pos) && men_total(pos) >= 6 && n.plies < 64) {
        // The slot is the node's ply + 1: the quiet-move loader of this node's
        // pool reads it there.
        if (n.plies + 1 < 64) pos->null_threat[n.plies + 1] = 0;
        makemove_null(pos);
        counter_inc(pos->thread_id, CNT_NODES);
        i32 child_draw = 0;
        const i32 v = -absearch(pos, nd, n.plies + 1, -n.beta, -n.beta + 1, n.lines.child, nullptr, n.stop, &child_draw,
                                n.flags, n.pv_distance + 1, 0);
        unmakemove_null(pos);
        if (*n.stop) return *out = leave(n, -SCORE_INF), true;
        if (v >= n.beta) {
            // A fail-high null search is stored as a beta lower bound with NULL_MOVE as its move.
            if (TR_use) transref_store(pos, n.beta, n.d, PEA_LOWER, NULL_MOVE);
            return *out = leave_with_code(n, n.beta, LINE_END_PRUNED), true;
        }
        // The child's first reply to the null move is kept as a threat for the pool's quiet-move
        // loader.
        if (n.lines.child && n.lines.child->n) {
            const u32 threat = variation_firstmove(n.lines.child);
            if (real_move(threat) && n.plies + 1 < 64) pos->null_threat[n.plies + 1] = threat;
        }
    }
    return false;
}

// Picks the move to try first: the followed line, the hash move or the
// internal iterative deepening's answer.
void choose_first(node& n) {
    // A followed line takes priority. The rest of it is passed to the first child so deeper plies
    // keep following it.
    if (n.follow && !variation_nomoves(n.follow)) {
        const u32 m = variation_popfirst(n.follow);
        if (!is_line_end(m)) {
            n.first_move = m;
            n.follow_rest = n.follow;
            return;
        }
    }
    if (TR_use && n.tt.hit && real_move(n.tt.move)) {
        n.first_move = n.tt.move;
        return;
    }
    // Internal deepening runs only at PV nodes that keep a line and have more than two plies left.
    // It searches two plies shallower, and its move is used only if it raised alpha.
    if (n.pv && n.line && n.dd - n.ext > 128) {
        variation* v = variation_calloc(n.pos->thread_id);
        i32 d = 0;
        const i32 s = absearch(n.pos, n.dd - n.ext - 128, n.plies, n.alpha, n.beta, v, nullptr, n.stop, &d, n.flags,
                               n.pv_distance, 0);
        if (!*n.stop && s > n.alpha && v->n && real_move(variation_firstmove(v))) n.first_move = variation_firstmove(v);
        variation_free(n.pos->thread_id, v);
    }
}

// Idempotent. search_first and move_loop may both call it, but the pool is built once.
void build_pool(node& n) {
    if (n.pool_built) return;
    pool_init(&n.pool, n.pos, PICK_REGULAR, n.dd / 64, n.plies);
    n.pool_built = true;
}

// Records a searched move's result; true when the node is cut off.
bool book_result(node& n, u32 move, i32 v, i32 child_draw, bool killer_ok) {
    // Each move is first recorded as a loser. When it raises alpha, the decrement removes it
    // again, so the best move never appears among the losers.
    if (n.nlosers < static_cast<i32>(MAX_LOSERS)) n.losers[n.nlosers++] = move;
    // After a stop, scores are unreliable and nothing is updated, but the move stays recorded.
    if (*n.stop) return false;
    if (v > n.best) {
        n.best = v;
        n.best_move = move;
        n.best_draw = child_draw;
    }
    if (n.best > n.alpha) {
        n.alpha = n.best;
        if (n.nlosers) --n.nlosers;
        n.best_killer = killer_ok;
        // The swap keeps the child's line as the node's best line, so the next child can reuse the
        // other buffer.
        n.lines.swap();
        if (n.alpha >= n.beta) {
            cutoff_stats_store(n.pos->thread_id, n.plies, n.loop_searched + 1);
            return true;
        }
    }
    return false;
}

// The first move, searched with the full window; false when there is none.
bool search_first(node& n, bool* cut) {
    position_record* pos = n.pos;
    u32 m = n.first_move;
    // If the chosen first move is absent or fails makemove_verify, the pool's first legal move
    // takes its place. The pool then skips it later by matching first_move.
    if (!(m && makemove_verify(pos, m))) {
        n.first_move = 0;
        n.follow_rest = nullptr;
        build_pool(n);
        while (pool_pick(&m, &n.pool, pos, n.plies))
            if (makemovepseudo_verify(pos, m)) {
                n.first_move = m;
                break;
            }
        if (!n.first_move) return false;
        m = n.first_move;
    }
    counter_inc(pos->thread_id, CNT_NODES);
    ++n.searched;
    i32 child_draw = 0;
    const i32 v = -absearch(pos, n.dd - 64, n.plies + 1, -n.beta, -n.alpha, n.lines.child, n.follow_rest, n.stop,
                            &child_draw, n.flags, n.pv_distance + 1, 0);
    lazy_unmakemove(pos, m);
    const i32 alpha_before = n.alpha;
    *cut = book_result(n, m, v, child_draw, mv_captured(m) == 0);
    // current_ev is updated only when alpha rose at a node whose window is the root window or its
    // mirror.
    if (n.alpha > alpha_before && is_pvnode(pos, n.alpha, n.beta)) update_current_ev(pos, n.best, n.plies);
    return true;
}

struct futility_context {
    bool active = false;
    i32 margin[6] = {};
    u64 disc = 0;
    u64 pinned = 0;
};

// Whether futility pruning drops the move; *estimate gets its estimate.
bool futile(node& n, const futility_context& f, u32 move, i32* estimate) {
    if (!f.active) return false;
    const position_record* pos = n.pos;
    // Checks, pawn pushes to the second or seventh rank, and moves onto squares attacked by pinned
    // pieces are never pruned.
    if (may_give_check(pos, move, f.disc) || pawn_to_2nd_or_7th(move) ||
        pinned_piece_attacks(pos, f.pinned, mv_to(move)))
        return false;
    const i32 dp = n.dd / 64;
    const i32 M = f.margin[dp];
    // If ev plus the margin still reaches alpha after giving up the mover's value, the move is
    // kept. Otherwise the capture and promotion gain is added, and static exchange is consulted
    // only when that gain alone does not settle it.
    if (n.ev + M - mat_value[mv_piece(move)] >= n.alpha) return false;
    i32 g = mat_value[mv_captured(move)];
    if (mv_kind(move) == MV_PROMO) g += mat_value[mv_promo(move)] - PAWN_VALUE;
    if (n.ev + M + g < n.alpha) {
        *estimate = n.ev + M + g;
        return true;
    }
    const i32 s = see_forced(n.pos, move);
    if (n.ev + M + s >= n.alpha) return false;
    *estimate = n.ev + M + s;
    return true;
}

// Hands the node's remaining moves to helper threads when the rules allow a
// split here; true when it did (the pool is then used up).
bool try_split(node& n) {
    const i32 dp = n.dd / 64;
    // Splitting needs more than one CPU or a boss node, more than SMP_DEPTH_MIN plies, and enough
    // moves already searched. PV nodes need two more moves.
    if (!(CPU_USAGE > 1 || Sflag_isboss(n.flags))) return false;
    if (dp <= SMP_DEPTH_MIN || n.searched <= SMP_WIDTH_MIN + (n.pv ? 2 : 0)) return false;
    const i32 helpers = smp_reserve_xtra_special(dp, n.pv_distance);
    if (helpers < 1) return false;
    i32 searched = n.searched, split_stop = 0, score = -SCORE_INF, draw = 0;
    u32 move = 0, killer_ok = 0;
    const i32 raised = parallel_search(n.pos, &n.pool, n.alpha, n.dd, n.plies, n.flags, n.pv_distance,
                                       n.first_move != 0, n.first_move, helpers + 1, &searched, &split_stop, &move,
                                       &score, &draw, &killer_ok);
    // SPLIT_NO_SLOT means nothing was handed out and the serial loop continues.
    if (raised == SPLIT_NO_SLOT) return false;
    n.loop_searched += searched - n.searched;
    n.searched = searched;
    if (split_stop) *n.stop = 1;
    // The helpers' lines are not kept, so a split result never brings a child line with it.
    if (n.lines.child) n.lines.child->n = 0;
    if (!*n.stop && score > n.best) {
        n.best = score;
        // best_move changes only when the split raised alpha. Otherwise the score is taken with
        // the old move.
        n.best_move = raised ? move : n.best_move;
        n.best_draw = 0;
    }
    if (!*n.stop && raised && n.best > n.alpha) {
        n.alpha = n.best;
        n.best_killer = killer_ok != 0;
        n.lines.swap();
        if (n.alpha >= n.beta) cutoff_stats_store(n.pos->thread_id, n.plies, n.loop_searched);
    }
    return true;
}

void move_loop(node& n) {
    position_record* pos = n.pos;
    build_pool(n);
    futility_context f;
    const i32 dp = n.dd / 64;
    const u32 me = side_to_move(*pos);
    // Futility pruning applies below six plies, with at least eight men, some piece on the board,
    // and not in check.
    f.active = dp < 6 && men_total(pos) >= 8 && pieces_on_board(pos) > 0 && !n.in_check;
    if (f.active) {
        f.disc = discovered_check_candidates(pos, me);
        f.pinned = kingpinned(pos, 0) | kingpinned(pos, 1);
        const i32 np = std::max<i32>(0, 14 - static_cast<i32>(pieces_on_board(pos)));
        // Margins are filled for every depth here, and the current depth's margin is recomputed
        // per move, because it shrinks as loop_searched grows.
        for (i32 k = 1; k <= 5; ++k) f.margin[k] = futility_margin(k, n.loop_searched, np);
    }
    const i32 np = std::max<i32>(0, 14 - static_cast<i32>(pieces_on_board(pos)));
    u32 move = 0;
    while (pool_pick(&move, &n.pool, pos, n.plies)) {
        if (move == n.first_move) continue;
        // Below five plies, under-promotions are skipped, except knight promotions whose knight
        // then attacks the enemy king.
        if (n.dd < 320 && unproductive_promotion(pos, move)) continue;
        if (f.active) {
            f.margin[dp] = futility_margin(dp, n.loop_searched, np);
            i32 estimate = 0;
            if (futile(n, f, move, &estimate)) {
                ++n.pruned;
                n.pruned_best = std::max(n.pruned_best, estimate);
                continue;
            }
        }
        if (!makemovepseudo_verify(pos, move)) continue;
        counter_inc(pos->thread_id, CNT_NODES);
        ++n.searched;
        const bool eligible = reduction_eligible(n.pool.phase, n.dd, n.pv_distance, current_undo(*pos).in_check != 0,
                                                 n.alpha, men_total(pos));
        draft r = 0;
        // Only an unreduced node reduces its children. A node that is itself reduced searches
        // every move at the full draft.
        if (eligible && n.reduction == 0) r = static_cast<draft>(get_redukt(n.dd, n.eligible++));
        i32 child_draw = 0;
        i32 v = -absearch(pos, n.dd - 64, n.plies + 1, -n.alpha - 1, -n.alpha, n.lines.child, nullptr, n.stop,
                          &child_draw, n.flags, n.pv_distance + 1, r);
        // A reduced move that beats alpha is searched again at the full draft before it is
        // trusted.
        if (!*n.stop && r > 0 && v > n.alpha)
            v = -absearch(pos, n.dd - 64, n.plies + 1, -n.alpha - 1, -n.alpha, n.lines.child, nullptr, n.stop,
                          &child_draw, n.flags, n.pv_distance + 1, 0);
        // A score inside the window is searched again over (first - 1, beta). If that falls below
        // first, the full window (alpha, beta) is searched.
        if (!*n.stop && v > n.alpha && v < n.beta) {
            const i32 first = v;
            v = -absearch(pos, n.dd - 64, n.plies + 1, -n.beta, 1 - first, n.lines.child, nullptr, n.stop, &child_draw,
                          n.flags, n.pv_distance + 1, 0);
            if (!*n.stop && v < first)
                v = -absearch(pos, n.dd - 64, n.plies + 1, -n.beta, -n.alpha, n.lines.child, nullptr, n.stop,
                              &child_draw, n.flags, n.pv_distance + 1, 0);
        }
        lazy_unmakemove(pos, move);
        const bool cut = book_result(n, move, v, child_draw, killer_able(PICK_REGULAR, n.pool.phase));
        ++n.loop_searched;
        if (cut || *n.stop) break;
        if (try_split(n)) break;
    }
}

i32 finish(node& n) {
    position_record* pos = n.pos;
    // The pool must be released before any return that follows.
    if (n.pool_built) pool_done(&n.pool, pos);
    if (*n.stop) return leave(n, SCORE_STOPPED);
    // A move stack without room left the pool empty: score the node by its
    // evaluation rather than as a mate.
    if (n.searched == 0 && n.pool_built && n.pool.overflow) return leave(n, n.ev);
    // With nothing searched and either nothing pruned or no legal move, eval_dead scores the node.
    // If pruned legal moves exist, the node falls through instead.
    if (n.searched == 0 && (n.pruned == 0 || !legal_avail_fast(pos))) return leave(n, eval_dead(pos));
    const i32 dp = n.dd / 64;
    if (n.best > n.alpha0) {
        histheur_table_addmove(n.best_move, dp);
        histheur_storelosers(n.losers, n.nlosers, dp);
        if (n.best_killer && mv_kind(n.best_move) == MV_NORMAL)
            killer_table_addmove(pos->thread_id, n.plies, n.best_move);
        if (n.line) {
            variation_append(n.lines.best, n.best_move);
            variation_copy(n.line, n.lines.best);
        }
    } else {
        // On a fail low, the best estimate of the pruned moves can lift the result above the
        // searched moves' best.
        if (n.pruned && n.best < n.pruned_best) n.best = n.pruned_best;
        n.best_move = 0;
    }
    // The result is clamped into [L, U], and the line is replaced by a mark showing it was lowered
    // or raised.
    if (n.best > n.U) {
        n.best = n.U;
        if (n.line) {
            n.line->n = 0;
            variation_append(n.line, LINE_END_LOWERED);
        }
    } else if (n.best < n.L) {
        n.best = n.L;
        if (n.line) {
            n.line->n = 0;
            variation_append(n.line, LINE_END_RAISED);
        }
    }
    if (TR_use && n.best_draw == 0) {
        // The bound comes from the final alpha. For example, alpha0 10, beta 20 and a final alpha
        // of 15 give an exact bound.
        const u32 b = n.alpha >= n.beta ? PEA_LOWER : n.alpha > n.alpha0 ? PEA_EXACT : PEA_UPPER;
        transref_store(pos, n.best, n.d, b, n.best_move);
    }
    *n.draw = n.best_draw;
    if (Periodic_update) {
        Periodic_update = 0;
        // The clock value is multiplied by 100 before being passed to periodic_update.
        periodic_update(pos->rootlist, static_cast<u64>(chessclock() * 100), nodes_searched());
    }
    return leave(n, n.best);
}

}  // namespace

// Margins grow with depth. At d 128 and beta 0, h is 180 and l is 60. For e 100 with a material
// threat of 30, l + 30 = 90 is below 100, so the node cuts; e 80 does not.
bool reverse_futility_cut(draft d, i32 e, i32 beta, bool pawn_threat, i32 material_threat) {
    if (d <= 64) {
        const i32 h = beta + 60;
        return e > h + 160 || (e > h && !pawn_threat);
    }
    i32 h, l;
    if (d <= 128) h = beta + 180, l = beta + 60;
    else if (d <= 192) h = beta + 630, l = beta + 180;
    else h = beta + 1260, l = beta + 360;
    return e > h || (e > l && l + material_threat < e);
}

bool reduction_eligible(i32 pool_phase, draft d, i32 pv_distance, bool gives_check, i32 alpha, u32 men) {
    // No reduction in the pool's first two phases, at two plies or less, at negative pv_distance,
    // or for checking moves. It is also off when alpha is below -512 with fewer than six men.
    if (pool_phase <= 1 || d <= 128 || pv_distance < 0 || gives_check) return false;
    return !(alpha < -512 && men < 6);
}

draft null_move_R(draft d, i32 ev_minus_beta) {
    // For example, d 512 gives R = 320, and ev - beta of 3000 adds 128, for R = 448.
    draft R = d <= 256 ? 192 : d <= 448 ? 256 : d <= 640 ? 320 : 384;
    if (ev_minus_beta > 768) R += ev_minus_beta <= 2304 ? 64 : 128;
    return R;
}

// The margin falls linearly with the move count. With dp 1 and np 2, M = 322; three moves give 322
// - 161 = 161, and six or more give 0. Depth 5 never decays, which also avoids its zero divisor.
i32 futility_margin(i32 dp, i32 n, i32 np) {
    static const i32 base[6] = {0, 256, 384, 1024, 896, 2048};
    static const i32 divisor[6] = {1, 6, 9, 48, 64, 0};
    if (dp < 1 || dp > 5) return 0;
    const i32 M = base[dp] + 33 * np;
    if (dp == 5) return M;
    return std::max(0, M - M * n / divisor[dp]);
}

i32 is_pvnode(const position_record* pos, i32 alpha, i32 beta) {
    return (alpha == pos->root_alpha && beta == pos->root_beta) || (alpha == -pos->root_beta && beta == -pos->root_alpha);
}

i32 unproductive_promotion(const position_record* pos, u32 move) {
    if (mv_kind(move) != MV_PROMO) return 0;
    switch (mv_promo(move)) {
    case QUEEN: return 0;
    case KNIGHT: {
        // The colour bits shifted down by 7 give the moving side. The knight is kept only if it
        // lands attacking the enemy king.
        const u32 side = mv_colour(move) >> 7;
        return (Reach[KNIGHT][mv_to(move)] & pos->pieces[side ^ 1].bb[KING]) ? 0 : 1;
    }
    default: return 1;
    }
}

void update_current_ev(position_record* pos, i32 score, i32 plies) {
    // Scores are turned to the root side's view when the ply parity differs from root_flag.
    const i32 s = ((plies & 1) != static_cast<i32>(pos->root_flag & 1)) ? -score : score;
    if (LOG_ON && stdlog) {
        char text[32];
        std::snprintf(text, sizeof text, "~ %+.2f", s / 256.0);
        const bool was_unset = pos->current_ev == -SCORE_INF;
        // Logs only when the score crosses root_alpha, printed divided by 256, with the path that
        // led there.
        if (s <= pos->root_alpha && (pos->current_ev > pos->root_alpha || was_unset)) {
            std::fprintf(stdlog, "%33s  will fail low? (%5ld)\n", text, static_cast<long>(s));
            fshow_path(stdlog, pos);
        } else if (s > pos->root_alpha && !was_unset && pos->current_ev <= pos->root_alpha) {
            std::fprintf(stdlog, "%33s  ok             (%5ld)\n", text, static_cast<long>(s));
            fshow_path(stdlog, pos);
        }
    }
    pos->current_ev = s;
}

i32 wp_outofsquare(i32 pawn_sq, i32 king_sq) {
    // Uses white's orientation. Callers flip black squares with ^56. For a pawn on 12 (rank 1,
    // file 4, six ranks to go), a king on 20 is inside its square.
    const i32 r = pawn_sq / 8, f = pawn_sq % 8, d = 7 - r;
    const i32 kr = king_sq / 8, kf = king_sq % 8;
    const bool inside = kr >= r && kf >= std::max(0, f - d) && kf <= std::min(7, f + d);
    return inside ? 0 : 1;
}

node_extension extension_rules(position_record* pos, i32 alpha, i32 plies, draft d, u32 node_flags, draft reduction,
                               bool in_check) {
    node_extension x;
    x.flags = node_flags;
    x.reduction = reduction;
    const undo_entry& u = current_undo(*pos);
    const u32 m1 = u.last_move;
    const bool m1_real = m1 && m1 != NULL_MOVE;
    // Reductions are cancelled in check and after a capture or a promotion.
    if (in_check || (m1_real && (mv_captured(m1) || mv_kind(m1) == MV_PROMO))) x.reduction = 0;
    draft E = 0;
    if (in_check) {
        const i32 ev = evaluation(pos, -SCORE_INF, SCORE_INF);
        if (ev > alpha - 768) {
            E = 64;
            if (!checkev_atleast2(pos)) {
                // A counter in the flags is stepped with wraparound inside its mask. A nonzero
                // count doubles the check extension; a count that wraps to zero leaves it at one
                // ply.
                const u32 c = ((x.flags & NF_SINGLE_REPLY_MASK) + 1) & NF_SINGLE_REPLY_MASK;
                x.flags = (x.flags & ~NF_SINGLE_REPLY_MASK) | c;
                if (c != 0) E = 128;
            }
        }
        if (alpha > 0 && plies > 3 && pos->undo_top >= 2) {
            const undo_entry& two = pos->undo[pos->undo_top - 2];
            const u32 m2 = two.last_move;
            // A check answered by moving the checker straight back, when alpha is above 0, gets a
            // two-ply extension.
            if (m2 && m2 != NULL_MOVE && two.in_check && m1_real &&
                mv_from(m1) == mv_to(m2) && mv_to(m1) == mv_from(m2))
                E = 128;
        }
    }
    draft promo_penalty = 0;
    if (plies > 2 && m1_real && pos->undo_top >= 1) {
        const u32 m0 = pos->undo[pos->undo_top - 1].last_move;
        const bool m0_real = m0 && m0 != NULL_MOVE;
        if (m0_real && mv_to(m0) == mv_to(m1)) {
            const u32 c0 = mv_captured(m0), c1 = mv_captured(m1);
            const bool same = c0 && c0 == c1;
            const bool minor_pair = (c0 == BISHOP && c1 == KNIGHT) || (c0 == KNIGHT && c1 == BISHOP);
            // Recapturing on the same square, for the same piece or a bishop and knight pair,
            // extends one ply below three plies of draft.
            if ((same || minor_pair) && E < 64 && d < 192) E = 64;
        }
        // Capturing a piece into a pawn endgame adds three plies, unless the move before was a
        // promotion.
        if (mv_captured(m1) >= KNIGHT && mv_captured(m1) <= QUEEN && !(m0_real && mv_kind(m0) == MV_PROMO) &&
            is_pawn_endgame(pos))
            E += 192;
        if (pieces_on_board(pos) == 1 && mv_kind(m1) == MV_PROMO) promo_penalty = 192;
    }
    x.ev = static_eval(pos, -SCORE_INF, SCORE_INF);
    if (x.ev > alpha - 768 && plies > 1 && m1_real) {
        if (pawn_to_2nd_or_7th(m1)) E = std::max<draft>(E, 64);
        const u32 mover = side_to_move(*pos) ^ 1;
        if (pieces_on_board(pos) == 0 && mv_piece(m1) == PAWN && mv_kind(m1) != MV_PROMO &&
            pawn_passed(pos, mv_to(m1), mover)) {
            const u32 flip = mover ? 56 : 0;
            const i32 k = static_cast<i32>(pos->pieces[mover ^ 1].king_sq ^ flip);
            // A passed-pawn push in a pawnless-piece ending extends when it takes the pawn out of
            // the enemy king's square.
            if (wp_outofsquare(static_cast<i32>(mv_to(m1) ^ flip), k) &&
                !wp_outofsquare(static_cast<i32>(mv_from(m1) ^ flip), k))
                E = std::max<draft>(E, 64);
        }
    }
    if (E > 0 && m1_real) {
        const u32 to = mv_to(m1);
        // Any extension is cancelled when static exchange on the destination exceeds what the last
        // move captured.
        if (see_value(pos, to, pos->board[to], side_to_move(*pos)) > mat_value[mv_captured(m1)]) E = 0;
    }
    E -= promo_penalty;
    E -= x.reduction;
    if (E > 0) {
        // The parent's extension level in the flags limits stacking. A level of 2 or more forbids
        // extension, 1 caps it at one ply, and three plies is the overall cap.
        const u32 parent = (x.flags >> NF_EXT_SHIFT) & 3;
        if (parent >= 2) E = 0;
        else if (parent == 1) E = std::min<draft>(E, 64);
        E = std::min<draft>(E, 192);
    }
    // E / 64 (at most 3) is stored in the two flag bits for the children to read.
    x.flags = (x.flags & ~(3u << NF_EXT_SHIFT)) | (static_cast<u32>(std::max<draft>(E, 0) / 64) << NF_EXT_SHIFT);
    x.ext = E;
    return x;
}

i32 absearch(position_record* pos, draft d, i32 plies, i32 alpha, i32 beta, variation* line, variation* follow,
             i32* stop, i32* draw, u32 node_flags, i32 pv_distance, draft reduction) {
    node n(pos, plies, alpha, beta, line, follow, stop, draw, node_flags, pv_distance, d, reduction);
    *draw = 0;
    i32 out = 0;
    // Entry checks run before the table, and the table before endgames. Each stage can return
    // early through leave.
    if (entry_decides(n, &out) || table_decides(n, &out) || endgame_decides(n, &out)) return out;
    extend(n);
    if (plies >= PLY_LIMIT) return quiescence_node(n);
    if (n.dd < 64) {
        // Part of a ply is rounded up to a full ply when it exceeds the key's low six bits. For
        // example, dd 40 with key bits 25 searches one ply, while key bits 50 drop to quiescence.
        if (n.dd > static_cast<draft>(pos->key & 63)) n.dd = 64;
        else return quiescence_node(n);
    }
    // Line buffers are taken only when the caller wants a line back.
    if (line) n.lines.take(pos);
    if (pruning_decides(n, &out)) return out;
    // alpha0 is reset here so finish measures raises against the framed window, not the raw
    // argument.
    n.alpha0 = n.alpha;
    choose_first(n);
    bool cut = false;
    // The loop runs only when a first move existed and neither cut off nor stopped.
    if (search_first(n, &cut) && !cut && !*stop) move_loop(n);
    return finish(n);
}

}  // namespace dravona
