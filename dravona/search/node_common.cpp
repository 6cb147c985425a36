/*
 * Helpers that every node search calls. Mate scores shift one step per ply between the parent's
 * and the child's frames. The stop test checks a raised flag, then a finished split, then the
 * clock. node_lines borrows two variations from the thread's pool, and the node that took them
 * releases them.
 */
#include "search/node_common.h"

#include "board/attacks.h"
#include "eval/eval_counters.h"
#include "eval/evaluation.h"
#include "base/counters.h"
#include "search/engine_state.h"
#include "search/iterate.h"
#include "search/parallel.h"
#include "search/table_memory.h"
#include "search/time_control.h"

namespace dravona {

score_sheet* Search_sheet = nullptr;

i32 adjust_out(i32 s) {
    // Example: a mate score of 32100 is passed up as 32099.
    if (s >= MATE_BAND && s <= SCORE_MATE) return s - 1;
    if (s >= -SCORE_MATE && s <= -MATE_BAND) return s + 1;
    return s;
}

i32 mate_frame(i32 x) {
    // 32098 becomes 32099, anything at or above SCORE_MATE is capped at 32099, and 32099 itself
    // passes through unchanged.
    if (x >= MATE_BAND && x <= 32098) return x + 1;
    if (x >= SCORE_MATE) return 32099;
    if (x >= -32099 && x <= -MATE_BAND) return x - 1;
    return x;
}

bool node_stop_test(position_record* pos, i32* stop) {
    // Ticked first, so the node is counted even when the search has already stopped.
    const bool look = node_clock_tick();
    if (*stop) return true;
    if (split_finished(pos)) {
        *stop = 1;
        return true;
    }
    if (TIMER_ALLOW_CHECK.load(std::memory_order_relaxed)) {
        if (TIMER_RANG.load(std::memory_order_relaxed) ||
            (look && !Ponder_flag.load(std::memory_order_relaxed) && time_is_up(pos))) {
            *stop = 1;
            return true;
        }
    } else if (look && hard_deadline_passed(pos)) {
        *stop = 1;
        return true;
    }
    *stop = 0;
    return false;
}


i32 static_eval(position_record* pos, i32 alpha, i32 beta) {
    // The pouncing state neither reads nor fills the cache.
    if (TB_pouncing_state) return evaluation_calc(pos, alpha, beta, 1);
    counter_inc(pos->thread_id, CNT_EV_PROBES);
    i32 s;
    if (eval_tab_probe(pos->key, &s)) return s;
    counter_inc(pos->thread_id, CNT_EV_MISSES);
    s = evaluation_calc(pos, alpha, beta, 0);
    eval_tab_store(pos->key, s);
    return s;
}

i32 eval_dead(position_record* pos) {
    update_threat_bb(pos);
    counter_inc(pos->thread_id, CNT_EVALS);
    const u32 s = side_to_move(*pos);
    // The king lying in the opponent's attack set means mate; otherwise it is stalemate, scored 0.
    return (pos->threat_bb[s ^ 1].all_att >> pos->pieces[s].king_sq) & 1 ? -SCORE_MATE : 0;
}

u32 pieces_on_board(const position_record* pos) {
    u32 n = 0;
    for (const side_pieces& s : pos->pieces) n += s.count[KNIGHT] + s.count[BISHOP] + s.count[ROOK] + s.count[QUEEN];
    return n;
}

void node_lines::take(const position_record* pos) {
    thread = pos->thread_id;
    best = variation_calloc(thread);
    child = variation_calloc(thread);
}

void node_lines::release() {
    // Never taken or already released: nothing to free.
    if (!best) return;
    variation_free(thread, child);
    variation_free(thread, best);
    best = child = nullptr;
}

void node_lines::swap() { variation_swap(&best, &child); }

void line_end(variation* line, u32 code) {
    if (line) variation_append(line, code);
}

}  // namespace dravona
