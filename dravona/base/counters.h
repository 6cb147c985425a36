// Per-thread statistics counters. Each search thread counts in its own block
// without locks; the node total is read by other threads, so the counters are
// relaxed atomics.
#pragma once

#include <atomic>

#include "base/sysport.h"
#include "base/types.h"

namespace dravona {

constexpr u32 COUNTERS_PER_BLOCK = 162;
constexpr u32 COUNTERS_ACCUMULATED = 34;   // counters 0..33 are folded after each pass

// Counter numbers used by the board and the search (the evaluation's own are
// in eval/eval_counters.h).
enum : u32 {
    CNT_NODES = 0,
    CNT_EVALS = 1,
    CNT_QNODES = 2,
    CNT_QCUTS = 3,        // quiescence nodes that failed high
    CNT_QCUT_MOVES = 4,   // ... and the moves they searched to get there
    CNT_CUTS = 5,         // the same for the main search
    CNT_CUT_MOVES = 6,
    CNT_TT_PROBES = 7,
    CNT_TT_HITS = 8,
    CNT_TT_CUTS = 9,      // probes whose entry ended the node
    CNT_ATTACKS_REBUILT = 11,
    CNT_INCHECK_CHEAP = 15,
    CNT_INCHECK_EXPENSIVE = 16,
    CNT_CHECKS_CHEAP = 17,
    CNT_CHECKS_EXPENSIVE = 18,
    CNT_GEN_ATTACKS_CACHED = 19,   // move generation found the attack sets up to date
    CNT_GEN_ATTACKS_BUILT = 20,    // ... or had them built
    CNT_SEE_CACHE_HITS = 24,
    CNT_SEE_CACHE_MISSES = 25,
    CNT_MAKE_NORMAL = 28,
    CNT_MAKE_SPECIAL = 29,
    CNT_CUTS_BY_PLY = 34,        // 64 counters, one per ply: the cutoffs there
    CNT_CUT_MOVES_BY_PLY = 98,   // 64 counters: the moves searched for them
};

struct alignas(64) global_counters {
    std::atomic<u64> c[COUNTERS_PER_BLOCK];
};

extern global_counters globc[THREAD_SLOTS];
extern global_counters globc_accum[THREAD_SLOTS];

// Adds to a counter of a thread's live block. Only the owning thread
// writes its block, so a relaxed load and store suffice.
inline void counter_add(i32 thread, u32 k, u64 n) {
    std::atomic<u64>& c = globc[static_cast<u32>(thread) % THREAD_SLOTS].c[k];
    c.store(c.load(std::memory_order_relaxed) + n, std::memory_order_relaxed);
}
inline void counter_inc(i32 thread, u32 k) { counter_add(thread, k, 1); }

u64 nodes_searched();
void global_counters_accumulate(global_counters* into, const global_counters* from);
void global_counters_reset_all();
void global_counters_accumulate_blend_to_zero();

}  // namespace dravona
