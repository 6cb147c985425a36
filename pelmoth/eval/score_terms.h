// Shorthands of the evaluation's tables and terms for packed (middle game,
// end game) scores.
#pragma once

#include "base/types.h"

namespace pelmoth {

constexpr PackedScore S(int mg, int eg) { return make_score(mg, eg); }

// `n` times a packed score, multiplied as one unsigned word so that both halves
// scale together.
inline PackedScore times(int n, PackedScore x) {
    return static_cast<PackedScore>(static_cast<u32>(n) * static_cast<u32>(x));
}

}  // namespace pelmoth
