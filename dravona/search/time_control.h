// The limits block of one search, the engine's clocks and the time budget,
// and the stop test the node searches call.
#pragma once

#include <atomic>

#include "board/position.h"

namespace dravona {

struct score_sheet;

enum : i32 {
    TC_MODE_TIME = 0,
    TC_MODE_DEPTH = 1,
    TC_MODE_NODES = 2,
    TC_MODE_INFINITE = 3,
    TC_MODE_LEVEL = 4,
    TC_MODE_CLOCKS = 5,
};

struct search_param {
    i32 post;
    i64 max_time;       // centiseconds
    i32 moves_to_go;
    i64 base_time;      // centiseconds
    i64 increment;      // centiseconds
    i32 max_depth;
    i64 max_nodes;
    i32 infinite;
    i32 mode;
};

extern const search_param param_default;

// The running limits; helper threads read and move them while searching, so
// every field is a relaxed atomic.
struct time_limits {
    std::atomic<i32> max_depth;
    std::atomic<i32> infinite;
    std::atomic<i64> first;
    std::atomic<i64> last;
    std::atomic<i64> start;
};

// Node clock: every search thread adds its nodes to count. It fills a cache
// line of its own, so that its writes do not slow the reads of the settings
// that every node looks at.
struct alignas(64) node_clock {
    std::atomic<u64> count;
    std::atomic<u64> first;
    std::atomic<u64> last;
    std::atomic<i32> node_mode;
};

// Nodes a thread counts on its own before adding them to the node clock; the
// clock is looked at once per batch.
constexpr u64 NODE_CLOCK_BATCH = 256;

extern i64 COUNTS_PER_SEC;
extern std::atomic<i64> remaining_time;
extern std::atomic<i64> opponent_time;
extern std::atomic<double> TC_time;  // "st", "level" and "time" set it while a search may read it
extern double Remaining_time_at_start;
extern std::atomic<double> TC_hitstart;   // set by the main thread at a ponder hit
extern std::atomic<i32> TC_waslast;
extern std::atomic<i32> TC_pondermiss_signal;
extern std::atomic<i64> chessclock_start;
extern time_limits Limits;
extern node_clock Clocktest;
// The xboard node-rate clock ("nps"), which the command may switch while a
// search runs: readers take the rate once and trust it only when above 0.
extern std::atomic<i32> NODE_RATE_enabled;
extern std::atomic<i64> NODE_RATE;
extern std::atomic<i32> TIMER_RANG;

// "st" and the increment of "level" take seconds with a fraction, kept to the
// nearest centisecond.
void setparam_st(search_param* p, double seconds);
void setparam_st_cs(search_param* p, i64 centiseconds);
void setparam_sd(search_param* p, i32 depth);
void setparam_sn(search_param* p, i64 nodes);
void setparam_infinite(search_param* p);
i64 setparam_level(search_param* p, i32 moves, i64 base_seconds, double increment_seconds);
void setparam_remmv_cs(search_param* p, i32 moves_to_go, i64 time_cs, i64 increment_cs);

void timer_param_init();
void game_clock_reset();
double game_clock();
void log_game_clock();
void chessclock_reset();
double chessclock();
void internal_clock_kickoff();
void adjust_internal_clock(score_sheet* sheet, const search_param* p);
int get_tc_islastmove(const search_param* p, score_sheet* sheet);
double get_increment(const search_param* p);
void correct_stolen_time();
void report_stolen_time(score_sheet* sheet);
void time_pause();
void time_resume();
void node_rate_set(i64 rate);
void node_rate_disable();
void limits_reset(time_limits* t, node_clock* n);
void limits_set_infinite(time_limits* t);
void limits_set_time_nps(time_limits* t, node_clock* n, i64 rate, double target, double last);
void get_time_limits(const search_param* p, score_sheet* sheet, double* remaining, double* target,
                     i32* max_depth);
int time_is_up(position_record* pos);

// Counts one node of the calling thread; true when the thread's own count
// reached a multiple of NODE_CLOCK_BATCH, its nodes were added to the node
// clock and it is time to look at the clock. Adding in batches keeps the
// threads from writing the shared count at every node; with one thread the
// clock reads exactly as if every node were added at once.
bool node_clock_tick();
// Takes back the calling thread's last counted node.
void node_clock_untick();

// While the first iterations run without time checks, a search on a clock
// still stops at its last limit, so that a nearly spent clock is not overrun;
// the first iteration of the root list `pos` searches under is spared, so
// that the answer is always a move the search looked at.
extern std::atomic<i32> Hard_deadline_armed;
bool hard_deadline_passed(const position_record* pos);

}  // namespace dravona
