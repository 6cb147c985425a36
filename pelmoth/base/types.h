// Basic words of the engine: squares, piece codes, moves and packed scores.
#pragma once

#include <cstdint>

namespace pelmoth {

using u8 = std::uint8_t;
using i8 = std::int8_t;
using u16 = std::uint16_t;
using u32 = std::uint32_t;
using i32 = std::int32_t;
using u64 = std::uint64_t;

// Piece codes: type x 2 + colour. Slots 0 and 1 of arrays indexed by code hold
// the two colours' sets and counts, since no piece has those codes.
enum : u32 {
    EMPTY = 0,
    WHITE_PAWN = 2, BLACK_PAWN = 3, WHITE_KING = 4, BLACK_KING = 5,
    WHITE_KNIGHT = 6, BLACK_KNIGHT = 7, WHITE_BISHOP = 8, BLACK_BISHOP = 9,
    WHITE_ROOK = 10, BLACK_ROOK = 11, WHITE_QUEEN = 12, BLACK_QUEEN = 13,
};
enum : u32 { PAWN = 1, KING = 2, KNIGHT = 3, BISHOP = 4, ROOK = 5, QUEEN = 6 };
enum : u32 { WHITE = 0, BLACK = 1 };
constexpr int NO_SQUARE = 64;

constexpr u32 piece_colour(u32 code) { return code & 1; }
constexpr u32 piece_type(u32 code) { return code >> 1; }
constexpr u32 make_piece(u32 type, u32 colour) { return type * 2 + colour; }

constexpr int file_of(int sq) { return sq & 7; }
constexpr int rank_of(int sq) { return sq >> 3; }
constexpr int make_square(int file, int rank) { return rank * 8 + file; }
// A square or rank as `colour` sees the board: Black's are turned over, so that
// one rule written for White serves both sides.
constexpr int relative_square(u32 colour, int sq) { return colour == WHITE ? sq : sq ^ 56; }
constexpr int relative_rank(u32 colour, int sq) { return rank_of(relative_square(colour, sq)); }

// A move word: from (0-5), to (6-11; castling: the castling rook's square),
// mover (12-15), captured (16-19), promotion (20-23) and three flags.
using Move = u32;
constexpr Move MOVE_CASTLE = 0x1000000;
constexpr Move MOVE_EP = 0x2000000;
constexpr Move MOVE_DOUBLE = 0x4000000;

constexpr int move_from(Move m) { return static_cast<int>(m & 63); }
constexpr int move_to(Move m) { return static_cast<int>((m >> 6) & 63); }
constexpr u32 move_piece(Move m) { return (m >> 12) & 15; }
constexpr u32 move_captured(Move m) { return (m >> 16) & 15; }
constexpr u32 move_promotion(Move m) { return (m >> 20) & 15; }
constexpr bool move_is_castle(Move m) { return (m & MOVE_CASTLE) != 0; }
constexpr bool move_is_ep(Move m) { return (m & MOVE_EP) != 0; }
constexpr bool move_is_double(Move m) { return (m & MOVE_DOUBLE) != 0; }
constexpr Move make_move(int from, int to, u32 piece, u32 captured = 0, u32 promotion = 0, Move flags = 0) {
    return static_cast<Move>(from) | static_cast<Move>(to) << 6 | piece << 12 | captured << 16 | promotion << 20 | flags;
}

// A move and its ordering score; lists end with an all-zero entry.
struct MoveEntry {
    Move move;
    u32 score;
};
constexpr int MAX_MOVES = 256;

// Middle-game and end-game value in one word: mg x 65536 + eg.
using PackedScore = i32;
constexpr PackedScore make_score(int mg, int eg) {
    return static_cast<PackedScore>(static_cast<u32>(mg) * 65536u + static_cast<u32>(eg));
}
constexpr int score_mg(PackedScore x) {
    return static_cast<i32>(static_cast<u32>(x) + 0x8000u) >> 16;
}
constexpr int score_eg(PackedScore x) { return static_cast<std::int16_t>(static_cast<u32>(x) & 0xFFFF); }

}  // namespace pelmoth
