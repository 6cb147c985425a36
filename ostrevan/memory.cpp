#include "memory.h"

#include <cstring>
#include <sys/mman.h>

namespace ostrevan {

void* alloc_table_memory(std::size_t bytes) {
    if (bytes == 0) return nullptr;
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return nullptr;
#ifdef MADV_HUGEPAGE
    madvise(p, bytes, MADV_HUGEPAGE);
#endif
    // Touch every page now, at start-up or on a "setoption", rather than
    // during the first searches, where a page fault costs clock time.
    std::memset(p, 0, bytes);
    return p;
}

void free_table_memory(void* p, std::size_t bytes) {
    if (p) munmap(p, bytes);
}

}  // namespace ostrevan
