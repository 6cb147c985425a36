/*
 * Wraps POSIX threads, mutexes, semaphores and the clock behind the my* calls, and adds a bounded
 * string copy, zeroed block allocation and a shared table of random words. Thread create and join
 * and the semaphore calls turn pthread's zero-on-success into 1 for success and 0 for failure. The
 * mutex and spinx calls pass pthread's own code through, so callers must test each family
 * differently. rand_table_init fills the random table; random32_dyn and randomn then read it in
 * turn through one shared atomic index.
 */
#include "base/sysport.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <sys/time.h>

#include "base/log.h"

namespace dravona {

// The pthread code goes to *error when asked for, so that mythread_create_error can name it after
// a 0 return.
int mythread_create(mythread_t* handle, mythread_routine routine, void* arg, int* error) {
    int rc = pthread_create(handle, nullptr, routine, arg);
    if (error) *error = rc;
    return rc == 0 ? 1 : 0;
}

// Only four codes get a name; any other code gives "Unknown error".
const char* mythread_create_error(int code) {
    switch (code) {
    case 0: return "Success";
    case 11: return "EAGAIN";
    case 22: return "EINVAL";
    case 1: return "EPERM";
    default: return "Unknown error";
    }
}

int mythread_join(mythread_t handle) { return pthread_join(handle, nullptr) == 0 ? 1 : 0; }

void mythread_exit() { pthread_exit(nullptr); }

int mythread_mutex_init(mythread_mutex_t* m) { return pthread_mutex_init(m, nullptr); }
int mythread_mutex_destroy(mythread_mutex_t* m) { return pthread_mutex_destroy(m); }
int mythread_mutex_lock(mythread_mutex_t* m) { return pthread_mutex_lock(m); }
int mythread_mutex_unlock(mythread_mutex_t* m) { return pthread_mutex_unlock(m); }

// The attribute object is destroyed right after init, since the mutex keeps the adaptive type it
// was made with.
int mythread_spinx_init(mythread_spinx_t* m) {
    pthread_mutexattr_t a;
    pthread_mutexattr_init(&a);
    pthread_mutexattr_settype(&a, PTHREAD_MUTEX_ADAPTIVE_NP);
    const int rc = pthread_mutex_init(m, &a);
    pthread_mutexattr_destroy(&a);
    return rc;
}
int mythread_spinx_destroy(mythread_spinx_t* m) { return mythread_mutex_destroy(m); }
int mythread_spinx_lock(mythread_spinx_t* m) { return mythread_mutex_lock(m); }
int mythread_spinx_unlock(mythread_spinx_t* m) { return mythread_mutex_unlock(m); }
bool mythread_spinx_trylock(mythread_spinx_t* m) { return pthread_mutex_trylock(m) == 0; }

int mysem_init(mysem_t* s) { return sem_init(s, 0, 0) == 0 ? 1 : 0; }
int mysem_destroy(mysem_t* s) { return sem_destroy(s) == 0 ? 1 : 0; }
int mysem_wait(mysem_t* s) { return sem_wait(s) == 0 ? 1 : 0; }
int mysem_post(mysem_t* s) { return sem_post(s) == 0 ? 1 : 0; }

i64 myclock() {
    timeval tv;
    gettimeofday(&tv, nullptr);
    // Seconds and microseconds are folded into milliseconds: tv_sec 2 and tv_usec 345678 give
    // 2345.
    return static_cast<i64>(tv.tv_sec) * 1000 + static_cast<i64>(tv.tv_usec) / 1000;
}

char* mystrncpy(char* dst, const char* src, std::size_t n) {
    // With n 0 nothing is written, not even the terminator. With n 1 or a null src the result is
    // the empty string. For n 4 and "abcdef", dst becomes "abc".
    if (n == 0) return dst;
    std::size_t i = 0;
    if (n >= 2 && src)
        for (; i < n - 1 && src[i]; ++i) dst[i] = src[i];
    dst[i] = '\0';
    return dst;
}

void* zero_block(u32 n, u64 item, u64 slack) {
    constexpr u32 MAX_EXPONENT = 31;
    // Keeping n at 31 or less keeps the shift inside 64 bits. For example, n 10, item 16 and slack
    // 63 ask calloc for 16447 bytes.
    if (n > MAX_EXPONENT) return nullptr;
    return std::calloc(1, (u64{1} << n) * item + slack);
}

// The book chooser and the game writer may draw from different threads, and a
// new game refills the table: both the words and the running index are atomic.
static std::atomic<u32> Rand_table[RAND_TABLE_SIZE];
static std::atomic<u32> Rand_index{0};

void rand_table_init() {
    // Reseeding the C library generator also changes what std::rand returns anywhere else in the
    // program.
    unsigned seed = static_cast<unsigned>(std::time(nullptr));
    if (LOG_ON.load(std::memory_order_relaxed) && stdlog) {
        std::fprintf(stdlog, "\nSEED for rand_table_init(): %u\n\n", seed);
    }
    std::srand(seed);
    for (u32 i = 0; i < RAND_TABLE_SIZE; ++i) {
        // std::rand may give as few as 15 bits, so each word is built from the low byte of four
        // draws. The shift by 24 keeps only the fourth draw's low byte.
        u32 a = static_cast<u32>(std::rand()) & 255;
        u32 b = static_cast<u32>(std::rand()) & 255;
        u32 c = static_cast<u32>(std::rand()) & 255;
        u32 d = static_cast<u32>(std::rand());
        Rand_table[i].store(a | (b << 8) | (c << 16) | (d << 24), std::memory_order_relaxed);
    }
}

u32 random32_dyn() {
    // Each caller gets its own index even under contention, and the mask keeps it within the 512
    // entries. Because 512 divides 2^32, the sequence stays in step when the counter wraps, and
    // the words repeat every 512 draws.
    u32 i = Rand_index.fetch_add(1, std::memory_order_relaxed);
    return Rand_table[i & (RAND_TABLE_SIZE - 1)].load(std::memory_order_relaxed);
}

u64 randomn(u64 n) {
    u32 r = random32_dyn();
    // r / 2^32 lies in [0, 1), so x lies in [0, n); for example, r 2147483648 with n 10 gives 5.
    double x = (r / 4294967296.0) * static_cast<double>(n);
    // This clamps a result that rounds up to n when n is large. For n 0, x is 0, which this line
    // turns into -1 and the next line turns back into 0.
    if (x >= static_cast<double>(n)) x = static_cast<double>(n) - 1;
    if (x < 0) x = 0;   // randomn(0): nothing to choose from
    return static_cast<u64>(x);
}

}  // namespace dravona
