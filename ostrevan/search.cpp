#include "search.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "attacks.h"
#include "eval.h"
#include "movecheck.h"
#include "picker.h"
#include "search_info.h"
#include "tt.h"

namespace ostrevan {

i32 static_eval_at[MAX_PLY + 2];
packed_move killer1_at[MAX_PLY + 2];
packed_move killer2_at[MAX_PLY + 2];

namespace {

constexpr int LAST_PLY = MAX_PLY - 1;

bool aborted() { return search_info.thinking_status == ABORTED; }

void gain_update(const position& p) {
    const packed_move m = p.last_move;
    if (!m || move_is_tactical(m) || p.ply < 1) return;
    const i32 now = static_eval_at[p.ply], before = static_eval_at[p.ply - 1];
    if (now == -INF || before == -INF) return;
    const i32 g = -(now + before);
    i32& entry = gain_table[side_kind_to(p.side ^ 1, m)];
    entry = g >= entry ? g : entry - 1;
}

struct probe_result {
    tt_entry* entry;
    packed_move move;
    int move_depth;
    i32 eval;
};

// Table probe at a node: the hash move, its depth and the node's static
// evaluation (a stored bound when there is one).
probe_result probe_node(position& p) {
    probe_result r{tt_probe(p.key), 0, 0, -INF};
    if (r.entry) {
        r.move = tt_move(*r.entry);
        r.move_depth = r.entry->move_depth;
        if (r.entry->lower > -INF) r.eval = r.entry->lower;
        else if (r.entry->upper < INF) r.eval = r.entry->upper;
    }
    if (r.eval == -INF) r.eval = evaluate(p);
    static_eval_at[p.ply] = r.eval;
    return r;
}

bool zero_window_cut(const tt_entry* e, int depth, i32 beta, i32& value) {
    if (!e) return false;
    if (e->lower_depth >= depth && e->lower >= beta && beta < 32000) return value = e->lower, true;
    if (e->upper_depth >= depth && e->upper < beta && beta >= -32000) return value = e->upper, true;
    return false;
}

// Entry of a zero-window node: counts it; true with `value` when stopping,
// the table's bounds or the ply limit decide the node.
bool zw_node_decided(position& p, i32 beta, int depth, pv_line& pv, i32& value, probe_result& pr) {
    pv.length = 0;
    node_tick();
    if (aborted()) return value = 0, true;
    if (zero_window_cut(tt_probe(p.key), depth, beta, value)) return true;
    if (p.ply >= LAST_PLY) return value = evaluate(p), true;
    pr = probe_node(p);
    gain_update(p);
    return false;
}

// The node's picker with this ply's killers, pins and static evaluation;
// returns the discovered-check candidates it was given.
u64 start_moves(picker& pk, int list, packed_move hash_move, i32 bound, const position& p, int depth) {
    const u64 pinned = pinned_pieces(p, p.side);
    const u64 cands = discovered_check_candidates(p.side, p);
    picker_start(pk, list, hash_move, killer1_at[p.ply], killer2_at[p.ply], bound, p.ply, depth, p.side, pinned, cands,
                 static_eval_at[p.ply]);
    return cands;
}

void store(u64 key, packed_move move, int depth, i32 result, i32 alpha, i32 beta) {
    tt_store(key, move, depth, result > alpha ? result : -INF, result < beta ? result : INF);
}

void reward_quiet_cut(const position& p, packed_move m, int depth) {
    if (move_is_tactical(m)) return;
    i32& h = history_table[side_kind_to(p.side, m)];
    h += depth * depth;
    if (h > 32499)
        for (i32& e : history_table) e = (e + 1) / 2;
    if (m != killer1_at[p.ply]) {
        killer2_at[p.ply] = killer1_at[p.ply];
        killer1_at[p.ply] = m;
    }
}

// The draw shortcut: a quiet piece move that repeats a position or reaches
// the fifty-move limit scores the side's draw score without a search, and
// nothing follows it in the line.
bool drawn_by_move(const position& p, packed_move m, i32& score, pv_line& child) {
    if (!move_is_draw(m, p)) return false;
    score = draw_score[p.side];
    child.length = 0;
    return true;
}

i32 search_zw_main(position& p, i32 beta, int depth, pv_line& pv, bool no_null);
i32 search_zw_check(position& p, i32 beta, int depth, pv_line& pv);
i32 search_pv_main(position& p, i32 alpha, i32 beta, int depth, bool in_check, pv_line& pv);

// The child after `m` searched at zero window to depth `reduced`, and again
// to `full` when the reduced search fails high.
i32 zw_child(position& p, packed_move m, i32 beta, int reduced, int full, bool check, pv_line& child, bool no_null) {
    undo_record u;
    make_move(p, u, m);
    i32 score = -search_zw(p, 1 - beta, reduced, check, child, no_null);
    if (score >= beta && reduced < full && !aborted()) score = -search_zw(p, 1 - beta, full, check, child, no_null);
    unmake_move(p, u);
    return score;
}

i32 search_zw_exclude(position& p, i32 beta, int depth, bool in_check, packed_move excluded, packed_move hash_move,
                      packed_move& best) {
    picker pk;
    const u64 cands = start_moves(pk, in_check ? LIST_EVASIONS : LIST_SEARCH, hash_move, beta, p, depth);
    int n = 0;
    pv_line child;
    while (const packed_move m = next_move(pk, p)) {
        if (m == excluded) continue;
        ++n;
        i32 score;
        if (!drawn_by_move(p, m, score, child)) {
            const bool check = move_gives_check(p, m, cands);
            int s = depth - 1;
            if (picker_stage(pk) == STAGE_QUIETS && !check) s -= lmr_nonpv[std::min(depth, 63)][std::min(n, 63)];
            score = zw_child(p, m, beta, s, depth - 1, check, child, false);
        }
        if (aborted()) return -INF;
        if (score >= beta) {
            best = m;
            return score;
        }
    }
    return -INF;
}

// Internal iterative deepening and the singular test; true when the hash move
// is singular.
bool internal_iterative_deepening(int depth, packed_move& hash_move, position& p, int& hash_depth, i32 bound,
                                  bool in_check) {
    const int h = depth / 2;
    i32& eval = static_eval_at[p.ply];
    if (!hash_move || hash_depth < h || eval < bound - 20) {
        packed_move found = 0;
        const i32 v = search_zw_exclude(p, bound, h, in_check, 0, hash_move, found);
        if (found) hash_move = found;
        if (v >= bound) {
            eval = v, hash_depth = h;
        } else {
            found = 0;
            const i32 w = search_zw_exclude(p, bound - 20, h, in_check, 0, hash_move, found);
            if (found) hash_move = found;
            if (w >= bound - 20) eval = w, hash_depth = h;
        }
    }
    if (aborted() || !hash_move || hash_depth < h || eval < -31999) return false;
    const i32 e = eval;
    packed_move ignored = 0;
    return search_zw_exclude(p, e - 20, h, in_check, hash_move, hash_move, ignored) < e - 20;
}

// What a node's move loop starts from: the picker, the discovered-check
// candidates and whether the hash move is singular.
struct node_start {
    picker pk;
    u64 cands = 0;
    bool singular = false;
};

// Internal deepening with the singular test below `iid_bound` where `deepen`
// allows it, then the picker over `list` against `bound`. False when the
// search was stopped meanwhile.
bool start_node(position& p, probe_result& pr, int depth, int list, i32 bound, i32 iid_bound, bool deepen,
                bool in_check, node_start& ns) {
    if (depth > 7 && deepen)
        ns.singular = internal_iterative_deepening(depth, pr.move, p, pr.move_depth, iid_bound, in_check);
    if (aborted()) return false;
    ns.cands = start_moves(ns.pk, list, pr.move, bound, p, depth);
    return true;
}

// A zero-window node keeps the best score with its line; true at a cutoff,
// the move then being the node's.
bool zw_take(i32 score, packed_move m, i32 beta, const pv_line& child, pv_line& pv, i32& best,
             packed_move& best_move) {
    if (score <= best) return false;
    best = score;
    pv_update(child, m, pv);
    if (score < beta) return false;
    best_move = m;
    return true;
}

// A full-window node keeps the best score with its line, and a score above
// alpha raises it with the move as the node's; true when alpha was raised.
bool window_take(i32 score, packed_move m, const pv_line& child, pv_line& pv, i32& best, i32& alpha,
                 packed_move& node_move) {
    if (score > best) {
        best = score;
        pv_update(child, m, pv);
    }
    if (score <= alpha) return false;
    node_move = m;
    alpha = score;
    return true;
}

// The running result of a zero-window node's move loop.
struct zw_result {
    i32 best = -INF;
    packed_move best_move = 0;
    int moves = 0;   // taken from the picker, pruned ones included
};

// The move loop of a zero-window node. Each move the draw shortcut does not
// decide goes to `search_move(m, n, check, child, r)`, which returns its
// score, or nothing when it prunes the move. False when the search was stopped.
template <class SearchMove>
bool zw_moves(position& p, i32 beta, node_start& ns, pv_line& pv, zw_result& r, SearchMove search_move) {
    pv_line child;
    while (const packed_move m = next_move(ns.pk, p)) {
        const int n = ++r.moves;
        i32 score;
        if (!drawn_by_move(p, m, score, child)) {
            const std::optional<i32> searched = search_move(m, n, move_gives_check(p, m, ns.cands), child, r);
            if (!searched) continue;
            score = *searched;
        }
        if (aborted()) return false;
        if (zw_take(score, m, beta, child, pv, r.best, r.best_move)) break;
    }
    return true;
}

bool null_move_repeats(const position& p) {
    if (p.fifty < 3) return false;
    if (p.fifty >= 99) return true;
    u64 key = p.key ^ turn_key();
    if (p.ep >= 0) key ^= ep_key(file_of(p.ep));
    return key_repeats(p, key);
}

// Whether a quiet move answers the threat found by the null move: it leaves
// the threatened square or covers it.
bool meets_threat(const position& p, packed_move m, u64 threat) {
    if (!threat) return false;
    const int from = move_from(m), to = move_to(m);
    if (bit(from) & threat) return true;
    const u64 occ = p.occ[2] ^ bit(from);
    switch (move_kind(m)) {
        case PAWN: return pawn_attacks[to][p.side] & threat;
        case KNIGHT: return knight_steps[to] & threat;
        case BISHOP: return bishop_attacks(to, occ) & threat;
        case ROOK: return rook_attacks(to, occ) & threat;
        case QUEEN: return queen_attacks(to, occ) & threat;
        default: return false;
    }
}

// Razoring, static null move and the null move; true with `value` when the node is decided.
bool prune_before_moves(position& p, i32 beta, int depth, bool no_null, const probe_result& pr, i32& value,
                        u64& threat) {
    const i32 eval = static_eval_at[p.ply];
    if (!pr.move && p.last_move) {
        const i32 t = beta - 25 * depth * depth - 100;
        if (eval < t) {
            pv_line scratch;
            const i32 v = qsearch(p, t - 1, t, 0, scratch, false);
            if (v < t) return value = v, true;
        }
    }
    const bool pieces = has_piece(p, p.side);
    if (pieces && eval - 25 * depth * depth > beta) return value = eval - 25 * depth * depth, true;
    if (no_null || depth <= 1 || !pieces || eval < beta) return false;
    if (null_move_repeats(p)) {
        if (draw_score[p.side] >= beta) return value = draw_score[p.side], true;
        return false;
    }
    const int R = 4 + depth / 5 + (eval - beta > 100 ? 1 : 0);
    undo_record u;
    make_null_move(p, u);
    pv_line child;
    const i32 score = -search_zw(p, 1 - beta, depth - R, false, child, true);
    unmake_null_move(p, u);
    if (aborted()) return value = 0, true;
    if (score >= beta) {
        if (depth < 7 || piece_count(p, p.side) >= 2) return value = score, true;
        pv_line scratch;
        const i32 v = search_zw(p, beta, depth - 6, false, scratch, true);
        if (v >= beta) return value = v, true;
    } else if (child.length > 0) {
        threat = bit(move_to(child.moves[0]));
    }
    return false;
}

// What a zero-window node knows when it prunes and reduces its moves.
struct zw_pruning {
    bool allowed;   // pruning on, and the side has two pieces or more
    i32 eval;
    u64 threat;     // the square the null move's refutation went to
    i32 beta;
    int depth;
};

// One move of a zero-window node out of check: late quiet moves may be
// skipped, moves futility says cannot reach beta are skipped (their estimate
// raising `best`) or searched one ply shallower, late quiets and bad captures
// are reduced and searched again in full when they fail high. The score, or
// nothing for a skipped move.
std::optional<i32> zw_search_move(position& p, packed_move m, int n, bool check, const node_start& ns,
                                  const zw_pruning& z, pv_line& child, i32& best) {
    const int depth = z.depth;
    int d = (n == 1 && ns.singular) ? depth : depth - 1;
    const int stage = picker_stage(ns.pk);
    const bool quiet_candidate = d < depth && !check && stage == STAGE_QUIETS;
    const bool bad_candidate = d < depth && !check && stage == STAGE_BAD_CAPTURES && !move_is_promo(m);
    const int r = lmr_nonpv[std::min(depth, 63)][std::min(n, 63)];
    if (z.allowed && (quiet_candidate || bad_candidate)) {
        if (quiet_candidate && n > depth * depth + 3 && best >= -32371 && !meets_threat(p, m, z.threat))
            return std::nullopt;
        const int ed = std::min(std::max(d - r, 0), 15);
        const i32 v = z.eval + futility_margin[ed][std::min(n, 63)] +
                      (bad_candidate ? exchange_value[move_captured(m)] : gain_table[side_kind_to(p.side, m)]);
        if (v < z.beta) {
            if (d - r < 7) {
                best = std::max(best, v);
                return std::nullopt;
            }
            --d;
        }
    }
    int s = d;
    if (quiet_candidate) s = d - r;
    else if (bad_candidate && r > 2) s = d - r + 2;
    return zw_child(p, m, z.beta, s, d, check, child, n == 1);
}

i32 search_zw_main(position& p, i32 beta, int depth, pv_line& pv, bool no_null) {
    probe_result pr;
    i32 decided;
    if (zw_node_decided(p, beta, depth, pv, decided, pr)) return decided;
    const bool pruning = std::abs(beta) <= 31999;
    u64 threat = 0;
    if (pruning) {
        i32 value;
        if (prune_before_moves(p, beta, depth, no_null, pr, value, threat)) return value;
    }
    node_start ns;
    if (!start_node(p, pr, depth, LIST_SEARCH, beta, beta - 1, pruning, false, ns)) return 0;
    const zw_pruning z{pruning && piece_count(p, p.side) >= 2, static_eval_at[p.ply], threat, beta, depth};
    zw_result r;
    const bool finished = zw_moves(p, beta, ns, pv, r, [&](packed_move m, int n, bool check, pv_line& child, zw_result& res) {
        return zw_search_move(p, m, n, check, ns, z, child, res.best);
    });
    if (!finished) return 0;
    if (r.moves == 0 || r.best == -INF) r.best = r.moves == 0 ? draw_score[p.side] : r.best;
    if (r.best_move) reward_quiet_cut(p, r.best_move, depth);
    store(p.key, r.best_move, depth, r.best, beta - 1, beta);
    return r.best;
}

i32 search_zw_check(position& p, i32 beta, int depth, pv_line& pv) {
    probe_result pr;
    i32 decided;
    if (zw_node_decided(p, beta, depth, pv, decided, pr)) return decided;
    node_start ns;
    if (!start_node(p, pr, depth, LIST_EVASIONS, beta, beta - 1, std::abs(beta) < 32000, true, ns)) return 0;
    zw_result r;
    const bool finished = zw_moves(p, beta, ns, pv, r, [&](packed_move m, int n, bool check, pv_line& child, zw_result&) {
        const int d = (n == 1 && ns.singular) ? depth : depth - 1;
        return std::optional<i32>(zw_child(p, m, beta, d, d, check, child, n == 1));
    });
    if (!finished) return 0;
    if (r.moves == 0) r.best = p.ply - INF;
    store(p.key, r.best_move, depth, r.best, beta - 1, beta);
    return r.best;
}

// PV quiescence at depth 0.
i32 pv_quiescence(position& p, i32 alpha, i32 beta, bool in_check, pv_line& pv) {
    return in_check ? qsearch_check(p, alpha, beta, 0, pv, true) : qsearch(p, alpha, beta, 0, pv, true);
}

i32 search_pv_main(position& p, i32 alpha, i32 beta, int depth, bool in_check, pv_line& pv) {
    pv.length = 0;
    node_tick();
    if (aborted()) return 0;
    if (p.ply >= LAST_PLY) return evaluate(p);
    probe_result pr = probe_node(p);
    gain_update(p);
    node_start ns;
    if (!start_node(p, pr, depth, in_check ? LIST_EVASIONS : LIST_SEARCH, alpha, alpha, std::abs(alpha) <= 31999,
                    in_check, ns))
        return 0;
    const i32 alpha_in = alpha;
    i32 best = -INF;
    packed_move node_move = 0;
    bool cut_by_quiet = false;
    int n = 0;
    pv_line child;
    while (const packed_move m = next_move(ns.pk, p)) {
        ++n;
        i32 score;
        if (!drawn_by_move(p, m, score, child)) {
            const bool check = move_gives_check(p, m, ns.cands);
            const int d = (n == 1 && ns.singular) ? depth : depth - 1;
            const bool candidate = !check && d < depth && picker_stage(ns.pk) == STAGE_QUIETS;
            undo_record u;
            make_move(p, u, m);
            if (n == 1) {
                score = d < 1 ? -pv_quiescence(p, -beta, -alpha, check, child) : -search_pv_main(p, -beta, -alpha, d, check, child);
            } else {
                const int s = candidate ? d - lmr_pv[std::min(depth, 63)][std::min(n, 63)] : d;
                score = -search_zw(p, -alpha, s, check, child, false);
                if (s < d && score > alpha && !aborted()) score = -search_zw(p, -alpha, d, check, child, false);
                if (score > alpha && !aborted())
                    score = d < 1 ? -pv_quiescence(p, -beta, -alpha, check, child)
                                  : -search_pv_main(p, -beta, -alpha, d, check, child);
            }
            unmake_move(p, u);
        }
        if (aborted()) return 0;
        if (window_take(score, m, child, pv, best, alpha, node_move) && score >= beta) {
            cut_by_quiet = !move_is_tactical(m);
            break;
        }
    }
    if (n == 0) best = in_check ? p.ply - INF : draw_score[p.side];
    if (cut_by_quiet) reward_quiet_cut(p, node_move, depth);
    store(p.key, node_move, depth, best, alpha_in, beta);
    return best;
}

bool bare_king_in_corner_trapped(const position& p) {
    const int us = p.side;
    if (has_piece(p, us)) return false;
    const int k = p.king_sq[us];
    if (k != 0 && k != 7 && k != 56 && k != 63) return false;
    for (u64 steps = king_steps[k]; steps;)
        if (!square_attacked(us ^ 1, p, pop_lsb(steps), p.occ[2])) return false;
    return true;
}

// The move loop shared by both quiescence searches.
void quiescence_moves(position& p, picker& pk, i32& alpha, i32 beta, int depth, bool pv_node, u64 cands, i32& best,
                      packed_move& node_move, pv_line& pv, int& count) {
    pv_line child;
    while (const packed_move m = next_move(pk, p)) {
        ++count;
        i32 score;
        if (!drawn_by_move(p, m, score, child)) {
            const bool check = move_gives_check(p, m, cands);
            undo_record u;
            make_move(p, u, m);
            score = check ? -qsearch_check(p, -beta, -alpha, depth, child, pv_node)
                          : -qsearch(p, -beta, -alpha, depth - 1, child, pv_node);
            unmake_move(p, u);
        }
        if (aborted()) return;
        window_take(score, m, child, pv, best, alpha, node_move);
        if (score >= beta) return;
    }
}

bool quiescence_table_cut(const tt_entry* e, bool pv_node, i32 alpha, i32 beta, i32& value) {
    if (!e || pv_node) return false;
    if (e->lower > alpha && alpha < 32000) return value = e->lower, true;
    if (e->upper < beta && beta >= -31999) return value = e->upper, true;
    return false;
}

// Entry of a quiescence node: counts it; true with `value` when stopping, the
// table's bounds or the ply limit decide the node; else the hash move.
bool qs_node_decided(position& p, i32 alpha, i32 beta, bool pv_node, pv_line& pv, i32& value, packed_move& hash_move) {
    pv.length = 0;
    node_tick();
    if (aborted()) return value = 0, true;
    const tt_entry* e = tt_probe(p.key);
    hash_move = e ? tt_move(*e) : 0;
    if (quiescence_table_cut(e, pv_node, alpha, beta, value)) return true;
    if (p.ply >= LAST_PLY) return value = evaluate(p), true;
    return false;
}

void store_quiescence(u64 key, packed_move move, i32 result, i32 alpha, i32 beta) {
    tt_store_quiescence(key, move, result > alpha ? result : -INF, result < beta ? result : INF);
}

}  // namespace

void clear_search_tables() {
    std::memset(history_table, 0, sizeof history_table);
    std::memset(gain_table, 0, sizeof gain_table);
    for (int i = 0; i < MAX_PLY + 2; ++i) static_eval_at[i] = -INF, killer1_at[i] = killer2_at[i] = 0;
}

i32 qsearch(position& p, i32 alpha, i32 beta, int depth, pv_line& pv, bool pv_node) {
    packed_move hash_move;
    i32 decided;
    if (qs_node_decided(p, alpha, beta, pv_node, pv, decided, hash_move)) return decided;
    if (bare_king_in_corner_trapped(p)) return draw_score[p.side];
    const i32 eval = evaluate(p);
    static_eval_at[p.ply] = eval;
    gain_update(p);
    const i32 alpha_in = alpha;
    if (eval > alpha) {
        if (eval >= beta) return eval;
        alpha = eval;
    }
    const int list = pv_node ? (depth < -1 ? LIST_QS_PV_DEEP : LIST_QS_PV) : (depth < 0 ? LIST_QS_DEEP : LIST_QS_ZERO);
    picker pk;
    const u64 cands = start_moves(pk, list, hash_move, alpha, p, depth);
    i32 best = eval;
    packed_move node_move = 0;
    int count = 0;
    quiescence_moves(p, pk, alpha, beta, depth, pv_node, cands, best, node_move, pv, count);
    if (aborted()) return 0;
    store_quiescence(p.key, node_move, best, alpha_in, beta);
    return best;
}

i32 qsearch_check(position& p, i32 alpha, i32 beta, int depth, pv_line& pv, bool pv_node) {
    packed_move hash_move;
    i32 decided;
    if (qs_node_decided(p, alpha, beta, pv_node, pv, decided, hash_move)) return decided;
    static_eval_at[p.ply] = -INF;
    const i32 alpha_in = alpha;
    picker pk;
    const u64 cands = start_moves(pk, LIST_EVASIONS, hash_move, alpha, p, depth);
    i32 best = -INF;
    packed_move node_move = 0;
    int count = 0;
    quiescence_moves(p, pk, alpha, beta, depth, pv_node, cands, best, node_move, pv, count);
    if (aborted()) return 0;
    if (count == 0) best = p.ply - INF;
    store_quiescence(p.key, node_move, best, alpha_in, beta);
    return best;
}

i32 search_zw(position& p, i32 beta, int depth, bool in_check, pv_line& pv, bool no_null) {
    if (in_check) return depth <= 0 ? qsearch_check(p, beta - 1, beta, 0, pv, false) : search_zw_check(p, beta, depth, pv);
    return depth <= 0 ? qsearch(p, beta - 1, beta, 0, pv, false) : search_zw_main(p, beta, depth, pv, no_null);
}

i32 search_pv(int depth, pv_line& pv, i32 alpha, i32 beta, position& p, bool in_check) {
    if (depth > 0) return search_pv_main(p, alpha, beta, depth, in_check, pv);
    return pv_quiescence(p, alpha, beta, in_check, pv);
}

bool is_passed_pawn_push(const position& p, packed_move m) {
    if (move_kind(m) != PAWN) return false;
    const int to = move_to(m), us = p.side;
    const u64 ahead = front_span(bit(to), us);
    if (ahead & p.pieces[PAWN]) return false;
    return !(passed_mask[us][to] & pieces_of(p, us ^ 1, PAWN));
}

}  // namespace ostrevan
