// The move word and its coordinate text.
#pragma once

#include "types.h"

namespace tavrel {

// to square bits 0-5, from square bits 6-11, kind bits 12-14; 0 is the null move.
using move = u32;

enum MoveKind : int {
    MK_NORMAL = 0, MK_DOUBLE_PUSH = 1, MK_EN_PASSANT = 2, MK_CASTLING = 3,
    MK_PROMO_QUEEN = 4, MK_PROMO_KNIGHT = 5, MK_PROMO_ROOK = 6, MK_PROMO_BISHOP = 7,
};

constexpr int move_to(move m) { return static_cast<int>(m & 63); }
constexpr int move_from(move m) { return static_cast<int>((m >> 6) & 63); }
constexpr int move_kind(move m) { return static_cast<int>((m >> 12) & 7); }
constexpr move make_move_word(int from, int to, int kind = MK_NORMAL) {
    return static_cast<move>(to | (from << 6) | (kind << 12));
}
constexpr bool move_is_promotion(move m) { return move_kind(m) >= MK_PROMO_QUEEN; }
// Piece kind a promotion move creates: queen, knight, rook, bishop for kinds 4-7.
constexpr int promotion_piece(move m) {
    constexpr int kinds[8] = {0, 0, 0, 0, QUEEN, KNIGHT, ROOK, BISHOP};
    return kinds[move_kind(m)];
}

// "e2e4", "e7e8q"; the null move is "null".
void move_to_text(move m, char out[6]);

}  // namespace tavrel
