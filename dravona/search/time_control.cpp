/*
 * Turns GUI time-control commands into a search_param block, keeps the game and move clocks with
 * their pause accounting, and derives each move's time budget and the stop test the search calls.
 * Each setparam_* setter replaces the block with one mode, sets remaining_time and, in most cases,
 * copies it into TC_time through correct_stolen_time. get_time_limits reads the block, TC_time and
 * the score sheet's lag and book history to give remaining and target seconds and a depth cap.
 * Limits and Clocktest hold the running bounds: time_is_up always stops past the last bound, and
 * past the first bound it asks the root list whether to stop or to move first up to last.
 * time_pause and time_resume shift the delay counters so that paused spans are not counted.
 */
#include "search/time_control.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "base/sysport.h"
#include "base/log.h"
#include "base/settings.h"
#include "search/thinking.h"
#include "search/engine_state.h"
#include "search/root_list.h"
#include "search/score_sheet.h"

namespace dravona {

// In field order: post 2, level mode with moves_to_go 0 (so get_time_limits takes its sudden-death
// branch), a base of 360000 cs (one hour) and max_nodes of a billion.
const search_param param_default = {2, 0, 0, 360000, 0, 0, 1000000000, 0, TC_MODE_LEVEL};

// Ticks of myclock per second; every clock difference here is divided by it, and timer_param_init
// puts it back to 1000.
i64 COUNTS_PER_SEC = 1000;
// Centiseconds on the engine's clock; each setparam_* setter writes it.
std::atomic<i64> remaining_time{0};
std::atomic<i64> opponent_time{0};
// The engine's own reckoning of its clock in seconds: correct_stolen_time loads it from
// remaining_time, adjust_internal_clock adds the increment and takes off the time used, and
// report_stolen_time compares it with remaining_time.
std::atomic<double> TC_time{0};
double Remaining_time_at_start = 0;
std::atomic<double> TC_hitstart{0};
// 1 while no lag can be measured; game_clock_reset sets it and adjust_internal_clock replaces it
// with get_tc_islastmove.
std::atomic<i32> TC_waslast{1};
std::atomic<i32> TC_pondermiss_signal{0};
std::atomic<i64> chessclock_start{0};
// Depth cap 64 and all other bounds 0 until a limits_* call sets them.
time_limits Limits = {{64}, {0}, {0}, {0}, {0}};
node_clock Clocktest;
std::atomic<i32> NODE_RATE_enabled{0};
std::atomic<i64> NODE_RATE{0};
// Set to 1 by each branch of time_is_up that stops the search.
std::atomic<i32> TIMER_RANG{0};

namespace {

// "ucinewgame" may reset the game clock while a search reads it.
std::atomic<i64> game_clock_start{0};
// Paused ticks, subtracted from the game clock, the chess clock and the stop tests respectively;
// time_resume adds each pause to all three.
std::atomic<i64> game_delay{0};
std::atomic<i64> iter_delay{0};
std::atomic<i64> tick_delay{0};
i64 pause_start = 0;
i64 pause_end = 0;

// The calling thread's nodes since its count was reset, and how many of them
// the node clock does not hold yet (a take-back right after a batch makes
// that -1 for a moment).
thread_local i64 own_nodes = 0;
thread_local i64 own_unadded = 0;

// Replaces the whole limits block with one kind of limit.
search_param limits_of(const search_param* p, i32 mode) {
    // Every limit field is zeroed and only post survives, so a node or depth limit from an earlier
    // command cannot leak into the new mode.
    search_param q = {p->post, 0, 0, 0, 0, 0, 0, 0, mode};
    return q;
}

// Logs the node clock and the game clock at the moment a stop test fires; nothing is written while
// logging is off.
void log_interrupted(const char* why) {
    if (!log_active()) return;
    char n[40];
    std::fprintf(stdlog, "\nInterrupted search (%s) at: %s\n", why, llu2str(Clocktest.count.load(), n));
    log_game_clock();
}

// The weighted average of the last twenty lags in milliseconds, the newest
// counting most.
i64 average_lag(const score_sheet* sheet) {
    // A null sheet or an empty lag list gives 0; k never exceeds SHEET_LAGS.
    const i32 k = sheet ? std::min(sheet->lag_count, SHEET_LAGS) : 0;
    if (k == 0) return 0;
    i64 sum = 0;
    // The newest lag, lag[k-1], weighs 19 and the twentieth weighs 0; 19+18+…+0 = 190. Twenty lags
    // of 50 ms give 50; a single lag of 100 ms still divides by 190 and gives 10.
    for (i32 i = 0; i < 20 && i < k; ++i) sum += static_cast<i64>(sheet->lag[k - 1 - i]) * (19 - i);
    return sum / 190;
}

// Plies since the engine left the book, as the game record tells.
i32 plies_out_of_book(const score_sheet* sheet) {
    if (!sheet) return 0;
    // The sheet is read under the lock.
    Enterlock();
    const i32 n = std::min(sheet->plies, SHEET_PLIES);
    i32 b = 0;
    // Scans back for the latest ply where it and the ply before both have no search depth. With 30
    // plies, that ply at 10 and end_of_book at 6, the result is 30 - 10 = 20.
    for (i32 p = n - 1; p >= 1; --p)
        if (sheet->depth[p] <= 0 && sheet->depth[p - 1] <= 0) {
            b = p;
            break;
        }
    const i32 e = sheet->end_of_book;
    Leavelock();
    return n - std::max(b, e);
}

// A billion seconds is longer than any game; beyond it the centisecond
// figures would overflow.
constexpr i64 LONGEST_SECONDS = 1'000'000'000;

// Clamps whole seconds so that the ×100 in setparam_level cannot overflow.
i64 held_seconds(i64 seconds) { return std::clamp(seconds, -LONGEST_SECONDS, LONGEST_SECONDS); }

// Seconds that may carry a fraction (a GUI sends "st 0.5" or an increment of
// 2.5 s), to the nearest centisecond.
i64 held_centiseconds(double seconds) {
    constexpr double LONGEST = static_cast<double>(LONGEST_SECONDS);
    // NaN is the only value not equal to itself.
    if (!(seconds == seconds)) return 0;   // not a number
    // Rounds to the nearest centisecond: 2.5 gives 250, 0.004 gives 0.
    return std::llround(std::clamp(seconds, -LONGEST, LONGEST) * 100);
}

}  // namespace

void setparam_st(search_param* p, double seconds) {
    const i64 cs = held_centiseconds(seconds);
    *p = limits_of(p, TC_MODE_TIME);
    p->max_time = cs;
    // The clock is set to three move times: "st 0.5" gives max_time 50 and remaining_time 150, so
    // TC_time reads 1.5 s.
    remaining_time = cs * 3;
    correct_stolen_time();
}

void setparam_st_cs(search_param* p, i64 centiseconds) {
    *p = limits_of(p, TC_MODE_TIME);
    p->max_time = centiseconds;
    remaining_time = centiseconds;
    correct_stolen_time();
}

// The depth is not checked here; get_time_limits caps it at 64.
void setparam_sd(search_param* p, i32 depth) {
    *p = limits_of(p, TC_MODE_DEPTH);
    p->max_depth = depth;
    remaining_time = 1000000000;
    correct_stolen_time();
}

void setparam_sn(search_param* p, i64 nodes) {
    *p = limits_of(p, TC_MODE_NODES);
    p->max_nodes = nodes;
    // TC_time becomes 0 through correct_stolen_time, as a node limit uses no clock.
    remaining_time = 0;
    correct_stolen_time();
}

void setparam_infinite(search_param* p) {
    *p = limits_of(p, TC_MODE_INFINITE);
    p->infinite = 1;
    p->max_time = 1000000000;
    remaining_time = 1000000000;
    correct_stolen_time();
    log_printf("Set Time Control parameters to infinite\n");
}

// Returns the increment in centiseconds: "level 40 5 2.5" with base_seconds 300 gives base_time
// 30000 and returns 250.
i64 setparam_level(search_param* p, i32 moves, i64 base_seconds, double increment_seconds) {
    base_seconds = held_seconds(base_seconds);
    *p = limits_of(p, TC_MODE_LEVEL);
    p->moves_to_go = moves;
    p->base_time = base_seconds * 100;
    p->increment = held_centiseconds(increment_seconds);
    remaining_time = base_seconds * 100;
    correct_stolen_time();
    return p->increment;
}

// Leaves TC_time alone, so report_stolen_time can compare the engine's reckoning in TC_time with
// the clock the GUI sent here.
void setparam_remmv_cs(search_param* p, i32 moves_to_go, i64 time_cs, i64 increment_cs) {
    *p = limits_of(p, TC_MODE_CLOCKS);
    p->moves_to_go = moves_to_go;
    p->increment = increment_cs;
    remaining_time = time_cs;
    log_printf("Set Time Control parameters = Moves: %d, Remaining Time: %.2f s, Inc: %.2f s\n", moves_to_go,
         static_cast<double>(time_cs) / 100, static_cast<double>(increment_cs) / 100);
}

void timer_param_init() { COUNTS_PER_SEC = 1000; }

void game_clock_reset() {
    game_clock_start = myclock();
    game_delay = 0;
    TC_waslast = 1;
}

// Seconds since game_clock_reset, without paused time.
double game_clock() {
    return static_cast<double>(myclock() - game_clock_start - game_delay) / static_cast<double>(COUNTS_PER_SEC);
}

void log_game_clock() { log_printf("Game Time: %f\n", game_clock()); }

void chessclock_reset() {
    chessclock_start = myclock();
    iter_delay = 0;
    tick_delay = 0;
}

// Seconds since chessclock_reset, without paused time.
double chessclock() {
    return static_cast<double>(myclock() - chessclock_start - iter_delay) / static_cast<double>(COUNTS_PER_SEC);
}

void internal_clock_kickoff() {
    log_printf("internal_clock_kickoff\n");
    // Snapshot of the clock in seconds; TC_hitstart is read right after the reset, so it starts
    // near 0.
    Remaining_time_at_start = static_cast<double>(remaining_time) / 100;
    log_printf("Remaining_time_at_start = %.3f\n", Remaining_time_at_start);
    chessclock_reset();
    TC_hitstart = chessclock();
}

double get_increment(const search_param* p) { return static_cast<double>(p->increment) / 100; }

// In level mode the move is the last of a period when one move is left before the control: with
// moves_to_go 40, 39 moves played gives 40 - 39 = 1 (true) and 40 played gives 40 - 0 = 40
// (false). Clock mode asks only that moves_to_go be 1; every other mode returns 1.
int get_tc_islastmove(const search_param* p, score_sheet* sheet) {
    if (p->mode == TC_MODE_LEVEL) {
        if (p->moves_to_go <= 0) return 0;
        const i32 played = sheet ? sheet_pliesplayed(sheet) / 2 : 0;
        return p->moves_to_go - played % p->moves_to_go == 1;
    }
    if (p->mode == TC_MODE_CLOCKS) return p->moves_to_go == 1;
    return 1;
}

void adjust_internal_clock(score_sheet* sheet, const search_param* p) {
    const double inc = get_increment(p);
    // Seconds of chess clock since the search began or since the ponder hit.
    const double used = chessclock() - TC_hitstart;
    log_printf("\nCLOCK ADJUSTMENT\n");
    log_printf("  Remaining_time_at_start (old): %.3f\n", Remaining_time_at_start);
    log_printf("  clock_consumed: %.3f\n", used);
    log_printf("  increment: %.3f\n", inc);
    // The own clock is advanced except on a ponder miss: TC_time 60, increment 2 and 5 s used give
    // 57.
    if (!Ponder || !TC_pondermiss_signal) {
        TC_waslast = get_tc_islastmove(p, sheet);
        TC_time = TC_time + inc - used;
    }
    // After a ponder hit with a ponder move, the start snapshot is taken again from
    // remaining_time.
    if (Ponder && !TC_pondermiss_signal) {
        if (Ponder_move) {
            Remaining_time_at_start = static_cast<double>(remaining_time) / 100;
            log_printf("  Remaining_time_at_start : update after ponder hit\n");
        } else {
            log_printf("  Treated as normal thinking mode: no pondermiss & no ponder move\n");
        }
    }
    log_printf("  Remaining_time_at_start (upd): %.3f\n", Remaining_time_at_start);
    log_printf("  TC_time: %.3f\n", TC_time.load());
    log_printf("  TC_waslast: %d\n\n", TC_waslast.load());
}

void correct_stolen_time() { TC_time = static_cast<double>(remaining_time) / 100; }

void report_stolen_time(score_sheet* sheet) {
    // Positive when the engine believed it had more time than the GUI reports.
    double lag = TC_time - static_cast<double>(remaining_time) * 0.01;
    if (sheet_lag_listempty(sheet)) lag = 0;
    // An empty lag list counts as 0, and any lag is floored at -0.3 s.
    lag = std::max(lag, -0.3);
    // Nothing is recorded for the move that starts a new control.
    if (TC_waslast) {
        log_printf("GUI lag not measured, new TC\n");
        return;
    }
    log_printf("GUI lag (s): %7.3f", lag);
    log_printf(lag > 0.3 ? "  ** LAG WARNING **\n" : "\n");
    // Kept in milliseconds: TC_time 57.0 against remaining_time 5650 gives 0.5 s, a warning and a
    // stored 500.
    sheet_lag_add(sheet, static_cast<i32>(lag * 1000));
}

void time_pause() { pause_start = pause_end = myclock(); }

// The paused span is added to all three delay counters, so the game clock, the chess clock and the
// stop tests all skip it.
void time_resume() {
    pause_end = myclock();
    const i64 d = pause_end - pause_start;
    iter_delay += d;
    game_delay += d;
    tick_delay += d;
}

void node_rate_set(i64 rate) {
    NODE_RATE = rate;   // the rate first: no reader sees the mode on without it
    NODE_RATE_enabled = 1;
}

void node_rate_disable() {
    // The mode goes off before the rate is cleared, the reverse of node_rate_set.
    NODE_RATE_enabled = 0;
    NODE_RATE = 0;
}

namespace {
void limits_set(time_limits* t, i32 infinite, i64 start, i64 first, i64 last) {
    // Every limits_* call resets the depth cap to the full 64.
    t->max_depth = 64;
    t->infinite = infinite;
    t->start = start;
    t->first = first;
    t->last = last;
}
}  // namespace

void limits_reset(time_limits* t, node_clock* n) {
    const i64 now = myclock();
    // All bounds sit at the current time, so time_is_up reports time up at its first check past
    // now.
    limits_set(t, 0, now, now, now);
    tick_delay = 0;
    n->count = 0;
    n->first = 0;
    n->last = 0;
    n->node_mode = 0;
}

void limits_set_infinite(time_limits* t) {
    const i64 now = myclock();
    // Bounds a million seconds away; infinite = 1 already makes time_is_up return 0.
    limits_set(t, 1, now, now + 1000000 * COUNTS_PER_SEC, now + 1000000 * COUNTS_PER_SEC);
    tick_delay = 0;
}

void limits_set_time_nps(time_limits* t, node_clock* n, i64 rate, double target, double last) {
    const i64 now = myclock();
    limits_set(t, 0, now, now, now);
    tick_delay = 0;
    n->node_mode = 1;
    n->count = 0;
    // Seconds turned into node counts at the given rate: a 2.5 s target at 100000 nodes/s gives
    // first = 250000. Negative products become 0, and node_mode makes time_is_up test counts
    // instead of time.
    n->first = static_cast<u64>(std::max(0.0, target * static_cast<double>(rate)));
    n->last = static_cast<u64>(std::max(0.0, last * static_cast<double>(rate)));
}

void get_time_limits(const search_param* p, score_sheet* sheet, double* remaining, double* target,
                     i32* max_depth) {
    // The later factor pf·0.8/20 gives 1.2× the share while pondering and 0.8× otherwise.
    const double pf = Ponder ? 30 : 20;
    const i32 since = plies_out_of_book(sheet);
    // 1 within one ply of leaving the book, else 0; (f+1)/(f+n) then gives a double share there,
    // e.g. 2/21 instead of 1/20 for n = 20.
    const double f = (since >= -1 && since <= 1) ? 1 : 0;
    const i64 lag_ms = average_lag(sheet);
    log_printf("LAG --> estimated average = %ld ms\n", static_cast<long>(lag_ms));
    // The average lag in centiseconds, taken off the target later.
    const double a = CONSIDER_LAG ? static_cast<double>(lag_ms) / 10 : 0;
    const double inc = static_cast<double>(p->increment);
    double R = TC_time * 100;

    // Safety margin in centiseconds, kept within 10–1000: base 30000 and increment 250 give 1750,
    // cut to 1000. If the margin exceeds half the clock the clock is halved instead: R 1500 with s
    // 1000 gives 750.
    double s = p->mode == TC_MODE_CLOCKS ? inc : static_cast<double>(p->base_time) / 20 + inc;
    if (static_cast<i64>(s) > 1000) s = 1000;
    if (static_cast<i64>(s) < 10) s = 10;
    if (2 * s > R) R = R * 0.5;
    else R = R - s;
    // What the clock really leaves after the margin; no limit goes past it.
    const double R_clock = R;

    // A new search starts with an empty node clock and empty per-thread counts.
    Clocktest.count = 0;
    Clocktest.first = 0;
    Clocktest.last = 0;
    Clocktest.node_mode = 0;
    own_nodes = own_unadded = 0;
    i32 m = p->mode;
    i64 nodes = p->max_nodes;
    // A forced node limit overrides whatever mode the command set.
    if (FORCED_SN) {
        m = TC_MODE_NODES;
        nodes = FORCED_SN;
    }

    double t;
    i32 d = 64;
    switch (m) {
    case TC_MODE_TIME:
    case TC_MODE_INFINITE:
        t = static_cast<double>(p->max_time);
        break;
    case TC_MODE_DEPTH:
        t = 100000000;
        d = p->max_depth < 65 ? p->max_depth : 64;
        break;
    case TC_MODE_NODES:
        t = 100000000;
        Clocktest.node_mode = 1;
        Clocktest.count = 0;
        // A negative limit becomes 0; with first equal to last, the search stops as soon as the
        // count reaches it.
        Clocktest.first = static_cast<u64>(nodes < 0 ? 0 : nodes);
        Clocktest.last = static_cast<u64>(nodes < 0 ? 0 : nodes);
        break;
    case TC_MODE_LEVEL:
    case TC_MODE_CLOCKS: {
        // x grows by one every four moves and stops at 10 after move 40, so the moves assumed to
        // remain, y, fall from 40 to 30: 20 moves played gives x 5 and y 35.
        const i32 mp = (sheet ? sheet_pliesplayed(sheet) : 0) / 2;
        const i32 x = mp > 40 ? 10 : mp / 4;
        const i32 y = 40 - x;
        if (m == TC_MODE_LEVEL) {
            log_printf("moves_played: %d, x:%d y:%d\n", mp, x, y);
            log_printf("remaining_csec: %ld cs, safety:%ld cs\n", static_cast<long>(R), static_cast<long>(s));
            bool few = false;
            if (p->moves_to_go <= 0) {
                // Sudden death: R 29000, increment 250, f 0 and y 35 give 250 + 828.6 ≈ 1078.6 cs,
                // below half of R.
                t = std::min(0.5 * R, inc + (f + 1) * R / (f + y));
            } else {
                // At the start of a period (r = 0) the budget uses the whole base time. With
                // moves_to_go 40 and 38 moves played, two moves are left, so few skips the pf
                // scaling.
                const i32 r = mp % p->moves_to_go;
                const i32 left = p->moves_to_go - r;
                const i32 n = std::min(left, y);
                few = n < 3;
                if (r == 0) R = static_cast<double>(p->base_time);
                t = inc + (f + 1) * R / (f + n);
            }
            if (!few) t = pf * (t * 16 / 20) / 20;
        } else {
            i32 n = y;
            if (p->moves_to_go > 0 && p->moves_to_go < y) n = p->moves_to_go;
            // With fewer than three moves to go, 0.78125 of the clock is shared without the pf
            // scaling: n 1 and R 1000 give 781.25 plus the increment.
            if (n < 3) {
                R = R * 0.78125;
                t = inc + R / n;
            } else {
                t = inc + R / n;
                t = pf * (t * 16 / 20) / 20;
            }
        }
        break;
    }
    default:
        t = 100000000;
        break;
    }

    // The lag comes off in centiseconds, then both figures turn into seconds.
    t -= a;
    R /= 100;
    t /= 100;
    if (m == TC_MODE_LEVEL || m == TC_MODE_CLOCKS) {
        // A control's first move budgets with the whole base time; the clock
        // may hold less (a late start, a GUI that counts otherwise), so the
        // clock's own remainder caps both figures.
        const double clock_left = R_clock / 100;
        R = std::min(R, clock_left);
        // The target also stays within 90% of that remainder.
        t = std::min(0.9 * R, t);
    }
    *remaining = R;
    *target = std::max(0.001, t);
    *max_depth = d;
}

std::atomic<i32> Hard_deadline_armed{0};

// Never fires while disarmed, in infinite mode or on a node limit; otherwise it compares the
// unpaused clock with Limits.last.
bool hard_deadline_passed(const position_record* pos) {
    if (!Hard_deadline_armed.load(std::memory_order_relaxed) || Limits.infinite) return false;
    if (Clocktest.node_mode) return false;
    // Until the first iteration is done the search has no move it looked at;
    // it costs a fraction of a millisecond, however long the process waited
    // for a processor before it ran.
    if (pos->rootlist && pos->rootlist->plies_completed == 0) return false;
    return myclock() - tick_delay > Limits.last;
}

bool node_clock_tick() {
    own_nodes += 1;
    own_unadded += 1;
    if (static_cast<u64>(own_nodes) % NODE_CLOCK_BATCH != 0) return false;
    // After an untick right after a batch, own_nodes is back to 255 and own_unadded is -1; the
    // next tick reaches 256 again and adds 0, so the clock stays exact.
    Clocktest.count.fetch_add(static_cast<u64>(own_unadded), std::memory_order_relaxed);
    own_unadded = 0;
    return true;
}

void node_clock_untick() {
    own_nodes -= 1;
    own_unadded -= 1;
}

int time_is_up(position_record* pos) {
    // An infinite search never stops here.
    if (Limits.infinite) return 0;
    if (Clocktest.node_mode) {
        const u64 count = Clocktest.count.load(std::memory_order_relaxed);
        // On a node limit the count reaches last for a hard stop; below first the search runs on.
        if (count >= Clocktest.last) {
            log_interrupted("by nodes");
            TIMER_RANG = 1;
            return 1;
        }
        if (count < Clocktest.first) return 0;
    } else {
        // Elapsed ticks without paused time, against the same first/last pair.
        const i64 e = myclock() - tick_delay;
        if (e > Limits.last) {
            log_interrupted("last limit");
            TIMER_RANG = 1;
            return 1;
        }
        if (e < Limits.first) return 0;
    }
    const root_list* rl = pos->rootlist;
    bool go_on = true;
    if (rl) {
        const i32 s = rl->moves_searched;
        const i32 E = pos->current_ev;
        // Between the bounds the root list decides. Before any root move is searched, the search
        // goes on only if the current score is at or below alpha and not -32161, or the root
        // failed low; after four or more moves, only if alpha is still at or above best or it
        // failed low; with one to three moves searched it goes on.
        if (s == 0) go_on = (E <= rl->alpha && E != -32161) || rl->fail_low;
        else if (s >= 4) go_on = rl->alpha >= rl->best || rl->fail_low;
    }
    if (!go_on) {
        log_interrupted("by first time limit");
        TIMER_RANG = 1;
        return 1;
    }
    // Going on moves first up to last, so later checks stop only at the hard bound, and the depth
    // is capped at one ply past the iterations completed.
    if (Clocktest.node_mode) Clocktest.first = Clocktest.last.load();
    else Limits.first = Limits.last.load();
    if (rl) Limits.max_depth = rl->plies_completed + 1;
    return 0;
}

}  // namespace dravona
