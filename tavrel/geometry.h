// The constant attack geometry of the board: step targets, rays, the squares
// between two squares, the slider line lists with their bitboard forms, and
// the king file zones.
#pragma once

#include "bitboard.h"

namespace tavrel {

extern u64 knight_attacks[64];
extern u64 king_attacks[64];
extern u64 diagonal_rays[64];
extern u64 orthogonal_rays[64];
extern u64 queen_rays[64];
extern u64 between[64][64];
extern u64 line_mask[4][64];
extern const u64 line_multiplier[4][64];
// A line list: count byte, then up to 7 squares in ascending order.
extern u8 line_lists[4][64][64][8];
extern u64 line_attacks[4][64][64];
// The king's file and its two neighbours; always three files (a rook-file
// king takes the b- and c-files, or the f- and g-files).
extern u64 king_file_zone[64];

inline int line_index(int line, int sq, u64 occupancy) {
    return static_cast<int>(((occupancy & line_mask[line][sq]) * line_multiplier[line][sq]) >> 58);
}
inline const u8* line_list(int line, int sq, u64 occupancy) {
    return line_lists[line][sq][line_index(line, sq, occupancy)];
}
inline u64 line_attack(int line, int sq, u64 occupancy) {
    return line_attacks[line][sq][line_index(line, sq, occupancy)];
}

// Builds the constant geometry. The slider tables (line lists and their bitboard
// forms) and the king file zones are built by start-up; the rest is built with
// them so that one call readies every table.
void attack_tables_init();

}  // namespace tavrel
