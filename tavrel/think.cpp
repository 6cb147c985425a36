#include "think.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "book.h"
#include "clock.h"
#include "eval.h"
#include "input.h"
#include "lmr.h"
#include "movegen.h"
#include "output.h"
#include "search.h"
#include "settings.h"
#include "tt.h"

namespace tavrel {

char best_move_text[6] = "ZZZZ";
char ponder_move_text[6] = "";

namespace {

// 1 until a search has run with a hash table: until then every search also
// resets the history and gain tables and builds the reduction tables.
int first_search = 1;

// Deepest iteration: the handler never asks for more than 100.
constexpr int MAX_ITERATIONS = 100;
// The node searches poll the input every 2048 entries; on a short clock every
// 256, so that a search overruns its deadline by little.
constexpr int POLL_MASK = 2047;
constexpr int SHORT_CLOCK_POLL_MASK = 255;
// Seconds of budget from which the game record's file work, a fraction of a
// millisecond, is done before the search rather than after its answer.
constexpr double RECORD_BEFORE_SEARCH_BUDGET = 1.0;

struct pv_slot {
    int score;
    int time_ms;
    u64 nodes;
    move pv[PV_LENGTH];
};

double now() { return clock_now(cpu_time_flag); }

// The texts of the legal moves of `root`, each followed by a blank.
std::string legal_move_texts(const position& root) {
    move list[MAX_MOVES];
    const int n = generate_moves(root, list);
    std::string out;
    position child;
    for (int i = 0; i < n; ++i) {
        make_move(root, child, list[i]);
        if (attack_map_in_check(child, side_to_move(root))) continue;
        char text[6];
        move_to_text(list[i], text);
        out += text;
        out += ' ';
    }
    return out;
}

bool has_words(const std::string& text) { return text.find_first_not_of(" \t\r\n") != std::string::npos; }

// Takes the word `word` out of the blank-separated list `list`.
void remove_word(std::string& list, const char* word) {
    std::string out;
    size_t i = 0;
    while (i < list.size()) {
        const size_t start = list.find_first_not_of(' ', i);
        if (start == std::string::npos) break;
        size_t end = list.find(' ', start);
        if (end == std::string::npos) end = list.size();
        const std::string w = list.substr(start, end - start);
        if (w != word) out += w + ' ';
        i = end;
    }
    list = out;
}

// The answer so far: the first move of `pv` ("ZZZZ" without one) and the
// reply expected after it (empty without one).
void take_answer_from(const move* pv) {
    std::strcpy(best_move_text, "ZZZZ");
    ponder_move_text[0] = '\0';
    if (!pv[0]) return;
    move_to_text(pv[0], best_move_text);
    if (pv[1]) move_to_text(pv[1], ponder_move_text);
}

// Everything the searches need fresh before the first iteration: the control
// flags, the margin tables and the killers; on the first search of the process
// also the history and gain tables, the reduction tables and the hash table;
// and the root's incremental sums, which a position set up from text lacks.
// The first iteration runs unpolled, so that it always ends with a result,
// unless the clock is too short to wait for it.
void prepare_search(position& root, std::string& search_moves, bool short_clock) {
    search_control_block& sc = search_control;
    sc.polling_off = short_clock ? 0 : 1;
    sc.poll_mask = short_clock ? SHORT_CLOCK_POLL_MASK : POLL_MASK;
    sc.stop_after_iteration = 0;
    build_futility_margins(settings.futility_margins);
    sc.abort_flag = 0;
    clear_killers();

    if (!has_words(search_moves)) search_moves = legal_move_texts(root);

    build_move_number_margins(settings.move_number_futility);
    if (first_search) {
        reset_history_and_gains();
        lmr_tables_init();
    }
    build_threat_margins(settings.selective_threat_multiplier);
    root.pst_sum = compute_pst_sum(root);
    root.phase = compute_phase(root);

    if (tt.buckets) {
        if (first_search) {
            tt_clear(tt);
            first_search = 0;
        }
        tt.generation = (tt.generation + 1) % 256;
    }
}

// Starts the clock of the search: the hard deadline in the search control
// record, and the soft limits of the stop rules.
time_plan start_clock(int max_depth, double budget, double time_cap) {
    search_control_block& sc = search_control;
    const time_plan plan = plan_times(now(), max_depth, budget, time_cap);
    sc.search_start = plan.start;
    sc.hard_deadline = plan.hard_deadline;
    sc.first_iteration = 1;
    sc.cpu_start = clock_cpu_fine();
    return plan;
}

// One root search at `depth` that ends inside its window: started in `w`, then
// widened after each fail high or fail low, and once fully open when the score
// jumps to the other side. The result stands unless the search was aborted.
int search_in_window(position& root, int depth, window w, move* pv, const std::string& moves) {
    const search_control_block& sc = search_control;
    int v = search_root(root, depth, w.alpha, w.beta, pv, moves.c_str());
    if (!sc.abort_flag && v >= w.beta) {
        while (!sc.abort_flag && v >= w.beta) {
            w = widen_after_fail_high(v, w);
            v = search_root(root, depth, w.alpha, w.beta, pv, moves.c_str());
        }
        if (!sc.abort_flag && v <= w.alpha) v = search_root(root, depth, -SCORE_INFINITY, SCORE_INFINITY, pv, moves.c_str());
    } else if (!sc.abort_flag && v <= w.alpha) {
        while (!sc.abort_flag && v <= w.alpha) {
            w = widen_after_fail_low(v, w);
            v = search_root(root, depth, w.alpha, w.beta, pv, moves.c_str());
        }
        if (!sc.abort_flag && v >= w.beta) v = search_root(root, depth, -SCORE_INFINITY, SCORE_INFINITY, pv, moves.c_str());
    }
    return v;
}

// Iteration `k`: one slot per principal variation asked for, each searching
// the moves the slots before it did not take. Returns the number of slots
// filled; `aborted` tells whether the search was stopped inside it.
int run_iteration(position& root, int k, const std::string& all_moves, const int* history, pv_slot* slots,
                  double start, bool& aborted) {
    const search_control_block& sc = search_control;
    const int depth = 2 * k + (settings.add_half_ply ? 1 : 0);
    const int multi_pv = effective_multi_pv();
    std::string current = all_moves;
    int filled = 0;
    aborted = false;
    for (int p = 0; p < multi_pv && (p == 0 || k > 1); ++p) {
        window w{-SCORE_INFINITY, SCORE_INFINITY};
        if (k >= 5 && multi_pv <= 1) w = aspiration_window(history[k - 1], history[k - 2], history[k - 3]);
        move pv[PV_LENGTH];
        const int v = search_in_window(root, depth, w, pv, current);
        if (sc.abort_flag) {
            aborted = true;
            // Only a short clock cuts the first iteration: the line of the best
            // move searched whole so far, or the first move taken up, is still
            // a better answer than none.
            if (k == 1 && p == 0 && pv[0]) {
                std::copy(pv, pv + PV_LENGTH, slots[0].pv);
            }
            break;
        }
        pv_slot& slot = slots[p];
        slot.score = v;
        std::copy(pv, pv + PV_LENGTH, slot.pv);
        slot.time_ms = static_cast<int>(std::max(0.01, now() - start) * 1000.0);
        slot.nodes = sc.node_count;
        ++filled;
        // A line without a move leaves nothing to take out of the list.
        if (!pv[0]) break;
        char text[6];
        move_to_text(pv[0], text);
        remove_word(current, text);
        if (!has_words(current)) break;
    }
    return filled;
}

// With more than one slot: the slots best first, one "info multipv" line each.
void report_slots(pv_slot* slots, int filled, int k) {
    if (filled <= 1) return;
    const u64 nodes = search_control.node_count;
    for (int i = 0; i < filled; ++i)
        for (int j = i + 1; j < filled; ++j)
            if (slots[j].score > slots[i].score) std::swap(slots[i], slots[j]);
    for (int i = 0; i < filled; ++i) {
        const pv_slot& s = slots[i];
        char text[PV_TEXT_SIZE];
        pv_to_text(s.pv, text);
        const double seconds = s.time_ms / 1000.0 + 0.0001;
        char line[PV_TEXT_SIZE + 200];
        std::snprintf(line, sizeof line, "info multipv %d score cp %d depth %d time %d nodes %llu nps %llu pv %s\n",
                      i + 1, s.score, k, s.time_ms, static_cast<unsigned long long>(nodes),
                      static_cast<unsigned long long>(static_cast<double>(nodes) / seconds), text);
        say(line);
    }
}

// The report of a completed iteration, in the log and on standard output.
void report_iteration(int k, double start, int score, const char* pv_text) {
    const double e = std::max(0.01, now() - start);
    const u64 nodes = search_control.node_count;
    log_printf("%5d  %8.1f  %12llu  %8.1f  %7.2f   %s\n", k, e, static_cast<unsigned long long>(nodes),
               static_cast<double>(nodes) / 1000.0 / e, score / 100.0, pv_text);
    write_info_line(k, e, nodes, score, pv_text);
}

// The stop rules after a completed iteration, in order. The time rules mark
// the search as done even while pondering, so that it answers at the first
// iteration end after "ponderhit".
bool stop_after(int k, int max_depth, int score, const time_plan& plan) {
    search_control_block& sc = search_control;
    const double t = now();
    if (sc.stop_after_iteration && !sc.pondering) return true;
    const bool easy = k >= 7 && sc.easy_move && t >= plan.t_easy;
    const bool stable = t > plan.t_stable && sc.best_move_changes == 1;
    const bool unstable = t > plan.t_unstable && sc.best_move_changes > 1;
    if (easy || stable || unstable) {
        sc.stop_after_iteration = 1;
        if (!sc.pondering) return true;
    }
    return std::abs(score) >= MATE_BOUND || k >= max_depth;
}

// Deepens iteration by iteration until a stop rule holds or the search is
// aborted; the answer (best_move_text, ponder_move_text) follows the last
// completed iteration. Returns that iteration's score.
int deepen(position& root, int max_depth, const std::string& all_moves, const time_plan& plan) {
    search_control_block& sc = search_control;
    static pv_slot slots[99];
    int history[MAX_ITERATIONS + 1] = {};
    slots[0].score = 0;
    slots[0].pv[0] = 0;
    int score = 0;
    for (int k = 1; k <= MAX_ITERATIONS; ++k) {
        char line[32];
        std::snprintf(line, sizeof line, "info depth %d\n", k);
        say(line);
        bool aborted = false;
        const int filled = run_iteration(root, k, all_moves, history, slots, plan.start, aborted);
        history[k] = slots[0].score;
        report_slots(slots, filled, k);

        // The first slot's line is the result so far.
        take_answer_from(slots[0].pv);
        if (slots[0].pv[0] != sc.easy_move) sc.easy_move = 0;
        score = slots[0].score;
        if (aborted) {
            log_printf("search aborted\n");
            break;
        }
        char pv_text[PV_TEXT_SIZE];
        pv_to_text(slots[0].pv, pv_text);
        report_iteration(k, plan.start, score, pv_text);
        if (stop_after(k, max_depth, score, plan)) break;
        sc.polling_off = 0;
        sc.first_iteration = 0;
    }
    return score;
}

// Pondering, or a search with no depth limit of its own ("infinite", a node
// limit): look at the input once, then hold the answer back while pondering,
// until "ponderhit" or "stop".
void wait_while_pondering(int max_depth) {
    const search_control_block& sc = search_control;
    if (!sc.pondering && max_depth != MAX_ITERATIONS) return;
    uci_poll_input();
    while (!sc.abort_flag && sc.pondering) {
        usleep(100);
        uci_poll_input();
    }
}

// The "bestmove" line (with the expected reply when there is one), the game
// record and the log.
void answer() {
    if (log_is_open()) {
        const double rate = pawn_hash_probes ? 100.0 * static_cast<double>(pawn_hash_hits) / static_cast<double>(pawn_hash_probes) : 0.0;
        log_printf("\nEtable statistics: %12llu hits  %12llu probes   Rate = %8.3f percent\n",
                   static_cast<unsigned long long>(pawn_hash_hits), static_cast<unsigned long long>(pawn_hash_probes), rate);
    }
    char line[128];
    const unsigned long long nodes = search_control.node_count;
    if (ponder_move_text[0]) {
        std::snprintf(line, sizeof line, "info nodes %llu\nbestmove %s ponder %s\n", nodes, best_move_text, ponder_move_text);
        say(line);
        pgn_note_game("", best_move_text);
        log_printf("%s", line);
    } else {
        log_printf("bestmove %s\n", best_move_text);
        pgn_note_game("", best_move_text);
        std::snprintf(line, sizeof line, "info nodes %llu\nbestmove %s\n", nodes, best_move_text);
        say(line);
    }
}

}  // namespace

window aspiration_window(int s1, int s2, int s3) {
    const int delta = std::max(16, (std::abs(s1 - s2) + std::abs(s2 - s3)) / 2 + 16);
    return {std::max(s1 - delta, -SCORE_INFINITY), std::min(s1 + delta, SCORE_INFINITY)};
}

window widen_after_fail_high(int v, window w) {
    const double beta = v - 1 + 1.5 * (w.beta - w.alpha);
    return {std::max(v - 1, -SCORE_INFINITY), static_cast<int>(std::min(std::trunc(beta), double{SCORE_INFINITY}))};
}

window widen_after_fail_low(int v, window w) {
    const double alpha = v + 1 - 1.5 * (w.beta - w.alpha);
    return {static_cast<int>(std::max(std::trunc(alpha), double{-SCORE_INFINITY})), std::min(v + 1, SCORE_INFINITY)};
}

double hard_deadline_for(double start, double budget, double time_cap) {
    const double span = 4 * budget;
    return start + (time_cap > 0 ? std::min(span, time_cap) : span);
}

time_plan plan_times(double start, int max_depth, double budget, double time_cap) {
    const double hard = hard_deadline_for(start, budget, time_cap);
    if (max_depth <= 0) return {start, hard, hard, hard, hard};
    // A capped search (a fixed time per move, a clock's share) may end an
    // iteration early by the soft rules, but none of them waits past the cap.
    auto soft = [&](double share) { return std::min(start + share * budget, hard); };
    return {start, hard, soft(0.064), soft(0.65), soft(2.5)};
}

int think(position& root, const char* search_moves, const search_limits& limits) {
    const int max_depth = std::min(limits.max_depth, MAX_ITERATIONS);
    // A search with time to spare (pondering, no clock, or a second or more)
    // first brings the game record up to date, so that it holds the last
    // move while the engine thinks; a shorter one leaves that to the write
    // right after its answer.
    if (search_control.pondering || limits.budget >= RECORD_BEFORE_SEARCH_BUDGET) pgn_write_pending();
    std::string all_moves = search_moves ? search_moves : "";
    prepare_search(root, all_moves, limits.short_clock);
    const time_plan plan = start_clock(max_depth, limits.budget, limits.time_cap);

    log_board(root);
    log_printf("DEPTH      TIME         NODES      KNPS    SCORE   PRINCIPAL VARIATION\n");
    log_printf("-----  --------  ------------  --------  -------   -------------------------------------------------\n");

    const move none[1] = {0};
    take_answer_from(none);
    int score = 0;
    if (const move book = book_probe(root)) {
        const move line[2] = {book, 0};
        take_answer_from(line);
    } else {
        score = deepen(root, max_depth, all_moves, plan);
    }
    log_printf("Total move time %8.1f\n", std::max(0.0, now() - plan.start));
    wait_while_pondering(max_depth);
    answer();
    return score;
}

}  // namespace tavrel
