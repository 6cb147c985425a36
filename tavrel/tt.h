// The transposition table, and the score conventions its entries keep.
#pragma once

#include "move.h"

namespace tavrel {

// Score constants shared by all searches.
constexpr int SCORE_INFINITY = 32001;
constexpr int SCORE_MATE = 32000;
constexpr int MATE_BOUND = 31800;      // |score| at or above: a mate score
constexpr int TT_SCORE_LIMIT = 32500;  // scores beyond ±this are not stored

// Bound bits of an entry.
constexpr int BOUND_UPPER = 1;   // the true score is at most the stored one
constexpr int BOUND_LOWER = 2;   // at least
constexpr int BOUND_EXACT = 3;

struct tt_entry {
    u64 key;               // full position key; 0 marks an empty slot
    i16 score;             // mate scores counted from the storing node (tt_score_adjust)
    u16 move;              // best or refuting move (low 15 bits of the move word), 0 for none
    i16 depth;             // remaining depth of the storing search
    u8 bound : 4;          // BOUND_UPPER, BOUND_LOWER or BOUND_EXACT
    signed char flag : 4;  // the zero-window search's mark; 0 from every other store
    u8 generation;
};
static_assert(sizeof(tt_entry) == 16);

struct alignas(64) tt_bucket {
    tt_entry slot[4];
};
static_assert(sizeof(tt_bucket) == 64);

struct tt_table {
    u64 count = 0;               // buckets, a power of two (0: no table)
    u64 mask = 0;                // count - 1
    int generation = 0;          // 0 to 255
    tt_bucket* buckets = nullptr;
};
extern tt_table tt;

// Allocates a table of about `megabytes` (a power of two of buckets: rounded down
// unless that loses more than 49%), generation 0. A size of 0 or
// less leaves no table. Ends the process with "Hash table too big" and exit
// code 1 when the memory cannot be had: more than the machine's physical
// memory, or an allocation that fails.
void tt_alloc(tt_table& table, int megabytes);
// The number of buckets tt_alloc takes for `megabytes` (0 for none).
u64 tt_bucket_count(int megabytes);
void tt_clear(tt_table& table);
void tt_free(tt_table& table);

// The probe: the first slot of the key's bucket holding this key, or null (always
// null without a table).
inline const tt_entry* tt_probe(const tt_table& table, u64 key) {
    if (!table.buckets) return nullptr;
    const tt_bucket& b = table.buckets[key & table.mask];
    for (const tt_entry& e : b.slot)
        if (e.key == key) return &e;
    return nullptr;
}

// Stores one result; `score` comes converted by tt_score_adjust. Nothing is
// stored without a table or for a score beyond ±TT_SCORE_LIMIT. The target is
// the first empty or same-key slot (a zero move keeps the slot's old move, and
// its flag stays), else the victim: an older generation before the current one,
// then the shallower entry, then the earlier slot.
void tt_store(tt_table& table, u64 key, int depth, int score, int bound, move best, int flag);

// Mate scores are kept as distances from the storing node: `ply` is that node's
// distance from the root.
constexpr int tt_score_adjust(int score, int ply) {
    return score >= MATE_BOUND ? score + ply : score <= -MATE_BOUND ? score - ply : score;
}
// The other way, after a probe.
constexpr int tt_score_restore(int score, int ply) {
    return score >= MATE_BOUND ? score - ply : score <= -MATE_BOUND ? score + ply : score;
}
constexpr int mate_bound() { return MATE_BOUND; }

}  // namespace tavrel
