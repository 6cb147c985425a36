#include "node_tick.h"

#include "clock.h"
#include "output.h"
#include "search_info.h"
#include "tt.h"

namespace ostrevan {

SearchInfo search_info;
void (*input_poll)() = nullptr;

namespace {

u64 last_clock = 0;
constexpr u64 CLOCK_INTERVAL = 256;

void status_line(u64 now) {
    SearchInfo& si = search_info;
    const u64 elapsed = now - si.start_time;
    send_message(TO_STDOUT, "info ");
    send_message(TO_STDOUT, "time %llu ", static_cast<unsigned long long>(elapsed));
    send_message(TO_STDOUT, "nodes %llu ", static_cast<unsigned long long>(si.nodes));
    send_message(TO_STDOUT, "hashfull %d ", tt_hashfull());
    send_message(TO_STDOUT, "nps %llu ", static_cast<unsigned long long>(elapsed ? si.nodes * 1000 / elapsed : 0));
    send_message(TO_STDOUT, "\n");
    si.last_info_time = now;
}

void extend_soft_limit(u64 amount, u64 now) {
    SearchInfo& si = search_info;
    si.soft_limit += amount;
    if (si.soft_limit > si.hard_limit) si.soft_limit = si.hard_limit;
    send_message(TO_LOG, "info string Time is extended in search: time = %d\n", int(now - si.start_time));
}

void abort_for_time(u64 now) {
    search_info.thinking_status = ABORTED;
    send_message(TO_LOG, "info string Aborting search: time spent = %d\n", int(now - search_info.start_time));
}

// Soft limit passed during an iteration: stop, or give the iteration more time
// while its score is falling or its best move is changing.
void soft_limit_passed(u64 now) {
    SearchInfo& si = search_info;
    if (now >= si.hard_limit) return abort_for_time(now);
    // Without any move yet, only the hard limit stops the search.
    if (!si.best_move) return;
    const u64 half = si.allotted / 2;
    if (si.iteration_best == -INF) {
        if (si.score_before_last >= si.last_score + 30)
            return extend_soft_limit(u64((si.score_before_last - si.last_score - 20) / 10) * half, now);
    } else if (si.last_score >= si.iteration_best + 30) {
        return extend_soft_limit(u64((si.last_score - si.iteration_best - 20) / 10) * half, now);
    }
    if (!si.best_changed && !si.re_search) return abort_for_time(now);
    extend_soft_limit(half, now);
}

}  // namespace

void node_tick() {
    SearchInfo& si = search_info;
    ++si.nodes;
    if (++si.nodes_since_poll >= si.poll_interval) {
        si.nodes_since_poll = 0;
        if (input_poll) input_poll();
    }
    // The clock (and a node limit, a hard stop) is checked four times per
    // input poll: at short time controls a slow build or a loaded machine
    // would otherwise overrun a few-millisecond budget.
    if ((si.nodes & (CLOCK_INTERVAL - 1)) == 0 || si.nodes == 1) {
        last_clock = now_ms();
        if (si.nodes_are_limited && si.nodes >= si.node_limit && si.thinking_status != ABORTED) {
            if (si.thinking_status != THINKING) si.held_status = si.thinking_status;
            si.thinking_status = ABORTED;
            send_message(TO_LOG, "info string Node limit reached\n");
        }
    }
    const u64 now = last_clock;
    if (now > si.last_info_time + 1000 && si.thinking_status != ABORTED) status_line(now);
    if (si.easy_move > 0 && !si.re_search) {
        if (si.thinking_status == THINKING && si.time_is_limited && now - si.start_time > si.allotted / (2 * si.easy_move)) {
            send_message(TO_LOG, "info string easy move: time = %d\n", int(now - si.start_time));
            si.thinking_status = ABORTED;
        }
        return;
    }
    // The clock never cuts the first iteration: before it ends the search has
    // no move it looked at, and it costs a fraction of a millisecond however
    // long the process waited for a processor ("stop", "quit" and a node
    // limit still end it).
    if (si.iteration_depth <= 1) return;
    if (si.time_is_limited && si.thinking_status == THINKING && now > si.soft_limit) soft_limit_passed(now);
}

}  // namespace ostrevan
