#include "search/variation.h"

#include "base/counters.h"

namespace dravona {

variation_pool var_pool[THREAD_SLOTS];

namespace {
variation_pool& pool_of(i32 thread) { return var_pool[static_cast<u32>(thread) % THREAD_SLOTS]; }
}  // namespace

void variation_manager_init() {
    for (variation_pool& p : var_pool) p.level = 0;
}

u32 variation_level(i32 thread) { return pool_of(thread).level; }

void variation_manager_done() { variation_manager_init(); }

variation* variation_calloc(i32 thread) {
    variation_pool& p = pool_of(thread);
    // The searches keep their depth far below the pool size; the last buffer
    // is shared rather than running past the pool.
    variation* v = &p.line[p.level < VARIATION_POOL ? p.level : VARIATION_POOL - 1];
    v->n = 0;
    ++p.level;
    return v;
}

void variation_free(i32 thread, variation*) {
    variation_pool& p = pool_of(thread);
    if (p.level > 0) --p.level;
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
