// The helper threads of the parallel search: fifteen threads created once,
// asleep between searches, polling for work while a search runs, and the
// rules deciding which of them a master may book at a shared node.
#pragma once

#include <atomic>
#include <mutex>

#include "search/search_context.h"
#include "search/split.h"

namespace pelmoth {

constexpr int MAX_SPLITS = 8;  // open shared nodes per thread

// Thread t's shared nodes, used as a stack of depth active_splits.
extern SplitPoint split_points[MAX_THREADS][MAX_SPLITS];
extern std::mutex split_lock;         // guards every booking
extern std::atomic<u64> split_count;  // shared nodes opened by the current search

// Creates the helpers and returns once each is asleep. `engine_idle` is the
// front end's "no search runs" flag; helpers sleep while it is set.
void init_thread_pool(const std::atomic<bool>& engine_idle);
// Ends every helper and joins it; the pool may then be started again.
void release_thread_pool();
bool thread_pool_running();

// Whether thread t may be booked by master m now.
bool helper_is_available(int t, int m);
bool any_helper_available(int m);

// At the start of a search: every thread's stop byte cleared, every helper
// woken (those beyond the threads in use fall asleep again).
void wake_helpers();

// A master waits here for its helpers at `sp`, working there first and for
// other masters that book it meanwhile; returns once `sp` has no worker left.
void master_idle_loop(int thread, SplitPoint& sp);

}  // namespace pelmoth
