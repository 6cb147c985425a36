// The two clocks every time measurement goes through, in seconds: the wall
// clock to the microsecond, the processor time to the millisecond.
#pragma once

namespace tavrel {

double clock_wall();
// Processor time of the process, user and system.
double clock_cpu();
// Processor time of the process to the microsecond: what the first iteration
// of a search is measured by (clock_cpu's milliseconds are too coarse for the
// budgets of a short clock).
double clock_cpu_fine();
// clock_cpu() when `use_cpu` is set, else clock_wall(); callers pass cpu_time_flag.
double clock_now(int use_cpu);

}  // namespace tavrel
