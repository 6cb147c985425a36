/*
 * Runs the search from the root: a book answer when one applies, otherwise a root list built once
 * and iterative deepening from depth 1 to 127 that stops when thinking_status becomes ABORTED.
 * Each iteration makes passes over the root moves through root_pass and search_root_move. A fail
 * low widens alpha and a fail high widens beta, each in steps of 24 times a doubling factor.
 * Between iterations the moves are reordered by the nodes each took, with the best move placed
 * first. The file-scope root_pv and the shared search_info carry the best line, scores and time
 * state from one iteration to the next.
 */
#include "think.h"

#include <algorithm>
#include <unistd.h>

#include "attacks.h"
#include "book.h"
#include "clock.h"
#include "eval.h"
#include "options.h"
#include "picker.h"
#include "output.h"
#include "search.h"
#include "search_info.h"
#include "tt.h"

namespace ostrevan {

packed_move searchmoves_list[MAX_MOVES];

namespace {

pv_line root_pv;

u64 elapsed() { return now_ms() - search_info.start_time; }

void grow_soft_limit(u64 amount) {
    SearchInfo& si = search_info;
    si.soft_limit = std::min(si.soft_limit + amount, si.hard_limit);
}

// Makes m the best move, with root_pv as m followed by the child's line; the ponder move is the
// line's second move, or 0 when the line has one move.
void take_best(packed_move m, const pv_line& child) {
    pv_update(child, m, root_pv);
    search_info.best_move = m;
    search_info.ponder_move = root_pv.length > 1 ? root_pv.moves[1] : 0;
}

struct root_state {
    i32 alpha, beta;
    i32 window_alpha;   // the pass's lower bound before moves raise alpha
    int high_steps = 0, low_steps = 0;
    // easy_level starts at 2 only at depth 8; easy_tests lowers it whenever a later move comes
    // within the margin, and search_root copies what remains to search_info.easy_move.
    int easy_level = 0;
};

// Easy-move tests of a later root move: true when the move keeps its test score.
bool easy_tests(position& p, root_state& rs, int s, bool check, pv_line& child, i32& score) {
    SearchInfo& si = search_info;
    bool tested = false;
    // Level 2 tests the move against alpha - 150, level 1 against alpha - 60;
    // a move that reaches the bound lowers the level by one.
    for (const int level : {2, 1}) {
        // Both levels can run for one move, because reaching the level-2 bound drops the level to
        // 1. With alpha 40, the level-2 test is a null window at -110; a score of -200 keeps level
        // 2, so the function returns true and -200 stands as the move's score.
        if (rs.easy_level != level && si.easy_move != level) continue;
        const i32 margin = level == 2 ? 150 : 60;
        tested = true;
        score = -search_zw(p, margin - rs.alpha, s, check, child, false);
        if (score > rs.alpha - margin) {
            if (rs.easy_level == level) rs.easy_level = level - 1;
            if (si.easy_move == level) si.easy_move = level - 1;
        }
    }
    return tested && (rs.easy_level > 0 || si.easy_move > 0);
}

void currmove_line(packed_move m, int n) {
    if (elapsed() > 10000) send_message(TO_STDOUT, "info currmove %s currmovenumber %d\n", move_to_text(m), n);
}

// A root move scored at or above beta: widen beta until the score falls inside.
i32 resolve_fail_high(position& p, root_state& rs, packed_move m, int n, int depth, int d, bool check, pv_line& child,
                      i32 score) {
    SearchInfo& si = search_info;
    const packed_move kept_best = si.best_move, kept_ponder = si.ponder_move;
    const pv_line kept_pv = root_pv;
    do {
        if (n > 1) si.best_changed = 1, si.easy_move = 0;
        // The move is recorded as best before each wider search, so an abort in mid-widening still
        // leaves it as the answer.
        take_best(m, child);
        if (depth >= 8) print_pv_info(root_pv, depth, rs.window_alpha, rs.beta, score);
        ++rs.high_steps;
        // Beta rises by 48, 96, 192 and so on: from 56 it goes to 104, 200 and 392, then to 776,
        // which aspiration_high turns into INF.
        rs.beta = aspiration_high(rs.beta + 24 * (1 << std::min(rs.high_steps, 20)));
        score = -search_pv(d, child, -rs.beta, -rs.alpha, p, check);
    } while (score >= rs.beta && search_info.thinking_status != ABORTED);
    // A wider window can show the score to be at or below alpha. The move is then searched with a
    // full window, and if it does not beat the iteration's best, the best move, ponder move and
    // line saved on entry come back.
    if (score <= rs.alpha && search_info.thinking_status != ABORTED) {
        score = -search_pv(d, child, -INF, INF, p, check);
        if (score <= si.iteration_best && search_info.thinking_status != ABORTED) {
            si.best_move = kept_best, si.ponder_move = kept_ponder, root_pv = kept_pv;
            if (depth >= 8) print_pv_info(root_pv, depth, rs.window_alpha, rs.beta, si.iteration_best);
        }
    }
    return score;
}

i32 search_root_move(position& p, root_state& rs, packed_move m, int n, int depth, u64 cands, pv_line& child) {
    SearchInfo& si = search_info;
    // A move judged drawn takes the draw score of the side to move, with no search and an empty
    // child line.
    if (move_is_draw(m, p)) {
        child.length = 0;
        return draw_score[p.side];
    }
    const bool check = move_gives_check(p, m, cands);
    const int d = check ? depth : depth - 1;
    // Only quiet, non-checking moves that are neither castles nor passed-pawn pushes get the
    // lmr_pv reduction.
    const bool reducible = !check && !move_is_tactical(m) && !move_is_castle(m) && !is_passed_pawn_push(p, m);
    undo_record u;
    make_move(p, u, m);
    i32 score;
    if (si.iteration_best == -INF || rs.alpha < -INF) {
        score = -search_pv(d, child, -rs.beta, -rs.alpha, p, check);
    } else {
        // Later moves are searched with a null window, first at the depth reduced by lmr_pv (depth
        // and move number capped at 63), then at full depth if that beats alpha, and then with the
        // full window if they still beat it.
        const int s = reducible ? d - lmr_pv[std::min(depth, 63)][std::min(n, 63)] : d;
        if (!easy_tests(p, rs, s, check, child, score)) {
            score = -search_zw(p, -rs.alpha, s, check, child, false);
            if (score > rs.alpha && s < d && si.thinking_status != ABORTED)
                score = -search_zw(p, -rs.alpha, d, check, child, false);
            if (score > rs.alpha && si.thinking_status != ABORTED) {
                si.re_search = 1;
                currmove_line(m, n);
                score = -search_pv(d, child, -rs.beta, -rs.alpha, p, check);
                si.re_search = 0;
            }
        }
    }
    // This must run before unmake_move, since resolve_fail_high searches from the position after
    // m.
    if (score >= rs.beta && si.thinking_status != ABORTED)
        score = resolve_fail_high(p, rs, m, n, depth, d, check, child, score);
    unmake_move(p, u);
    return score;
}

// One pass over the root moves; true when some move raised alpha.
bool root_pass(position& p, move_list& list, root_state& rs, int depth, u64 cands, i32& top_nodes) {
    SearchInfo& si = search_info;
    const i32 alpha_in = rs.alpha;
    rs.window_alpha = rs.alpha;
    list.next = 0;
    int n = 0;
    pv_line child;
    while (const packed_move m = pick_root_move(list)) {
        ++n;
        const int slot = list.next - 1;
        const u64 nodes_before = si.nodes;
        currmove_line(m, n);
        const i32 score = search_root_move(p, rs, m, n, depth, cands, child);
        if (si.thinking_status == ABORTED) break;
        // The move's ordering score becomes the nodes it took in units of 8192, so 1,638,400 nodes
        // give 200; top_nodes keeps the largest value for search_root.
        list.moves[slot].score = i32((si.nodes - nodes_before) / 8192);
        top_nodes = std::max(top_nodes, list.moves[slot].score);
        // A score above alpha raises alpha. A score above the pass's best but still at or below
        // alpha only updates the best, so the pass still counts as a fail low.
        if (score > si.iteration_best) {
            si.iteration_best = score;
            take_best(m, child);
            if (n > 1) si.best_changed = 1, si.easy_move = 0;
            rs.alpha = std::max(rs.alpha, score);
        }
    }
    return rs.alpha > alpha_in;
}

void root_time_decisions(int depth) {
    SearchInfo& si = search_info;
    if (si.thinking_status != THINKING && si.thinking_status != PONDERING) return;
    const bool thinking = si.thinking_status == THINKING;
    if (!si.time_is_limited) {
        if (si.depth_is_limited && depth >= si.depth_limit && thinking) si.thinking_status = ABORTED;
        return;
    }
    const u64 spent = elapsed();
    // An easy move stops the search after allotted / 8 at level 2 or allotted / 4 at level 1: with
    // 8000 ms allotted, that is 1000 ms or 2000 ms.
    if (si.easy_move > 0 && thinking && spent >= si.allotted / (4 * u64(si.easy_move))) {
        si.thinking_status = ABORTED;
    } else if (depth >= 8 && (si.root_moves == 1 || si.mate_iterations >= 3)) {
        if (thinking) si.thinking_status = ABORTED;
    } else if (spent >= si.allotted / 2) {
        // Past half the allotted time, a score 30 or more below the last iteration adds (drop -
        // 20) / 10 half-allotments, so a drop of 50 adds three. A changed best move adds one, and
        // otherwise a thinking search stops.
        if (si.iteration_best <= si.last_score - 30)
            grow_soft_limit(u64((si.last_score - si.iteration_best - 20) / 10) * (si.allotted / 2));
        else if (si.best_changed)
            grow_soft_limit(si.allotted / 2);
        else if (thinking)
            si.thinking_status = ABORTED;
    }
}

void search_root(position& p, move_list& list, i32 alpha, i32 beta, int depth) {
    SearchInfo& si = search_info;
    root_state rs{alpha, beta, alpha};
    // The easy-move tests start only at depth 8, with a window not near a lost mate score and less
    // than an eighth of the allotted time spent.
    if (depth == 8 && alpha >= -31999 && si.time_is_limited && elapsed() < si.allotted / 8) rs.easy_level = 2;
    p.ply = 0;
    static_eval_at[0] = -INF;
    si.iteration_best = -INF;
    si.iteration_depth = depth;
    si.best_changed = si.re_search = 0;
    const u64 cands = discovered_check_candidates(p.side, p);
    send_message(TO_STDOUT, "info depth %d\n", depth);
    i32 top_nodes = 0;
    // Each failed-low pass lowers alpha by 24 times 2 to the step count, clears the best score and
    // repeats. The loop ends when a pass raises alpha, the search aborts, or alpha is already
    // -INF.
    while (!root_pass(p, list, rs, depth, cands, top_nodes) && si.thinking_status != ABORTED && rs.alpha > -INF) {
        si.best_changed = 1;
        if (depth >= 8) print_pv_info(root_pv, depth, rs.alpha, rs.beta, si.iteration_best);
        ++rs.low_steps;
        rs.alpha = aspiration_low(rs.alpha - 24 * (1 << std::min(rs.low_steps, 20)));
        si.iteration_best = -INF;
    }
    if (rs.easy_level > 0) si.easy_move = rs.easy_level;
    for (int i = 0; i < list.count; ++i)
        if (list.moves[i].move == si.best_move) list.moves[i].score = top_nodes + 1024;
    if (si.iteration_best > MATE_BOUND) ++si.mate_iterations;
    root_time_decisions(depth);
    if (si.iteration_best == -INF) {
        if (si.thinking_status == ABORTED) return;
        send_message(TO_DUMP, "SearchInfo.thinking_status != ABORTED Failure!\n");
        dump_position(p);
        return;
    }
    si.score_before_last = si.last_score;
    si.last_score = si.iteration_best;
    store_pv_in_tt(p, root_pv, depth);
    if (depth >= 8 || si.thinking_status == ABORTED)
        print_pv_info(root_pv, depth, rs.window_alpha, rs.beta, si.iteration_best);
}

bool book_answers(position& p) {
    SearchInfo& si = search_info;
    // The book is used only for a non-ponder search with own_book set, while hist_index is at most
    // book_move_limit and the position is not a repetition.
    if (si.thinking_status != THINKING || !options->own_book) return false;
    if (p.hist_index > options->book_move_limit || position_is_repetition(p)) return false;
    const packed_move m = book_probe(p);
    if (!m) return false;
    si.best_move = m;
    si.ponder_move = 0;
    return true;
}

void build_root_list(position& p, move_list& list) {
    SearchInfo& si = search_info;
    const tt_entry* e = tt_probe(p.key);
    list.hash_move = e ? tt_move(*e) : 0;
    if (!list.hash_move) grow_soft_limit(si.allotted / 2);
    list.killer1 = killer1_at[0];
    list.killer2 = killer2_at[0];
    list.pinned = pinned_pieces(p, p.side);
    list.next = 0;
    if (si.moves_are_limited) {
        list.count = 0;
        for (int i = 0; i < MAX_MOVES - 1 && searchmoves_list[i]; ++i) list_push(list, searchmoves_list[i]);
    } else {
        generate_legal_moves(p, list, si.depth_is_limited && si.depth_limit == 128);
    }
    score_root_moves(list);
}

// After the last iteration: stop at once, or wait for the GUI's word.
void finish_search() {
    SearchInfo& si = search_info;
    if ((si.depth_is_limited || si.time_is_limited) && si.thinking_status == THINKING) {
        send_message(TO_GUI, "info string max depth, but can stop ");
        if (si.depth_is_limited) send_message(TO_GUI, " depth limited %d\n", si.depth_limit);
        if (si.time_is_limited) send_message(TO_GUI, " time limited\n");
        si.thinking_status = ABORTED;
        return;
    }
    send_message(TO_GUI, "info string Waiting for stop, quit, or ponderhit\n");
    // Polls input every millisecond until the status becomes ABORTED, or THINKING, which also ends
    // the wait.
    while (si.thinking_status != ABORTED) {
        // A ponder search that has finished has nothing more to add once the
        // ponder move is played: answer at once.
        if (si.thinking_status == THINKING) {
            si.thinking_status = ABORTED;
            break;
        }
        if (input_poll) input_poll();
        usleep(1000);
    }
}

}  // namespace

// Bounds beyond 500 either way open that side of the window fully: 520 becomes INF and -600
// becomes -INF.
i32 aspiration_low(i32 x) { return std::abs(x) > 500 ? -INF : x; }
i32 aspiration_high(i32 x) { return std::abs(x) > 500 ? INF : x; }

void print_pv_info(const pv_line& pv, int depth, i32 alpha, i32 beta, i32 score) {
    SearchInfo& si = search_info;
    const u64 now = now_ms();
    si.last_info_time = now;
    const u64 spent = now - si.start_time;
    send_message(TO_STDOUT, "info depth %d ", depth);
    if (std::abs(score) <= 32371) {
        if (score >= beta) send_message(TO_STDOUT, "score cp %d lowerbound ", score);
        else if (score > alpha) send_message(TO_STDOUT, "score cp %d ", score);
        else send_message(TO_STDOUT, "score cp %d upperbound ", score);
    } else {
        // Mate scores count moves from INF: 32499 gives mate 1, 32497 gives mate 2, and -32498
        // gives mate -1.
        send_message(TO_STDOUT, "score mate %d ", score > 0 ? (32501 - score) / 2 : -(score + 32500) / 2);
    }
    send_message(TO_STDOUT, "time %llu ", static_cast<unsigned long long>(spent));
    send_message(TO_STDOUT, "nodes %llu ", static_cast<unsigned long long>(si.nodes));
    send_message(TO_STDOUT, "hashfull %d ", tt_hashfull());
    if (spent > 10) send_message(TO_STDOUT, "nps %llu ", static_cast<unsigned long long>(si.nodes * 1000 / spent));
    send_message(TO_STDOUT, "pv ");
    for (int i = 0; i < pv.length; ++i) send_message(TO_STDOUT, "%s ", move_to_text(pv.moves[i]));
    send_message(TO_STDOUT, "\n");
}

void store_pv_in_tt(position& p, const pv_line& pv, int depth) {
    undo_record undo[MAX_PLY + 1];
    int made = 0;
    for (int i = 0; i < pv.length && i < MAX_PLY; ++i) {
        // Each move of the line is stored with an open window, so only its move and depth are
        // written, the depth one less at each ply and never below 0.
        tt_store(p.key, pv.moves[i], depth, -INF, INF);
        make_move(p, undo[made++], pv.moves[i]);
        if (depth > 0) --depth;
    }
    while (made > 0) unmake_move(p, undo[--made]);
}

void think(position& p) {
    SearchInfo& si = search_info;
    if (book_answers(p)) return;
    si.easy_move = 0;
    // Advances the table's age, so entries untouched in this search grow older and are replaced
    // sooner.
    tt_new_search(tt_current_age());
    static move_list list;
    build_root_list(p, list);
    if (list.count == 0) {
        send_message(TO_LOG | TO_DUMP, "info string No legal moves found!\n");
        dump_position(p);
        return;
    }
    si.root_moves = list.count;
    root_pv.length = 0;
    for (int depth = 1; depth <= 127; ++depth) {
        i32 alpha = -INF, beta = INF;
        // From depth 6, each iteration starts with a window of 16 either side of the last score.
        if (depth >= 6) alpha = aspiration_low(si.last_score - 16), beta = aspiration_high(si.last_score + 16);
        search_root(p, list, alpha, beta, depth);
        if (si.thinking_status == ABORTED) break;
    }
    // A ponder or infinite search cut short by its node limit still answers
    // only on "stop" or "ponderhit".
    if (si.held_status) si.thinking_status = si.held_status, si.held_status = 0;
    if (si.thinking_status != ABORTED) finish_search();
    // Stopped before any root move was searched (a "stop" or a node limit in
    // the first iteration): answer with the first move of the ordered list.
    if (!si.best_move) si.best_move = list.moves[0].move;
}

}  // namespace ostrevan
