#include "clock.h"

#include <sys/resource.h>
#include <sys/time.h>
#include <time.h>

namespace tavrel {

// To the microsecond: a clock of a few milliseconds leaves searches shorter
// than a millisecond, and a clock that ticks in whole milliseconds would hold
// every one of them to the next tick.
double clock_wall() {
    timeval tv;
    gettimeofday(&tv, nullptr);
    return static_cast<double>(tv.tv_sec) + static_cast<double>(tv.tv_usec) / 1e6;
}

double clock_cpu() {
    rusage ru;
    getrusage(RUSAGE_SELF, &ru);
    const unsigned long long ms = static_cast<unsigned long long>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) * 1000ULL +
                                  static_cast<unsigned long long>(ru.ru_utime.tv_usec) / 1000ULL +
                                  static_cast<unsigned long long>(ru.ru_stime.tv_usec) / 1000ULL;
    return static_cast<double>(ms) / 1000.0;
}

double clock_cpu_fine() {
    timespec ts;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

double clock_now(int use_cpu) { return use_cpu ? clock_cpu() : clock_wall(); }

}  // namespace tavrel
