// Constant square tables built once at start-up: steps, rays, lines between
// squares, slider attacks through multiply-and-shift lookups, pawn and shelter
// masks, castle masks, and the pruning margin and reduction tables.
#pragma once

#include "types.h"

namespace ostrevan {

extern u64 king_steps[64];
extern u64 knight_steps[64];
extern u64 pawn_attacks[64][2];
extern u64 pawn_push[64][2];
extern u64 pawn_double_push[64][2];
extern i32 direction_of[64][64];   // 0..7, 8 when on no common line
extern u64 ray[8][64];
extern u64 between[64][64];
extern u64 passed_mask[2][64];
extern u64 shelter_front[2][64];
extern u64 shelter_zone[2][64];
extern i32 castle_mask[64];
extern i32 futility_margin[16][64];
extern i32 lmr_pv[64][64];
extern i32 lmr_nonpv[64][64];

// Square steps of the eight directions, in direction order.
extern const int direction_step[8];

struct slider_magic {
    u64 mask;
    u64 magic;
    u32 shift;
    u32 offset;
};
constexpr int SLIDER_TABLE_SIZE = 107648;
extern slider_magic bishop_magic[64];
extern slider_magic rook_magic[64];
extern u64 slider_table[SLIDER_TABLE_SIZE];

inline u64 bishop_attacks(int sq, u64 occ) {
    const slider_magic& m = bishop_magic[sq];
    return slider_table[m.offset + (((occ & m.mask) * m.magic) >> m.shift)];
}
inline u64 rook_attacks(int sq, u64 occ) {
    const slider_magic& m = rook_magic[sq];
    return slider_table[m.offset + (((occ & m.mask) * m.magic) >> m.shift)];
}
inline u64 queen_attacks(int sq, u64 occ) { return bishop_attacks(sq, occ) | rook_attacks(sq, occ); }

// Attacks of a slider found by walking its rays (the reference for the lookups).
u64 walk_slider_attacks(int sq, u64 occ, bool rook);

void init_attack_tables();
// Searches a multiplier for every square afresh ([bishop, rook][square]), as
// the committed table was made.
void generate_slider_multipliers(u64 out[2][64]);
void init_square_masks();

}  // namespace ostrevan
