// The engine's basic vocabulary: fixed-width integers, colours, piece kinds and
// the four lines through a square.
#pragma once

#include <cstdint>

namespace tavrel {

using u8 = std::uint8_t;
using u16 = std::uint16_t;
using u32 = std::uint32_t;
using u64 = std::uint64_t;
using i16 = std::int16_t;
using i32 = std::int32_t;

enum Colour : int { WHITE = 0, BLACK = 1 };
enum Kind : int { NO_KIND = 0, PAWN = 1, KNIGHT = 2, BISHOP = 3, ROOK = 4, QUEEN = 5, KING = 6 };
// The four lines through a square, in the order the line lists use.
enum Line : int { LINE_DIAG_A1H8 = 0, LINE_DIAG_A8H1 = 1, LINE_FILE = 2, LINE_RANK = 3 };

}  // namespace tavrel
