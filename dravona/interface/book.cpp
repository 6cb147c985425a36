#include "interface/book.h"

namespace dravona {

book_handle* Book = nullptr;
book_handle* Book2 = nullptr;
std::atomic<int> BOOK_LOADED{0};
std::atomic<int> BOOK_LOADED2{0};
std::atomic<int> BOOK_ON{0};
std::atomic<int> Book_learn{1};

void bk_display(position_record*) {}
void booklearn_result(score_sheet*, int) {}

int booksystem_start() { return 0; }
void booksystem_finish() {}

u32 bookdochoose(book_handle*, position_record*, char* text, std::size_t size) {
    if (text && size) text[0] = 0;
    return 0;
}

}  // namespace dravona
