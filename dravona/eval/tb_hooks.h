// What the evaluation asks of the endgame tablebases and of the search's
// pouncing state.
#pragma once

#include "board/position.h"

namespace dravona {

// True when a win/draw/loss probe (which may read files) answers draw.
bool TB_hit_and_draw(position_record* pos);
// Whether the running search pounces on a tablebase draw at its root. The
// search sets the state as it starts; the evaluation reads it.
extern i32 TB_pouncing_state;
int tb_pouncing_active();

}  // namespace dravona
