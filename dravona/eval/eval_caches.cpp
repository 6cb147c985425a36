/*
 * Owns the three evaluation caches: allocating, freeing and clearing them, and storing and probing
 * material and score entries. Each table is indexed by its key ANDed with its mask. The pawn and
 * material tables each get a spin lock, made when their table is allocated and destroyed when it
 * is freed. Material and score entries are accessed with relaxed atomics and carry check bits, so
 * a probe rejects a slot written for another key.
 */
#include "eval/eval_caches.h"

#include <cstdlib>

namespace dravona {

pawntab_entry* pawntab = nullptr;
static void* pawntab_ori = nullptr;
u64 pawntab_entries = 0;
u64 pawntab_keymask = 0;
alone_on_line<mythread_spinx_t> pawntab_spinx;
static int pawntab_lock_made = 0;

mat_tab_entry* Mat_tab = nullptr;
u64 Mat_tab_entries = 0;
u64 Mat_tab_keymask = 0;
static mythread_spinx_t mat_tab_spinx;
static int mat_tab_lock_made = 0;

ev_tab_entry* Ev_tab = nullptr;
u64 Ev_tab_entries = 0;
u64 Ev_tab_keymask = 0;

namespace {

// The flag keeps a lock from being initialised twice; spinx_drop clears it again.
void spinx_make_once(mythread_spinx_t* lock, int* made) {
    if (*made) return;
    mythread_spinx_init(lock);
    *made = 1;
}

void spinx_drop(mythread_spinx_t* lock, int* made) {
    if (!*made) return;
    mythread_spinx_destroy(lock);
    *made = 0;
}

}  // namespace

int pawntab_init(u32 n, u64* bytes) {
    // Freeing first lets init be called again to resize. A failed allocation then leaves neither
    // table nor lock, and readers test the table pointer before locking.
    pawntab_done();
    // One entry to a cache line: the block has room to start on a boundary.
    if (!table_alloc(n, 64, &pawntab_ori, &pawntab, &pawntab_entries, &pawntab_keymask, bytes)) return 0;
    spinx_make_once(&pawntab_spinx.v, &pawntab_lock_made);
    return 1;
}

int mat_tab_init(u32 n, u64* bytes) {
    mat_tab_done();
    if (!table_alloc(n, 1, nullptr, &Mat_tab, &Mat_tab_entries, &Mat_tab_keymask, bytes)) return 0;
    spinx_make_once(&mat_tab_spinx, &mat_tab_lock_made);
    return 1;
}

int eval_tab_init(u32 n, u64* bytes) {
    eval_tab_done();
    return table_alloc(n, 1, nullptr, &Ev_tab, &Ev_tab_entries, &Ev_tab_keymask, bytes) ? 1 : 0;
}

void pawntab_done() {
    if (!pawntab_ori) return;
    table_free(&pawntab_ori, &pawntab, &pawntab_entries, &pawntab_keymask);
    spinx_drop(&pawntab_spinx.v, &pawntab_lock_made);
}

void mat_tab_done() {
    if (!Mat_tab) return;
    table_free(nullptr, &Mat_tab, &Mat_tab_entries, &Mat_tab_keymask);
    spinx_drop(&mat_tab_spinx, &mat_tab_lock_made);
}

void eval_tab_done() {
    if (Ev_tab) table_free(nullptr, &Ev_tab, &Ev_tab_entries, &Ev_tab_keymask);
}

void pawntab_clear() {
    // Only the keys are reset; the rest of each entry stays as it was.
    for (u64 i = 0; i < pawntab_entries; ++i) pawntab[i].key = 0;
}

void mat_tab_clear() {
    for (u64 i = 0; i < Mat_tab_entries; ++i) Mat_tab[i] = mat_tab_entry{0, 0};
}

void eval_tab_clear() {
    // Relaxed atomic stores match the probes' loads, so a clear overlapping a probe is not a data
    // race.
    for (u64 i = 0; i < Ev_tab_entries; ++i) __atomic_store_n(&Ev_tab[i], u64{0}, __ATOMIC_RELAXED);
}

// The material entry is two words read and written apart; its check word
// turns a torn pair into a miss. Relaxed atomic accesses keep the race defined.
void mat_tab_store(u32 signature, i32 value) {
    if (!Mat_tab) return;
    mat_tab_entry* e = &Mat_tab[signature & Mat_tab_keymask];
    __atomic_store_n(&e->value, value, __ATOMIC_RELAXED);
    __atomic_store_n(&e->check, signature ^ static_cast<u32>(value), __ATOMIC_RELAXED);
}

int mat_tab_probe(u32 signature, i32* value) {
    if (!Mat_tab) return 0;
    const mat_tab_entry* e = &Mat_tab[signature & Mat_tab_keymask];
    const i32 v = __atomic_load_n(&e->value, __ATOMIC_RELAXED);
    const u32 c = __atomic_load_n(&e->check, __ATOMIC_RELAXED);
    if ((static_cast<u32>(v) ^ c) != signature) return 0;
    *value = v;
    return 1;
}

void eval_tab_store(u64 key, i32 score) {
    if (!Ev_tab) return;
    // Example: score -100 is stored as 32667 in bits 0-15, with key bits 16-63 above it, and the
    // probe returns 32667 - 32767 = -100. Keys that differ only in bits 0-15 look alike to the
    // probe.
    const u64 word = (key & ~u64{0xFFFF}) | static_cast<u64>(static_cast<u32>(score + 32767) & 0xFFFF);
    __atomic_store_n(&Ev_tab[key & Ev_tab_keymask], word, __ATOMIC_RELAXED);
}

int eval_tab_probe(u64 key, i32* score) {
    if (!Ev_tab) return 0;
    const u64 word = __atomic_load_n(&Ev_tab[key & Ev_tab_keymask], __ATOMIC_RELAXED);
    if ((word ^ key) >> 16) return 0;
    *score = static_cast<i32>(word & 0xFFFF) - 32767;
    return 1;
}

}  // namespace dravona
