// Endgame knowledge the driver and the search consult: material predicates,
// the KPK bitbase and the special evaluators of few-men endings.
#pragma once

#include "board/position.h"

namespace dravona {

extern int kpk_initialized;

// Builds the KPK bitbase once at start-up; does nothing when it cannot allocate.
void kpk_build_bbt();
// King and pawn against king: 1 with the score (side to move's view) in *score.
int po_is_kpk(position_record* pos, i32* score);

bool side_couldwin(const position_record* pos, u32 c);
int is_pawn_endgame(const position_record* pos);
int is_dead_draw(const position_record* pos);

}  // namespace dravona
