// Principal variations and the per-thread pools they are taken from.
#pragma once

#include "base/sysport.h"
#include "base/types.h"

namespace dravona {

constexpr u32 VARIATION_MOVES = 72;
constexpr u32 VARIATION_POOL = 256;

// The first move of the line is stored last (move[n - 1]).
struct variation {
    u32 n;
    u32 move[VARIATION_MOVES];
};

// One thread's stack of variations and the number it has taken. Every node
// takes and releases lines, so the count is written all the time: each
// thread's pool starts a cache line of its own, or the threads' counts would
// share a line and every node would pull it from another core.
struct alignas(64) variation_pool {
    variation line[VARIATION_POOL];
    u32 level;
};

extern variation_pool var_pool[THREAD_SLOTS];

// The number of variations the thread has taken and not yet released.
u32 variation_level(i32 thread);

void variation_manager_init();
void variation_manager_done();
variation* variation_calloc(i32 thread);
void variation_free(i32 thread, variation* v);
void variation_append(variation* v, u32 move);
void variation_copy(variation* dst, const variation* src);
void variation_swap(variation** a, variation** b);
u32 variation_firstmove(const variation* v);
u32 variation_popfirst(variation* v);
int variation_nomoves(const variation* v);

}  // namespace dravona
