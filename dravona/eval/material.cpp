#include "eval/material.h"

namespace dravona {

i32 PAWN_VALUE = 260;
i32 KNIGHT_VALUE = 732;
i32 BISHOP_VALUE = 762;
i32 ROOK_VALUE = 1211;
i32 QUEEN_VALUE = 2347;

i32 mat_value[8] = {0, 260, 732, 762, 1211, 2347, 32100, 0};

void material_values_init() {
    mat_value[0] = 0;
    mat_value[1] = PAWN_VALUE;
    mat_value[2] = KNIGHT_VALUE;
    mat_value[3] = BISHOP_VALUE;
    mat_value[4] = ROOK_VALUE;
    mat_value[5] = QUEEN_VALUE;
    mat_value[6] = 32100;
    mat_value[7] = 0;
}

}  // namespace dravona
