// Square sets, the tables built from them at start-up, the magic lookup of
// slider attacks and the bit scan. Built once, read-only afterwards.
#pragma once

#include "base/types.h"

namespace pelmoth {

using Bitboard = u64;

constexpr Bitboard square_bb(int sq) { return Bitboard{1} << sq; }
constexpr Bitboard file_bb(int file) { return 0x0101010101010101ULL << file; }
constexpr Bitboard rank_bb(int rank) { return 0xFFULL << (8 * rank); }
constexpr Bitboard file_a_bb = file_bb(0);
constexpr Bitboard file_h_bb = file_bb(7);
// The rank `rank` counted from `colour`'s side, and a set turned over for
// Black (ranks mirrored), as relative_square does for one square.
constexpr Bitboard relative_rank_bb(u32 colour, int rank) { return rank_bb(colour == WHITE ? rank : 7 - rank); }
constexpr Bitboard relative_bb(u32 colour, Bitboard b) { return colour == WHITE ? b : __builtin_bswap64(b); }
// a1 is dark, h1 light.
constexpr Bitboard dark_squares_bb = 0xAA55AA55AA55AA55ULL;
constexpr Bitboard light_squares_bb = 0x55AA55AA55AA55AAULL;
constexpr Bitboard file_west_bb(int file) { return file > 0 ? file_bb(file - 1) : 0; }
constexpr Bitboard file_east_bb(int file) { return file < 7 ? file_bb(file + 1) : 0; }
constexpr Bitboard adjacent_files_bb(int file) { return file_west_bb(file) | file_east_bb(file); }
constexpr Bitboard file_and_adjacent_bb(int file) { return file_bb(file) | adjacent_files_bb(file); }
constexpr Bitboard files_west_bb(int file) { return file_bb(0) * ((1ULL << file) - 1); }
constexpr Bitboard files_east_bb(int file) { return file_bb(0) * (0xFFULL & ~((2ULL << file) - 1)); }
constexpr Bitboard ranks_above_bb(int rank) { return rank < 7 ? ~0ULL << (8 * (rank + 1)) : 0; }
constexpr Bitboard ranks_below_bb(int rank) { return rank > 0 ? ~0ULL >> (8 * (8 - rank)) : 0; }
// Every square that one of `colour`'s `pawns` attacks; the shifts leave out the
// a- and h-file pawns that would otherwise wrap onto the far side of the board.
constexpr Bitboard pawn_attacks_of(u32 colour, Bitboard pawns) {
    return colour == WHITE ? ((pawns & ~file_a_bb) << 7) | ((pawns & ~file_h_bb) << 9)
                           : ((pawns & ~file_a_bb) >> 9) | ((pawns & ~file_h_bb) >> 7);
}

struct MagicEntry {
    const Bitboard* attacks;
    u32 shift;
    u32 maskHigh, maskLow;
    u32 multiplierHigh, multiplierLow;
};

// Per square: [0] rook, [1] bishop.
extern MagicEntry magic_entries[64][2];

extern Bitboard ep_neighbours_bb[64];
extern Bitboard between_bb[64][64];
extern Bitboard off_ray_bb[64][64];
extern u8 line_direction[64][64];
extern u8 distance[64][64];
extern Bitboard passed_pawn_mask_bb[2][64];
extern Bitboard front_span_bb[2][64];
extern Bitboard pawn_attacks_bb[2][64];
extern Bitboard knight_attacks_bb[64];
extern Bitboard king_attacks_bb[64];
extern Bitboard bishop_pseudo_bb[64];
extern Bitboard rook_pseudo_bb[64];
extern Bitboard queen_pseudo_bb[64];
extern Bitboard adjacent_near_ranks_bb[64];
extern Bitboard flank_west_bb[2][8];
extern Bitboard flank_east_bb[2][8];
extern Bitboard shelter_files_bb[8][3];
extern u8 lowest_file[256];
extern u8 highest_file[256];
extern u8 outside_span[8][256];
extern u8 pawn_islands_less_one[256];
extern i32 bit_scan_table[64];

void init_magics();
void init_bitboards();  // calls init_magics first

inline u32 magic_index(const MagicEntry& e, Bitboard occ) {
    const u32 hi = static_cast<u32>(occ >> 32) & e.maskHigh;
    const u32 lo = static_cast<u32>(occ) & e.maskLow;
    return (hi * e.multiplierHigh ^ lo * e.multiplierLow) >> (e.shift & 31);
}
inline Bitboard rook_attacks(int sq, Bitboard occ) {
    const MagicEntry& e = magic_entries[sq][0];
    return e.attacks[magic_index(e, occ)];
}
inline Bitboard bishop_attacks(int sq, Bitboard occ) {
    const MagicEntry& e = magic_entries[sq][1];
    return e.attacks[magic_index(e, occ)];
}
inline Bitboard queen_attacks(int sq, Bitboard occ) { return rook_attacks(sq, occ) | bishop_attacks(sq, occ); }

Bitboard index_to_occupancy(u32 index, Bitboard mask);

// Lowest member of a non-empty set, folded to 32 bits for one 32-bit product.
inline int lsb(Bitboard x) {
    const Bitboard y = x ^ (x - 1);
    const u32 f = static_cast<u32>(y) ^ static_cast<u32>(y >> 32);
    return bit_scan_table[(f * 0x783A9B23u) >> 26];
}
// Highest member of a non-empty set.
inline int msb(Bitboard x) { return 63 - __builtin_clzll(x); }
inline Bitboard pop_lsb(Bitboard x) { return x & (x - 1); }
inline int popcount(Bitboard x) { return __builtin_popcountll(x); }
inline bool more_than_one(Bitboard x) { return (x & (x - 1)) != 0; }

void print_bitboard(Bitboard bb);

// Lines of line_direction: rank, file, north-west diagonal, north-east diagonal.
constexpr bool is_rook_line(u8 dir) { return (dir & 3) != 0; }
constexpr bool is_bishop_line(u8 dir) { return (dir & 0xC) != 0; }

}  // namespace pelmoth
