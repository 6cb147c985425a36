/*
 * Keeps a transposition table of 16-byte entries. A probe looks at four consecutive entries,
 * starting at the key's low 32 bits masked to the table size, and matches them on the key's high
 * 32 bits. Sizing takes two steps: alloc_hash_table reserves address space, halving the size until
 * the system grants it, and commit_hash_table takes the pages, halving again on refusal; the
 * built-in seven-entry table serves in between. A 4-bit age, advanced by tt_new_search, ranks
 * entries for replacement together with their depth.
 */
#include "tt.h"

#include <cstdlib>

#include "memory.h"
#include "output.h"

namespace ostrevan {

namespace {

// Three spare entries after the last index keep every bucket inside the array.
constexpr u64 SPARE = 3;
tt_entry fallback_table[4 + SPARE];
tt_entry* table = fallback_table;
u64 entry_count = 4;
u64 index_mask = 3;
int age = 0;
int age_distance[16];
i32 hashfull_counter = 1;
bool committed = true;   // whether the table's pages are taken

// A bucket can start at any index, not only at multiples of four, so neighbouring buckets overlap.
tt_entry* bucket(u64 key) { return table + (u32(key) & index_mask); }
u32 lock_of(u64 key) { return u32(key >> 32); }
void set_age(tt_entry& e) { e.move_age = (e.move_age & TT_MOVE_MASK) | (u32(age) << 26); }

tt_entry* find(u64 key) {
    tt_entry* b = bucket(key);
    for (int i = 0; i < 4; ++i)
        if (b[i].lock == lock_of(key)) return &b[i];
    return nullptr;
}

tt_entry* victim(u64 key) {
    tt_entry* b = bucket(key);
    tt_entry* best = b;
    // Age outweighs depth: an entry one search old with depth 40 scores 256 - 40 = 216 and goes
    // before a current entry of depth 10, which scores -10. Within one age the shallowest entry
    // goes, and ties keep the first.
    int best_value = age_distance[tt_age(b[0])] * 256 - b[0].depth;
    for (int i = 1; i < 4; ++i) {
        const int v = age_distance[tt_age(b[i])] * 256 - b[i].depth;
        if (v > best_value) best = &b[i], best_value = v;
    }
    return best;
}

u64 table_bytes() { return (entry_count + SPARE) * sizeof(tt_entry); }

void report_refused() { send_message(TO_GUI, "info string Not enough memory to allocate transposition table.\n"); }

// Address space for `n` entries, or the largest smaller power of two the
// system grants (the small fallback table when none); false when `n` itself
// was refused.
bool reserve_entries(u64 n) {
    for (u64 tried = n; tried >= 4; tried /= 2) {
        if (void* mem = reserve_table_memory((tried + SPARE) * sizeof(tt_entry))) {
            table = static_cast<tt_entry*>(mem);
            entry_count = tried;
            index_mask = tried - 1;
            committed = false;
            return tried == n;
        }
    }
    return false;
}

void touch(tt_entry& e) {
    if (tt_age(e) != age) ++hashfull_counter;
    set_age(e);
}

}  // namespace

bool alloc_hash_table(u64 megabytes) {
    if (megabytes < 16) megabytes = 16;
    free_hash_table();
    u64 n = 1;
    while (n * 2 * sizeof(tt_entry) <= megabytes * (u64{1} << 20)) n *= 2;
    const bool ok = reserve_entries(n);
    if (!ok) report_refused();
    // Fresh memory reads as zeros, so old contents of the address space can
    // never match a key. Its pages are taken by commit_hash_table.
    clear_hash();
    return ok;
}

bool commit_hash_table() {
    bool ok = true;
    // Each refusal halves the entry count and reserves again. If nothing can be reserved, the
    // committed fallback table is left in place and the loop ends.
    while (!committed && !commit_table_memory(table, table_bytes())) {
        // The address space was granted but not the pages behind it.
        if (ok) report_refused();
        ok = false;
        const u64 n = entry_count / 2;
        free_hash_table();
        reserve_entries(n);
        clear_hash();
    }
    committed = true;
    return ok;
}

void free_hash_table() {
    if (table != fallback_table) free_table_memory(table, table_bytes());
    table = fallback_table;
    entry_count = 4;
    index_mask = 3;
    committed = true;
}

void clear_hash() {
    tt_new_search(-1);
    table[0].lock = 0;
}

void tt_new_search(int current) {
    age = (current + 1) & 15;
    // Ages wrap within 0 to 15: at age 2, an entry of age 15 is (2 - 15) & 15 = 3 searches old.
    for (int a = 0; a < 16; ++a) age_distance[a] = (age - a) & 15;
    hashfull_counter = 1;
}

int tt_current_age() { return age; }
u64 tt_entry_count() { return entry_count; }
i32 tt_hashfull() { return i32(u64(hashfull_counter) * 1000 / entry_count); }

tt_entry* tt_probe(u64 key) {
    tt_entry* e = find(key);
    // A hit moves into the current age, which protects it from replacement, but it does not add to
    // the hashfull counter.
    if (e) set_age(*e);
    return e;
}

void tt_store(u64 key, packed_move move, int depth, i32 lower, i32 upper) {
    if (depth < 0) depth = 0;
    if (depth > 255) depth = 255;
    if (tt_entry* e = find(key)) {
        touch(*e);
        // A hit keeps the deepest data: the move is replaced only by a nonzero move from a greater
        // depth, and each bound only by a finite one at equal or greater depth.
        if (depth > e->depth) e->depth = u8(depth);
        if (move && depth > e->move_depth) {
            e->move_age = (e->move_age & ~TT_MOVE_MASK) | (move & TT_MOVE_MASK);
            e->move_depth = u8(depth);
        }
        if (upper < INF && depth >= e->upper_depth) e->upper = i16(upper), e->upper_depth = u8(depth);
        if (lower > -INF && depth >= e->lower_depth) e->lower = i16(lower), e->lower_depth = u8(depth);
        return;
    }
    tt_entry* e = victim(key);
    if (tt_age(*e) != age) ++hashfull_counter;
    e->lock = lock_of(key);
    e->move_age = (move & TT_MOVE_MASK) | (u32(age) << 26);
    e->depth = u8(depth);
    e->move_depth = move ? u8(depth) : 0;
    e->upper = i16(upper);
    e->lower = i16(lower);
    e->upper_depth = upper < INF ? u8(depth) : 0;
    e->lower_depth = lower > -INF ? u8(depth) : 0;
}

void tt_store_quiescence(u64 key, packed_move move, i32 lower, i32 upper) {
    if (tt_entry* e = find(key)) {
        touch(*e);
        if (upper < INF && e->upper_depth == 0) e->upper = i16(upper);
        if (lower > -INF && e->lower_depth == 0) e->lower = i16(lower);
        return;
    }
    tt_store(key, move, 0, lower, upper);
}

}  // namespace ostrevan
