// Building an opening book from PGN games. Every booked move becomes a raw
// record counting one game; those are ordered by key in chunks that fit the
// memory, the chunks are combined on disk, and the final pass sums each key's
// records into one book entry, leaving out moves played too rarely.
#pragma once

#include <atomic>
#include <cstdio>

#include "interface/book.h"

namespace dravona {

// Fewest games a kept book move needs ("bookpopmin", 1 to 30000).
extern std::atomic<int> BOOKPOPMIN;

// Work files in the current directory, removed after every build.
constexpr const char* BOOK_RAW_FILE = "try_bkhash.fbe";
constexpr const char* BOOK_SORTED_FILE = "tryit_process.bin";
constexpr const char* BOOK_SORTED_FILE_WB = "try_process.bin";

// Most run files of the sort (a spare comes beside them).
constexpr int BOOK_RUN_FILES = 12;

// Which side's moves a reading books.
enum : int { BOOK_SIDE_BOTH = 0, BOOK_SIDE_WHITE = 1, BOOK_SIDE_BLACK = 2 };

// One raw record: the move's book key, one win, draw or loss from the mover's
// view (a draw for a result of 0) and its annotation. 1 when written.
int do_booking(std::FILE* raw, u64 before, u64 after, bool white_moved, u32 annotation, int result);
// Counters added and flags joined; a sum past 65535 halves all three
// counters first, as learning does.
book_entry be_combine(const book_entry& a, const book_entry& b);

// Reads every game of the PGN stream and writes the raw records of the first
// ply_limit + 1 plies of the chosen side(s). 1 unless a stream is missing or
// a write failed.
int fpgnrep2ffbe(long ply_limit, int side_filter, std::FILE* pgn, std::FILE* raw);

// Sorts the raw records into `sorted` (ended by a key-0 record) with runs of
// at most `capacity` records in memory.
int sort_records(std::FILE* raw, std::FILE* sorted, u64 capacity);
// The sort by file names, in runs as large as the hash tables' memory: the
// tables are freed for it and allocated again, empty, in every case.
int process_fbe(const char* raw_name, const char* sorted_name);
// Adds up the records of each key and writes those with at least BOOKPOPMIN
// games to the book; 0 for an empty input or a failed write.
int bookshrink(std::FILE* sorted, std::FILE* book);

// "bookpgn" and "bookpgnwb": the book is written whole or not at all (a
// failed build leaves the old file), and a loaded book that was rebuilt is
// loaded again. 1 on success.
int create_book(long ply_limit, const char* pgn, const char* book);
int create_bookwb(long ply_limit, const char* white_pgn, const char* black_pgn, const char* book);

}  // namespace dravona
