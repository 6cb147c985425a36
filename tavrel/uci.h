// The UCI front end: the settings, the record shared with a running search, the
// game history of the last "position" command and the command handler itself.
#pragma once

#include <string>

#include "position.h"

namespace tavrel {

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
    double search_start = 0.0;
    double hard_deadline = 0.0;
    move easy_move = 0;
    int best_move_changes = 0;
    // Set while think() runs, so that commands arriving through the polling
    // cannot start a second search inside the first.
    int searching = 0;
};
extern search_control_block search_control;

constexpr int GAME_HISTORY_SIZE = 1025;
extern position game_history[GAME_HISTORY_SIZE];
extern int game_count;

struct spin_option {
    const char* name;
    int* value;
    int minimum;
    int maximum;
};
struct check_option {
    const char* name;
    int* value;
};
extern const spin_option spin_option_table[];
extern const check_option check_option_table[];

// Handles one waiting command, if there is one; never blocks for input.
void uci_poll_input();

// What a "go" line asks for (times in seconds).
struct go_request {
    double time[2] = {0, 0};
    double inc[2] = {0, 0};
    long long movestogo = 0;
    long long depth = 0;
    double movetime = 0;
    bool infinite = false;
    bool ponder = false;
    bool nodes_given = false;
    u64 node_limit = ~u64{0};
    std::string search_moves;   // each move text followed by a blank
};
struct search_limits {
    int max_depth;
    double budget;     // seconds
    double time_cap;   // seconds the search may never run past; 0 for none
};

// The share of the side's remaining time that one search may use at most: the
// hard deadline (and so the budget) never reaches past it, whatever the floor
// of the budget or the deadline's multiple of it would ask.
constexpr double CLOCK_SHARE = 0.25;

// The pieces of the handler, open to tests.
go_request parse_go(char** words, int nwords);
// The depth limit and time budget for the side to move (`side`).
search_limits choose_limits(const go_request& request, int side);
// Seconds of budget for a clock-driven "go" (the general rule), from the side to
// move's remaining time t and increment i.
double time_budget_general(double t, double i);

}  // namespace tavrel
