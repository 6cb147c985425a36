// What the engine asks of the system beyond the search clock: the calendar
// clock for seeds and the number of processors.
#pragma once

#include "base/types.h"

namespace pelmoth {

// Milliseconds of the calendar clock, for seeding random choices.
u32 wall_clock_ms();

// The processors this process may run on (its affinity mask), 1 to 16.
int cpu_count();

}  // namespace pelmoth
