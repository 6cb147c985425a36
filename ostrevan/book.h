// Polyglot opening book: big-endian 16-byte records sorted by position key.
#pragma once

#include <cstdio>

#include "position.h"

namespace ostrevan {

struct book_entry {
    u64 key;
    u16 move;
    u16 weight;
    u32 learn;
};

void book_open(const char* file_name);
void book_close();
bool book_is_open();
// A book move for the position (checked against the legal moves), or 0.
packed_move book_probe(const position& p);
// Same, with the random draw `r` given (0 <= r < number of entries of the key).
packed_move book_choose(const position& p, u64 r);
// The coordinate text of a book move (castling written as the king's two-step).
void book_move_text(u16 move, char out[6]);

}  // namespace ostrevan
