// The think driver: iterative deepening over the root search with aspiration
// windows and MultiPV, the reports, the stop rules, the ponder wait and the
// "bestmove" answer.
#pragma once

#include "position.h"

namespace tavrel {

// What one search may do, as the "go" handler chose it.
struct search_limits {
    int max_depth;
    double budget;       // seconds aimed at
    double time_cap;     // seconds the search may never run past; 0 for none
    // A clock so short that even the first iteration may not fit: it is
    // polled too, and every node search polls more often.
    bool short_clock = false;
};

// Runs one whole "go": deepens up to `limits.max_depth` iterations, aiming at
// `limits.budget` seconds, reports on standard output and ends with the
// "bestmove" answer. The result is the score the last finished iteration
// found. `search_moves` limits the root to the listed move texts
// (blank-separated); empty means all moves. A `time_cap` above 0 holds the
// hard deadline within that many seconds of the start.
int think(position& root, const char* search_moves, const search_limits& limits);

// The hard deadline of a search started at `start`: four budgets, held within
// `time_cap` when that is above 0.
double hard_deadline_for(double start, double budget, double time_cap);

// When a search started at `start` looks at the clock: the hard deadline that
// cuts an iteration, and the soft limits after which the stop rules end the
// search between iterations. No soft limit lies past the hard deadline.
struct time_plan {
    double start;
    double hard_deadline;
    double t_easy;       // an easy move may stop from here on (from iteration 7)
    double t_stable;     // a best move that stayed first may stop
    double t_unstable;   // any best move stops
};
time_plan plan_times(double start, int max_depth, double budget, double time_cap);

// The move to answer with ("ZZZZ" when the principal variation is empty), and
// the expected reply (empty when there is none).
extern char best_move_text[6];
extern char ponder_move_text[6];

// A search window.
struct window {
    int alpha;
    int beta;
};
// The aspiration window around s1 from the scores of the last three iterations.
window aspiration_window(int s1, int s2, int s3);
// The next window after the root search returned v at or above beta, or at or
// below alpha, of `w`.
window widen_after_fail_high(int v, window w);
window widen_after_fail_low(int v, window w);

}  // namespace tavrel
