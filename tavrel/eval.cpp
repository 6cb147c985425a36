#include "eval.h"

namespace tavrel {

packed_score pst[2][8][64];
int eval_piece_value[8];

int evaluate(const position&) { return 0; }
void eval_init() {}
void king_safety_curve_init(int, int) {}
void eval_tables_init() {}
void pawn_hash_clear() {}

}  // namespace tavrel
