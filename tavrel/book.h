// The Polyglot opening book and the PGN game record.
#pragma once

#include "position.h"

namespace tavrel {

void book_open();
// The book move for the root, or 0 (no book, no entry, or a broken entry).
move book_probe(position& root);
void pgn_write_game(const char* position_line, const char* best_move);

}  // namespace tavrel
