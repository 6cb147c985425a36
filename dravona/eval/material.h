// Piece values and the material balance of the evaluation, as the board's
// exchange evaluation, the search and the evaluation driver read them.
#pragma once

#include "board/position.h"
#include "board/see.h"

namespace dravona {

// Piece values in 1/256 pawn; they are evaluation parameters (eval/params.h).
extern i32 PAWN_VALUE, KNIGHT_VALUE, BISHOP_VALUE, ROOK_VALUE, QUEEN_VALUE;

// Refills mat_value (board/see.h) from the current piece values.
void material_values_init();

// Material balance for colour c (0 White, 1 Black) through the material table.
i32 material_eval(position_record* pos, u32 c);
// Material balance from White's view, computed from the piece counts.
i32 calculate_material_eval(const position_record* pos);
// Plain material difference for colour c: counts times piece values.
i32 material_raw(const position_record* pos, u32 c);

}  // namespace dravona
