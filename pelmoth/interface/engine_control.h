// Search control: the engine record, the search thread and its two events,
// starting, stopping and waiting for a search, the Threads setting, and
// `think`, the search thread's work for one "go".
#pragma once

#include <atomic>
#include <mutex>
#include <thread>

#include "eval/evaluate.h"
#include "base/event.h"
#include "search/search_context.h"
#include "search/search_limits.h"

namespace pelmoth {

struct EngineState {
    std::atomic<bool> newGame{true};  // the next "go" sets the history up again
    std::atomic<bool> idle{true};     // no search runs
    bool searchMoves = false;         // "go searchmoves" built the root list
    Evaluator* evaluator = nullptr;

    // Front-end settings each search copies when it starts.
    std::atomic<bool> uciMode{false};
    std::atomic<i32> multiPV{1};

    Event done;   // set whenever the search thread is idle
    Event start;  // wakes the search thread
    std::thread thread;
};

extern EngineState engine;
extern RootContext root_context;
// The limits of the next search; written only while no search runs.
extern SearchLimits search_limits;

void start_engine();
void start_search(i32 command);
// Stops a running search and returns once it has given its move.
void stop_search();
// Stops a running search and waits until the search thread is back at rest,
// its last line printed: before anything that changes the game, the tables or
// the options.
void make_idle();
// -1: until the running search has finished; else at most `ms` milliseconds.
void wait_search_done(int ms);
void shutdown_threads();
void set_threads(int n);
// One search on the search thread, ended by its "bestmove" line.
void think();

}  // namespace pelmoth
