// Piece values of the evaluation, as the board's exchange evaluation and the
// search read them.
#pragma once

#include "board/types.h"

namespace dravona {

extern i32 PAWN_VALUE, KNIGHT_VALUE, BISHOP_VALUE, ROOK_VALUE, QUEEN_VALUE;

// Value by piece kind: 0 empty, pawn .. queen, 32100 for the king, 0 for kind 7.
extern i32 mat_value[8];

// Refills mat_value from the current piece values.
void material_values_init();

}  // namespace dravona
