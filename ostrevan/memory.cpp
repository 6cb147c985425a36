#include "memory.h"

#include <cstring>
#include <sys/mman.h>

namespace ostrevan {

namespace {

// Tables up to this size (the default ones among them) are committed at once,
// so that their page faults fall at start-up or on a "setoption" rather than
// on a search's clock: left to the search, the first touches of 80 MB of
// default tables cost several times the first search itself. Larger tables
// are committed page by page as the search fills them: touching them all
// would take seconds and, where the system overcommits or a memory limit
// applies, get the process killed instead of letting the caller fall back
// to a smaller size. They get no huge pages, whose zeroing (and perhaps
// memory compaction) would then also fall on the search's clock.
constexpr std::size_t COMMIT_AT_ONCE = std::size_t{256} << 20;

}  // namespace

void* alloc_table_memory(std::size_t bytes) {
    if (bytes == 0) return nullptr;
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return nullptr;
    if (bytes <= COMMIT_AT_ONCE) {
#ifdef MADV_HUGEPAGE
        madvise(p, bytes, MADV_HUGEPAGE);
#endif
        std::memset(p, 0, bytes);
    }
    return p;
}

void free_table_memory(void* p, std::size_t bytes) {
    if (p) munmap(p, bytes);
}

}  // namespace ostrevan
