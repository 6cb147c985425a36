// How far the searches reduce late quiet moves.
#pragma once

#include "types.h"

namespace tavrel {

// Late-move reductions by game phase (capped at 24) and move number (capped at
// 127), in the searches' depth unit; built by lmr_tables_init from the settings.
extern u8 lmr_pv_table[25][128];
extern u8 lmr_nonpv_table[25][128];
void lmr_tables_init();

}  // namespace tavrel
