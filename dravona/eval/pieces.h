// Piece and king terms of the evaluation, each from White's point of view;
// they read the attack sets, which must be current.
#pragma once

#include "board/position.h"

namespace dravona {

extern const i32 Shelter_ptrn[512];

i32 piece_wscore(position_record* pos, const pawntab_entry& entry);
i32 king_location_wscore(position_record* pos);
i32 king_location_midgame(const position_record* pos, u32 s, i32 ph);
i32 king_location_endgame_wscore(const position_record* pos);
i32 pin_wscore(const position_record* pos);
i32 pressure_wscore(const position_record* pos);
i32 badbishop_wscore(const position_record* pos);
i32 bishoptrapped_wscore(const position_record* pos, i32 ph);

}  // namespace dravona
