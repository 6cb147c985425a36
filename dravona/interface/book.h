// Opening-book entry points that the engine thread's book step calls.
#pragma once

#include <atomic>
#include <cstddef>

#include "board/types.h"

namespace dravona {

struct position_record;
struct book_handle;

extern book_handle* Book;    // main book
extern book_handle* Book2;   // second book
extern std::atomic<int> BOOK_LOADED;
extern std::atomic<int> BOOK_LOADED2;
extern std::atomic<int> BOOK_ON;
extern std::atomic<int> Book_learn;

// Lists the book moves of the position into `text`, picks one by weight and
// returns it; 0 when the position is not in that book.
u32 bookdochoose(book_handle* book, position_record* pos, char* text, std::size_t size);

}  // namespace dravona
