/*
 * Thin wrappers over the cache calls. Pawn entries are copied whole under the pawn table's spin
 * lock, so a reader never sees half of another thread's write.
 */
#include "eval/eval_tables.h"

namespace dravona {

bool ev_tab_probe(u64 key, i32* score) { return eval_tab_probe(key, score) != 0; }

void ev_tab_store(u64 key, i32 score) { eval_tab_store(key, score); }

void mat_tab_put(u32 signature, i32 value) { mat_tab_store(signature, value); }

void pawntab_read(u64 pawn_key, pawntab_entry* out) {
    if (!pawntab) {
        *out = pawntab_entry{};
        // ~pawn_key differs from pawn_key in every bit, so the caller sees a miss.
        out->key = ~pawn_key;
        return;
    }
    mythread_spinx_lock(&pawntab_spinx.v);
    *out = pawntab[pawn_key & pawntab_keymask];
    mythread_spinx_unlock(&pawntab_spinx.v);
}

void pawntab_write(u64 pawn_key, const pawntab_entry& entry) {
    if (!pawntab) return;
    mythread_spinx_lock(&pawntab_spinx.v);
    pawntab[pawn_key & pawntab_keymask] = entry;
    mythread_spinx_unlock(&pawntab_spinx.v);
}

}  // namespace dravona
