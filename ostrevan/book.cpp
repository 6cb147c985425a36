/*
 * Reads a Polyglot-format opening book directly from disk through one file handle that every
 * function here shares. book_open sizes the file into 16-byte records. book_lower_bound
 * binary-searches the sorted keys using seeks. book_choose gathers the run of records for the
 * position's key, picks one by weight using a draw `r`, and turns its move into coordinate text
 * that is matched against the legal moves. book_probe uses the current millisecond clock as that
 * draw. Nothing is cached, so each probe costs a logarithmic number of seeks plus one read per
 * candidate.
 */
#include "book.h"

#include <cstring>

#include "clock.h"
#include "movegen.h"

namespace ostrevan {

namespace {

// Handle and record count shared by all book functions; book_close resets both together, so a null
// handle goes with zero entries.
FILE* book_file = nullptr;
u64 book_entries = 0;
// Cap on records gathered for one key; later records with the same key are not considered.
constexpr int MAX_BOOK_MOVES = 255;

// Reads `bytes` bytes as a big-endian unsigned number, most significant first: bytes 0x01 0x02
// give 0x0102. A short read returns false, leaving the partial value.
bool book_read_number(FILE* f, int bytes, u64& value) {
    value = 0;
    for (int i = 0; i < bytes; ++i) {
        const int c = std::fgetc(f);
        if (c == EOF) return false;
        value = (value << 8) | u64(c);
    }
    return true;
}

// A record is 8+2+2+4 = 16 bytes, the stride that read_at and book_open assume.
bool book_read_entry(FILE* f, book_entry& e) {
    u64 key, move, weight, learn;
    if (!book_read_number(f, 8, key) || !book_read_number(f, 2, move) || !book_read_number(f, 2, weight) ||
        !book_read_number(f, 4, learn))
        return false;
    e = {key, u16(move), u16(weight), u32(learn)};
    return true;
}

bool read_at(u64 index, book_entry& e) {
    // Records have a fixed size, so record `index` starts at byte index*16.
    if (std::fseek(book_file, long(index * 16), SEEK_SET) != 0) return false;
    return book_read_entry(book_file, e);
}

// Binary search: the first entry at or above `key` (its index and the entry).
i64 book_lower_bound(u64 key, book_entry& result) {
    // The sentinel key+1 never equals key, so a failed search makes the caller's key comparison
    // fail.
    result = {key + 1, 0, 0, 0};
    if (book_entries == 0) return -1;
    // lo starts at -1 as a virtual entry below every key, and hi starts at the last real entry;
    // result always holds the entry at hi.
    i64 hi = i64(book_entries) - 1, lo = -1;
    if (!read_at(u64(hi), result)) {
        result = {key + 1, 0, 0, 0};
        return -1;
    }
    // Keeps entry[lo].key < key and entry[hi].key >= key (unless no key is that large). With keys
    // [a, b, K, c] the search goes hi=3, mid 1 gives lo=1, then mid 2 gives hi=2, and it returns
    // 2. A failed read stops the search at the last good hi.
    while (hi - lo > 1) {
        const i64 mid = (hi + lo) / 2;
        book_entry e;
        if (!read_at(u64(mid), e)) break;
        if (e.key < key) lo = mid;
        else hi = mid, result = e;
    }
    return hi;
}

}  // namespace

void book_close() {
    if (book_file) std::fclose(book_file);
    book_file = nullptr;
    book_entries = 0;
}

// Any previous book is closed first. A file that cannot be opened or sized, or that holds fewer
// than 16 bytes, leaves no book open. Trailing bytes past the last whole record are dropped by the
// division.
void book_open(const char* file_name) {
    book_close();
    book_file = std::fopen(file_name, "rb");
    if (!book_file) return;
    if (std::fseek(book_file, 0, SEEK_END) == 0) {
        const long size = std::ftell(book_file);
        book_entries = size > 0 ? u64(size) / 16 : 0;
    }
    if (book_entries == 0) book_close();
}

bool book_is_open() { return book_file != nullptr; }

void book_move_text(u16 move, char out[6]) {
    const int to_file = move & 7, to_rank = (move >> 3) & 7, from_file = (move >> 6) & 7, from_rank = (move >> 9) & 7;
    const int promo = (move >> 12) & 7;
    out[0] = char('a' + from_file);
    out[1] = char('1' + from_rank);
    out[2] = char('a' + to_file);
    out[3] = char('1' + to_rank);
    out[4] = promo >= 1 && promo <= 4 ? " nbrq"[promo] : 0;
    out[5] = 0;
    static const char* const castles[4][2] = {{"e1h1", "e1g1"}, {"e1a1", "e1c1"}, {"e8h8", "e8g8"}, {"e8a8", "e8c8"}};
    for (const auto& c : castles)
        if (std::strcmp(out, c[0]) == 0) std::memcpy(out, c[1], 5);
}

packed_move book_choose(const position& p, u64 r) {
    if (!book_file) return 0;
    book_entry first;
    i64 at = book_lower_bound(p.key, first);
    if (at < 0 || first.key != p.key) return 0;
    book_entry entries[MAX_BOOK_MOVES];
    int n = 0;
    entries[n++] = first;
    while (n < MAX_BOOK_MOVES && u64(at + n) < book_entries) {
        book_entry e;
        if (!read_at(u64(at + n), e) || e.key != p.key) break;
        entries[n++] = e;
    }
    u64 total = 0;
    for (int i = 0; i < n; ++i) total += entries[i].weight;
    // g is one of n evenly spaced points in the total weight, and the first entry whose running
    // weight passes g is taken. With weights 10 and 30 (total 40), even r gives g=0 and picks the
    // first entry, while odd r gives g=20 and picks the second. If all weights are 0, entry 0 is
    // kept.
    const u64 g = (r % u64(n)) * total / u64(n);
    int chosen = 0;
    u64 running = 0;
    for (int i = 0; i < n; ++i) {
        running += entries[i].weight;
        if (running > g) {
            chosen = i;
            break;
        }
    }
    char text[6];
    book_move_text(entries[chosen].move, text);
    move_list legal;
    // The text is resolved through the position's generated legal move list instead of being
    // decoded into a move directly.
    generate_legal_moves(p, legal, true);
    return move_from_text(legal, text);
}

// The millisecond clock is the random draw; book_choose reduces it modulo the entry count.
packed_move book_probe(const position& p) { return book_choose(p, now_ms()); }

}  // namespace ostrevan
