// The duplicate split of a PGN file: games whose final position was seen
// before go to one output, the others to another. Final positions are told
// apart by their hash keys, kept in a catalog of fixed size.
#pragma once

#include <cstdio>

#include "base/types.h"

namespace dravona {

// A set of position keys with room for a fixed number of keys; once full it
// takes no more. Open addressing over exactly that many slots, so it needs
// no more memory than the keys themselves.
struct hashcatalog {
    u64* slots = nullptr;
    u64 capacity = 0;
    u64 count = 0;
    bool has_zero = false;   // key 0 marks a free slot, so it is kept apart
};

// Room for `keys` keys; false when the memory cannot be had.
bool hashcatalog_init(hashcatalog* c, u64 keys);
void hashcatalog_reset(hashcatalog* c);
void hashcatalog_done(hashcatalog* c);
bool hashcatalog_present(const hashcatalog* c, u64 key);
// Adds the key while the catalog has room; false when it is full.
bool hashcatalog_store(hashcatalog* c, u64 key);

// Replays the games of `in`, writing each to `out_new` or, when its final
// position was seen before, to `out_dups`; the catalog gets megabytes × 2^20
// / 8 keys. 0 when the catalog cannot be had.
int pgn_scan(std::FILE* in, std::FILE* out_new, std::FILE* out_dups, long megabytes);

// "enddups" on files: the input is opened first, the outputs are written
// through temporaries and appear only after a completed scan. An output that
// is the input, or both outputs one file, ends it like a file that cannot be
// opened. 1 when both outputs were written.
int enddups(const char* input, const char* out_new, const char* out_dups, long megabytes);

// Largest catalog size in megabytes whose byte count fits a long.
constexpr long ENDDUPS_MEGABYTES_MAX = 0x7FFFFFFFFFFFFFFFL >> 20;

}  // namespace dravona
