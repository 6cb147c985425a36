// The material table: for every pair of material configurations (up to one
// queen, two rooks, two bishops, two knights and eight pawns a side) the score,
// the game phase, a draw scale and an endgame special-case id per side.
#pragma once

#include "types.h"

namespace ostrevan {

constexpr int MATERIAL_INDEXES = 486;

struct material_entry {
    i16 score;   // White's point of view
    u8 phase;    // 0..32
    u8 scale[2];
    u8 special[2];
};

struct material_count {
    int Q, R, B, N, P;
};

material_count decode_material(int index);
int material_phase(int minors, int rooks, int queens);
// How well the enemy holds the own side to a draw (0..100 after clamping).
int material_draw_scale(const material_count& own, const material_count& enemy);
void init_material_table();
const material_entry& material_lookup(int white_index, int black_index);
// Score for indices outside the table; sets the phase.
i32 material_fallback(int white_index, int black_index, int& phase);

}  // namespace ostrevan
