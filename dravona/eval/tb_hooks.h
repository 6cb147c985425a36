// What the evaluation asks of the endgame tablebases and of the search's
// pouncing state. Until the tablebase probes are wired in, no position is a
// tablebase draw and pouncing is off.
#pragma once

#include "board/position.h"

namespace dravona {

// True when a tablebase probe answers draw for the position.
bool TB_hit_and_draw(position_record* pos);
// Whether the running search pounces on a tablebase draw at its root.
int tb_pouncing_active();

}  // namespace dravona
