// Narrows the processors the calling thread may run on, for tests of what an
// engine makes of a pinned process (a child started meanwhile inherits the
// narrowed set), and gives the old set back at the end of the scope.
#pragma once

#include <sched.h>

namespace testsupport {

class PinnedToProcessors {
public:
    // The first `n` processors of the thread's current set.
    explicit PinnedToProcessors(int n) {
        CPU_ZERO(&old_);
        ok_ = sched_getaffinity(0, sizeof old_, &old_) == 0;
        cpu_set_t narrow;
        CPU_ZERO(&narrow);
        for (int c = 0, taken = 0; ok_ && c < CPU_SETSIZE && taken < n; ++c)
            if (CPU_ISSET(c, &old_)) CPU_SET(c, &narrow), ++taken;
        ok_ = ok_ && CPU_COUNT(&narrow) == n && sched_setaffinity(0, sizeof narrow, &narrow) == 0;
    }
    ~PinnedToProcessors() {
        if (ok_) sched_setaffinity(0, sizeof old_, &old_);
    }
    PinnedToProcessors(const PinnedToProcessors&) = delete;
    PinnedToProcessors& operator=(const PinnedToProcessors&) = delete;

    // False when the thread had fewer than `n` processors or the system refused.
    bool ok() const { return ok_; }

private:
    cpu_set_t old_;
    bool ok_ = false;
};

}  // namespace testsupport
