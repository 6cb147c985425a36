/*
 * Passes a one-shot signal between threads through a mutex-guarded flag and a condition variable:
 * set raises the flag and notifies, and a wait that sees it clears it, so one set releases one
 * wait, even a wait that starts after the set.
 */
#include "base/event.h"

#include <chrono>

namespace pelmoth {

void Event::set() {
    std::lock_guard<std::mutex> lock(mutex_);
    flag_ = true;
    cond_.notify_all();
}

void Event::wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    cond_.wait(lock, [this] { return flag_; });
    flag_ = false;
}

bool Event::wait_for(int ms) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (!cond_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return flag_; })) return false;
    flag_ = false;
    return true;
}

}  // namespace pelmoth
