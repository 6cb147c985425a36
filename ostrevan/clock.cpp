/*
 * Returns wall-clock milliseconds from gettimeofday, dropping sub-millisecond microseconds.
 */
#include "clock.h"

#include <sys/time.h>

namespace ostrevan {

u64 now_ms() {
    timeval tv;
    gettimeofday(&tv, nullptr);
    return u64(tv.tv_sec) * 1000 + u64(tv.tv_usec) / 1000;
}

}  // namespace ostrevan
