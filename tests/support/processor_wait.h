// Separates what an engine spends of a clock from what a busy machine takes
// from it. The kernel counts, for every thread, the time it ran and the time
// it was ready to run but waited for a processor; a wall-clock check of an
// engine's answer charges it with the wall time less those waits (the
// engine's threads' and this test's own), so that load from outside cannot
// fail the check while time the engine itself spends, running or sleeping,
// still counts.
#pragma once

#include <map>
#include <sys/types.h>

namespace testsupport {

// Nanoseconds a thread ran and waited for a processor.
struct ThreadTimes {
    unsigned long long ran = 0;
    unsigned long long waited = 0;
};

class ProcessorWait {
public:
    // Takes the first reading: call it right before the measured interval
    // starts.
    explicit ProcessorWait(pid_t engine);

    // Milliseconds of `wall_ms`, the interval just ended, that the engine is
    // charged with: the wall time less the time the engine's threads and this
    // process's threads waited for a processor since the first reading. It is
    // never less than the longest time one engine thread ran meanwhile (that
    // time the engine spent, whatever else happened), nor more than `wall_ms`.
    double charged(double wall_ms) const;

    // Takes a reading of the engine's threads in the middle of the interval.
    // A thread that ends before the interval does (one started for a single
    // search) is counted up to its last reading, so a caller takes one at
    // every line the engine sends.
    void sample();

private:
    pid_t engine_;
    std::map<long, ThreadTimes> engine_before_;
    std::map<long, ThreadTimes> engine_seen_;   // the latest reading of every thread seen
    std::map<long, ThreadTimes> self_before_;
};

}  // namespace testsupport
