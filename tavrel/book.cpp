#include "book.h"

namespace tavrel {

void book_open() {}
void pgn_write_game(const char*, const char*) {}

}  // namespace tavrel
