// One position's result in a tablebase file byte, and back.
#pragma once

#include "tablebases/tb_types.h"

namespace dravona {

// side 0 White to move, 1 Black to move.
dtm_value dtm_unpack(u32 side, u8 b);
// False when the distance does not fit a byte for this side (the value must not
// be stored); unknown and pending-draw values pack as a draw.
bool dtm_pack(u32 side, dtm_value v, u8* out);

}  // namespace dravona
