#include "base/platform.h"

#include <chrono>
#include <thread>

namespace pelmoth {

u32 wall_clock_ms() {
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch());
    return static_cast<u32>(ms.count());
}

int cpu_count() {
    const unsigned n = std::thread::hardware_concurrency();
    if (n < 1) return 1;
    return n > 15 ? 16 : static_cast<int>(n);
}

}  // namespace pelmoth
