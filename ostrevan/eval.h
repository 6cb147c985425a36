// The static evaluation: material table, piece-square sums, tempo, pawn
// structure, piece terms, king safety, phase interpolation, endgame special
// cases and draw scaling, with a cache of finished scores.
#pragma once

#include "position.h"

namespace ostrevan {

struct pawn_entry {
    u32 lock;
    u64 passed;
    i32 mid;   // White minus Black (widened from 16 bits)
    i32 end;
    u8 shelter[2];
    u8 shelter_short[2];
    u8 shelter_long[2];
};

struct eval_info {
    u64 attacks[2];
    u64 by_pawns[2];
    u64 by_knights[2], by_bishops[2], by_bishops_xray[2], by_rooks[2], by_rooks_xray[2], by_queens[2], by_king[2];
    u64 king_zone[2];
    u64 king_ring[2];
    u64 pawn_attack_span[2];
    u64 pawns[2];
    i32 mid[2], end[2];   // widened from 16 bits so that large terms cannot wrap
    i32 scale[2];
    i32 king_attack[2];
    int phase;
    int material_index[2];
    int flags;
    i32 decided;
    int special[2];
    pawn_entry* pawn;
};

enum : int { FLAG_BLACK_QUEEN_PLUS = 1, FLAG_WHITE_QUEEN_PLUS = 2, FLAG_ONE_WING = 4, FLAG_OPPOSITE_BISHOPS = 8 };

// Draw score for each side during a search (set from the Contempt option).
extern i32 draw_score[2];

extern i32 centre_table[64];
extern u64 home_half[2];
extern u64 enemy_zone[2];

void init_eval_masks();
void init_centre_table();
// False when the cache could not be allocated (evaluate then works uncached).
bool alloc_eval_cache();
i32 evaluate(position& p);
// The evaluation without the cache, with the scratch record filled.
i32 evaluate_uncached(position& p, eval_info& ei);

// Pawn table and pawn terms.
bool alloc_pawn_table(u64 megabytes);
u64 pawn_table_entries();
void clear_pawn_table();
pawn_entry* pawn_probe(u64 pawn_key);
void eval_pawn_structure(int side, eval_info& ei, const position& p, i32& mid_acc, i32& end_acc);
void eval_passed_pawns(int side, eval_info& ei, const position& p, u64 passed);
void eval_passed_pawns_no_pieces(int side, eval_info& ei, const position& p, u64 passed);
extern const int passed_bonus[8];

// Piece terms.
void eval_pieces(eval_info& ei, int side, const position& p);
void eval_threats(eval_info& ei, const position& p, int side);
void eval_trapped_pieces(eval_info& ei, int side, const position& p);
void eval_king_safety(eval_info& ei, int side, const position& p);

// Endgame special cases: may change V (White's view) and the scale S.
void eval_special_case(int id, const position& p, int s, i32& V, i32& S, const eval_info& ei);

// Directional helpers by colour.
inline u64 shift_up(u64 b, int side, int n) { return side == WHITE ? b << n : b >> n; }
inline u64 fill_up(u64 b, int side) {
    if (side == WHITE) {
        b |= b << 8, b |= b << 16, b |= b << 32;
    } else {
        b |= b >> 8, b |= b >> 16, b |= b >> 32;
    }
    return b;
}
inline u64 front_span(u64 b, int side) { return fill_up(shift_up(b, side, 8), side); }
inline u64 pawn_attack_set(u64 pawns, int side) {
    return side == WHITE ? ((pawns << 7) & ~FILE_H) | ((pawns << 9) & ~FILE_A)
                         : ((pawns >> 7) & ~FILE_A) | ((pawns >> 9) & ~FILE_H);
}
inline int relative_rank(int side, int sq) { return side == WHITE ? rank_of(sq) : 7 - rank_of(sq); }
inline u64 file_mask(int sq) { return FILE_A << file_of(sq); }
inline int promotion_square(int side, int sq) { return side == WHITE ? file_of(sq) + 56 : file_of(sq); }

void init_evaluation();

}  // namespace ostrevan
