// The quiescence search: captures, promotions and (at its first ply) quiet
// checks until the position is quiet; positions in check search every evasion.
#pragma once

#include "board/position.h"
#include "search/variation.h"

namespace dravona {

i32 quies_search(position_record* pos, i32 plies, i32 alpha, i32 beta, variation* line, i32* stop, i32 qply,
                 i32 recaptures_only);
i32 quies_check_evasion(position_record* pos, i32 plies, i32 alpha, i32 beta, variation* line, i32* stop,
                        i32 qply, i32 recaptures_only);
i32 quies_adjust_out(i32 s, i32 qply);

// The margin the quiescence search allows itself, and its pick mode for an
// evaluation gap g at quiescence ply qply.
i32 quies_margin(const position_record* pos);
i32 quies_pick_mode(i32 gap, i32 margin, i32 qply);

}  // namespace dravona
