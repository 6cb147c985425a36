// Large zero-filled tables straight from the system: committed at once up to
// a size, beyond it page by page as they are first used.
#pragma once

#include <cstddef>

namespace ostrevan {

// Zero-filled memory of `bytes`, or nullptr.
void* alloc_table_memory(std::size_t bytes);
void free_table_memory(void* p, std::size_t bytes);

}  // namespace ostrevan
