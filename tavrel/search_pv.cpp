// The principal-variation search and the root search.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "clock.h"
#include "eval.h"
#include "lmr.h"
#include "output.h"
#include "search.h"
#include "search_internal.h"
#include "settings.h"
#include "text.h"

namespace tavrel {

root_move root_list[MAX_MOVES];
int root_count;

namespace {

// The child of the root move being searched.
position root_child;

// `pv` = `m` followed by `child_pv`, the last entry forced to 0.
void join_pv(move* pv, move m, const move* child_pv) {
    pv[0] = m;
    int i = 0;
    for (; i < PV_LENGTH - 2 && child_pv[i]; ++i) pv[i + 1] = child_pv[i];
    pv[i + 1] = 0;
    pv[PV_LENGTH - 1] = 0;
}

double elapsed_since_start() { return std::max(0.0, clock_now(cpu_time_flag) - search_control.search_start); }

bool listed(const std::vector<std::string>& words, move m) {
    char text[6];
    move_to_text(m, text);
    return std::find(words.begin(), words.end(), text) != words.end();
}

// The first move of the root list that the search-move words name; 0 when none.
move first_listed_root_move(const std::vector<std::string>& words) {
    for (int i = 0; i < root_count; ++i)
        if (listed(words, root_list[i].m)) return root_list[i].m;
    return 0;
}

}  // namespace

move easy_move_of(const root_move* list, int count) {
    // A single legal move is the clearest case of all: more search cannot
    // change the answer, so the easy-move stop may save the clock for later.
    if (count == 1) return list[0].m;
    if (count >= 2 && list[1].score < list[0].score - 150) return list[0].m;
    return 0;
}

// ---- the PV search ----

namespace {

// What the hash table gives a PV node: never a cut, but from a deep enough
// entry the move to try first and its score.
struct pv_entry {
    move hash_move = 0;
    int hash_score = 0;
};

pv_entry probe_pv(const position& pos, int depth, int ply) {
    pv_entry out;
    if (const tt_entry* entry = tt_probe(tt, pos.key)) {
        if (entry->depth >= depth - 6) {
            out.hash_move = entry->move;
            out.hash_score = tt_score_restore(entry->score, ply);
        }
    }
    return out;
}

// Internal iterative deepening: a shallower search of the node finds a first
// move when the table has none. False when the search was stopped.
bool deepen_for_first_move(position& pos, int alpha, int beta, int depth, int ply, pv_entry& entry) {
    if (entry.hash_move || depth < 10) return true;
    move tmp[PV_LENGTH];
    entry.hash_score = search_pv(pos, alpha, beta, depth - 4, ply, tmp);
    if (search_control.abort_flag) return false;
    entry.hash_move = tmp[0];
    return true;
}

// What a PV node knows while it searches its moves.
struct pv_node {
    position& pos;
    int depth, ply, eval, phase_index, replies;
    bool in_check;
    u64 zone;
    pv_entry entry;
    killer_pair killers;
};

// What the node has settled about a move before its search.
struct pv_move {
    int dd = 0;              // the depth with the extension
    bool no_reduce = false;
    int reduction = 0;       // the late-move reduction R
};

// The extension of a move (capped at 2) and whether it may be reduced. The
// hash move may be singular: the node searched without it falls clearly
// short of its hash score. False when that search was stopped.
bool extend_pv(const pv_node& n, const position& child, const move_class& c, move m, bool first_move, pv_move& pm) {
    pm.dd = n.depth;
    if (!settings.use_extensions) return true;
    const bool passed_push = child.moving_kind == PAWN && (n.zone & bit(move_to(m)));
    const int exchange = (c.takes && move_kind(m) <= MK_DOUBLE_PUSH && !n.in_check) ? see(n.pos, m, 0) : -1;
    pm.no_reduce = n.in_check || child.in_check || passed_push || exchange >= 0;
    bool singular = false;
    const int partial = pv_extension(n.in_check, n.replies, first_move, child.in_check, passed_push, exchange, false);
    if (partial < 2 && m == n.entry.hash_move && n.depth >= SINGULAR_DEPTH) {
        move tmp[2];
        const int bar = n.entry.hash_score - SINGULAR_MARGIN;
        const int v = search_zw(n.pos, bar, n.depth / 2, n.ply, tmp, m, 0);
        if (search_control.abort_flag) return false;
        singular = v < bar;
    }
    pm.dd += pv_extension(n.in_check, n.replies, first_move, child.in_check, passed_push, exchange, singular);
    return true;
}

// The late-move count and reduction of a move. A quiet move of a piece that
// stands en prise is not reduced; it may have to run.
void count_late_move(const pv_node& n, const move_class& c, move m, int& late_moves, pv_move& pm) {
    if (!c.tactical && pm.dd < 10 && see(n.pos, make_move_word(move_from(m), move_from(m)), 0) < 0)
        pm.no_reduce = true;
    const bool is_killer = m == n.killers.first || m == n.killers.second;
    if (!c.tactical && !pm.no_reduce && !is_killer) ++late_moves;
    pm.reduction = late_move_reduction(lmr_pv_table, n.phase_index, late_moves, pm.dd, n.pos, m);
}

// A late quiet move that is first searched at a reduced depth.
bool reduced_first(const position& child, const pv_move& pm, bool tactical, int best_score) {
    return settings.lmr_enabled && !pm.no_reduce && pm.dd >= 6 && pm.reduction > 1 && best_score > -31901 &&
           !tactical && (pm.dd > 9 || last_move_threat(child) == 0);
}

// The search of a move's child: the first move with the full window; any
// other with a null window (reduced first when it is a late quiet move, and
// done when that fails low), searched again with the full window when it
// beats alpha. Every search measures the gain of a quiet move. False when the
// search was stopped.
bool search_pv_child(const pv_node& n, position& child, const pv_move& pm, const move_class& c, bool first_move,
                     int alpha, int beta, int best_score, quiet_entry* quiets, int qi, move* child_pv, int& v) {
    const int next = n.ply + 1;
    if (first_move) {
        v = -search_pv(child, -beta, -alpha, pm.dd - 2, next, child_pv);
        return child_searched(quiets, qi, n.eval, child);
    }
    move tmp[2];
    if (reduced_first(child, pm, c.tactical, best_score)) {
        v = -search_zw(child, -alpha, reduced_depth(pm.dd, pm.reduction), next, tmp, 0, 0);
        if (!child_searched(quiets, qi, n.eval, child)) return false;
        if (v <= alpha) return true;
    }
    v = -search_zw(child, -alpha, pm.dd - 2, next, tmp, 0, 0);
    if (!child_searched(quiets, qi, n.eval, child)) return false;
    if (v <= alpha) return true;
    v = -search_pv(child, -beta, -alpha, pm.dd - 2, next, child_pv);
    return child_searched(quiets, qi, n.eval, child);
}

// Keeps the result: an upper bound when nothing reached alpha, a lower bound
// with the move that reached beta, else the exact score with the best move.
void store_pv(const position& pos, int depth, int ply, int best_score, int alpha_as_called, int beta, move best) {
    const int stored = tt_score_adjust(best_score, ply);
    if (best_score <= alpha_as_called) tt_store(tt, pos.key, depth, stored, BOUND_UPPER, 0, 0);
    else if (best_score >= beta) tt_store(tt, pos.key, depth, stored, BOUND_LOWER, best, 0);
    else tt_store(tt, pos.key, depth, stored, BOUND_EXACT, best, 0);
}

}  // namespace

int search_pv(position& pos, int alpha, int beta, int depth, int ply, move pv[PV_LENGTH]) {
    const int phase_index = std::clamp(pos.phase, 0, 24);
    pv[0] = 0;
    if (poll_says_stop()) return 0;
    if (ply >= MAX_PLY) return evaluate(pos);
    if (depth < 2) return search_quiesce(pos, alpha, beta, 0, ply, pv);
    const int alpha_as_called = alpha;
    const bool in_check = pos.in_check != 0;

    pv_entry entry = probe_pv(pos, depth, ply);
    const int eval = evaluate(pos);
    pos.static_eval = eval;
    if (!deepen_for_first_move(pos, alpha, beta, depth, ply, entry)) return 0;

    const pv_node node{pos,
                       depth,
                       ply,
                       eval,
                       phase_index,
                       (in_check && depth / 2 > 2) ? count_legal_replies(pos) : 10,
                       in_check,
                       passed_zone(pos),
                       entry,
                       node_killers(in_check ? check_killers : killers, ply)};
    move_picker picker;
    picker_init(pos, picker, in_check ? PICK_EVASIONS : PICK_ALL, entry.hash_move, node.killers.first,
                node.killers.second, depth);

    int best_score = -SCORE_INFINITY;
    quiet_entry quiets[MAX_MOVES];
    int quiet_count = 0;
    int best_quiet = -1;
    int searched = 0;
    int late_moves = 0;
    position child;
    move child_pv[PV_LENGTH];

    while (const move m = picker_next(picker)) {
        if (!enter_move(pos, child, m, 0)) continue;
        const bool first_move = ++searched == 1;
        child_pv[0] = 0;
        const entered_move em = look_at_move(pos, child, m, quiets, quiet_count);
        int v;
        if (em.repeats) {
            v = repetition_score(ply);
        } else {
            pv_move pm;
            if (!extend_pv(node, child, em.c, m, first_move, pm)) return 0;
            count_late_move(node, em.c, m, late_moves, pm);
            if (!search_pv_child(node, child, pm, em.c, first_move, alpha, beta, best_score, quiets, em.quiet_index,
                                 child_pv, v))
                return 0;
        }

        if (v > best_score) {
            best_score = v;
            // The best quiet move earns the history credit even when the node
            // fails low: it was still the one most worth trying first.
            if (em.quiet_index >= 0) best_quiet = em.quiet_index;
            if (v > alpha) {
                alpha = v;
                join_pv(pv, m, child_pv);
                if (v >= beta) {
                    reward_cut_killers(in_check, em.c, ply, m);
                    break;
                }
            }
        }
    }

    if (search_control.abort_flag) return 0;
    if (searched == 0) best_score = in_check ? ply - SCORE_MATE : 0;
    if (best_quiet >= 0) update_history(side_to_move(pos), quiets, best_quiet, depth);
    store_pv(pos, depth, ply, best_score, alpha_as_called, beta, pv[0]);
    return best_score;
}

// ---- the root search ----

namespace {

// The words of the search-move text.
std::vector<std::string> search_move_words(const char* search_moves) {
    std::string text = search_moves ? search_moves : "";
    std::vector<char> buffer(text.begin(), text.end());
    buffer.push_back('\0');
    std::vector<char*> pointers(buffer.size() / 2 + 2);
    const int n = split_words(buffer.data(), pointers.data(), static_cast<int>(pointers.size()) - 1);
    return std::vector<std::string>(pointers.begin(), pointers.begin() + n);
}

// The first iteration's root list: the legal moves in the generator's order,
// each scored 0 (an illegal one takes its node back off the counter). The
// node count of the search starts after it.
void build_root_list(position& pos) {
    search_control_block& sc = search_control;
    const int us = side_to_move(pos);
    move list[MAX_MOVES];
    const int n = generate_moves(pos, list);
    root_count = 0;
    for (int i = 0; i < n; ++i) {
        make_move(pos, root_child, list[i]);
        if (king_attacked(root_child, us)) {
            if (!sc.abort_flag) --sc.node_count;
            continue;
        }
        root_list[root_count++] = root_move{list[i], 0};
    }
    sc.node_count = 0;
}

// Makes root move `m` into the root child. False when it is not searched:
// the search-move words leave it out, or it is illegal (its node is then
// taken back off the counter).
bool enter_root_move(position& pos, move m, const std::vector<std::string>& words) {
    const int us = side_to_move(pos);
    make_move(pos, root_child, m);
    if (!listed(words, m)) return false;
    if (king_attacked(root_child, us)) {
        if (!search_control.abort_flag) --search_control.node_count;
        return false;
    }
    root_child.in_check = king_attacked(root_child, us ^ 1);
    return true;
}

void report_currmove(move m, int number) {
    char text[6];
    move_to_text(m, text);
    char line[64];
    std::snprintf(line, sizeof line, "info currmove %s currmovenumber %d\n", text, number);
    say(line);
}

// The extension of a root move (made into the root child): 2 for a check, 2
// for a pawn entering the passed zone, and otherwise 1 for a capture by a
// piece that does not lose the exchange.
int root_extension(const position& pos, move m, u64 zone) {
    if (!settings.use_extensions) return 0;
    const int to = move_to(m);
    const bool pawn = root_child.moving_kind == PAWN;
    int x = 0;
    if (root_child.in_check) x += 2;
    if (pawn && (zone & bit(to))) x += 2;
    if (x == 0 && !pawn && (pos.pieces[side_to_move(pos) ^ 1][0] & bit(to)) && move_kind(m) <= MK_DOUBLE_PUSH &&
        !pos.in_check && see(pos, m, 0) >= 0)
        x += 1;
    return x;
}

// The score of the root child searched at `d`. The first iteration gives
// every move the full window, so that each gets a true score to order the
// list by; later the first move gets the window, any other a null window and
// the window again when it beats alpha.
int search_root_child(int d, bool first_iteration, bool first_move, int alpha, int beta, move* child_pv) {
    if (first_iteration) return -search_pv(root_child, -SCORE_INFINITY, SCORE_INFINITY, d, 1, child_pv);
    if (first_move) return -search_pv(root_child, -beta, -alpha, d, 1, child_pv);
    const int v = -search_zw(root_child, -alpha, d, 1, child_pv, 0, 0);
    if (v <= alpha || search_control.abort_flag) return v;
    return -search_pv(root_child, -beta, -alpha, d, 1, child_pv);
}

// A new best root move: its line, one more change of mind, and (with a single
// line wanted, from depth 5 on) the line reported.
void take_new_best(move* pv, move m, const move* child_pv, int depth, int v, int multi_pv) {
    join_pv(pv, m, child_pv);
    ++search_control.best_move_changes;
    if (multi_pv < 2 && depth / 2 > 4) {
        char pv_text[PV_TEXT_SIZE];
        pv_to_text(pv, pv_text);
        write_info_line(depth / 2, elapsed_since_start(), search_control.node_count, v, pv_text);
    }
}

// After a whole iteration: the first sorts the root list best first (each
// entry exchanged with every later one that scores higher) and names the
// easy move; a later one brings its best move to the front, the others
// keeping their order.
void order_root_list(bool first_iteration, move best) {
    if (first_iteration) {
        for (int i = 0; i < root_count; ++i)
            for (int j = i + 1; j < root_count; ++j)
                if (root_list[j].score > root_list[i].score) std::swap(root_list[i], root_list[j]);
        search_control.easy_move = easy_move_of(root_list, root_count);
        return;
    }
    if (!best) return;
    for (int i = 0; i < root_count; ++i)
        if (root_list[i].m == best) {
            const root_move front = root_list[i];
            for (int j = i; j > 0; --j) root_list[j] = root_list[j - 1];
            root_list[0] = front;
            return;
        }
}

}  // namespace

int search_root(position& pos, int depth, int alpha, int beta, move pv[PV_LENGTH], const char* search_moves) {
    search_control_block& sc = search_control;
    if (sc.abort_flag) return 0;
    const std::vector<std::string> words = search_move_words(search_moves);
    const bool currmove_reports = depth / 2 > 5 && !quiet_flag && clock_now(cpu_time_flag) - sc.search_start > 0.25;
    sc.best_move_changes = 0;
    pv[0] = 0;

    const bool first_iteration = depth / 2 == 1;
    if (first_iteration) {
        build_root_list(pos);
        // Only a short clock cuts the first iteration. Until a move is searched
        // whole, the first move the search may take stands as the line, so that
        // even a search cut at its first poll answers with a move.
        pv[0] = first_listed_root_move(words);
        pv[1] = 0;
    }
    if (poll_says_stop()) return 0;
    const u64 zone = passed_zone(pos);
    const int multi_pv = effective_multi_pv();

    int best_score = -SCORE_INFINITY;
    int searched = 0;
    move child_pv[PV_LENGTH];
    for (int i = 0; i < root_count; ++i) {
        if (sc.abort_flag) return 0;
        const move m = root_list[i].m;
        if (!enter_root_move(pos, m, words)) continue;
        ++searched;
        if (currmove_reports && multi_pv == 1) report_currmove(m, searched);
        child_pv[0] = 0;
        int v;
        if (repeats_earlier_position(pos, root_child)) {
            v = repetition_score(0);
        } else {
            const int d = depth - 2 + root_extension(pos, m, zone);
            v = search_root_child(d, first_iteration, searched == 1, alpha, beta, child_pv);
            if (sc.abort_flag) return 0;
        }
        if (first_iteration) root_list[i].score = v;
        if (v > best_score) {
            best_score = v;
            take_new_best(pv, m, child_pv, depth, v, multi_pv);
        }
        alpha = std::max(alpha, v);
        if (v >= beta) break;
    }
    if (sc.abort_flag) return 0;

    order_root_list(first_iteration, pv[0]);
    if (searched == 0) best_score = pos.in_check ? -SCORE_MATE : 0;
    return best_score;
}

}  // namespace tavrel
