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

struct score_sheet;

// Prints the book moves of the position ("bk").
void bk_display(position_record* pos);
// Teaches the learning book the result of the game: +1 won, -1 lost, 0 drawn.
void booklearn_result(score_sheet* sheet, int result);

// Opens the books named by the settings; 1 when one opened.
int booksystem_start();
void booksystem_finish();

// Writes the position's book moves as text, then draws one of them with
// probability by weight; 0 for a position the book does not hold.
u32 bookdochoose(book_handle* book, position_record* pos, char* text, std::size_t size);

}  // namespace dravona
