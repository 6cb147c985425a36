// The UCI command handler: the option tables, the reading of "go" and the
// handler itself.
#pragma once

#include <string>

#include "input.h"
#include "settings.h"

namespace tavrel {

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
