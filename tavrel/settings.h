// What every part of the engine may read: the settings the options and the
// command line change, and the record a running search shares with the
// command handler and the board (flags, counters, clocks of the search).
#pragma once

#include "move.h"

namespace tavrel {

constexpr const char* VERSION = "1.3";

struct settings_block {
    int hash_mb = 32;
    int own_book = 1;
    char book_file_name[512] = "tavrel.bin";
    int best_line = 1;
    int multi_pv = 1;
    int ponder = 1;
    int use_extensions = 1;
    int draw_score = -5;
    int operator_overhead = 0;      // seconds
    int moves_to_go_default = 40;
    int move_number_futility = 20;
    int selective_threat_multiplier = 50;
    int add_half_ply = 0;
    int hard_moves_one = 6;
    int hard_moves_two = 9;
    int selective_increment = 5;
    int selectivity_base_margin = 20;
    int mc_exclusive = 1;
    double hard_prune_threshold = 0.0;
    int lmr_enabled = 1;
    int history_max_count = 100;
    double lmr_pv_start = 0.40, lmr_pv_low_stage = 1.65, lmr_pv_high_stage = 3.30;
    double lmr_nonpv_start = 0.40, lmr_nonpv_low_stage = 3.30, lmr_nonpv_high_stage = 6.60;
    int ks_millik = 20;
    int ks_multiplier = 3000;
    int futility_margins[12] = {40, 60, 100, 120, 140, 160, 180, 200, 220, 240, 999, 999};
    // Depth limits of the zero-window search's pruning; start-up caps them.
    int futility_depth_limit = 12;
    int pruning_depth_limit = 6;
    // Size mask of the evaluation cache.
    int eval_cache_mask = 4095;
};
extern settings_block settings;

struct search_control_block {
    int abort_flag = 0;
    int pondering = 0;
    int stop_after_iteration = 0;
    u64 node_count = 0;
    u64 node_limit = ~u64{0};
    int poll_count = 0;
    int polling_off = 0;
    // The node searches poll when the low bits of poll_count under this mask
    // are all 0: every 2048 entries, more often on a short clock.
    int poll_mask = 2047;
    double search_start = 0.0;
    double hard_deadline = 0.0;
    // Set until the first iteration is complete. Meanwhile the deadline counts
    // only the processor time the search has had since cpu_start
    // (clock_cpu_fine): a process that waited for a processor past its
    // deadline still completes that iteration and answers a move it looked
    // at, and a first iteration slow by its own work is still cut on a short
    // clock.
    int first_iteration = 0;
    double cpu_start = 0.0;
    move easy_move = 0;
    int best_move_changes = 0;
    // Set while think() runs, so that commands arriving through the polling
    // cannot start a second search inside the first.
    int searching = 0;
    // Set for "go infinite": only "stop" (or the end of the input) ends it.
    int infinite = 0;
};
extern search_control_block search_control;

// Command-line switches (all 0 unless given).
extern int cpu_time_flag;   // every clock reading counts processor time
extern int pgn_flag;        // keep the game record
extern int quiet_flag;      // no "info currmove" reports
extern int help_flag;

}  // namespace tavrel
