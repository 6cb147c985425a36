// Make and unmake: the full make, the two makes that also decide legality,
// the null move, and the full and lazy unmakes.
#pragma once

#include "board/position.h"

namespace dravona {

u32 makemove_full(position_record* pos, u32 move);
int makemove_verify(position_record* pos, u32 move);
int makemovepseudo_verify(position_record* pos, u32 move);
u32 makemove_null(position_record* pos);
int unmakemove_null(position_record* pos);
void unmakemove(position_record* pos, u32 move);
void lazy_unmakemove(position_record* pos, u32 move);

void lostcastle_and_newep(const u8* board, u32 move, u32* lost, u32* new_ep);
u32 get_lostcastle(u32 from, u32 to);
void chessboard_update_make(position_record* pos, u32 move);
void chessboard_update_unmake(position_record* pos, u32 move);
void updatemake_normal(position_record* pos, u32 move);

// Whether one more move fits the undo stack and the repetition keys. The
// verified makes refuse a move when it does not; the full and the null make
// end the program, since their callers cannot be told.
inline bool position_can_make(const position_record* pos) {
    return pos->undo_top + 1 < static_cast<i32>(UNDO_ENTRIES) && pos->repetinfo.n < REPETINFO_KEYS;
}

}  // namespace dravona
