// Asks for the transposition-table bucket of a key ahead of its use.
#pragma once

#include "types.h"

namespace pelmoth {

// No table yet: a hook the position code calls as soon as a new key is known.
inline void tt_prefetch(u64) {}

}  // namespace pelmoth
