// Basic integer types, squares, sides, piece kinds and the packed move word.
#pragma once

#include <bit>
#include <cstdint>

namespace ostrevan {

using u8 = std::uint8_t;
using u16 = std::uint16_t;
using u32 = std::uint32_t;
using u64 = std::uint64_t;
using i16 = std::int16_t;
using i32 = std::int32_t;
using i64 = std::int64_t;

enum : int { WHITE = 0, BLACK = 1 };
enum : int { NONE = 0, PAWN = 1, KNIGHT = 2, BISHOP = 3, ROOK = 4, QUEEN = 5, KING = 6 };

// Scores: -INF and INF bound every window and mean "no score".
constexpr i32 INF = 32500;
constexpr i32 MATE_BOUND = 32372;   // |score| above this is a mate score
constexpr int MAX_PLY = 128;

constexpr int file_of(int sq) { return sq & 7; }
constexpr int rank_of(int sq) { return sq >> 3; }
constexpr int make_square(int file, int rank) { return file + 8 * rank; }
constexpr u64 bit(int sq) { return u64{1} << sq; }
inline int lsb(u64 b) { return std::countr_zero(b); }
inline int popcount(u64 b) { return std::popcount(b); }
inline int pop_lsb(u64& b) {
    const int s = std::countr_zero(b);
    b &= b - 1;
    return s;
}
constexpr int file_gap(int a, int b) { return file_of(a) > file_of(b) ? file_of(a) - file_of(b) : file_of(b) - file_of(a); }
constexpr int rank_gap(int a, int b) { return rank_of(a) > rank_of(b) ? rank_of(a) - rank_of(b) : rank_of(b) - rank_of(a); }
// Chebyshev distance: king steps from one square to the other.
constexpr int distance(int a, int b) { return file_gap(a, b) > rank_gap(a, b) ? file_gap(a, b) : rank_gap(a, b); }

constexpr u64 FILE_A = 0x0101010101010101ULL;
constexpr u64 FILE_H = FILE_A << 7;
constexpr u64 RANK_1 = 0xFFULL;
constexpr u64 RANK_8 = RANK_1 << 56;
constexpr u64 DARK_SQUARES = 0xAA55AA55AA55AA55ULL;   // a1, c1, ..., h8
constexpr u64 QUEEN_SIDE = 0x0F0F0F0F0F0F0F0FULL;     // files a to d
// The squares left and right of a square on its rank.
constexpr u64 beside(int sq) { return ((bit(sq) << 1) & ~FILE_A) | ((bit(sq) >> 1) & ~FILE_H); }

// packed_move: from 0-5, to 6-11, moving kind 12-14, castling 15, double step 16,
// promotion 17, captured kind 18-20, en passant 21, promotion kind 22-24.
using packed_move = u32;
constexpr u32 MF_CASTLE = 1u << 15;
constexpr u32 MF_DOUBLE = 1u << 16;
constexpr u32 MF_PROMO = 1u << 17;
constexpr u32 MF_EP = 1u << 21;

constexpr int move_from(packed_move m) { return m & 63; }
constexpr int move_to(packed_move m) { return (m >> 6) & 63; }
constexpr int move_kind(packed_move m) { return (m >> 12) & 7; }
constexpr int move_captured(packed_move m) { return (m >> 18) & 7; }
constexpr int move_promo(packed_move m) { return (m >> 22) & 7; }
constexpr bool move_is_castle(packed_move m) { return m & MF_CASTLE; }
constexpr bool move_is_ep(packed_move m) { return m & MF_EP; }
constexpr bool move_is_promo(packed_move m) { return m & MF_PROMO; }
constexpr bool move_is_tactical(packed_move m) { return (m & MF_PROMO) || move_captured(m) != 0; }
constexpr packed_move make_move_word(int from, int to, int kind, int captured = 0, u32 flags = 0, int promo = 0) {
    return u32(from) | (u32(to) << 6) | (u32(kind) << 12) | (u32(captured) << 18) | flags | (u32(promo) << 22);
}

}  // namespace ostrevan
