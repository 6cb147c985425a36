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

int search_pv(position& pos, int alpha, int beta, int depth, int ply, move pv[PV_LENGTH]) {
    int best_score = -SCORE_INFINITY;
    const int phase_index = std::clamp(pos.phase, 0, 24);
    pv[0] = 0;
    if (poll_says_stop()) return 0;
    if (ply >= MAX_PLY) return evaluate(pos);
    if (depth < 2) return search_quiesce(pos, alpha, beta, 0, ply, pv);
    pv[0] = 0;
    const int alpha_as_called = alpha;
    const int us = side_to_move(pos);
    const bool in_check = pos.in_check != 0;

    // The hash entry never cuts here; a deep enough one gives the move to try first.
    move hash_move = 0;
    int hash_score = 0;
    if (const tt_entry* entry = tt_probe(tt, pos.key)) {
        if (entry->depth >= depth - 6) {
            hash_move = entry->move;
            hash_score = tt_score_restore(entry->score, ply);
        }
    }
    const int eval = evaluate(pos);
    pos.static_eval = eval;

    // Internal iterative deepening finds a first move when the table has none.
    if (!hash_move && depth >= 10) {
        move tmp[PV_LENGTH];
        hash_score = search_pv(pos, alpha, beta, depth - 4, ply, tmp);
        if (search_control.abort_flag) return 0;
        hash_move = tmp[0];
    }

    const killer_pair k = node_killers(in_check ? check_killers : killers, ply);
    move_picker picker;
    picker_init(pos, picker, in_check ? PICK_EVASIONS : PICK_ALL, hash_move, k.first, k.second, depth);
    const u64 zone = passed_zone(pos);
    const int replies = (in_check && depth / 2 > 2) ? count_legal_replies(pos) : 10;

    quiet_entry quiets[MAX_MOVES];
    int quiet_count = 0;
    int best_quiet = -1;
    int searched = 0;
    int late_moves = 0;
    position child;
    move child_pv[PV_LENGTH];
    move tmp[2];

    while (const move m = picker_next(picker)) {
        if (!enter_move(pos, child, m, 0)) continue;
        ++searched;
        child_pv[0] = 0;
        const entered_move em = look_at_move(pos, child, m, quiets, quiet_count);
        const move_class& c = em.c;
        const bool takes = c.takes, tactical = c.tactical;
        const int from = move_from(m), to = move_to(m), mk = move_kind(m);
        const int qi = em.quiet_index;
        int v;

        if (em.repeats) {
            v = repetition_score(ply);
        } else {
            const int kind = child.moving_kind;

            int x = 0;
            bool no_reduce = false;
            if (settings.use_extensions) {
                const bool passed_push = kind == PAWN && (zone & bit(to));
                const int exchange = (takes && mk <= MK_DOUBLE_PUSH && !in_check) ? see(pos, m, 0) : -1;
                no_reduce = in_check || child.in_check || passed_push || exchange >= 0;
                bool singular = false;
                const int partial = pv_extension(in_check, replies, searched == 1, child.in_check, passed_push,
                                                 exchange, false);
                if (partial < 2 && m == hash_move && depth >= SINGULAR_DEPTH) {
                    const int sv = search_zw(pos, hash_score - SINGULAR_MARGIN, depth / 2, ply, tmp, m, 0);
                    if (search_control.abort_flag) return 0;
                    singular = sv < hash_score - SINGULAR_MARGIN;
                }
                x = pv_extension(in_check, replies, searched == 1, child.in_check, passed_push, exchange, singular);
            }
            const int dd = depth + x;

            // A quiet move of a piece that stands en prise is not reduced.
            if (!tactical && dd < 10 && see(pos, make_move_word(from, from), 0) < 0) no_reduce = true;

            const bool is_killer = m == k.first || m == k.second;
            if (!tactical && !no_reduce && !is_killer) ++late_moves;
            const int reduction = late_move_reduction(lmr_pv_table, phase_index, late_moves, dd, pos, m);

            if (searched == 1) {
                v = -search_pv(child, -beta, -alpha, dd - 2, ply + 1, child_pv);
                if (!child_searched(quiets, qi, eval, child)) return 0;
            } else {
                bool done = false;
                if (settings.lmr_enabled && !no_reduce && dd >= 6 && reduction > 1 && best_score > -31901 &&
                    !tactical && (dd > 9 || last_move_threat(child) == 0)) {
                    v = -search_zw(child, -alpha, reduced_depth(dd, reduction), ply + 1, tmp, 0, 0);
                    if (!child_searched(quiets, qi, eval, child)) return 0;
                    done = v <= alpha;
                }
                if (!done) {
                    v = -search_zw(child, -alpha, dd - 2, ply + 1, tmp, 0, 0);
                    if (!child_searched(quiets, qi, eval, child)) return 0;
                    if (v > alpha) {
                        v = -search_pv(child, -beta, -alpha, dd - 2, ply + 1, child_pv);
                        if (!child_searched(quiets, qi, eval, child)) return 0;
                    }
                }
            }
        }

        if (v > best_score) {
            best_score = v;
            // The best quiet move earns the history credit even when the node
            // fails low: it was still the one most worth trying first.
            if (qi >= 0) best_quiet = qi;
            if (v > alpha) {
                alpha = v;
                join_pv(pv, m, child_pv);
                if (v >= beta) {
                    reward_cut_killers(in_check, c, ply, m);
                    break;
                }
            }
        }
    }

    if (search_control.abort_flag) return 0;
    if (searched == 0) best_score = in_check ? ply - SCORE_MATE : 0;
    if (best_quiet >= 0) update_history(us, quiets, best_quiet, depth);
    const int stored = tt_score_adjust(best_score, ply);
    if (best_score <= alpha_as_called) tt_store(tt, pos.key, depth, stored, BOUND_UPPER, 0, 0);
    else if (best_score >= beta) tt_store(tt, pos.key, depth, stored, BOUND_LOWER, pv[0], 0);
    else tt_store(tt, pos.key, depth, stored, BOUND_EXACT, pv[0], 0);
    return best_score;
}

