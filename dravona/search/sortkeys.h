// Sort keys of the move lists: the square-map key and the capture key.
#pragma once

#include "board/position.h"

namespace dravona {

extern const u32 sortmap[64];

u32 sqmap(u32 move);
u32 get_sortcode_quies(const position_record* pos, u32 move);

}  // namespace dravona
