/*
 * Caches search results in a power-of-two array of 16-byte entries. home picks a slot from the key
 * and side to move, and the four slots reached by flipping its two low bits form one bucket that
 * probe, store and remove scan for a matching check word. When no slot matches, store replaces the
 * least valuable slot in the bucket. resize owns the raw allocation and aligns table_ to 128
 * bytes; clear and newGeneration age the entries.
 */
#include "tt.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "log.h"

namespace zelto {

Tt& Tt::instance() {
    static Tt tt;
    static const bool ready = (tt.resize(1024), true);
    (void)ready;
    return tt;
}

bool Tt::probe(const Board& board, Entry& out) const {
    const u32 h = home(board);
    const u32 check = checkOf(board);
    for (u32 i = 0; i < 4; ++i) {
        out = table_[h ^ i];
        // A stored move must be pseudo-legal on this board, which turns away most check-word
        // collisions; entries without a move are accepted.
        if (out.check == check && (out.move == 0 || board.isPseudoLegal(out.move & ~MOVE_MARKS))) return true;
    }
    return false;
}

void Tt::store(const Board& board, Entry entry, SearchStats* stats) {
    const u32 h = home(board);
    entry.check = checkOf(board);
    entry.generation = generation_;
    // Upper-bound entries never carry a move.
    if (entry.bound == BOUND_UPPER) entry.move = 0;
    for (u32 i = 0; i < 4; ++i) {
        Entry& slot = table_[h ^ i];
        if (slot.check != entry.check) continue;
        // A shallower result does not overwrite an exact entry, nor a bound it would not tighten.
        if (entry.depth < slot.depth) {
            if (slot.bound == BOUND_EXACT) return;
            if (slot.bound == BOUND_LOWER && entry.score <= slot.score) return;
            if (slot.bound == BOUND_UPPER && entry.score >= slot.score) return;
        }
        // An entry without a move keeps the move already in the slot.
        if (entry.move == 0) entry.move = slot.move;
        slot = entry;
        if (stats) ++stats->ttUpdates;
        return;
    }
    int best = 0, bestValue = 0;
    for (u32 i = 0; i < 4; ++i) {
        const Entry& slot = table_[h ^ i];
        // A slot from an older generation loses 8192, so stale slots are evicted before any
        // current one, and among those of the same age the shallowest goes first.
        int value = slot.depth - (slot.generation != generation_ ? 8192 : 0);
        if (i == 0 && value > 8192) value = 8192;
        if (i == 0 || value < bestValue) {
            best = static_cast<int>(i);
            bestValue = value;
        }
    }
    Entry& victim = table_[h ^ static_cast<u32>(best)];
    if (stats) {
        ++stats->ttNewSlots;
        // Displacing an entry of this search is counted separately, so hashfull can subtract it.
        if (victim.generation == generation_) ++stats->ttDisplaced;
    }
    victim = entry;
}

bool Tt::remove(const Board& board) {
    const u32 h = home(board);
    const u32 check = checkOf(board);
    bool any = false;
    for (u32 i = 0; i < 4; ++i) {
        if (table_[h ^ i].check == check) {
            std::memset(static_cast<void*>(&table_[h ^ i]), 0, sizeof(Entry));
            any = true;
        }
    }
    return any;
}

void Tt::clear() {
    generation_ = 0;
    std::memset(static_cast<void*>(table_), 0, byteSize_);
    // Zeroed slots carry generation 0, so once the generation is 1 they rank as stale.
    generation_ = 1;
}

u32 Tt::resize(u32 kilobytes) {
    // Sizes are rounded down to a power of two in kilobytes, with 256 KB as the floor. Example:
    // 1000 gives p = 512, which is 524288 bytes.
    u32 requested = 262144;
    if (kilobytes > 1) {
        u32 p = 2;
        while (p * 2 <= kilobytes && p < (1u << 21)) p *= 2;
        // Capped at 2 GB so that the byte size fits its 32-bit field.
        requested = p > 255 ? p * 1024 : 262144;
    }
    // An unchanged size keeps the table and its contents.
    if (requested == byteSize_) return requested;
    free();
    u32 size = requested;
    for (;;) {
        raw_ = std::malloc(static_cast<size_t>(size) + 128);
        if (raw_) break;
        logInfo("tt: malloc(%u) failed, retrying...\n", size);
        // Halving keeps the size a power of two, which indexMask_ depends on. The caller still
        // gets the requested size back, not the smaller one.
        size /= 2;
        if (size < 64) {
            logError("FATAL: failed to malloc Tt!\n");
            std::fprintf(stderr, "FATAL: failed to malloc Tt!\n");
            std::fflush(stderr);
            std::abort();
        }
    }
    byteSize_ = size;
    // The 128 spare bytes allow rounding the start up to a 128-byte boundary.
    table_ = reinterpret_cast<Entry*>((reinterpret_cast<uintptr_t>(raw_) + 127) & ~static_cast<uintptr_t>(127));
    clear();
    entryCount_ = byteSize_ / 16;
    indexMask_ = entryCount_ - 1;
    return requested;
}

void Tt::free() {
    std::free(raw_);
    raw_ = nullptr;
    table_ = nullptr;
    byteSize_ = 0;
}

}  // namespace zelto
