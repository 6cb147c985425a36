// The transposition table: 16-byte entries in buckets of four, separate upper
// and lower bounds with their depths, ages and the hashfull counter.
#pragma once

#include "types.h"

namespace ostrevan {

struct tt_entry {
    u32 lock;
    u32 move_age;   // bits 0-24 move, bits 26-31 age
    i16 upper;
    i16 lower;
    u8 depth;
    u8 move_depth;
    u8 upper_depth;
    u8 lower_depth;
};
static_assert(sizeof(tt_entry) == 16);

constexpr u32 TT_MOVE_MASK = (1u << 25) - 1;
inline packed_move tt_move(const tt_entry& e) { return e.move_age & TT_MOVE_MASK; }
inline int tt_age(const tt_entry& e) { return int(e.move_age >> 26); }

// Sizes the table. Returns false when the requested size could not be had (a
// smaller one is then in use). Only the address space is taken here.
bool alloc_hash_table(u64 megabytes);
// Takes the pages of a newly sized table, so that no search pays for their
// first touch; nothing when they are taken already. Where the system cannot
// supply them, the table falls back to a smaller size and this returns false.
bool commit_hash_table();
void free_hash_table();
void clear_hash();
void tt_new_search(int age);
int tt_current_age();
u64 tt_entry_count();
i32 tt_hashfull();   // per mille, from the counter of entries moved into this search's age
tt_entry* tt_probe(u64 key);
void tt_store(u64 key, packed_move move, int depth, i32 lower, i32 upper);
// Quiescence store: new entries get depth 0 throughout; existing entries keep
// their move and take a bound only where that bound's depth is 0.
void tt_store_quiescence(u64 key, packed_move move, i32 lower, i32 upper);

}  // namespace ostrevan
