// The piece-square table, by colour, kind and square. The evaluation's set-up
// builds it; make_move keeps each position's sum of it up to date.
#pragma once

#include "packed.h"

namespace tavrel {

// Piece values included; White's are positive, Black's negative, so a
// position's pst_sum is White minus Black.
extern packed_score pst[2][8][64];

}  // namespace tavrel
