/*
 * Keeps the shared transposition table and the PV table. The transposition table is a power-of-two
 * array of 64-byte buckets of four entries; the PV table is made of eight-entry groups. Both are
 * indexed by the key's low 32 bits and checked by its high 32. A bound store updates an entry of
 * the same key when its new depth is at least the old one's and the entry's flags allow it;
 * otherwise it overwrites the bucket's victim, chosen by generation distance first and depth
 * second. tt_generation, raised by tt_new_search, marks the entries the current search has written
 * or refreshed.
 */
#include "search/tt.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/tables.h"

namespace pelmoth {

TtEntry* tt_table = nullptr;
u32 tt_entry_mask = 0;
u8 tt_generation = 0;
PvEntry pv_table[PV_TABLE_SIZE];

namespace {

// 0 while no table is allocated.
u32 tt_buckets = 0;

// A larger value means the entry is replaced sooner. The generation distance mod 256 outweighs any
// depth: depth 10 gives 246 in the current generation and 65526 one generation back (distance
// 255).
int replacement_value(u8 generation, int depth) {
    return (((generation - tt_generation) & 255) + 1) * 256 - depth;
}

int entry_depth(const TtEntry& e) { return e.lowerDepth > e.upperDepth ? e.lowerDepth : e.upperDepth; }

// The bucket as one reading of its four entries.
struct Bucket {
    TtEntry e[4];
};

// Each entry is read once, so every test below works on this one copy.
Bucket load_bucket(const TtEntry* bucket) {
    Bucket b;
    for (int i = 0; i < 4; ++i) b.e[i] = load_record(bucket + i);
    return b;
}

// Ties keep the lowest index.
int victim(const Bucket& b) {
    int best = 0;
    int bestValue = replacement_value(b.e[0].generation, entry_depth(b.e[0]));
    for (int i = 1; i < 4; ++i) {
        const int v = replacement_value(b.e[i].generation, entry_depth(b.e[i]));
        if (v > bestValue) {
            best = i;
            bestValue = v;
        }
    }
    return best;
}

std::int16_t stored(int score, int ply) { return static_cast<std::int16_t>(tt_score_to_table(score, ply)); }

void store_upper(u32 keyLow, u32 keyHigh, int depth, int score, int ply, bool cut) {
    TtEntry* bucket = tt_bucket(keyLow);
    const Bucket b = load_bucket(bucket);
    for (int i = 0; i < 4; ++i) {
        TtEntry e = b.e[i];
        if (e.check != keyHigh || e.upperDepth > depth) continue;
        // A cut bound goes only into an entry with no upper bound yet or one already marked cut; a
        // plain bound skips exact entries. A failing entry of this key is passed over, and the
        // victim below is written instead.
        if (cut ? !(e.upperDepth == 0 || (e.flags & TT_UPPER_CUT)) : (e.flags & TT_EXACT) != 0) continue;
        e.upperDepth = static_cast<u8>(depth);
        e.generation = tt_generation;
        e.upper = stored(score, ply);
        e.flags = cut ? static_cast<u8>(e.flags | TT_UPPER | TT_UPPER_CUT) : static_cast<u8>((e.flags | TT_UPPER) & ~TT_UPPER_CUT);
        store_record(bucket + i, e);
        return;
    }
    // Only the upper bound is set; move, lower and lowerDepth are 0.
    store_record(bucket + victim(b), TtEntry{keyHigh, 0, 0, stored(score, ply), 0, static_cast<u8>(depth), tt_generation,
                                            static_cast<u8>(cut ? TT_UPPER | TT_UPPER_CUT : TT_UPPER)});
}

void store_lower(u32 keyLow, u32 keyHigh, int depth, int score, int ply, Move move, bool all) {
    TtEntry* bucket = tt_bucket(keyLow);
    const Bucket b = load_bucket(bucket);
    for (int i = 0; i < 4; ++i) {
        TtEntry e = b.e[i];
        if (e.check != keyHigh || e.lowerDepth > depth) continue;
        // An ALL bound needs no lower bound yet or one already marked ALL; a plain bound skips
        // exact entries.
        if (all ? !(e.lowerDepth == 0 || (e.flags & TT_LOWER_ALL)) : (e.flags & TT_EXACT) != 0) continue;
        e.lowerDepth = static_cast<u8>(depth);
        e.lower = stored(score, ply);
        e.move = move;
        e.generation = tt_generation;
        e.flags = all ? static_cast<u8>(e.flags | TT_LOWER | TT_LOWER_ALL) : static_cast<u8>((e.flags | TT_LOWER) & ~TT_LOWER_ALL);
        store_record(bucket + i, e);
        return;
    }
    store_record(bucket + victim(b), TtEntry{keyHigh, move, stored(score, ply), 0, static_cast<u8>(depth), 0, tt_generation,
                                            static_cast<u8>(all ? TT_LOWER | TT_LOWER_ALL : TT_LOWER)});
}

}  // namespace

u32 tt_bucket_count(long megabytes) {
    if (megabytes < 8) megabytes = 8;
    if (megabytes > 1024) megabytes = 1024;
    // 16384 buckets of 64 bytes make 1 MB. For example, 100 MB wants 1,638,400 buckets and gets
    // 2^20, which is 64 MB.
    const u64 wanted = static_cast<u64>(megabytes) * 16384;
    u32 count = 1;
    while (static_cast<u64>(count) * 2 <= wanted) count *= 2;
    return count;
}

void tt_init(long megabytes) {
    tt_free();
    // Freeing first makes tt_resize allocate even at an unchanged size, because there is then no
    // table.
    tt_resize(megabytes);
    // The searches need a table: without room for the asked size, the
    // smallest one.
    if (!tt_table) tt_resize(8);
}

void tt_resize(long megabytes) {
    const u32 count = tt_bucket_count(megabytes);
    if (count == tt_buckets && tt_table) return;
    void* memory = nullptr;
    if (posix_memalign(&memory, 256, static_cast<size_t>(count) * 64) != 0) {
        std::printf("Hash table of %u MB could not be allocated; keeping %u MB\n",
                    static_cast<unsigned>((static_cast<u64>(count) * 64) >> 20), tt_size_mb());
        return;
    }
    std::free(tt_table);
    tt_table = static_cast<TtEntry*>(memory);
    tt_buckets = count;
    // With 1024 buckets the mask is 4092; its two low bits are 0, so every key lands on a bucket's
    // first entry.
    tt_entry_mask = 4 * count - 4;
    tt_clear();
    std::printf("Hash table: %9u entries of %d bytes = %4d MB total\n", 4 * count, 16, static_cast<int>(tt_size_mb()));
}

u32 tt_size_mb() { return static_cast<u32>((static_cast<u64>(tt_buckets) * 64) >> 20); }

void tt_free() {
    std::free(tt_table);
    tt_table = nullptr;
    tt_buckets = 0;
    tt_entry_mask = 0;
}

void tt_clear() {
    if (tt_table) std::memset(static_cast<void*>(tt_table), 0, static_cast<size_t>(tt_buckets) * 64);
    std::memset(static_cast<void*>(pv_table), 0, sizeof pv_table);
    tt_generation = 0;
}

// Wraps from 255 to 0; replacement_value works on the distance mod 256.
void tt_new_search() { tt_generation = static_cast<u8>(tt_generation + 1); }

int tt_hashfull() {
    if (!tt_table) return 0;
    int n = 0;
    // Samples the first entry of 1000 buckets picked by zobrist_psq keys; the count is per mille
    // of entries of the current generation.
    for (int i = 0; i < 1000; ++i) {
        const u32 sample = static_cast<u32>(zobrist_psq[i / 64][i % 64]);
        if (load_record(tt_table + (sample & tt_entry_mask)).generation == tt_generation) ++n;
    }
    return n;
}

int tt_score_to_table(int score, int ply) {
    // Scores at or beyond ±32000 move away from 0 by the ply and are then clamped to int16. For
    // example, 32500 at ply 7 is stored as 32507 and read back at ply 3 as 32504.
    if (score >= 32000) score += ply;
    else if (score <= -32000) score -= ply;
    return score > 32767 ? 32767 : score < -32767 ? -32767 : score;
}

int tt_score_from_table(int value, int ply) {
    if (value >= 32000) return value - ply;
    if (value <= -32000) return value + ply;
    return value;
}

void tt_store_upper(u32 keyLow, u32 keyHigh, int depth, int score, int ply) { store_upper(keyLow, keyHigh, depth, score, ply, false); }
void tt_store_upper_cut(u32 keyLow, u32 keyHigh, int depth, int score, int ply) { store_upper(keyLow, keyHigh, depth, score, ply, true); }
void tt_store_lower(u32 keyLow, u32 keyHigh, int depth, int score, int ply, Move move) {
    store_lower(keyLow, keyHigh, depth, score, ply, move, false);
}
void tt_store_lower_all(u32 keyLow, u32 keyHigh, int depth, int score, int ply, Move move) {
    store_lower(keyLow, keyHigh, depth, score, ply, move, true);
}

void store_pv_entry(u32 keyLow, u32 keyHigh, int depth, int score, int ply, Move move) {
    const std::int16_t s = stored(score, ply);
    // Groups start at multiples of 8, and the mask keeps the index below PV_TABLE_SIZE.
    PvEntry* group = pv_table + (keyLow & 0xFFF8);
    PvEntry seen[8];
    for (int i = 0; i < 8; ++i) seen[i] = load_record(group + i);
    int target = -1;
    for (int i = 0; i < 8 && target < 0; ++i)
        if (seen[i].keyLow == keyLow && seen[i].keyHigh == keyHigh) target = i;
    // Without an entry of this key, the group's victim is chosen by the same generation-then-depth
    // rule.
    if (target < 0) {
        target = 0;
        int best = replacement_value(seen[0].generation, seen[0].depth);
        for (int i = 1; i < 8; ++i) {
            const int v = replacement_value(seen[i].generation, seen[i].depth);
            if (v > best) {
                best = v;
                target = i;
            }
        }
    }
    store_record(group + target, PvEntry{keyLow, keyHigh, move, s, static_cast<u8>(depth), tt_generation});
    if (!tt_table) return;
    const TtEntry exact{keyHigh, move, s, s, static_cast<u8>(depth), static_cast<u8>(depth), tt_generation, TT_EXACT};
    TtEntry* bucket = tt_bucket(keyLow);
    const Bucket b = load_bucket(bucket);
    bool written = false;
    for (int i = 0; i < 4; ++i) {
        const TtEntry& e = b.e[i];
        // Entries of this key that are deeper than the new result are left alone.
        if (e.check != keyHigh || entry_depth(e) > depth) continue;
        if (!written) {
            store_record(bucket + i, exact);
            written = true;
        } else {
            TtEntry cleared{};
            // A further entry of this key is emptied. Generation tt_generation-128 gives it a
            // replacement value of 33024, above any current-generation entry, so it is overwritten
            // first.
            cleared.generation = static_cast<u8>(tt_generation - 128);
            store_record(bucket + i, cleared);
        }
    }
    // Without a shallow-enough entry of this key, the bucket's victim takes the exact entry.
    if (!written) store_record(bucket + victim(b), exact);
}

Move pv_probe_move(u64 key) {
    const u32 low = static_cast<u32>(key), high = static_cast<u32>(key >> 32);
    const PvEntry* group = pv_table + (low & 0xFFF8);
    for (int i = 0; i < 8; ++i) {
        const PvEntry e = load_record(group + i);
        if (e.keyLow == low && e.keyHigh == high) return e.move;
    }
    return 0;
}

}  // namespace pelmoth
