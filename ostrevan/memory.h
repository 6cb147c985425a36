// Large zero-filled tables straight from the system. The address space is
// taken first and the pages afterwards, so that a table's owner can take the
// pages at a moment of its choosing rather than have each first touch fall
// on a search's clock.
#pragma once

#include <cstddef>

namespace ostrevan {

// Zero-filled address space of `bytes` whose pages are not yet taken, or
// nullptr when the system refuses it.
void* reserve_table_memory(std::size_t bytes);
// Takes every page of reserved memory now. False when the system cannot
// supply them; the memory is then still reserved and must be freed.
bool commit_table_memory(void* p, std::size_t bytes);
// How many threads share the commit of `bytes`: one up to 128 MB, above that
// up to four, never more than the processors this process may run on.
unsigned commit_threads(std::size_t bytes);
// Reserved and committed at once, or nullptr.
void* alloc_table_memory(std::size_t bytes);
void free_table_memory(void* p, std::size_t bytes);

}  // namespace ostrevan
