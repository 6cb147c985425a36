// Sets of squares as 64-bit words (bit n is square n, a1 = 0): the masks and
// fills the board, the evaluation and the searches share.
#pragma once

#include "types.h"

namespace tavrel {

constexpr u64 bit(int sq) { return u64{1} << sq; }

constexpr u64 FILE_A = 0x0101010101010101ULL;
constexpr u64 FILE_H = FILE_A << 7;
constexpr u64 RANK_1 = 0xffULL;

// A rank as `side` counts it (0 is its first rank), as a set of squares.
constexpr u64 relative_rank(int side, int rank) { return RANK_1 << (8 * (side == WHITE ? rank : 7 - rank)); }

// The squares of `b` and every square in front of them, as `side`'s pawns advance.
constexpr u64 forward_fill(int side, u64 b) {
    if (side == WHITE) {
        b |= b << 8;
        b |= b << 16;
        return b | (b << 32);
    }
    b |= b >> 8;
    b |= b >> 16;
    return b | (b >> 32);
}

// The squares pawns of `side` standing on `pawns` attack.
constexpr u64 pawn_attack_set(int side, u64 pawns) {
    return side == WHITE ? ((pawns & ~FILE_A) << 7) | ((pawns & ~FILE_H) << 9)
                         : ((pawns & ~FILE_A) >> 9) | ((pawns & ~FILE_H) >> 7);
}

inline int bit_scan_forward(u64 b) { return __builtin_ctzll(b); }
inline int pop_count(u64 b) { return __builtin_popcountll(b); }

}  // namespace tavrel
