// Opening books: the native ".pmo" format (little-endian records under the
// engine's own key) and Polyglot books (big-endian records under the Polyglot
// key). Both are files of 16-byte records sorted by key; probes read single
// records from the file, nothing is cached.
#pragma once

#include <atomic>
#include <cstdio>

#include "board/position.h"

namespace pelmoth {

struct BookEntry {
    u64 key;
    Move move;
    u16 weight;
    u16 score;
};

constexpr int BOOK_RECORD_BYTES = 16;
constexpr int BOOK_NAME_SIZE = 256;   // names are cut to 255 characters
constexpr int BOOK_MAX_MOVES = 255;   // a probe list holds this many and a {0, 0} end

struct BookMove {
    Move move;
    u32 weight;
};

// The 16 bytes of a native record (and back).
void encode_native(const BookEntry& e, unsigned char out[BOOK_RECORD_BYTES]);
BookEntry decode_native(const unsigned char in[BOOK_RECORD_BYTES]);

u64 polyglot_key(const Position& pos);
extern const u64 polyglot_random[781];

class OpeningBook {
public:
    virtual ~OpeningBook();
    virtual u64 book_key() const { return 0; }
    virtual BookEntry decode_record(const unsigned char* raw) const;

    bool open(const char* name);
    void close();
    bool read_next(BookEntry& e);
    bool read_at(u32 index, BookEntry& e);

    const Position* probePosition = nullptr;
    u32 count = 0;
    std::FILE* file = nullptr;
    char name[BOOK_NAME_SIZE] = {};
};

class NativeBook : public OpeningBook {
public:
    u64 book_key() const override;
    BookEntry decode_record(const unsigned char* raw) const override;
};

class PolyglotBook : public OpeningBook {
public:
    u64 book_key() const override;
    BookEntry decode_record(const unsigned char* raw) const override;
};

// The current book and the state the root search reads. The book is replaced
// only by the main thread while no search runs.
extern OpeningBook* current_book;
extern std::atomic<bool> book_open;
extern std::atomic<bool> own_book;
extern std::atomic<int> out_of_book;

// Fills `list` (room for BOOK_MAX_MOVES + 1 pairs) with the legal book moves of
// the position, closed by {0, 0}; returns how many.
int book_probe(OpeningBook& book, const Position& pos, BookMove* list);
Move book_pick(OpeningBook& book, const Position& pos);
bool open_book(const char* name, const Position& start);
// Opens a book with a start position of its own. The set-up evaluates with
// thread 0's tables: call only while no search runs.
bool set_book_file(const char* name);
void close_current_book();

}  // namespace pelmoth
