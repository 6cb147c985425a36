// The pawn-structure entry: what the evaluation derives from the pawns alone,
// kept per pawn key in the shared pawn table and in two copies inside each
// position record.
#pragma once

#include "board/position.h"

namespace dravona {

// Words 1..6 of an entry hold these square sets; word 7 the two scores.
enum : u32 { PE_HOLES_W = 0, PE_HOLES_B, PE_OUTPOSTS_W, PE_OUTPOSTS_B, PE_AREA_W, PE_AREA_B, PE_SCORES };

inline u64 pe_set(const pawntab_entry& e, u32 which) { return e.data[which]; }
inline i32 pe_score_o(const pawntab_entry& e) { return static_cast<i32>(static_cast<u32>(e.data[PE_SCORES])); }
inline i32 pe_score_e(const pawntab_entry& e) { return static_cast<i32>(static_cast<u32>(e.data[PE_SCORES] >> 32)); }

// The current entry copy of the position for its pawn key (loaded if needed).
pawntab_entry* position_pawn_entry(position_record* pos);
// Fills one copy for the position's pawn key, from the table or computed.
void pawn_entry_load(position_record* pos, pawntab_entry* copy);

}  // namespace dravona
