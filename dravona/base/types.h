// Basic types and encodings shared by every part of Dravona: squares, piece
// bytes, sides, castling bits and the 32-bit move word.
#pragma once

#include <cstddef>
#include <cstdint>

namespace dravona {

using u8 = std::uint8_t;
using u16 = std::uint16_t;
using u32 = std::uint32_t;
using u64 = std::uint64_t;
using i32 = std::int32_t;
using i64 = std::int64_t;

// Squares a1 = 0 ... h8 = 63; 64 stands for "no square".
constexpr u32 NO_SQ = 64;

inline constexpr u32 sq_file(u32 sq) { return sq & 7; }
inline constexpr u32 sq_rank(u32 sq) { return sq >> 3; }
inline constexpr u64 sq_bit(u32 sq) { return u64{1} << sq; }

enum : u32 {
    A1 = 0, B1, C1, D1, E1, F1, G1, H1,
    A2, B2, C2, D2, E2, F2, G2, H2,
    A3, B3, C3, D3, E3, F3, G3, H3,
    A4, B4, C4, D4, E4, F4, G4, H4,
    A5, B5, C5, D5, E5, F5, G5, H5,
    A6, B6, C6, D6, E6, F6, G6, H6,
    A7, B7, C7, D7, E7, F7, G7, H7,
    A8, B8, C8, D8, E8, F8, G8, H8
};

// Piece kinds; a piece byte on the board is the kind ORed with a colour bit.
enum : u32 { PAWN = 1, KNIGHT = 2, BISHOP = 3, ROOK = 4, QUEEN = 5, KING = 6 };
constexpr u32 WHITE_BIT = 0x40;
constexpr u32 BLACK_BIT = 0x80;

inline constexpr u32 piece_kind(u32 byte) { return byte & 7; }
inline constexpr u32 piece_side(u32 byte) { return byte >> 7; }   // 0 White, 1 Black
inline constexpr u32 side_colour(u32 side) { return side ? BLACK_BIT : WHITE_BIT; }

// Castling bits.
constexpr u32 CASTLE_WK = 8;
constexpr u32 CASTLE_WQ = 4;
constexpr u32 CASTLE_BK = 2;
constexpr u32 CASTLE_BQ = 1;

// File and rank masks.
constexpr u64 FILE_A = 0x0101010101010101ULL;
constexpr u64 FILE_H = 0x8080808080808080ULL;
constexpr u64 RANK_1 = 0xFFULL;
constexpr u64 RANK_8 = 0xFF00000000000000ULL;

// Layout of a 32-bit move, low bits first: origin square in 0-5, move kind
// in 6-7, target square in 8-13, the mover's colour bit (shifted up by 8) in
// 14-15, then three-bit piece kinds: mover at 16, promotion at 19, victim at 22.
enum : u32 { MV_NORMAL = 0, MV_CASTLE = 1, MV_EP = 2, MV_PROMO = 3 };
constexpr u32 NULL_MOVE = 0x3F003F;

inline constexpr u32 mv_from(u32 m) { return m & 63; }
inline constexpr u32 mv_kind(u32 m) { return (m >> 6) & 3; }
inline constexpr u32 mv_to(u32 m) { return (m >> 8) & 63; }
inline constexpr u32 mv_colour(u32 m) { return (m >> 8) & 0xC0; }
inline constexpr u32 mv_piece(u32 m) { return (m >> 16) & 7; }
inline constexpr u32 mv_promo(u32 m) { return (m >> 19) & 7; }
inline constexpr u32 mv_captured(u32 m) { return (m >> 22) & 7; }

inline constexpr u32 make_move(u32 from, u32 to, u32 kind, u32 colour, u32 piece,
                               u32 promo = 0, u32 captured = 0) {
    return from | (kind << 6) | (to << 8) | (colour << 8) | (piece << 16) |
           (promo << 19) | (captured << 22);
}

// Words that share the move slot of a line: codes that close a line and say
// why it ended.
constexpr u32 LINE_END_TT = 0x10000000;
constexpr u32 LINE_END_TB = 0x10000001;
constexpr u32 LINE_END_Q = 0x10000002;
constexpr u32 LINE_END_RAISED = 0x10000003;
constexpr u32 LINE_END_PRUNED = 0x10000004;
constexpr u32 LINE_END_LOWERED = 0x10000010;
inline bool is_line_end(u32 m) { return m >= LINE_END_TT && m <= LINE_END_LOWERED; }

// The four castling moves, written as the king's move.
constexpr u32 CASTLE_MOVE_WK = 0x64644;
constexpr u32 CASTLE_MOVE_WQ = 0x64244;
constexpr u32 CASTLE_MOVE_BK = 0x6BE7C;
constexpr u32 CASTLE_MOVE_BQ = 0x6BA7C;

}  // namespace dravona
