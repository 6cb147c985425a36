// The record of one search: status, limits, counters, clock values and the
// iteration scores, shared by the front end and the search.
#pragma once

#include "types.h"

namespace ostrevan {

enum thinking_status : i32 { ABORTED = 0, THINKING = 1, PONDERING = 2, ANALYSING = 3 };

struct SearchInfo {
    i32 thinking_status;
    i32 depth_is_limited;
    i32 depth_limit;
    i32 moves_are_limited;
    i32 time_is_limited;
    u64 soft_limit;
    u64 hard_limit;
    i32 nodes_are_limited;
    u64 node_limit;
    u64 nodes_since_poll;
    u64 poll_interval;
    u64 nodes;
    u64 start_time;
    u64 last_info_time;
    u64 allotted;
    i32 score_before_last;
    i32 last_score;
    i32 iteration_best;
    i32 mate_iterations;
    i32 best_changed;
    i32 re_search;
    i32 iteration_depth;
    i32 root_moves;
    packed_move best_move;
    packed_move ponder_move;
    i32 easy_move;
    // A node limit reached while pondering or analysing stops the search but
    // not the answer: the interrupted status waits here for "stop" or
    // "ponderhit" (0 when nothing waits).
    i32 held_status;
};

extern SearchInfo search_info;

// Reads and handles at most one waiting input line during a search; installed
// by the front end, which owns the input.
extern void (*input_poll)();

}  // namespace ostrevan
