// Static evaluation: weights, derived tables, the piece-square table kept summed
// in the position, and the evaluation and pawn caches.
#pragma once

#include "position.h"

namespace tavrel {

extern packed_score pst[2][8][64];
extern int eval_piece_value[8];

int evaluate(const position& pos);
void eval_init();
void king_safety_curve_init(int millik, int multiplier);
void eval_tables_init();
void pawn_hash_clear();

}  // namespace tavrel