int search_root(position& pos, int depth, int alpha, int beta, move pv[PV_LENGTH], const char* search_moves) {
    int best_score = -SCORE_INFINITY;
    search_control_block& sc = search_control;
    if (sc.abort_flag) return 0;
    std::vector<std::string> words;
    {
        std::string text = search_moves ? search_moves : "";
        std::vector<char> buffer(text.begin(), text.end());
        buffer.push_back('\0');
        std::vector<char*> pointers(buffer.size() / 2 + 2);
        const int n = split_words(buffer.data(), pointers.data(), static_cast<int>(pointers.size()) - 1);
        words.assign(pointers.begin(), pointers.begin() + n);
    }
    const bool currmove_reports = depth / 2 > 5 && !quiet_flag && clock_now(cpu_time_flag) - sc.search_start > 0.25;
    sc.best_move_changes = 0;
    pv[0] = 0;

    const int us = side_to_move(pos), them = us ^ 1;
    const bool first_iteration = depth / 2 == 1;
    if (first_iteration) {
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
        // Only a short clock cuts the first iteration. Until a move is searched
        // whole, the first move the search may take stands as the line, so that
        // even a search cut at its first poll answers with a move.
        pv[0] = first_listed_root_move(words);
        pv[1] = 0;
    }
    if (poll_says_stop()) return 0;
    const u64 zone = passed_zone(pos);
    const int multi_pv = effective_multi_pv();

    int searched = 0;
    move child_pv[PV_LENGTH];
    char text[6];
    for (int i = 0; i < root_count; ++i) {
        if (sc.abort_flag) return 0;
        const move m = root_list[i].m;
        make_move(pos, root_child, m);
        move_to_text(m, text);
        if (!listed(words, m)) continue;
        if (king_attacked(root_child, us)) {
            if (!sc.abort_flag) --sc.node_count;
            continue;
        }
        root_child.in_check = king_attacked(root_child, them);
        ++searched;
        if (currmove_reports && multi_pv == 1) {
            char line[64];
            std::snprintf(line, sizeof line, "info currmove %s currmovenumber %d\n", text, searched);
            say(line);
        }
        child_pv[0] = 0;
        int v;
        if (repeats_earlier_position(pos, root_child)) {
            v = repetition_score(0);
        } else {
            int x = 0;
            if (settings.use_extensions) {
                const int to = move_to(m), mk = move_kind(m);
                const bool pawn = root_child.moving_kind == PAWN;
                if (root_child.in_check) x += 2;
                if (pawn && (zone & bit(to))) x += 2;
                if (x == 0 && !pawn && (pos.pieces[them][0] & bit(to)) && mk <= MK_DOUBLE_PUSH && !pos.in_check &&
                    see(pos, m, 0) >= 0)
                    x += 1;
            }
            const int d = depth - 2 + x;
            if (first_iteration) {
                v = -search_pv(root_child, -SCORE_INFINITY, SCORE_INFINITY, d, 1, child_pv);
            } else if (searched == 1) {
                v = -search_pv(root_child, -beta, -alpha, d, 1, child_pv);
            } else {
                v = -search_zw(root_child, -alpha, d, 1, child_pv, 0, 0);
                if (v > alpha && !sc.abort_flag) v = -search_pv(root_child, -beta, -alpha, d, 1, child_pv);
            }
            if (sc.abort_flag) return 0;
        }
        if (first_iteration) root_list[i].score = v;

        if (v > best_score) {
            best_score = v;
            join_pv(pv, m, child_pv);
            ++sc.best_move_changes;
            if (multi_pv < 2 && depth / 2 > 4) {
                char pv_text[PV_TEXT_SIZE];
                pv_to_text(pv, pv_text);
                write_info_line(depth / 2, elapsed_since_start(), sc.node_count, v, pv_text);
            }
        }
        alpha = std::max(alpha, v);
        if (v >= beta) break;
    }
    if (sc.abort_flag) return 0;

    if (first_iteration) {
        // Best first; each entry is exchanged with every later one that scores higher.
        for (int i = 0; i < root_count; ++i)
            for (int j = i + 1; j < root_count; ++j)
                if (root_list[j].score > root_list[i].score) std::swap(root_list[i], root_list[j]);
        sc.easy_move = easy_move_of(root_list, root_count);
    } else if (pv[0]) {
        for (int i = 0; i < root_count; ++i)
            if (root_list[i].m == pv[0]) {
                const root_move front = root_list[i];
                for (int j = i; j > 0; --j) root_list[j] = root_list[j - 1];
                root_list[0] = front;
                break;
            }
    }
    if (searched == 0) best_score = pos.in_check ? -SCORE_MATE : 0;
    return best_score;
}

}  // namespace tavrel
