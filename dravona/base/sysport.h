// The thin layer through which Dravona reaches threads, locks, semaphores and
// the clock, the run-time random table and the bounded string copy.
#pragma once

#include <cstdint>
#include <cstdlib>

#include <pthread.h>
#include <semaphore.h>

#include "base/types.h"

namespace dravona {

using mythread_t = pthread_t;
using mythread_mutex_t = pthread_mutex_t;
// A mutex for short sections: a thread that finds it taken first spins a
// little before it sleeps, since its holder is about to let it go and a
// sleep and a wake-up cost far more than the wait.
using mythread_spinx_t = pthread_mutex_t;
using mysem_t = sem_t;
using mythread_routine = void* (*)(void*);

// Where threads share memory, a word that one of them writes often must not
// share a cache line with words the others read often: each write takes the
// whole line from every other core, and their next read waits for it. A lock,
// a semaphore or a busy counter kept in alone_on_line has its lines to itself.
constexpr std::size_t CACHE_LINE = 64;
template <class T>
struct alignas(CACHE_LINE) alone_on_line {
    T v;
};

// Search threads that keep records of their own (killers, counters, line
// pools, store statistics): thread 0 and up to 32 helpers.
constexpr u32 THREAD_SLOTS = 33;

int mythread_create(mythread_t* handle, mythread_routine routine, void* arg, int* error);
const char* mythread_create_error(int code);
int mythread_join(mythread_t handle);
[[noreturn]] void mythread_exit();

int mythread_mutex_init(mythread_mutex_t* m);
int mythread_mutex_destroy(mythread_mutex_t* m);
int mythread_mutex_lock(mythread_mutex_t* m);
int mythread_mutex_unlock(mythread_mutex_t* m);

int mythread_spinx_init(mythread_spinx_t* m);
int mythread_spinx_destroy(mythread_spinx_t* m);
int mythread_spinx_lock(mythread_spinx_t* m);
// True when it took the lock, which was free.
bool mythread_spinx_trylock(mythread_spinx_t* m);
int mythread_spinx_unlock(mythread_spinx_t* m);

int mysem_init(mysem_t* s);
int mysem_destroy(mysem_t* s);
int mysem_wait(mysem_t* s);
int mysem_post(mysem_t* s);

// Wall-clock time in milliseconds.
i64 myclock();

// Copies at most n - 1 characters and always terminates the destination.
char* mystrncpy(char* dst, const char* src, std::size_t n);

// A zero-filled block of 2^n items of `item` bytes and `slack` bytes more
// (free it with std::free); nullptr when n is above 31 or memory is short.
void* zero_block(u32 n, u64 item, u64 slack);

// A zero-filled hash table of 2^n items whose first item lies on an
// `align`-byte boundary (a power of two) inside the block: its first item,
// item count, index mask and bytes. The block to free goes to *block when
// asked for (with align 1 it is the first item itself). False, with nothing
// allocated and *bytes 0, when n is above 31 or memory is short.
template <class T>
bool table_alloc(u32 n, u64 align, void** block, T** first, u64* entries, u64* mask, u64* bytes) {
    *bytes = 0;
    void* b = zero_block(n, sizeof(T), align - 1);
    if (!b) return false;
    const std::uintptr_t at = (reinterpret_cast<std::uintptr_t>(b) + (align - 1)) & ~std::uintptr_t{align - 1};
    if (block) *block = b;
    *first = reinterpret_cast<T*>(at);
    *entries = u64{1} << n;
    *mask = *entries - 1;
    *bytes = *entries * sizeof(T);
    return true;
}

// Frees a table that table_alloc made (its block, or its first item when no
// block was kept) and empties its description.
template <class T>
void table_free(void** block, T** first, u64* entries, u64* mask) {
    std::free(block ? *block : static_cast<void*>(*first));
    if (block) *block = nullptr;
    *first = nullptr;
    *entries = *mask = 0;
}

constexpr u32 RAND_TABLE_SIZE = 512;
void rand_table_init();
u32 random32_dyn();
u64 randomn(u64 n);

}  // namespace dravona
