// Piece-square values (middle game and endgame) by colour, kind and square,
// kept as running sums in the position, and the king-danger table.
#pragma once

#include "types.h"

namespace ostrevan {

struct psq_value {
    i32 mid;
    i32 end;
};
extern psq_value pst[2][8][64];
extern i32 king_danger[2][64];

void init_piece_square_tables();

}  // namespace ostrevan
