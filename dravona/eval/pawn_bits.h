// Whole-board square-set helpers shared by the pawn-structure, passer, race
// and bishop terms and the debug views.
#pragma once

#include <bit>

#include "base/types.h"
#include "board/attacks.h"

namespace dravona {

// The squares White's (Black's) pawns of a set attack.
inline u64 wp_attacks(u64 x) { return pawn_attacks(x, 0); }
inline u64 bp_attacks(u64 x) { return pawn_attacks(x, 1); }

// The set with every square south (north) of one of its squares on its file.
inline u64 bb_south_shadow(u64 x) {
    x |= x >> 8;
    x |= x >> 16;
    return x | (x >> 32);
}
inline u64 bb_north_shadow(u64 x) {
    x |= x << 8;
    x |= x << 16;
    return x | (x << 32);
}
// The whole files the set touches.
inline u64 bb_files(u64 x) { return bb_north_shadow(bb_south_shadow(x)); }

inline u64 bb_wings(u64 x) { return x | ((x << 1) & ~FILE_A) | ((x >> 1) & ~FILE_H); }

// Passers: nothing of the enemy's pawns in front on the three files around,
// and no friendly pawn in front on the same file.
inline u64 bb_white_passers(u64 w, u64 b) { return w & ~bb_south_shadow((bb_wings(b) | w) >> 8); }
inline u64 bb_black_passers(u64 w, u64 b) { return b & ~bb_north_shadow((bb_wings(w) | b) << 8); }

// The set with its ranks in reverse order.
inline u64 bb_turnaround(u64 x) { return __builtin_bswap64(x); }

// All eight ranks ORed into one byte: bit f set when file f is touched.
inline u32 bb_blend_rows(u64 x) {
    x |= x >> 32;
    x |= x >> 16;
    x |= x >> 8;
    return static_cast<u32>(x & 0xFF);
}

inline i32 popcnt_mul(u64 x, i32 w) { return std::popcount(x) * w; }
inline i32 popcnt(u64 x) { return std::popcount(x); }

}  // namespace dravona
