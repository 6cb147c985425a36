/*
 * Holds one MT19937 generator, seeded with 5489 until mt_seed reseeds it, and draws bounded values
 * from its 32-bit outputs.
 */
#include "random.h"

#include <random>

namespace tavrel {

namespace {

std::mt19937 generator(5489u);

}  // namespace

void mt_seed(u32 seed) { generator.seed(seed); }

u32 mt_next() { return static_cast<u32>(generator()); }

u64 mt_random_below(u64 n) {
    // Spreads the top bit of n-1 downward into an all-ones mask: n=6 gives mask 7, so draws of 6
    // or 7 are rejected and retried.
    u64 mask = n - 1;
    mask |= mask >> 1;
    mask |= mask >> 2;
    mask |= mask >> 4;
    mask |= mask >> 8;
    mask |= mask >> 16;
    u64 v;
    do v = mt_next() & mask;
    while (v >= n);
    return v;
}

}  // namespace tavrel
