// A manual-reset event: set releases every waiter and stays set until reset.
#pragma once

#include <condition_variable>
#include <mutex>

namespace zelto {

class Event {
public:
    void set() {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!flag_) {
            flag_ = true;
            cv_.notify_all();
        }
    }
    void reset() {
        std::lock_guard<std::mutex> lock(mutex_);
        flag_ = false;
    }
    void wait() {
        std::unique_lock<std::mutex> lock(mutex_);
        cv_.wait(lock, [this] { return flag_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    bool flag_ = false;
};

}  // namespace zelto
