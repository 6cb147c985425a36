#include "memory.h"

#include <algorithm>
#include <cerrno>
#include <sched.h>
#include <sys/mman.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

namespace ostrevan {

namespace {

// Linux 5.14 and later take a range's pages in one call, far faster than a
// page fault per page; older headers may lack the name.
#ifdef MADV_POPULATE_WRITE
constexpr int POPULATE_WRITE = MADV_POPULATE_WRITE;
#else
constexpr int POPULATE_WRITE = 23;
#endif

constexpr std::size_t HUGE_PAGE = std::size_t{2} << 20;
// Below this a block is committed by the calling thread alone; above it the
// work is shared by up to MAX_THREADS threads (a 1 GB table then takes a
// fraction of a second even where each page fault is slow).
constexpr std::size_t SHARE_ABOVE = std::size_t{128} << 20;
constexpr unsigned MAX_THREADS = 4;

bool commit_range(char* p, std::size_t bytes) {
    // EINVAL: a kernel without the call. Anything else (ENOMEM above all)
    // means the pages are not to be had.
    if (madvise(p, bytes, POPULATE_WRITE) != 0 && errno != EINVAL) return false;
    // A write to every page as well: under some hypervisors a page the
    // kernel has handed over is backed by the host only at its first write,
    // which costs as much as a page fault; that write belongs here too.
    const std::size_t page = std::size_t(sysconf(_SC_PAGESIZE));
    volatile char* v = p;
    for (std::size_t i = 0; i < bytes; i += page) v[i] = 0;
    return true;
}

// The processors this process may run on: pinned to a few of the machine's
// cores, it gains nothing from more threads than those.
unsigned usable_cores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) return unsigned(std::max(1, CPU_COUNT(&set)));
    return std::max(1u, std::thread::hardware_concurrency());
}

}  // namespace

unsigned commit_threads(std::size_t bytes) {
    if (bytes <= SHARE_ABOVE) return 1;
    return std::min<unsigned>({usable_cores(), MAX_THREADS, unsigned(bytes / (SHARE_ABOVE / 2))});
}

void* reserve_table_memory(std::size_t bytes) {
    if (bytes == 0) return nullptr;
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return nullptr;
#ifdef MADV_HUGEPAGE
    // Fewer page faults at commit and fewer TLB misses in the search's probes.
    madvise(p, bytes, MADV_HUGEPAGE);
#endif
    return p;
}

bool commit_table_memory(void* p, std::size_t bytes) {
    char* base = static_cast<char*>(p);
    const unsigned parts = commit_threads(bytes);
    // Parts start on huge-page boundaries, so that no huge page is split between two threads.
    const std::size_t share = (bytes / parts + HUGE_PAGE - 1) / HUGE_PAGE * HUGE_PAGE;
    std::vector<char> ok(parts, 1);
    std::vector<std::thread> helpers;
    for (unsigned i = 1; i < parts && i * share < bytes; ++i) {
        const std::size_t from = i * share, len = std::min(share, bytes - from);
        try {
            helpers.emplace_back([&ok, i, base, from, len] { ok[i] = commit_range(base + from, len); });
        } catch (const std::system_error&) {
            ok[i] = commit_range(base + from, len);   // no thread to be had: do it here
        }
    }
    ok[0] = commit_range(base, std::min(share, bytes));
    for (std::thread& t : helpers) t.join();
    return std::all_of(ok.begin(), ok.end(), [](char c) { return c != 0; });
}

void* alloc_table_memory(std::size_t bytes) {
    void* p = reserve_table_memory(bytes);
    if (p && !commit_table_memory(p, bytes)) {
        free_table_memory(p, bytes);
        return nullptr;
    }
    return p;
}

void free_table_memory(void* p, std::size_t bytes) {
    if (p) munmap(p, bytes);
}

}  // namespace ostrevan
