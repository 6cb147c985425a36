#include "eval/material.h"

#include "eval/eval_tables.h"
#include "eval/params.h"

namespace dravona {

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

i32 calculate_material_eval(const position_record* pos) {
    return material_raw(pos, 0);
}

i32 material_eval(position_record* pos, u32 c) {
    i32 v;
    if (!mat_tab_probe(pos->material_sig, &v)) {
        v = calculate_material_eval(pos);
        mat_tab_put(pos->material_sig, v);
    }
    return c ? -v : v;
}

i32 material_raw(const position_record* pos, u32 c) {
    const u32* own = pos->pieces[c].count;
    const u32* other = pos->pieces[c ^ 1].count;
    auto diff = [&](u32 kind) { return static_cast<i32>(own[kind]) - static_cast<i32>(other[kind]); };
    return diff(PAWN) * PAWN_VALUE + diff(KNIGHT) * KNIGHT_VALUE + diff(BISHOP) * BISHOP_VALUE +
           diff(ROOK) * ROOK_VALUE + diff(QUEEN) * QUEEN_VALUE;
}

}  // namespace dravona
