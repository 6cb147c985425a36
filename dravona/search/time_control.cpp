#include "search/time_control.h"

namespace dravona {

const search_param param_default = {2, 0, 0, 360000, 0, 0, 1000000000, 0, TC_MODE_LEVEL};

i64 COUNTS_PER_SEC = 1000;
std::atomic<i64> remaining_time{0};
std::atomic<i64> opponent_time{0};
double TC_time = 0;
double Remaining_time_at_start = 0;
double TC_hitstart = 0;
i32 TC_waslast = 1;
std::atomic<i32> TC_pondermiss_signal{0};
std::atomic<i64> chessclock_start{0};
time_limits Limits = {64, 0, 0, 0, 0};
node_clock Clocktest;
i32 NODE_RATE_enabled = 0;
i64 NODE_RATE = 0;
std::atomic<i32> TIMER_RANG{0};
i32 CONSIDER_LAG = 1;
i64 FORCED_SN = 0;

// Least bodies until the time control is built.
void setparam_st(search_param* p, i64 seconds) { setparam_st_cs(p, seconds * 100); }
void setparam_st_cs(search_param* p, i64 cs) { *p = {p->post, cs, 0, 0, 0, 0, 0, 0, TC_MODE_TIME}; }
void setparam_sd(search_param* p, i32 depth) { *p = {p->post, 0, 0, 0, 0, depth, 0, 0, TC_MODE_DEPTH}; }
void setparam_sn(search_param* p, i64 nodes) { *p = {p->post, 0, 0, 0, 0, 0, nodes, 0, TC_MODE_NODES}; }
void setparam_infinite(search_param* p) { *p = {p->post, 1000000000, 0, 0, 0, 0, 0, 1, TC_MODE_INFINITE}; }
i64 setparam_level(search_param* p, i32 moves, i64 base, i64 inc) {
    *p = {p->post, 0, moves, base * 100, inc * 100, 0, 0, 0, TC_MODE_LEVEL};
    return inc * 100;
}
void setparam_remmv_cs(search_param* p, i32 mtg, i64 time_cs, i64 inc_cs) {
    *p = {p->post, 0, mtg, 0, inc_cs, 0, 0, 0, TC_MODE_CLOCKS};
    remaining_time.store(time_cs);
}
void timer_param_init() { COUNTS_PER_SEC = 1000; }
void game_clock_reset() {}
double game_clock() { return 0; }
void log_game_clock() {}
void chessclock_reset() {}
double chessclock() { return 0; }
void internal_clock_kickoff() {}
void adjust_internal_clock(score_sheet*, const search_param*) {}
int get_tc_islastmove(const search_param*, score_sheet*) { return 1; }
double get_increment(const search_param* p) { return static_cast<double>(p->increment) / 100; }
void correct_stolen_time() {}
void report_stolen_time(score_sheet*) {}
void time_pause() {}
void time_resume() {}
void node_rate_set(i64 rate) {
    NODE_RATE_enabled = 1;
    NODE_RATE = rate;
}
void node_rate_disable() {
    NODE_RATE_enabled = 0;
    NODE_RATE = 0;
}
void limits_reset(time_limits*, node_clock*) {}
void limits_set_infinite(time_limits*) {}
void limits_set_time_nps(time_limits*, node_clock*, i64, double, double) {}
void get_time_limits(const search_param*, score_sheet*, double* remaining, double* target, i32* max_depth) {
    *remaining = 0;
    *target = 0.001;
    *max_depth = 64;
}
int time_is_up(position_record*) { return 0; }

}  // namespace dravona
