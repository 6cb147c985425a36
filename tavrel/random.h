// The program's one random generator (MT19937): it fills the hash keys from a
// fixed seed and later, reseeded from the clock, picks book moves.
#pragma once

#include "types.h"

namespace tavrel {

void mt_seed(u32 seed);
u32 mt_next();
// Uniform in 0..n-1 (n at least 1), by masked rejection.
u64 mt_random_below(u64 n);

}  // namespace tavrel
