// The transposition table (buckets of four 16-byte entries holding a lower and
// an upper bound) and the PV table of exact results, both shared by all search
// threads and sized by the "Hash" option.
#pragma once

#include "base/shared_words.h"
#include "base/types.h"

namespace pelmoth {

struct alignas(8) TtEntry {
    u32 check;
    Move move;
    std::int16_t lower;
    std::int16_t upper;
    u8 lowerDepth;
    u8 upperDepth;
    u8 generation;
    u8 flags;
};
static_assert(sizeof(TtEntry) == 16, "16-byte entries");

constexpr u8 TT_LOWER = 1, TT_UPPER = 2, TT_EXACT = 4, TT_LOWER_ALL = 8, TT_UPPER_CUT = 16;

struct alignas(8) PvEntry {
    u32 keyLow;
    u32 keyHigh;
    Move move;
    std::int16_t score;
    u8 depth;
    u8 generation;
};

constexpr int PV_TABLE_SIZE = 65536;

extern TtEntry* tt_table;
extern u32 tt_entry_mask;  // 4 x buckets - 4: the key's low half AND it gives its bucket's first entry
extern u8 tt_generation;
extern PvEntry pv_table[PV_TABLE_SIZE];

// Buckets for a size in MB: clamped to 8..1024 MB, the largest power of two.
u32 tt_bucket_count(long megabytes);
void tt_init(long megabytes);
// Resizes when the bucket count changes and prints the size line; on a failed
// allocation reports it and keeps the previous table.
void tt_resize(long megabytes);
void tt_free();
void tt_clear();
void tt_new_search();
int tt_hashfull();
u32 tt_size_mb();

inline TtEntry* tt_bucket(u32 keyLow) { return tt_table + (keyLow & tt_entry_mask); }
inline void tt_prefetch(u64 key) {
    if (tt_table) __builtin_prefetch(tt_bucket(static_cast<u32>(key)));
}

// Marks an entry as used by the current search. A store by another thread in
// between may be lost, as with any two unlocked writers of one entry.
inline void tt_refresh(TtEntry* e) {
    TtEntry copy = load_record(e);
    copy.generation = tt_generation;
    store_record(e, copy);
}

// Mate scores are kept relative to the storing node.
int tt_score_to_table(int score, int ply);
int tt_score_from_table(int stored, int ply);

void tt_store_upper(u32 keyLow, u32 keyHigh, int depth, int score, int ply);
void tt_store_upper_cut(u32 keyLow, u32 keyHigh, int depth, int score, int ply);
void tt_store_lower(u32 keyLow, u32 keyHigh, int depth, int score, int ply, Move move);
void tt_store_lower_all(u32 keyLow, u32 keyHigh, int depth, int score, int ply, Move move);
void store_pv_entry(u32 keyLow, u32 keyHigh, int depth, int score, int ply, Move move);
// The move of the exact result stored for the position, 0 without one.
Move pv_probe_move(u64 key);

}  // namespace pelmoth
