#include "memory.h"

#include <sys/mman.h>

namespace ostrevan {

void* alloc_table_memory(std::size_t bytes) {
    if (bytes == 0) return nullptr;
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return nullptr;
#ifdef MADV_HUGEPAGE
    madvise(p, bytes, MADV_HUGEPAGE);
#endif
    // The pages come zeroed and are committed one by one as the tables fill:
    // touching them all here would take seconds for a large table and, where
    // the system overcommits or a memory limit applies, get the process
    // killed instead of letting the caller fall back to a smaller size.
    return p;
}

void free_table_memory(void* p, std::size_t bytes) {
    if (p) munmap(p, bytes);
}

}  // namespace ostrevan
