/*
 * Two blocks of relaxed atomic counters per thread slot, one live and one accumulated; node totals
 * read both, and accumulation folds chosen counters of one block into another with a separate load
 * and store per counter.
 */
#include "base/counters.h"

namespace dravona {

global_counters globc[THREAD_SLOTS];
global_counters globc_accum[THREAD_SLOTS];

static u64 get(const global_counters& g, u32 k) { return g.c[k].load(std::memory_order_relaxed); }
static void put(global_counters& g, u32 k, u64 v) { g.c[k].store(v, std::memory_order_relaxed); }

// The sum covers the live and the accumulated block of every slot, so nodes folded away from a
// live block still count.
u64 nodes_searched() {
    u64 n = 0;
    for (u32 t = 0; t < THREAD_SLOTS; ++t) n += get(globc[t], CNT_NODES) + get(globc_accum[t], CNT_NODES);
    return n;
}

// Only counters 0 to 33 are added; the per-ply counters from 34 on are left out.
void global_counters_accumulate(global_counters* into, const global_counters* from) {
    for (u32 k = 0; k < COUNTERS_ACCUMULATED; ++k) put(*into, k, get(*into, k) + get(*from, k));
}

void global_counters_reset_all() {
    for (u32 t = 0; t < THREAD_SLOTS; ++t)
        for (u32 k = 0; k < COUNTERS_PER_BLOCK; ++k) {
            put(globc[t], k, 0);
            put(globc_accum[t], k, 0);
        }
}

// Slot 0's accumulated block ends up with the folded totals of slots 1 and up, whose accumulated
// blocks are then zeroed; slot 0's live block is untouched.
void global_counters_accumulate_blend_to_zero() {
    for (u32 t = 1; t < THREAD_SLOTS; ++t) {
        global_counters_accumulate(&globc_accum[0], &globc_accum[t]);
        for (u32 k = 0; k < COUNTERS_PER_BLOCK; ++k) put(globc_accum[t], k, 0);
    }
}

}  // namespace dravona
