// Large zero-filled tables straight from the system, with huge pages asked
// for where the system offers them; pages are committed as they are first used.
#pragma once

#include <cstddef>

namespace ostrevan {

// Zero-filled memory of `bytes`, or nullptr.
void* alloc_table_memory(std::size_t bytes);
void free_table_memory(void* p, std::size_t bytes);

}  // namespace ostrevan
