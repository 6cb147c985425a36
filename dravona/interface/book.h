// The opening books. A book file is nothing but fixed 15-byte records in
// ascending book-key order, read by cluster (the key's top 12 bits) through an index
// built when the book is opened. The main book and the learning book may be
// loaded together.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdio>
#include <mutex>

#include "base/types.h"

namespace dravona {

struct position_record;
struct score_sheet;

constexpr u32 BOOK_CLUSTERS = 4096;
constexpr std::size_t BOOK_RECORD = 15;
constexpr u32 BOOK_FOUND_MAX = 256;
constexpr u32 BOOK_LIST_MAX = 32;

// Flag bits of a record.
enum : u32 { BOOK_LEARNED = 1, BOOK_BAD = 2, BOOK_GOOD = 4 };

// One record in memory: the key, and the info word holding the flags (bits
// 0-2), wins (3-18), draws (32-47) and losses (48-63).
struct book_entry {
    u64 key;
    u64 info;
};

inline u32 be_flags(const book_entry& e) { return static_cast<u32>(e.info & 7); }
inline u32 be_wins(const book_entry& e) { return static_cast<u32>((e.info >> 3) & 0xFFFF); }
inline u32 be_draws(const book_entry& e) { return static_cast<u32>((e.info >> 32) & 0xFFFF); }
inline u32 be_losses(const book_entry& e) { return static_cast<u32>((e.info >> 48) & 0xFFFF); }
inline u64 be_info(u32 flags, u32 wins, u32 draws, u32 losses) {
    return (flags & 7) | (u64{wins & 0xFFFF} << 3) | (u64{draws & 0xFFFF} << 32) | (u64{losses & 0xFFFF} << 48);
}

// An open book. One lock covers the file position shared by the engine
// thread (choosing) and the main thread ("bk", learning).
struct book_handle {
    std::FILE* f = nullptr;
    int writable = 0;
    char name[256] = "";
    u64 index[BOOK_CLUSTERS + 1] = {};
    std::mutex lock;
};

struct book_choice {
    u32 move;
    u64 key;
    u64 info;
};

extern book_handle* Book;    // main book
extern book_handle* Book2;   // second book, the one that learns
extern std::atomic<int> BOOK_LOADED;
extern std::atomic<int> BOOK_LOADED2;
extern std::atomic<int> BOOK_ON;
extern std::atomic<int> Book_learn;

// The book key of the move from the position with key `before` to the one
// with key `after`.
u64 bksig_get(u64 before, u64 after);
inline u32 getkluster(u64 book_key) { return static_cast<u32>(book_key >> 52); }

void be_pack(u64 key, u64 info, unsigned char* out);
int fread_be(std::FILE* f, book_entry* e);
int fwrite_be(std::FILE* f, const book_entry& e);

// Opens the book file read-only to build the index, then for update; a book
// that cannot be written is kept read-only. 1 when it can be read.
int bookinit(book_handle* b, const char* name);
void bookdone(book_handle* b);
int bookpeek(book_handle* b, u64 key, book_entry* out);
int bookpoke(book_handle* b, const book_entry& e);

// Opens the books named by the settings; 1 when each named one loaded and
// at least one did.
int booksystem_start();
void booksystem_finish();

u32 probnumber(const book_entry& e);
// The book moves of the position (at most `max`), in file order.
u32 bookchoices(position_record* pos, book_handle* b, u32 max, book_choice* list);
// Weighs, prunes and orders the list; the weights are left beside it.
void booklist_sort(book_choice* list, u32* weights, u32 n);
void bookprob_norm(const u32* weights, u32 n, double* prob);
int random_select(const u32* weights, u32 n, u32* index);

// Writes the position's book moves as SAN text, then draws one of them with
// probability by weight; 0 for a position the book does not hold.
u32 bookdochoose(book_handle* book, position_record* pos, char* text, std::size_t size);
int bookdisplay(std::FILE* f, book_handle* b, position_record* pos);
// Prints the book moves of the position ("bk").
void bk_display(position_record* pos);
// Teaches the learning book the game's result: +1 won, -1 lost, 0 drawn.
// `current_key` is the key of the game's last position.
void booklearn_result(score_sheet* sheet, u64 current_key, int result);

}  // namespace dravona
