#include "base/platform.h"

#include <chrono>
#include <thread>

#if defined(__linux__)
#include <sched.h>
#endif

namespace pelmoth {

u32 wall_clock_ms() {
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch());
    return static_cast<u32>(ms.count());
}

namespace {

// Processors this process may run on: a GUI or a container that pins the
// engine to a few of the machine's cores leaves it only those. 0 when the
// system does not say.
int usable_processors() {
#if defined(__linux__)
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) return CPU_COUNT(&set);
#endif
    return static_cast<int>(std::thread::hardware_concurrency());
}

}  // namespace

int cpu_count() {
    const int n = usable_processors();
    if (n < 1) return 1;
    return n > 15 ? 16 : n;
}

}  // namespace pelmoth
