#include "search/variation.h"

#include "base/counters.h"

namespace dravona {

variation var_block[THREAD_SLOTS][VARIATION_POOL];
u32 var_level[THREAD_SLOTS];

void variation_manager_init() {
    for (u32& l : var_level) l = 0;
}

void variation_manager_done() { variation_manager_init(); }

variation* variation_calloc(i32 thread) {
    const u32 t = static_cast<u32>(thread) % THREAD_SLOTS;
    // The searches keep their depth far below the pool size; the last buffer
    // is shared rather than running past the pool.
    const u32 level = var_level[t] < VARIATION_POOL ? var_level[t] : VARIATION_POOL - 1;
    variation* v = &var_block[t][level];
    v->n = 0;
    ++var_level[t];
    return v;
}

void variation_free(i32 thread, variation*) {
    const u32 t = static_cast<u32>(thread) % THREAD_SLOTS;
    if (var_level[t] > 0) --var_level[t];
}

void variation_append(variation* v, u32 move) {
    // A full line keeps its first moves: the deepest one drops out.
    if (v->n >= VARIATION_MOVES) {
        for (u32 i = 1; i < VARIATION_MOVES; ++i) v->move[i - 1] = v->move[i];
        v->n = VARIATION_MOVES - 1;
    }
    v->move[v->n++] = move;
}

void variation_copy(variation* dst, const variation* src) {
    const u32 n = src->n < VARIATION_MOVES ? src->n : VARIATION_MOVES;
    for (u32 i = 0; i < n; ++i) dst->move[i] = src->move[i];
    dst->n = n;
}

void variation_swap(variation** a, variation** b) {
    variation* t = *a;
    *a = *b;
    *b = t;
}

u32 variation_firstmove(const variation* v) { return v->n ? v->move[v->n - 1] : 0; }

u32 variation_popfirst(variation* v) {
    if (!v->n) return 0;
    return v->move[--v->n];
}

int variation_nomoves(const variation* v) {
    if (!v || !v->n) return 1;
    const u32 m = v->move[v->n - 1];
    return m == 0 || m == NULL_MOVE || (m >= LINE_END_TT && m <= LINE_END_RAISED);
}

}  // namespace dravona
