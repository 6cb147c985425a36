// The Polyglot opening book and the PGN game record.
#pragma once

#include "position.h"

namespace tavrel {

// The published Random64 table of Polyglot books (from data/polyglot-random64.txt).
constexpr int POLYGLOT_RANDOM_COUNT = 781;
extern const u64 polyglot_random[POLYGLOT_RANDOM_COUNT];

// The Polyglot key of `pos`: pieces, open castling rights, the en-passant file
// and, for White to move, the turn entry. The file counts only when an
// en-passant capture is really available, which is when the position keeps a
// target at all.
u64 polyglot_key(const position& pos);

// Reverses `n` bytes in place.
void reverse_bytes(unsigned char* data, int n);

// Closes the open book, then opens settings.book_file_name when settings.own_book
// is set. A missing or unreadable file is not an error: play goes on bookless.
void book_open();
// The book move for the root, or 0 (no book, no entry, only weight-0 entries, a
// broken entry, or a file that cannot be read). A move returned is always one of
// the root's legal moves.
move book_probe(position& root);

// The game record "tavrel.pgn", kept only when the "pgn" switch is on. A
// non-empty `position_line` replaces the kept "position" line; a non-empty
// `best_move` is written after its moves. pgn_note_game takes the game in
// and leaves the file to pgn_write_pending, which the engine calls right
// after each "bestmove" has gone out, whenever it has had nothing to do for a
// moment, before it answers "isready" and before it ends: a GUI that sends
// "go" right after "position" finds the engine searching rather than busy
// with the disk. pgn_write_game does both at once. The record is written into
// a temporary file of this process's own and renamed over the old one, so a
// reader, or a second engine keeping its record in the same folder, always
// finds one whole game there: the one written last.
void pgn_note_game(const char* position_line, const char* best_move);
void pgn_write_pending();
void pgn_write_game(const char* position_line, const char* best_move);

}  // namespace tavrel
