// Native books made from PGN games, and two native books merged into one.
#pragma once

#include <vector>

#include "book/book.h"

namespace pelmoth {

// While a book is built, `weight` counts the games a move was played in and
// `score` the mover's points in half points; records stay sorted by key, the
// moves of one key in the order first seen.
struct BookBuilder {
    std::vector<BookEntry> entries;
};

enum class ColourFilter { Both, WhiteOnly, BlackOnly };

void book_builder_add(BookBuilder& builder, const BookEntry& e);
// Writes the records played at least `mingames` times that scored at least
// `minscore` percent; false when the file could not be created or written.
bool write_book(const BookBuilder& builder, const char* name, int mingames, int minscore, bool uniform);
// Builds a book from a PGN file. The working position's set-up evaluates with
// thread 0's tables: call only while no search runs.
void make_book(const char* pgn_name, const char* book_name, int maxply, int mingames, int minscore,
               ColourFilter filter, bool uniform);
// Joins two native books; where both know a position the first one's moves are
// kept. Closes the engine's current book.
void merge_books(const char* first, const char* second, const char* output);

}  // namespace pelmoth
