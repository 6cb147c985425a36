#include "search/thread_pool.h"

#include <condition_variable>
#include <thread>

namespace pelmoth {

SplitPoint split_points[MAX_THREADS][MAX_SPLITS];
std::mutex split_lock;
std::atomic<u64> split_count{0};

namespace {

enum : i32 { ASLEEP = 0, IDLE = 1, BOOKED = 2, HAS_WORK = 3, WORKING = 4, GONE = 5 };

// How a sleeping helper is woken; `wake` keeps a wake-up that comes before
// the wait from being lost.
struct Sleeper {
    std::mutex mutex;
    std::condition_variable cond;
    bool wake = false;
    std::thread thread;
};

Sleeper sleepers[MAX_THREADS];
const std::atomic<bool>* idle_flag = nullptr;
std::atomic<bool> quit{false};
bool running = false;

i32 state_of(int t) { return thread_records[t].state.load(std::memory_order_acquire); }
void set_state(int t, i32 s) { thread_records[t].state.store(s, std::memory_order_release); }

bool must_sleep(int t) {
    return !quit.load(std::memory_order_acquire) &&
           (idle_flag->load(std::memory_order_acquire) || t >= threads_in_use.load(std::memory_order_acquire));
}

void sleep_while_unwanted(int t) {
    Sleeper& s = sleepers[t];
    while (must_sleep(t)) {
        set_state(t, ASLEEP);
        std::unique_lock<std::mutex> hold(s.mutex);
        s.cond.wait(hold, [&] { return s.wake; });
        s.wake = false;
        hold.unlock();
        set_state(t, IDLE);
    }
}

void wake(int t) {
    Sleeper& s = sleepers[t];
    std::lock_guard<std::mutex> hold(s.mutex);
    s.wake = true;
    s.cond.notify_all();
}

// Takes the work a master handed over, then reports idle again with the
// global stop byte as its own (a cut-off at the node may have set it).
void take_work(int t) {
    ThreadRecord& r = thread_records[t];
    set_state(t, WORKING);
    work_at_split_point(t, *r.split_point.load(std::memory_order_acquire));
    // Back to the innermost node of its own (none for a plain helper).
    const int open = r.active_splits.load(std::memory_order_acquire);
    r.split_point.store(open > 0 ? &split_points[t][open - 1] : nullptr, std::memory_order_relaxed);
    r.stop.store(stop_search_flag.load(std::memory_order_relaxed), std::memory_order_relaxed);
    set_state(t, IDLE);
}

// A helper's life, or (with `waiting`) a master's wait at its own node.
// Thread 0 is the search thread: it never sleeps and never quits here.
void idle_loop(int t, SplitPoint* waiting) {
    for (u32 round = 1;; ++round) {
        if (t > 0) {
            if (quit.load(std::memory_order_acquire)) {
                set_state(t, GONE);
                return;
            }
            sleep_while_unwanted(t);
        }
        if (state_of(t) == HAS_WORK) take_work(t);
        if (waiting && waiting->working.load(std::memory_order_acquire) == 0) {
            // Leave only unbooked: with two threads the other one may book
            // this thread at any moment, and a booking nobody takes up would
            // keep that node waiting for ever.
            std::lock_guard<std::mutex> hold(split_lock);
            if (state_of(t) == IDLE) {
                set_state(t, WORKING);
                return;
            }
        }
        // The clock is polled by thread 0 alone, also while it waits.
        if (waiting && t == 0 && (round & 255) == 0) poll_clock_while_waiting();
        // A poll that never gives the processor up starves the search
        // thread when there are more threads than cores.
        std::this_thread::yield();
    }
}

void wait_for_state(int t, i32 s) {
    while (state_of(t) != s) std::this_thread::yield();
}

}  // namespace

void init_thread_pool(const std::atomic<bool>& engine_idle) {
    if (running) return;
    idle_flag = &engine_idle;
    quit.store(false, std::memory_order_release);
    split_count.store(0, std::memory_order_relaxed);
    for (int t = 0; t < MAX_THREADS; ++t) {
        for (SplitPoint& sp : split_points[t]) sp.parent.store(nullptr, std::memory_order_relaxed);
        ThreadRecord& r = thread_records[t];
        r.split_point.store(nullptr, std::memory_order_relaxed);
        r.active_splits.store(0, std::memory_order_relaxed);
        sleepers[t].wake = false;
    }
    set_state(0, WORKING);
    for (int t = 1; t < MAX_THREADS; ++t) {
        set_state(t, IDLE);
        sleepers[t].thread = std::thread([t] { idle_loop(t, nullptr); });
        wait_for_state(t, ASLEEP);
    }
    running = true;
}

void release_thread_pool() {
    if (!running) return;
    quit.store(true, std::memory_order_release);
    thread_records[0].stop.store(false, std::memory_order_relaxed);
    for (int t = 1; t < MAX_THREADS; ++t) wake(t);
    for (int t = 1; t < MAX_THREADS; ++t) {
        wait_for_state(t, GONE);
        sleepers[t].thread.join();
    }
    running = false;
}

bool thread_pool_running() { return running; }

bool helper_is_available(int t, int m) {
    if (t == m || state_of(t) != IDLE) return false;
    if (threads_in_use.load(std::memory_order_relaxed) == 2) return true;
    const int open = thread_records[t].active_splits.load(std::memory_order_acquire);
    if (open == 0) return true;
    // A master waiting for its own helpers may only help one of them.
    return open <= MAX_SPLITS && split_points[t][open - 1].workers[m].load(std::memory_order_acquire) != 0;
}

bool any_helper_available(int m) {
    const int n = threads_in_use.load(std::memory_order_relaxed);
    if (n < 2) return false;
    for (int t = 0; t < n && t < MAX_THREADS; ++t)
        if (helper_is_available(t, m)) return true;
    return false;
}

void wake_helpers() {
    thread_records[0].stop.store(false, std::memory_order_relaxed);
    for (int t = 1; t < MAX_THREADS; ++t) {
        thread_records[t].stop.store(false, std::memory_order_relaxed);
        if (running) wake(t);
    }
}

void master_idle_loop(int thread, SplitPoint& sp) { idle_loop(thread, &sp); }

}  // namespace pelmoth
