// What the engine asks of the system: a millisecond clock and the number of
// processors.
#pragma once

#include "types.h"

namespace pelmoth {

// Milliseconds of a steady clock, as a 32-bit word. Only differences mean
// anything: take them with elapsed_since, which wraps instead of overflowing.
i32 now_ms();
inline i32 elapsed_since(i32 start, i32 now) {
    return static_cast<i32>(static_cast<u32>(now) - static_cast<u32>(start));
}

// Milliseconds of the calendar clock, for seeding random choices.
u32 wall_clock_ms();

// Online processors, 1 to 16.
int cpu_count();

}  // namespace pelmoth
