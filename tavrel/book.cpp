#include "book.h"

namespace tavrel {

void book_open() {}
move book_probe(position&) { return 0; }
void pgn_write_game(const char*, const char*) {}

}  // namespace tavrel
