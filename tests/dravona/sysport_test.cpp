/*
 * Tests the portability layer: bounded string copy, names for thread-creation errors, the
 * table-driven random generator, the millisecond wall clock, threads that share counters under a
 * mutex and a spin lock behind start and finish semaphores, and the pause handshake between the
 * command loop and a search thread. Return conventions differ, and the assertions pin them down:
 * mutex and spin calls give 0 on success, while semaphore init, post and wait, thread creation and
 * join give 1. The locks and semaphores are initialised before any thread is created and destroyed
 * only after every thread is joined.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <set>
#include <thread>

#include "base/pause.h"
#include "base/settings.h"
#include "base/sysport.h"

namespace dravona {
namespace {

TEST(Sysport, BoundedCopy) {
    // With size n, at most n - 1 characters are copied and then terminated: n = 1 gives "", n = 5
    // gives "abcd", and n = 0 leaves the buffer untouched.
    char buf[8] = "xxxxxxx";
    mystrncpy(buf, "abcdefg", 1);
    EXPECT_STREQ(buf, "");
    std::strcpy(buf, "xxxxxxx");
    mystrncpy(buf, "abcdefg", 0);   // no room at all: nothing written
    EXPECT_EQ(buf[0], 'x');
    mystrncpy(buf, "abcdefg", 5);
    EXPECT_STREQ(buf, "abcd");
    mystrncpy(buf, "ab", 8);
    EXPECT_STREQ(buf, "ab");
}

TEST(Sysport, ThreadErrorNames) {
    EXPECT_STREQ(mythread_create_error(0), "Success");
    EXPECT_STREQ(mythread_create_error(EAGAIN), "EAGAIN");
    EXPECT_STREQ(mythread_create_error(EINVAL), "EINVAL");
    EXPECT_STREQ(mythread_create_error(EPERM), "EPERM");
    // Any code other than the three named ones, negative codes included, gives "Unknown error".
    EXPECT_STREQ(mythread_create_error(12), "Unknown error");
    EXPECT_STREQ(mythread_create_error(-1), "Unknown error");
}

// After rand_table_init, the 513th draw equals the first, so the sequence repeats every 512 draws,
// and more than 500 distinct words show that it is not constant.
TEST(Sysport, RandomTableRepeatsAfter512Draws) {
    rand_table_init();
    const u32 first = random32_dyn();
    std::set<u32> seen{first};
    for (int i = 1; i < 512; ++i) seen.insert(random32_dyn());
    EXPECT_EQ(random32_dyn(), first);
    EXPECT_GT(seen.size(), 500u);   // the words vary
}

TEST(Sysport, RandomBelowN) {
    for (int i = 0; i < 2000; ++i) {
        // randomn(n) stays below n; n = 1 and n = 0 both give 0.
        EXPECT_EQ(randomn(1), 0u);
        EXPECT_LT(randomn(3), 3u);
        EXPECT_LT(randomn(1000000007ULL), 1000000007ULL);
    }
    EXPECT_EQ(randomn(0), 0u);
}

TEST(Sysport, ClockIsWallTimeInMilliseconds) {
    const i64 a = myclock();
    // The lower bound of 1.6e12 milliseconds shows that the clock counts wall time since the
    // epoch, not uptime, and it must not go backwards between calls.
    EXPECT_GT(a, i64{1600000000} * 1000);
    EXPECT_GE(myclock(), a);
}

// State shared by the four workers: two counters, each guarded by a different lock, plus a start
// gate and a finish signal.
struct Shared {
    mythread_mutex_t lock;
    mythread_spinx_t spin;
    mysem_t go;
    mysem_t done;
    long total = 0;   // guarded by lock
    long spun = 0;    // guarded by spin
};

void* worker(void* arg) {
    auto* s = static_cast<Shared*>(arg);
    // Each worker blocks on go, so the four start counting only after the main thread posts four
    // times.
    mysem_wait(&s->go);
    for (int i = 0; i < 10000; ++i) {
        mythread_mutex_lock(&s->lock);
        ++s->total;
        mythread_mutex_unlock(&s->lock);
        mythread_spinx_lock(&s->spin);
        ++s->spun;
        mythread_spinx_unlock(&s->spin);
    }
    mysem_post(&s->done);
    return nullptr;
}

TEST(Sysport, ThreadsLocksAndSemaphores) {
    Shared s;
    ASSERT_EQ(mythread_mutex_init(&s.lock), 0);
    ASSERT_EQ(mythread_spinx_init(&s.spin), 0);
    ASSERT_EQ(mysem_init(&s.go), 1);
    ASSERT_EQ(mysem_init(&s.done), 1);
    mythread_t t[4];
    for (auto& h : t) {
        int err = -1;
        ASSERT_EQ(mythread_create(&h, worker, &s, &err), 1);
        EXPECT_EQ(err, 0);
    }
    for (int i = 0; i < 4; ++i) EXPECT_EQ(mysem_post(&s.go), 1);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(mysem_wait(&s.done), 1);
    for (auto& h : t) EXPECT_EQ(mythread_join(h), 1);
    // Four workers with 10000 increments each make 40000 per counter; a lost update under either
    // lock shows up as a smaller count.
    EXPECT_EQ(s.total, 40000);
    EXPECT_EQ(s.spun, 40000);
    // The try form takes a free lock and leaves a taken one alone.
    EXPECT_TRUE(mythread_spinx_trylock(&s.spin));
    EXPECT_FALSE(mythread_spinx_trylock(&s.spin));
    EXPECT_EQ(mythread_spinx_unlock(&s.spin), 0);
    EXPECT_EQ(mythread_mutex_destroy(&s.lock), 0);
    EXPECT_EQ(mythread_spinx_destroy(&s.spin), 0);
    mysem_destroy(&s.go);
    mysem_destroy(&s.done);
}

void* exiting(void* arg) {
    // The flag is stored before the thread ends, so after join the test sees 1, and the test
    // process itself keeps running.
    static_cast<std::atomic<int>*>(arg)->store(1);
    mythread_exit();
}

TEST(Sysport, ThreadExitEndsOnlyTheThread) {
    std::atomic<int> reached{0};
    mythread_t h;
    int err;
    ASSERT_EQ(mythread_create(&h, exiting, &reached, &err), 1);
    EXPECT_EQ(mythread_join(h), 1);
    EXPECT_EQ(reached.load(), 1);
}

}  // namespace
}  // namespace dravona

namespace dravona {
namespace {

// The pause the search meets: while the command loop holds it, a search
// thread that calls in waits, and goes on once it is released.
TEST(Pause, SearchThreadWaitsUntilRelease) {
    // pause_hold sets PAUSE to 1, so xb_pause in the other thread waits; the 100 ms sleep gives
    // that thread time to reach the wait, and releasing lets it finish and clears PAUSE.
    pause_hold();
    EXPECT_EQ(PAUSE.load(), 1);
    std::atomic<bool> through{false};
    std::thread search([&] {
        xb_pause();
        through = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(through.load());
    pause_release();
    search.join();
    EXPECT_TRUE(through.load());
    EXPECT_EQ(PAUSE.load(), 0);
}

}  // namespace
}  // namespace dravona
