// The checks every search node makes: whether its thread must stop, and on the
// search thread the periodic clock and node-budget poll.
#pragma once

#include "search/search_context.h"

namespace pelmoth {

// Iterations a clock search always completes when its hard limit allows them:
// before they are done only the hard limit itself stops the search, and the
// clock does not stop the first of them at all ("stop", "quit" and a node
// budget still do).
constexpr int MIN_SEARCHED_ITERATIONS = 4;

// True when the thread's stop byte is set or a cut-off happened at a shared
// node above it (then its stop byte is set too).
bool thread_should_stop(SearchContext& ctx);

// The poll of thread 0: elapsed time, the periodic progress report, the node
// budget and the time limits. True: stop now (every thread has been told).
bool check_time(RootContext& root);

// Per-node set-up of a stack entry (also the root's).
void init_root_stack_entry(SearchContext& ctx, SearchStackEntry* ss);

// Counts the node and, on thread 0 every poll_mask + 1 nodes, polls the clock.
// True: the node must return at once.
bool count_node_and_poll(SearchContext& ctx);

inline bool stopping(const SearchContext& ctx) { return ctx.record->stop.load(std::memory_order_relaxed); }

}  // namespace pelmoth
