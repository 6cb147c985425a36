// The Polyglot opening book and the PGN game record.
#pragma once

#include "position.h"

namespace tavrel {

void book_open();
void pgn_write_game(const char* position_line, const char* best_move);

}  // namespace tavrel
