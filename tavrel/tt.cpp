#include "tt.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>


namespace tavrel {

tt_table tt;

u64 tt_bucket_count(int megabytes) {
    if (megabytes <= 0) return 0;
    // 64-bit throughout: megabytes × 2^20 does not fit 32 bits from 2048 on.
    const u64 fitting = static_cast<u64>(megabytes) * (u64{1} << 20) / sizeof(tt_bucket);
    const u64 wanted = static_cast<u64>(0.51 * static_cast<double>(fitting));
    u64 count = wanted - 1;
    for (int shift = 1; shift < 64; shift <<= 1) count |= count >> shift;
    return count + 1;
}

void tt_alloc(tt_table& table, int megabytes) {
    tt_free(table);
    table.generation = 0;
    const u64 count = tt_bucket_count(megabytes);
    if (count == 0) return;
    const u64 bytes = count * sizeof(tt_bucket);
    // More than the machine's memory cannot be had, even where the allocator
    // would promise it and leave the clearing to meet the out-of-memory killer.
    const long pages = sysconf(_SC_PHYS_PAGES), page_size = sysconf(_SC_PAGESIZE);
    const bool beyond_memory = pages > 0 && page_size > 0 && bytes / static_cast<u64>(page_size) > static_cast<u64>(pages);
    // Large tables go on huge pages where the system offers them: fewer page
    // faults when the table is cleared and fewer TLB misses in the search.
    constexpr u64 HUGE_PAGE = u64{2} << 20;
    const u64 alignment = bytes >= HUGE_PAGE ? HUGE_PAGE : alignof(tt_bucket);
    void* memory = beyond_memory ? nullptr : std::aligned_alloc(alignment, bytes);
    if (memory && alignment == HUGE_PAGE) madvise(memory, bytes, MADV_HUGEPAGE);
    if (!memory) {
        std::fprintf(stderr, "Hash table too big\n");
        std::exit(1);
    }
    // Writing every page now maps the memory while no clock runs; otherwise the
    // page faults land in the first search's clearing of the table, on the
    // first move's time.
    std::memset(memory, 0, bytes);
    table.buckets = static_cast<tt_bucket*>(memory);
    table.count = count;
    table.mask = count - 1;
}

void tt_clear(tt_table& table) {
    if (table.buckets) std::memset(static_cast<void*>(table.buckets), 0, table.count * sizeof(tt_bucket));
    table.generation = 0;
}

void tt_free(tt_table& table) {
    std::free(table.buckets);
    table.buckets = nullptr;
    table.count = 0;
    table.mask = 0;
}

void tt_store(tt_table& table, u64 key, int depth, int score, int bound, move best, int flag) {
    if (!table.buckets || score < -TT_SCORE_LIMIT || score > TT_SCORE_LIMIT) return;
    tt_entry* slot = table.buckets[key & table.mask].slot;
    const u8 generation = static_cast<u8>(table.generation);
    for (int i = 0; i < 4; ++i) {
        tt_entry& e = slot[i];
        if (e.key != 0 && e.key != key) continue;
        e.key = key;
        e.depth = static_cast<i16>(depth);
        e.score = static_cast<i16>(score);
        e.generation = generation;
        e.bound = static_cast<u8>(bound & 15);
        if (best) e.move = static_cast<u16>(best & 0x7fff);
        return;
    }
    // A full bucket of other keys: an entry of an earlier search goes before one
    // of this search, then the shallower, then the earlier slot.
    auto current = [&](const tt_entry& e) { return e.generation == generation ? 2 : 0; };
    int victim = 0;
    for (int i = 1; i < 4; ++i) {
        const tt_entry& cand = slot[victim];
        const tt_entry& challenger = slot[i];
        if (current(cand) - current(challenger) + (challenger.depth < cand.depth ? 1 : 0) > 0) victim = i;
    }
    tt_entry& e = slot[victim];
    e.key = key;
    e.depth = static_cast<i16>(depth);
    e.score = static_cast<i16>(score);
    e.generation = generation;
    e.bound = static_cast<u8>(bound & 15);
    e.move = static_cast<u16>(best & 0x7fff);
    e.flag = static_cast<signed char>(flag);
}

}  // namespace tavrel
