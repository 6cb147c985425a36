// Validity of stored and generated moves, and the static exchange of a capture.
#pragma once

#include "position.h"

namespace ostrevan {

extern const i32 exchange_value[7];
constexpr i32 PROMOTION_GAIN = 876;

bool move_is_legal(packed_move m, const position& p, u64 pinned);
bool move_is_pseudo_legal(packed_move m, const position& p, u64 pinned);
i32 static_exchange(packed_move m, const position& p);

}  // namespace ostrevan
