// Constant board geometry: empty-board reach of every piece kind, the attack
// map between two squares, the straight-path test, ray fills, the step table
// and the bit scan. Built once at start-up, read-only afterwards.
#pragma once

#include "base/types.h"

namespace dravona {

struct position_record;

extern u64 Reach[7][64];        // row 0 Black pawn, 1 White pawn, 2..6 knight..king
extern u64 Sq_noblockers[64];
extern u32 attmsk[256];
extern u8 attmap[64][64];       // [target][origin]
extern const u64 path[4];
extern const u32 correction[4];
extern i32 stepfromdiff[256];
extern const u32 index64[64];
extern const int* const psteparr[7];
extern const i32 pslider[7];
extern u32 reach_initialized_key;

// attmap bits
constexpr u32 ATT_WPAWN = 1, ATT_BPAWN = 2, ATT_KNIGHT = 4, ATT_BISHOP = 8,
              ATT_ROOK = 16, ATT_QUEEN = 32, ATT_KING = 64;

// Direction kinds of a square pair.
constexpr u32 DIR_RANK = 0, DIR_FILE = 1, DIR_DIAG_A = 2, DIR_DIAG_B = 3, DIR_NONE = 7;

constexpr u64 DEBRUIJN64 = 0x07EDD5E59A4E28C2ULL;

// Square of the lowest set bit of a nonzero bitboard.
inline u32 bitscan(u64 b) { return index64[((b & (0 - b)) * DEBRUIJN64) >> 58]; }
// Square of the lowest set bit, which is then cleared.
inline u32 bitpop(u64& b) {
    u32 s = bitscan(b);
    b &= b - 1;
    return s;
}
inline u32 x88(u32 sq) { return sq + (sq & 56); }
inline u32 from_x88(u32 x) { return (x + (x & 7)) >> 1; }

void sq_noblockers_init();
void reach_init();
int reach_was_initialized();
void attack_maps_init();
void stepfromdiff_build();

void tolist_rev(u64 occupancy, u32 kind, u32 sq, u32* list);
int possible_attack(u32 origin, u32 target, u32 piece);
u32 dirkind(u32 a, u32 b);
int isopenpath(u64 occupancy, u32 a, u32 b);
// Squares strictly between two aligned squares; 0 for a pair on no common line.
u64 squares_between(u32 a, u32 b);
int obstructed_way(const position_record& pos, u32 a, u32 b);
int slideway_avail(const position_record& pos, u32 a, u32 b);

u64 horizo_attacks(u32 sq, u64 occ);
u64 vertic_attacks(u32 sq, u64 occ);
u64 diag_a_attacks(u32 sq, u64 occ);
u64 diag_b_attacks(u32 sq, u64 occ);
u64 B_attacks(u32 sq, u64 occ);
u64 R_attacks(u32 sq, u64 occ);
u64 Q_attacks(u32 sq, u64 occ);
u64 grow(u64 b);
u64 growlat(u64 b);

void sqlist_frombb(u32* list, u64 b);
char* st_sq(char* buf, u32 sq);
u64 bb_setbiton(u64* bb, u32 sq);
void bb_setbitoff(u64* bb, u32 sq);

}  // namespace dravona
