// The two block caches of the prober: distance values (16 bits per entry) and
// win/draw/loss codes (2 bits per entry), each a most-recently-used list of
// blocks of 16,384 entries, with their statistics. Every access except the
// statistics reads happens under Egtb_lock.
#pragma once

#include <atomic>

#include "base/types.h"

namespace dravona {

constexpr u32 TB_BLOCK_ENTRIES = 16384;
constexpr u64 DTM_BLOCK_BYTES = TB_BLOCK_ENTRIES * 2;
constexpr u64 WDL_BLOCK_BYTES = TB_BLOCK_ENTRIES / 4;
constexpr u32 WDL_FRACTION = 96;   // of 128: the WDL cache's share of the budget

struct tb_block_record {
    i32 id;       // -1 while the block is empty
    i32 side;
    i32 start;    // first index of the block, a multiple of TB_BLOCK_ENTRIES
    u8* data;
    tb_block_record* older;
    tb_block_record* newer;
};

struct tb_cache {
    u32 on;
    u64 blocks;
    u64 entries_per_block;
    u8* memory;
    tb_block_record* top;
    tb_block_record* bottom;
    u64 used;
    tb_block_record* records;
    // Statistics: written under Egtb_lock, read and reset from anywhere.
    std::atomic<u64> hard_probes;
    std::atomic<u64> soft_probes;
    std::atomic<u64> hard_misses;
    std::atomic<u64> hits;
    std::atomic<u64> soft_misses;
    std::atomic<u64> comparisons;
};

// Blocks loaded from the files (hits) or not (misses) on behalf of hard probes.
struct tb_drive_counters {
    std::atomic<u64> hits;
    std::atomic<u64> misses;
};

extern tb_cache dtm_cache;
extern tb_cache wdl_cache;
extern tb_drive_counters Drive;

// Budget split between the two caches; the fraction argument is kept for the
// callers' sake but the share is fixed.
bool tbcache_init(u64 bytes, u32 fraction);
bool tbcache_restart(u64 bytes, u32 fraction);
void tbcache_done();
bool dtm_cache_init(u64 bytes);
bool wdl_cache_init(u64 bytes);
void tbstats_reset();

// Under Egtb_lock: a block's value from the DTM cache (a hard probe loads the
// block on a miss), a WDL code from either cache, one entry of an
// uncompressed file.
bool get_dtm(i32 id, u32 side, u32 index, bool hard, u32* value);
bool get_WDL(i32 id, u32 side, u32 index, bool hard, u32* code);
bool egtb_filepeek(i32 id, u32 side, u32 index, u32* value);

}  // namespace dravona
