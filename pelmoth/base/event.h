// A one-flag event between two threads: setting it wakes the waiter, and
// the waiter consumes it.
#pragma once

#include <condition_variable>
#include <mutex>

namespace pelmoth {

class Event {
public:
    void set();
    // Waits until the flag is set, then clears it.
    void wait();
    // As wait, for at most `ms` milliseconds; false (flag untouched) on time-out.
    bool wait_for(int ms);

private:
    std::mutex mutex_;
    std::condition_variable cond_;
    bool flag_ = false;
};

}  // namespace pelmoth
