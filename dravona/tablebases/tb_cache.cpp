/*
 * Keeps recently used table blocks in memory for the prober, in two caches that share one
 * record-list scheme: a distance cache that holds each block's values unpacked to 16 bits, and a
 * win/draw/loss cache that holds 2 bits per entry. A hard distance probe that misses reads the
 * block from the endgame's file, decodes it if the file is compressed, unpacks it into the record
 * that point_block_to_replace put at the top, and then finds it again. A WDL probe that misses
 * falls back to the distance cache and, on success, packs that whole distance block into the WDL
 * cache. The scratch buffers, lists and file positions are shared, so probes run under Egtb_lock;
 * only the counters are atomic.
 */
#include "tablebases/tb_cache.h"

#include <cstdlib>

#include "tablebases/decoders.h"
#include "tablebases/dtm_byte.h"
#include "tablebases/egkey.h"
#include "tablebases/tb_files.h"
#include "tablebases/tb_problems.h"

namespace dravona {

tb_cache dtm_cache;
tb_cache wdl_cache;
tb_drive_counters Drive;

namespace {

// Relaxed order is enough because these counters are statistics and order nothing else.
inline void bump(std::atomic<u64>& c) { c.fetch_add(1, std::memory_order_relaxed); }

void cache_counters_reset(tb_cache& c) {
    for (auto* x : {&c.hard_probes, &c.soft_probes, &c.hard_misses, &c.hits, &c.soft_misses,
                    &c.comparisons})
        x->store(0, std::memory_order_relaxed);
}

void cache_free(tb_cache& c) {
    std::free(c.memory);
    std::free(c.records);
    c.memory = nullptr;
    c.records = nullptr;
    c.on = 0;
    c.blocks = 0;
    c.top = c.bottom = nullptr;
    c.used = 0;
}

// Frees any earlier allocation first; zero blocks leaves the cache off and still succeeds. Each
// record gets a fixed slice of one array and starts unlinked with id -1. Records join the list
// only as point_block_to_replace hands them out.
bool cache_alloc(tb_cache& c, u64 blocks, u64 block_bytes) {
    cache_free(c);
    c.entries_per_block = TB_BLOCK_ENTRIES;
    if (blocks == 0) return true;
    c.memory = static_cast<u8*>(std::malloc(blocks * block_bytes));
    c.records = static_cast<tb_block_record*>(std::calloc(blocks, sizeof(tb_block_record)));
    if (!c.memory || !c.records) {
        cache_free(c);
        return false;
    }
    for (u64 i = 0; i < blocks; ++i)
        c.records[i] = {-1, -1, -1, c.memory + i * block_bytes, nullptr, nullptr};
    c.blocks = blocks;
    c.on = 1;
    return true;
}

// Unlinks r and relinks it as the newest record. r must already be on the list, which is therefore
// not empty.
void movetotop(tb_cache& c, tb_block_record* r) {
    if (r == c.top) return;
    r->newer->older = r->older;   // r is below the top, so it has a newer neighbour
    if (r->older)
        r->older->newer = r->newer;
    else
        c.bottom = r->newer;
    r->older = c.top;
    r->newer = nullptr;
    c.top->newer = r;
    c.top = r;
}

// Walks from the most recently used block; a hit moves to the top.
tb_block_record* cache_find(tb_cache& c, i32 id, i32 side, i32 start) {
    if (!c.on) return nullptr;
    for (tb_block_record* r = c.top; r; r = r->older) {
        bump(c.comparisons);
        if (r->id == id && r->side == side && r->start == start) {
            movetotop(c, r);
            return r;
        }
    }
    return nullptr;
}

// Returns the record to fill and leaves it at the top with id -1. A failed fill therefore matches
// no lookup and is taken first next time. Unused records are handed out in order until all have
// been used; after that the least recently used record at the bottom is evicted.
tb_block_record* point_block_to_replace(tb_cache& c) {
    if (!c.on || c.blocks == 0) return nullptr;
    tb_block_record* r;
    if (c.used == 0) {
        r = &c.records[0];
        r->older = r->newer = nullptr;
        c.top = c.bottom = r;
        c.used = 1;
    } else if (c.top->id == -1) {
        r = c.top;
    } else if (c.used < c.blocks) {
        r = &c.records[c.used++];
        r->older = c.top;
        r->newer = nullptr;
        c.top->newer = r;
        c.top = r;
    } else {
        r = c.bottom;
        movetotop(c, r);
    }
    r->id = r->side = r->start = -1;
    return r;
}

// Rounds down to a multiple of the block size: index 40000 gives 32768.
inline i32 block_start(u32 index) { return static_cast<i32>(index / TB_BLOCK_ENTRIES * TB_BLOCK_ENTRIES); }

// Shared scratch buffers, one reason every load must hold the lock.
u8 Zipped[TB_BLOCK_BUFFER];   // under Egtb_lock
u8 Entries[TB_BLOCK_BUFFER];

bool block_unreadable(i32 id, u32 block) {
    tb_problem_note(id, "block %u cannot be read", block);
    return false;
}

// Reads and unpacks the block holding the index into the DTM cache.
bool preload_cache(i32 id, u32 side, u32 index) {
    if (index >= egkey[id].maxindex) return false;
    // The record is claimed before any reading, and its id is set only once the block is complete,
    // so any failure below leaves it empty.
    tb_block_record* r = point_block_to_replace(dtm_cache);
    if (!r) return false;
    u32 n = egtb_block_getsize(id, index);
    u32 block = egtb_block_getnumber(id, side, index);
    if (!egtb_file_beready(id)) return false;
    if (Uncompressed) {
        if (!egtb_block_park(id, block) || !egtb_block_read(id, n, Entries))
            return block_unreadable(id, block);
        Bytes_read.fetch_add(n, std::memory_order_relaxed);
    } else {
        u32 z = egtb_block_getsize_zipped(id, block);
        // A zipped size of zero, which a block beyond the index returns, or one larger than the
        // buffer is refused before anything is read.
        if (z == 0 || z > TB_BLOCK_BUFFER || !egtb_block_park(id, block) || !egtb_block_read(id, z, Zipped))
            return block_unreadable(id, block);
        if (!egtb_block_decode(id, z, Zipped, n, Entries)) {
            tb_problem_note(id, "block %u does not decode", block);
            return false;
        }
        Bytes_read.fetch_add(z, std::memory_order_relaxed);
    }
    u16* values = reinterpret_cast<u16*>(r->data);
    // Each stored byte is widened through dtm_unpack for its side, so lookups read 16-bit values
    // directly.
    for (u32 j = 0; j < n; ++j) values[j] = static_cast<u16>(dtm_unpack(side, Entries[j]));
    r->id = id;
    r->side = static_cast<i32>(side);
    r->start = block_start(index);
    return true;
}

// Turns the cached DTM block holding the index into a WDL block.
void wdl_preload_cache(i32 id, u32 side, u32 index) {
    i32 start = block_start(index);
    // Uses only the block at the top of the distance cache. After get_dtm succeeds, that block
    // holds this index; any other block means there is nothing to convert.
    tb_block_record* d = dtm_cache.top;   // get_dtm just moved it there
    if (!d || d->id != id || d->side != static_cast<i32>(side) || d->start != start) return;
    tb_block_record* w = point_block_to_replace(wdl_cache);
    if (!w) return;
    const u16* values = reinterpret_cast<const u16*>(d->data);
    u32 n = egtb_block_getsize(id, index);
    // Cleared first because entries are ORed in. Entry j lands in byte j/4 at bit 2*(j%4), so j=5
    // is bits 2-3 of byte 1.
    for (u32 j = 0; j < WDL_BLOCK_BYTES; ++j) w->data[j] = 0;
    for (u32 j = 0; j < n; ++j) w->data[j / 4] |= static_cast<u8>((values[j] & 3) << (2 * (j % 4)));
    w->id = id;
    w->side = static_cast<i32>(side);
    w->start = start;
}

}  // namespace

bool dtm_cache_init(u64 bytes) {
    u64 blocks = bytes / DTM_BLOCK_BYTES;
    // A compressed table needs at least one record to decode into, so the distance cache is never
    // off in that scheme. An uncompressed table with a zero budget leaves it off.
    if (blocks == 0 && !Uncompressed) blocks = 1;
    return cache_alloc(dtm_cache, blocks, DTM_BLOCK_BYTES);
}

bool wdl_cache_init(u64 bytes) { return cache_alloc(wdl_cache, bytes / WDL_BLOCK_BYTES, WDL_BLOCK_BYTES); }

bool tbcache_init(u64 bytes, u32) {
    // Splits the budget in 128ths: WDL_FRACTION goes to the WDL cache and the rest to distances.
    // For 128 MiB that is 32 MiB, or 1,024 distance blocks, and 96 MiB, or 24,576 WDL blocks. The
    // WDL call comes first in the expression so it runs even when the distance cache fails.
    u64 share = bytes / 128;
    bool ok = dtm_cache_init(share * (128 - WDL_FRACTION));
    ok = wdl_cache_init(share * WDL_FRACTION) && ok;
    tbstats_reset();
    return ok;
}

bool tbcache_restart(u64 bytes, u32 fraction) { return tbcache_init(bytes, fraction); }

void tbcache_done() {
    cache_free(dtm_cache);
    cache_free(wdl_cache);
    tbstats_reset();
}

void tbstats_reset() {
    cache_counters_reset(dtm_cache);
    cache_counters_reset(wdl_cache);
    eg_was_open_reset();
    Drive.hits.store(0, std::memory_order_relaxed);
    Drive.misses.store(0, std::memory_order_relaxed);
}

bool get_dtm(i32 id, u32 side, u32 index, bool hard, dtm_value* value) {
    // A soft probe never touches the file; on a miss it only counts the miss.
    bump(hard ? dtm_cache.hard_probes : dtm_cache.soft_probes);
    i32 start = block_start(index);
    tb_block_record* r = cache_find(dtm_cache, id, static_cast<i32>(side), start);
    if (!r) {
        if (!hard) {
            bump(dtm_cache.soft_misses);
            return false;
        }
        bump(dtm_cache.hard_misses);
        if (!preload_cache(id, side, index)) {
            bump(Drive.misses);
            return false;
        }
        bump(Drive.hits);
        // The second lookup finds the block at the top, where the load left it.
        r = cache_find(dtm_cache, id, static_cast<i32>(side), start);
        if (!r) return false;
    } else {
        bump(dtm_cache.hits);
    }
    *value = reinterpret_cast<const u16*>(r->data)[index - static_cast<u32>(start)];
    return true;
}

bool get_WDL(i32 id, u32 side, u32 index, bool hard, u32* code) {
    i32 start = block_start(index);
    tb_block_record* r = cache_find(wdl_cache, id, static_cast<i32>(side), start);
    bump(hard ? wdl_cache.hard_probes : wdl_cache.soft_probes);
    if (r) {
        bump(wdl_cache.hits);
        u32 j = index - static_cast<u32>(start);
        *code = (r->data[j / 4] >> (2 * (j % 4))) & 3;
        return true;
    }
    dtm_value v;
    // On a WDL miss, the low two bits of the distance value serve as the code, matching how
    // wdl_preload_cache packs them. A hard probe may load the block from the file here.
    if (dtm_cache.on && get_dtm(id, side, index, hard, &v)) {
        *code = v & 3;
        if (wdl_cache.on) wdl_preload_cache(id, side, index);
        return true;
    }
    bump(hard ? wdl_cache.hard_misses : wdl_cache.soft_misses);
    return false;
}

bool egtb_filepeek(i32 id, u32 side, u32 index, dtm_value* value) {
    u8 b;
    std::FILE* f;
    // Reads one byte straight from the file, where side 0's maxindex bytes come first and side 1's
    // follow. With maxindex 1000, index 5 of side 1 is byte 1005. Any failure also sets
    // TBI_FORBIDDEN.
    if (index >= egkey[id].maxindex || !egtb_file_beready(id) || !(f = egkey[id].file)) {
        *value = TBI_FORBIDDEN;
        return false;
    }
    if (std::fseek(f, static_cast<long>(side) * egkey[id].maxindex + index, SEEK_SET) != 0 ||
        std::fread(&b, 1, 1, f) != 1) {
        tb_problem_note(id, "the entry of index %u cannot be read", index);
        *value = TBI_FORBIDDEN;
        return false;
    }
    Bytes_read.fetch_add(1, std::memory_order_relaxed);
    *value = dtm_unpack(side, b);
    return true;
}

}  // namespace dravona
