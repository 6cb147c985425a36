// The tables and rules shared by every node search, the zero-window search and
// the quiescence search.
#include "search.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "clock.h"
#include "eval.h"
#include "geometry.h"
#include "input.h"
#include "output.h"
#include "search_internal.h"
#include "settings.h"

namespace tavrel {

move killers[KILLER_PLIES][2];
move check_killers[KILLER_PLIES][2];
int quiet_gain[2][8][64][64];
int move_number_margin[256];
int threat_margin[20];
const int exchange_unit[8] = {0, 2, 6, 7, 10, 19, 999, 0};

namespace {

// Rows 0 and 24 of the delta-pruning values; the rows between are interpolated
// with halves rounded up.
constexpr int DELTA_ROW0[7] = {0, 105, 390, 425, 620, 1180, 10000};
constexpr int DELTA_ROW24[7] = {0, 80, 350, 375, 500, 980, 10000};

struct delta_table {
    int v[25][8];
};
constexpr delta_table build_delta_table() {
    delta_table t{};
    for (int p = 0; p <= 24; ++p)
        for (int k = 0; k < 7; ++k) {
            // round(row0 + (row24 - row0) × p / 24), all values positive.
            const int scaled = DELTA_ROW0[k] * 24 + (DELTA_ROW24[k] - DELTA_ROW0[k]) * p;
            t.v[p][k] = (2 * scaled + 24) / 48;
        }
    return t;
}
constexpr delta_table DELTA = build_delta_table();

// Option values are any int: table entries are held where sums of a few of
// them with scores cannot overflow.
constexpr double MARGIN_LIMIT = 1e6;
int bounded_margin(double v) { return static_cast<int>(std::clamp(v, -MARGIN_LIMIT, MARGIN_LIMIT)); }

// Everything strictly in front of the squares of `b`, as `side`'s pawns advance.
u64 front_span(int side, u64 b) {
    return forward_fill(side, side == WHITE ? b << 8 : b >> 8);
}

// 1 when the move of a kind 0, 1 or 2 would leave its piece attacking the
// enemy king from the to square (sliders along an open line).
bool attacks_enemy_king_from(const position& pos, move m) {
    const int us = side_to_move(pos), them = us ^ 1;
    const u64 king = pos.pieces[them][KING];
    if (!king) return false;
    const int ksq = bit_scan_forward(king);
    const int from = move_from(m), to = move_to(m);
    const u64 occ = ((pos.pieces[WHITE][0] | pos.pieces[BLACK][0]) & ~bit(from)) | bit(to);
    const bool open_line = !(between[to][ksq] & occ);
    switch (kind_on(pos, us, from)) {
        case PAWN: return pawn_attack_set(us, bit(to)) & king;
        case KNIGHT: return knight_attacks[to] & king;
        case BISHOP: return (diagonal_rays[to] & king) && open_line;
        case ROOK: return (orthogonal_rays[to] & king) && open_line;
        case QUEEN: return (queen_rays[to] & king) && open_line;
        case KING: return king_attacks[to] & king;
        default: return false;
    }
}

// The best of a few fail-highs among the first moves of a very deep node.
// Returns 1 when more than two of them reach beta.
int multi_cut(position& pos, int beta, int depth, int ply, move hash_move, move excluded) {
    const killer_pair k = node_killers(killers, ply);
    move_picker picker;
    picker_init(pos, picker, PICK_ALL, hash_move, k.first, k.second, depth);
    position child;
    move tmp[2];
    int tries = 0, cuts = 0;
    while (const move m = picker_next(picker)) {
        if (!enter_move(pos, child, m, excluded)) continue;
        ++tries;
        const int v = -search_zw(child, 1 - beta, depth - MULTI_CUT_REDUCTION - 2, ply + 1, tmp, 0, 0);
        if (search_control.abort_flag) return 0;
        if (v >= beta) ++cuts;
        if (cuts >= MULTI_CUT_CUTS || tries >= MULTI_CUT_TRIES) break;
    }
    return cuts > 2;
}

}  // namespace

const int (&delta_piece_value)[25][8] = DELTA.v;

// ---- tables ----

void build_futility_margins(int margins[12]) {
    for (int k = 0; k < 12; ++k) margins[k] = static_cast<int>(50.0 * std::pow(1.2, k));
}

int move_number_margin_for(int k, int futility) {
    return -bounded_margin(std::trunc((std::sqrt(static_cast<double>(k)) - 3.0) * futility));
}

void build_move_number_margins(int futility) {
    for (int k = 0; k < 256; ++k) move_number_margin[k] = move_number_margin_for(k, futility);
}

int threat_margin_for(int k, int multiplier) {
    return bounded_margin(std::trunc(std::pow(static_cast<double>(k), 0.25) * multiplier + 0.5));
}

void build_threat_margins(int multiplier) {
    for (int k = 0; k < 20; ++k) threat_margin[k] = threat_margin_for(k, multiplier);
}

void clear_killers() {
    for (int p = 0; p < KILLER_PLIES; ++p) killers[p][0] = killers[p][1] = check_killers[p][0] = check_killers[p][1] = 0;
}

void reset_history_and_gains() {
    for (int s = 0; s < 2; ++s)
        for (int k = 0; k < 8; ++k)
            for (int sq = 0; sq < 64; ++sq) {
                history_good[s][k][sq] = 0;
                history_bad[s][k][sq] = 0;
                for (int to = 0; to < 64; ++to) quiet_gain[s][k][sq][to] = 20;
            }
}

// ---- rules ----

int repetition_score(int ply) {
    // The option stores any int; a draw is never scored as a mate.
    const int draw = std::clamp(settings.draw_score, -(MATE_BOUND - 1), MATE_BOUND - 1);
    return (ply % 2 == 0) ? draw : -draw;
}

int repeats_earlier_position(const position& node, const position& child) {
    const position* p = &node;
    for (int back = 1; p && back <= 41; ++back) {
        if (back % 2 == 0 && p->key == child.key) return 1;
        // A position set up from text, or reached by a null move, ends the line.
        if (p->last_move == 0) break;
        p = p->parent;
    }
    return 0;
}

u64 passed_zone(const position& pos) {
    const int us = side_to_move(pos), them = us ^ 1;
    const u64 half = us == WHITE ? 0xffffffff00000000ULL : 0x00000000ffffffffULL;
    const u64 pawns = pos.pieces[them][PAWN];
    const u64 reach = front_span(them, pawns | pawn_attack_set(them, pawns)) | pawn_attack_set(them, pawns);
    return half & ~reach;
}

int threat_estimate(const position& pos) {
    const int us = side_to_move(pos), them = us ^ 1;
    if (pos.pieces[them][PAWN] & relative_rank(them, 6)) return 15;
    int worst = 0;
    for (int kind = QUEEN; kind >= PAWN; --kind) {
        if (worst > kind) break;
        for (u64 b = pos.pieces[us][kind]; b; b &= b - 1) {
            const int sq = bit_scan_forward(b);
            const int loss = -see_swap(pos, us, sq, sq, 0, exchange_unit[kind]);
            worst = std::max(worst, loss);
        }
    }
    return std::min(worst, 19);
}

// The margins come from options that may hold any int: summed in 64 bits.
bool static_cut_unconditional(int e, int beta) {
    return e > static_cast<long long>(beta) + settings.selectivity_base_margin + 5LL * settings.selective_increment +
                   threat_margin[17];
}

bool static_cut_threat(int e, int beta, int depth, int threat) {
    return beta <= static_cast<long long>(e) - 10 - static_cast<long long>(settings.selective_increment) * (depth - 2) -
                       threat_margin[std::clamp(threat, 0, 19)];
}

int pv_extension(bool in_check, int replies, bool first_move, bool gives_check, bool passed_pawn_push, int exchange,
                 bool singular) {
    int x = 0;
    if (in_check) x = (replies < 3 ? 1 : 0) + (first_move ? 1 : 0);
    if (gives_check) x += 1;
    if (passed_pawn_push) x += 1;
    if (exchange >= 0) x += exchange == 0 ? 2 : 1;
    if (singular && x < 2) x += 1;
    return std::min(x, 2);
}

void score_text(int score, char* out) {
    if (std::abs(score) > MATE_BOUND) {
        const int n = score > 0 ? (SCORE_MATE - score) / 2 + 1 : -1 - (31999 - std::abs(score)) / 2;
        std::snprintf(out, SCORE_TEXT_SIZE, "mate %d", n);
    } else {
        std::snprintf(out, SCORE_TEXT_SIZE, "cp %d", score);
    }
}

void pv_to_text(const move* pv, char* out) {
    int len = 0;
    out[0] = '\0';
    for (int i = 0; i < PV_LENGTH && pv[i]; ++i) {
        char text[6];
        move_to_text(pv[i], text);
        len += std::snprintf(out + len, PV_TEXT_SIZE - len, "%s ", text);
    }
}

void write_info_line(int depth, double elapsed, u64 nodes, int score, const char* pv_text) {
    char score_buf[SCORE_TEXT_SIZE];
    score_text(score, score_buf);
    // Within the clock's resolution the elapsed time may read 0: count it as 1 ms.
    const double seconds = std::max(elapsed, 0.001);
    char line[PV_TEXT_SIZE + 160];
    std::snprintf(line, sizeof line, "info depth %d time %d nodes %llu score %s nps %llu pv %s\n", depth,
                  static_cast<int>(std::max(0.0, elapsed) * 1000.0), static_cast<unsigned long long>(nodes), score_buf,
                  static_cast<unsigned long long>(static_cast<double>(nodes) / seconds), pv_text);
    say(line);
}

int effective_multi_pv() { return std::clamp(settings.multi_pv, 1, 99); }

// ---- helpers shared by the node searches ----

namespace {

// The hard deadline, reached by the processor time of the search while its
// first iteration runs (see search_control_block::first_iteration).
bool deadline_reached(const search_control_block& sc) {
    if (sc.first_iteration) return clock_cpu_fine() - sc.cpu_start >= sc.hard_deadline - sc.search_start;
    return clock_now(cpu_time_flag) >= sc.hard_deadline;
}

}  // namespace

int poll_says_stop() {
    search_control_block& sc = search_control;
    if (sc.abort_flag) return 1;
    sc.poll_count = static_cast<int>(static_cast<unsigned>(sc.poll_count) + 1u);
    if ((sc.poll_count & sc.poll_mask) == 0 && !sc.polling_off) {
        uci_poll_input();
        if (!sc.pondering) {
            if (sc.abort_flag) return 1;
            if (sc.node_count >= sc.node_limit || deadline_reached(sc)) {
                sc.abort_flag = 1;
                return 1;
            }
        }
    }
    return 0;
}

bool make_legal(const position& pos, position& child, move m) {
    make_move(pos, child, m);
    const int us = side_to_move(pos);
    if (king_attacked(child, us)) {
        if (!search_control.abort_flag) --search_control.node_count;
        return false;
    }
    child.in_check = king_attacked(child, us ^ 1);
    return true;
}

int late_move_reduction(const u8 (&table)[25][128], int phase_index, int late_moves, int dd, const position& pos,
                        move m) {
    if (late_moves == 0 || dd < 6) return 0;
    const bool losing = dd / 2 > 5 && see(pos, m, 0) < 0;
    return table[phase_index][std::min(losing ? late_moves + 7 : late_moves, 127)];
}

bool skipped_under_promotion(const position& pos, move m) {
    if (move_kind(m) <= MK_PROMO_QUEEN) return false;
    return !(knight_attacks[move_to(m)] & pos.pieces[side_to_move(pos) ^ 1][KING]);
}

int count_legal_replies(const position& pos) {
    move_picker picker;
    picker_init(pos, picker, PICK_ALL, 0, 0, 0, 0);
    position child;
    int n = 0;
    while (const move m = picker_next(picker))
        if (make_legal(pos, child, m)) ++n;
    return n;
}

void update_killers(move (&table)[KILLER_PLIES][2], int ply, move m) {
    if (ply < 0 || ply >= KILLER_PLIES) return;
    if (table[ply][0] != m) {
        table[ply][1] = table[ply][0];
        table[ply][0] = m;
    }
}

void reward_cut_killers(bool in_check, const move_class& c, int ply, move m) {
    if (!in_check && c.quiet) update_killers(killers, ply, m);
    if (in_check && !c.capture_mark) update_killers(check_killers, ply, m);
}

bool child_searched(quiet_entry* quiets, int qi, int eval, const position& child) {
    // The gain is known only when the child was evaluated.
    if (qi >= 0 && child.static_eval != NO_EVAL) {
        quiets[qi].gain = -(eval + child.static_eval);
        quiets[qi].measured = 1;
    }
    return !search_control.abort_flag;
}

void update_history(int side, const quiet_entry* list, int best_index, int depth) {
    const u64 w = static_cast<u64>(depth / 2) * static_cast<u64>(depth / 2);
    auto over_limit = [](u64 good, u64 bad) {
        return settings.history_max_count < 0 || good + bad > static_cast<u64>(settings.history_max_count);
    };
    for (int i = 0; i <= best_index; ++i) {
        const quiet_entry& q = list[i];
        const int from = move_from(q.m), to = move_to(q.m);
        if (q.measured) {
            int& g = quiet_gain[side][q.kind][from][to];
            g = g < q.gain ? q.gain : g - 1;
        }
        u64& good = history_good[side][q.kind][to];
        u64& bad = history_bad[side][q.kind][to];
        (i == best_index ? good : bad) += w;
        if (over_limit(good, bad)) {
            good /= 2;
            bad /= 2;
        }
    }
}

// ---- the zero-window search ----

namespace {

// What the hash table knows of a zero-window node.
struct zw_entry {
    move hash_move = 0;
    int bound = 0;
    int score = 0;   // converted back for the node's ply
    int flag = 0;
};

// Probes the table (not while a move is excluded). True when the entry is deep
// enough and its bound settles the node: its score is then the result.
bool probe_zw(const position& pos, int beta, int depth, int ply, move excluded, zw_entry& out) {
    if (excluded) return false;
    const tt_entry* entry = tt_probe(tt, pos.key);
    if (!entry) return false;
    out.hash_move = entry->move;
    out.bound = entry->bound;
    out.score = tt_score_restore(entry->score, ply);
    out.flag = entry->flag;
    return entry->depth >= depth && tt_bound_cuts(out.bound, out.score, beta);
}

// Far ahead, out of check, and the other side lacks both a queen and a pawn
// about to promote: nothing is likely to turn the game, so search less.
bool far_ahead(const position& pos, int depth, int eval, bool in_check) {
    const int them = side_to_move(pos) ^ 1;
    return depth > 3 && !in_check && eval > 400 && !pos.pieces[them][QUEEN] &&
           !(pos.pieces[them][PAWN] & relative_rank(them, 6));
}

// The evaluation refined with the entry's bound.
int working_evaluation(int eval, const zw_entry& entry) {
    if (entry.bound == BOUND_EXACT) return entry.score;
    if (entry.bound == BOUND_LOWER) return std::max(eval, entry.score);
    if (entry.bound == BOUND_UPPER) return std::min(eval, entry.score);
    return eval;
}

enum class prune_outcome { go_on, fail_high, aborted };

// The null move, verified deep in the tree, and the multi-cut after it.
prune_outcome null_move_and_multi_cut(position& pos, int beta, int depth, int ply, int e, const zw_entry& entry,
                                      move excluded) {
    move tmp[2];
    if ((depth < MULTI_CUT_DEPTH || !settings.mc_exclusive) && e >= beta) {
        position child;
        make_move(pos, child, 0);
        const int v = -search_zw(child, 1 - beta, null_move_child_depth(depth, e, beta), ply + 1, tmp, 0, 1);
        if (search_control.abort_flag) return prune_outcome::aborted;
        if (std::abs(v) <= MATE_BOUND && v >= beta) {
            if (depth < 12) return prune_outcome::fail_high;
            const int verified = search_zw(pos, beta, depth - 10, ply, tmp, 0, 1);
            if (search_control.abort_flag) return prune_outcome::aborted;
            if (verified >= beta) return prune_outcome::fail_high;
        }
    }
    if (depth >= MULTI_CUT_DEPTH) {
        const int cut = multi_cut(pos, beta, depth, ply, entry.hash_move, excluded);
        if (search_control.abort_flag) return prune_outcome::aborted;
        if (cut) return prune_outcome::fail_high;
    }
    return prune_outcome::go_on;
}

// The pruning before any move is searched: near the leaves the static tests,
// deeper the null move and the multi-cut. Only out of check, away from mate
// scores, and when the node stands near or above beta (or the entry says so).
prune_outcome prune_before_moves(position& pos, int beta, int depth, int ply, int e, const zw_entry& entry,
                                 move excluded, bool in_check, int no_null) {
    if (!NULL_MOVE_ENABLED || no_null || in_check || std::abs(beta) > MATE_BOUND ||
        (e < beta - NULL_MOVE_MARGIN && entry.flag == 0))
        return prune_outcome::go_on;
    if (depth >= 6) return null_move_and_multi_cut(pos, beta, depth, ply, e, entry, excluded);
    if (static_cut_unconditional(e, beta)) return prune_outcome::fail_high;
    if (static_cut_threat(e, beta, depth, threat_estimate(pos))) return prune_outcome::fail_high;
    return prune_outcome::go_on;
}

// How a zero-window node walks its moves.
struct zw_moves {
    move_picker picker;
    killer_pair killers;
    int best_score = -SCORE_INFINITY;
    int legal = 0;
};

// The picker; close to the leaves a node far below beta looks only at
// captures and checks and keeps its evaluation as the score to beat.
void start_moves(position& pos, zw_moves& m, int beta, int depth, int eval, move hash_move, bool in_check, int ply) {
    m.killers = node_killers(in_check ? check_killers : killers, ply);
    const int futility_index = std::clamp(depth - 2, 0, 11);
    if (in_check) {
        picker_init(pos, m.picker, PICK_EVASIONS, hash_move, m.killers.first, m.killers.second, depth);
    } else if (depth < settings.futility_depth_limit && eval + 50 + settings.futility_margins[futility_index] < beta) {
        picker_init(pos, m.picker, PICK_TACTICAL_WINNING, hash_move, m.killers.first, m.killers.second, depth);
        m.best_score = eval;
        m.legal = 1;
    } else {
        picker_init(pos, m.picker, PICK_ALL, hash_move, m.killers.first, m.killers.second, depth);
    }
}

// What the node knows while it searches its moves.
struct zw_node {
    position& pos;
    int beta, depth, ply, eval, phase_index, replies;
    bool in_check;
    u64 zone;
    move hash_move;
};

struct zw_extension {
    int x = 0;
    bool no_reduce = false;
};

// The extension of a move (capped at 2) and whether it may be reduced or pruned.
zw_extension extend(const zw_node& n, const position& child, const move_class& c, move m) {
    zw_extension e;
    if (!settings.use_extensions) return e;
    if (n.in_check) {
        e.no_reduce = true;
        if (n.replies == 1) e.x = 1;
    }
    if (child.in_check) {
        e.no_reduce = true;
        e.x += 1;
    }
    if (n.depth > 8) {
        if (child.moving_kind == PAWN && (n.zone & bit(move_to(m)))) e.no_reduce = true;
        if (e.x == 0 && c.takes && move_kind(m) <= MK_DOUBLE_PUSH && !n.in_check && n.eval < n.beta &&
            n.eval + eval_piece_value[child.captured_kind] > n.beta && see(n.pos, m, 0) >= 0) {
            e.x = 1;
            e.no_reduce = true;
        }
    }
    e.x = std::min(e.x, 2);
    return e;
}

// Move-count, gain and futility pruning of a quiet move searched at `dd`,
// the `legal`-th legal move of the node. True when it is skipped.
bool prune_quiet_move(const zw_node& n, const position& child, move m, int dd, int legal) {
    const int plies = dd / 2;
    const int g = quiet_gain[side_to_move(n.pos)][child.moving_kind][move_from(m)][move_to(m)];
    const double g_pawns = g / 100.0;
    bool futility = false;
    if (plies < settings.pruning_depth_limit && plies == 1) {
        if (legal >= 2 && legal >= settings.hard_moves_one) return true;
        if (legal >= 2 && g_pawns < settings.hard_prune_threshold) return true;
        futility = true;
    } else if (plies < settings.pruning_depth_limit && plies == 2) {
        if (legal <= 1 || last_move_threat(child) != 0) futility = true;
        else if (legal >= settings.hard_moves_two) return true;
        else if (g_pawns < settings.hard_prune_threshold) return true;
        else futility = true;
    } else if (legal > 6 && plies >= 3 && plies <= 5) {
        if (last_move_threat(child) == 0 && g / 100 + n.eval + 4 * dd - 16 < n.beta) return true;
        futility = true;
    } else {
        futility = true;
    }
    if (!futility) return false;
    const int f = move_number_margin[std::min(legal, 255)] + n.eval + static_cast<int>(g / 100.0 * 100.0) +
                  settings.futility_margins[std::clamp(dd - 1, 0, 11)];
    return f < n.beta;
}

// The search of a move's child at `dd`: first reduced when the move is a late
// quiet one, then at full depth unless the reduced search already failed low.
// False when the search was stopped.
bool search_child(const zw_node& n, position& child, move m, int dd, const zw_extension& ext, bool tactical,
                  bool is_killer, int late_moves, int best_score, int legal, quiet_entry* quiets, int qi, int& v) {
    move tmp[2];
    int reduction = late_move_reduction(lmr_nonpv_table, n.phase_index, late_moves, dd, n.pos, m);
    if (n.eval < n.beta) reduction = static_cast<int>(reduction * 0.75 + 0.5);
    if (settings.lmr_enabled && !ext.no_reduce && dd >= 6 && best_score > -31901 && legal > 1 && reduction > 1 &&
        !tactical && !is_killer && (dd > 9 || last_move_threat(child) == 0)) {
        v = -search_zw(child, 1 - n.beta, reduced_depth(dd, reduction), n.ply + 1, tmp, 0, 0);
        if (!child_searched(quiets, qi, n.eval, child)) return false;
        if (v < n.beta) return true;
    }
    v = -search_zw(child, 1 - n.beta, dd - 2, n.ply + 1, tmp, 0, 0);
    return child_searched(quiets, qi, n.eval, child);
}

// Keeps the result in the table (not while a move is excluded): a lower bound
// with the move that failed high, else an upper bound.
void store_zw(const position& pos, int beta, int depth, int ply, int best_score, move best_move, int store_flag,
              move excluded) {
    if (excluded) return;
    if (best_score >= beta)
        tt_store(tt, pos.key, depth, tt_score_adjust(best_score, ply), BOUND_LOWER, best_move, store_flag);
    else
        tt_store(tt, pos.key, depth, tt_score_adjust(best_score, ply), BOUND_UPPER, 0, 0);
}

}  // namespace

int search_zw(position& pos, int beta, int depth, int ply, move best[2], move excluded, int no_null) {
    best[0] = 0;
    best[1] = 0;
    if (poll_says_stop()) return 0;
    if (ply >= MAX_PLY) return evaluate(pos);
    const int phase_index = std::clamp(pos.phase, 0, 24);
    if (depth < 2) return search_quiesce(pos, beta - 1, beta, 0, ply, best);

    const int us = side_to_move(pos);
    const bool in_check = pos.in_check != 0;

    zw_entry entry;
    if (probe_zw(pos, beta, depth, ply, excluded, entry)) return entry.score;

    const int eval = evaluate(pos);
    pos.static_eval = eval;
    if (far_ahead(pos, depth, eval, in_check)) depth -= 2;

    const int e = working_evaluation(eval, entry);
    switch (prune_before_moves(pos, beta, depth, ply, e, entry, excluded, in_check, no_null)) {
        case prune_outcome::aborted: return 0;
        case prune_outcome::fail_high: return beta;
        case prune_outcome::go_on: break;
    }

    zw_moves moves;
    start_moves(pos, moves, beta, depth, eval, entry.hash_move, in_check, ply);
    const zw_node node{pos,
                       beta,
                       depth,
                       ply,
                       eval,
                       phase_index,
                       (in_check && depth >= 18) ? count_legal_replies(pos) : 10,
                       in_check,
                       passed_zone(pos),
                       entry.hash_move};

    quiet_entry quiets[MAX_MOVES];
    int quiet_count = 0;
    int fail_high_quiet = -1;
    int store_flag = 0;
    int late_moves = 0;
    int& best_score = moves.best_score;
    int& legal = moves.legal;
    position child;

    while (const move m = picker_next(moves.picker)) {
        if (!enter_move(pos, child, m, excluded)) continue;
        ++legal;
        const entered_move em = look_at_move(pos, child, m, quiets, quiet_count);
        const move_class& c = em.c;
        int v;

        if (em.repeats) {
            v = repetition_score(ply);
        } else {
            const zw_extension ext = extend(node, child, c, m);
            const int dd = depth + ext.x;
            const bool is_killer = m == moves.killers.first || m == moves.killers.second;
            if (!c.tactical && !ext.no_reduce && !is_killer) ++late_moves;
            if (!c.tactical && dd < settings.futility_depth_limit && !ext.no_reduce && m != entry.hash_move &&
                !in_check && !child.in_check && best_score > -31901 && prune_quiet_move(node, child, m, dd, legal))
                continue;
            if (!search_child(node, child, m, dd, ext, c.tactical, is_killer, late_moves, best_score, legal, quiets,
                              em.quiet_index, v))
                return 0;
        }

        if (v > best_score) {
            best_score = v;
            if (v >= beta) {
                best[0] = m;
                if (!in_check && c.quiet) fail_high_quiet = em.quiet_index;
                reward_cut_killers(in_check, c, ply, m);
                store_flag = 1;
                break;
            }
        }
    }

    if (search_control.abort_flag) return 0;
    if (legal == 0) best_score = in_check ? ply - SCORE_MATE : 0;
    if (fail_high_quiet >= 0) update_history(us, quiets, fail_high_quiet, depth);
    store_zw(pos, beta, depth, ply, best_score, best[0], store_flag, excluded);
    return best_score;
}

// ---- the quiescence search ----

int search_quiesce(position& pos, int alpha, int beta, int depth, int ply, move best[2]) {
    best[0] = 0;
    best[1] = 0;
    if (poll_says_stop()) return 0;
    if (ply >= MAX_PLY) return evaluate(pos);
    const bool null_window = beta == alpha + 1;
    const int them = side_to_move(pos) ^ 1;
    const bool in_check = pos.in_check != 0;

    move hash_move = 0;
    if (depth > -11) {
        if (const tt_entry* entry = tt_probe(tt, pos.key)) {
            hash_move = entry->move;
            const int score = tt_score_restore(entry->score, ply);
            if (null_window && entry->depth >= depth && tt_bound_cuts(entry->bound, score, beta)) return score;
        }
    }

    const int eval = evaluate(pos);
    pos.static_eval = eval;
    if (depth < -59 && !in_check) return eval;

    move_picker picker;
    int best_score;
    bool checks_stage = false;
    if (in_check) {
        const killer_pair k = node_killers(check_killers, ply);
        picker_init(pos, picker, PICK_EVASIONS, hash_move, k.first, k.second, depth);
        best_score = -SCORE_INFINITY;
    } else {
        if (eval >= beta) return eval;
        alpha = std::max(alpha, eval);
        best_score = eval;
        int kind = PICK_CAPTURES;
        if (depth == 0 && QUIESCE_CHECKS) {
            kind = null_window ? PICK_TACTICAL_WINNING : PICK_TACTICAL;
            checks_stage = true;
        }
        picker_init(pos, picker, kind, 0, 0, 0, depth);
    }

    const int phase_index = std::clamp(pos.phase, 0, 24);
    const int last_from = move_from(pos.last_move);
    position child;
    move tmp[2];
    int searched = 0;

    while (const move m = picker_next(picker)) {
        const int to = move_to(m), mk = move_kind(m);
        if (mk > MK_PROMO_QUEEN) continue;
        const bool takes = (pos.pieces[them][0] & bit(to)) != 0;
        if (in_check) {
            // Quiet evasions that lose material, once a score is in hand.
            if (QUIESCE_PRUNING && !takes && mk <= MK_DOUBLE_PUSH && best_score > -31901 && see(pos, m, 0) < 0) continue;
        } else {
            if (QUIESCE_PRUNING && mk <= MK_EN_PASSANT && !attacks_enemy_king_from(pos, m) &&
                alpha > eval + DELTA_MARGIN + delta_piece_value[phase_index][kind_on(pos, them, to)]) {
                if (!search_control.abort_flag) ++search_control.node_count;
                continue;
            }
            // Deep in the capture sequence only the recapture of the last mover's square goes on.
            if (depth < -14 && to != last_from) continue;
        }
        if (!make_legal(pos, child, m)) continue;
        if (checks_stage && !takes && (mk == MK_NORMAL || mk == MK_DOUBLE_PUSH || mk == MK_CASTLING) &&
            !child.in_check)
            continue;
        ++searched;
        const int v = -search_quiesce(child, -beta, -alpha, depth - 2, ply + 1, tmp);
        if (search_control.abort_flag) return 0;
        if (v > best_score) {
            best_score = v;
            if (v > alpha) {
                alpha = v;
                best[0] = m;
                if (v >= beta) break;
            }
        }
    }

    if (in_check && searched == 0) best_score = ply - SCORE_MATE;
    if (null_window) {
        const int store_depth = depth == 0 ? 0 : -2;
        if (best_score < beta)
            tt_store(tt, pos.key, store_depth, tt_score_adjust(best_score, ply), BOUND_UPPER, 0, 0);
        else
            tt_store(tt, pos.key, store_depth, tt_score_adjust(best_score, ply), BOUND_LOWER, best[0], 0);
    }
    return best_score;
}

}  // namespace tavrel
