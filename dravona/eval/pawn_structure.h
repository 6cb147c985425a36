// The pawn-structure entry: what the evaluation derives from the pawns alone,
// kept per pawn key in the shared pawn table and in two copies inside each
// position record.
#pragma once

#include "board/position.h"

namespace dravona {

// data[] of an entry: six square sets, then the two scores.
enum : u32 { PE_HOLES_W = 0, PE_HOLES_B, PE_OUTPOSTS_W, PE_OUTPOSTS_B, PE_AREA_W, PE_AREA_B, PE_SCORES };

inline u64 pe_holes(const pawntab_entry& e, u32 side) { return e.data[PE_HOLES_W + side]; }
inline u64 pe_outposts(const pawntab_entry& e, u32 side) { return e.data[PE_OUTPOSTS_W + side]; }
inline u64 pe_area(const pawntab_entry& e, u32 side) { return e.data[PE_AREA_W + side]; }
inline i32 pe_score_o(const pawntab_entry& e) { return static_cast<i32>(static_cast<u32>(e.data[PE_SCORES])); }
inline i32 pe_score_e(const pawntab_entry& e) { return static_cast<i32>(static_cast<u32>(e.data[PE_SCORES] >> 32)); }

// The current entry copy of the position for its pawn key (loaded if needed).
pawntab_entry* position_pawn_entry(position_record* pos);
// Fills one copy: taken from the shared table when it is there, else computed and stored.
void pawn_entry_load(position_record* pos, pawntab_entry* copy);

// The six sets and two scores of the entry for the given pawns (attack sets
// of the pawns are derived from the pawns themselves).
void pawn_structure_compute(u64 white_pawns, u64 black_pawns, pawntab_entry* out);

// White's candidate passed pawns, with their helpers and tacklers.
u64 candidates_w(u64 white, u64 black, u64* helpers, u64* tacklers);
// Black's, from the board turned around.
u64 candidates_b(u64 white, u64 black, u64* helpers, u64* tacklers);

// Isolated-pawn penalties (negative) of one side's pawns, given the byte of
// the files that hold the other side's pawns.
void pawn_special_score(u64 pawns, u32 other_files, i32* opening, i32* endgame);
// Doubled-pawn and island penalties, White minus Black.
void pawn_colstruct_wscore(const position_record* pos, i32* opening, i32* endgame);

}  // namespace dravona
