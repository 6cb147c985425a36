// The UCI command handler: the option tables, the reading of "go" and the
// handler itself.
#pragma once

#include <string>

#include "input.h"
#include "settings.h"
#include "think.h"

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

// The share of the side's remaining time that one search may use at most: the
// hard deadline (and so the budget) never reaches past it, whatever the floor
// of the budget or the deadline's multiple of it would ask.
constexpr double CLOCK_SHARE = 0.25;
// Below this many seconds on the clock the share itself shrinks in proportion
// to the clock (a search may use t * t / 8 s of a clock of t seconds), so the
// time of a move falls faster than the clock and a game at a few hundred
// milliseconds lasts hundreds of moves. Such a clock also has its first
// iteration polled.
constexpr double SHORT_CLOCK = 2.0;
// Seconds of a short clock that no search counts on: the time the answer takes
// to reach the GUI and the next command to come back.
constexpr double CLOCK_RESERVE = 0.001;
// The least budget a clock-driven search aims at, unless the clock's share is
// smaller still.
constexpr double BUDGET_FLOOR = 0.005;

// The pieces of the handler, open to tests.
go_request parse_go(char** words, int nwords);
// The depth limit and time budget for the side to move (`side`).
search_limits choose_limits(const go_request& request, int side);
// Seconds of budget for a clock-driven "go" (the general rule, before the
// floor), from the side to move's remaining time t and increment i.
double time_budget_general(double t, double i);
// The seconds one search may run at most with t seconds left on the clock.
double clock_cap(double t);

}  // namespace tavrel
