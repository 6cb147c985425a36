// The three hash keys of a position: the position key, the pawn-and-king key
// and the material signature, with the random words they are made of.
#pragma once

#include "types.h"

namespace tavrel {

struct position;

// Filled by zobrist_init.
extern u64 zobrist[2][8][64];
extern u64 pawn_zobrist[2][8][64];
extern const u64 material_random[2][8];

void zobrist_init();

// The key formulas applied from scratch (set-up, and checks of the incremental updates).
u64 castling_term(u64 moved);
u64 compute_key(const position& pos);
u64 compute_pawn_key(const position& pos);
u64 compute_material_key(const position& pos);

}  // namespace tavrel
