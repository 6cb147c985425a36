/*
 * Reads opening books in two record layouts: native, little-endian and keyed by the engine's
 * position key, and Polyglot, big-endian and keyed by polyglot_key. OpeningBook owns the file, the
 * whole-record count and random access, while NativeBook and PolyglotBook supply the key and the
 * decoding. Both read probePosition, which book_probe sets first. book_probe binary-searches
 * records, which must be sorted by key, and keeps the legal moves for the key; book_pick draws one
 * by weight. open_book keeps the first layout yielding a move for the start position in
 * current_book.
 */
#include "book/book.h"

#include <cstdlib>
#include <memory>

#include "board/check_info.h"
#include "board/setup.h"

namespace pelmoth {

// Indices follow polyglot_key: 64 * kind + square for pieces (0..767), 768..771 for castling,
// 772..779 for the en-passant file and 780 for White to move.
const u64 polyglot_random[781] = {
#include "book/polyglot_random.inc"
};

OpeningBook* current_book = nullptr;
std::atomic<bool> book_open{false};
std::atomic<bool> own_book{false};
std::atomic<int> out_of_book{0};

namespace {

u64 read_le(const unsigned char* p, int bytes) {
    u64 v = 0;
    // The last byte is shifted in first, so p[0] ends lowest.
    for (int i = bytes - 1; i >= 0; --i) v = v << 8 | p[i];
    return v;
}

u64 read_be(const unsigned char* p, int bytes) {
    u64 v = 0;
    // The first byte ends highest.
    for (int i = 0; i < bytes; ++i) v = v << 8 | p[i];
    return v;
}

void write_le(unsigned char* p, u64 v, int bytes) {
    for (int i = 0; i < bytes; ++i, v >>= 8) p[i] = static_cast<unsigned char>(v & 0xFF);
}

// Polyglot numbers the piece kinds black pawn 0, white pawn 1, black knight 2,
// ... white king 11; indexed here by the engine's piece code minus 2.
constexpr int polyglot_kind[12] = {1, 0, 11, 10, 3, 2, 5, 4, 7, 6, 9, 8};

// The engine's castling bits in the order of the four Polyglot castling keys.
constexpr u32 polyglot_castle_bits[4] = {1, 4, 2, 8};

// Polyglot hashes the en-passant file only when a pawn of the side to move
// could make the capture.
bool ep_capture_possible(const Position& pos) {
    const u32 ep = pos.state->epSquare;
    if (ep >= 64) return false;
    // pawn_attacks_bb of the other colour from the en-passant square gives the squares from which
    // a pawn of the side to move attacks it.
    return (pawn_attacks_bb[pos.otherSide][ep] & pos.pieces[make_piece(PAWN, pos.sideToMove)]) != 0;
}

// Both checks keep a record whose key matches another position from giving a move that cannot be
// played here.
bool legal_book_move(const Position& pos, Move m) { return move_is_possible(pos, m) && legal_here(pos, m); }

}  // namespace

// Native records are little-endian: key at byte 0, move at 8, weight at 12, score at 14.
void encode_native(const BookEntry& e, unsigned char out[BOOK_RECORD_BYTES]) {
    write_le(out, e.key, 8);
    write_le(out + 8, e.move, 4);
    write_le(out + 12, e.weight, 2);
    write_le(out + 14, e.score, 2);
}

BookEntry decode_native(const unsigned char in[BOOK_RECORD_BYTES]) {
    BookEntry e;
    e.key = read_le(in, 8);
    e.move = static_cast<Move>(read_le(in + 8, 4));
    e.weight = static_cast<u16>(read_le(in + 12, 2));
    e.score = static_cast<u16>(read_le(in + 14, 2));
    return e;
}

u64 polyglot_key(const Position& pos) {
    u64 key = 0;
    for (int sq = 0; sq < 64; ++sq) {
        const u32 code = pos.board[sq];
        if (code >= 2 && code <= 13) key ^= polyglot_random[64 * polyglot_kind[code - 2] + sq];
    }
    for (int i = 0; i < 4; ++i)
        if (pos.state->castling & polyglot_castle_bits[i]) key ^= polyglot_random[768 + i];
    if (ep_capture_possible(pos)) key ^= polyglot_random[772 + file_of(static_cast<int>(pos.state->epSquare))];
    if (pos.sideToMove == WHITE) key ^= polyglot_random[780];
    return key;
}

OpeningBook::~OpeningBook() { close(); }

// The base class has no layout, so every record decodes as an all-zero entry.
BookEntry OpeningBook::decode_record(const unsigned char*) const { return BookEntry{0, 0, 0, 0}; }

bool OpeningBook::open(const char* path) {
    close();
    std::snprintf(name, sizeof name, "%s", path);
    file = std::fopen(name, "rb");
    if (!file) return false;
    long size = 0;
    if (std::fseek(file, 0, SEEK_END) == 0) size = std::ftell(file);
    // Only whole records count; a failed seek or ftell leaves the count at 0.
    count = size > 0 ? static_cast<u32>(size / BOOK_RECORD_BYTES) : 0;
    std::rewind(file);
    book_open = true;
    return true;
}

void OpeningBook::close() {
    if (!file) return;
    std::fclose(file);
    file = nullptr;
    count = 0;
    book_open = false;
}

bool OpeningBook::read_next(BookEntry& e) {
    unsigned char raw[BOOK_RECORD_BYTES];
    // Reads from the current file position, so after read_at it walks on through the records that
    // follow.
    if (!file || std::fread(raw, 1, sizeof raw, file) != sizeof raw) return false;
    e = decode_record(raw);
    return true;
}

bool OpeningBook::read_at(u32 index, BookEntry& e) {
    if (!file || index >= count) return false;
    if (std::fseek(file, static_cast<long>(index) * BOOK_RECORD_BYTES, SEEK_SET) != 0) return false;
    return read_next(e);
}

// A native book is keyed by the engine's own position key.
u64 NativeBook::book_key() const { return probePosition->state->key; }

BookEntry NativeBook::decode_record(const unsigned char* raw) const { return decode_native(raw); }

u64 PolyglotBook::book_key() const { return polyglot_key(*probePosition); }

// Polyglot moves carry only squares and a promotion kind; the rest of the
// engine's move word comes from the position being probed. An en-passant
// capture names the captured pawn, as the engine's own generator does.
BookEntry PolyglotBook::decode_record(const unsigned char* raw) const {
    // Polyglot records are big-endian: key in bytes 0..7, move in 8..9, weight in 10..11; the
    // score is set to 0.
    BookEntry e;
    e.key = read_be(raw, 8);
    e.weight = static_cast<u16>(read_be(raw + 10, 2));
    e.score = 0;
    const u32 m = static_cast<u32>(read_be(raw + 8, 2));
    // Move bits 0..5 hold the target, 6..11 the origin and 12..14 the promotion kind.
    const int to = static_cast<int>(m & 63), from = static_cast<int>((m >> 6) & 63);
    const u32 promotion = (m >> 12) & 7;
    const Position& pos = *probePosition;
    const u32 piece = pos.board[from], target = pos.board[to];
    Move move = make_move(from, to, piece, target);
    if (piece_type(piece) == PAWN) {
        // A pawn moving onto the empty en-passant square captures the other colour's pawn, piece ^
        // 1.
        if (!target && static_cast<u32>(to) == pos.state->epSquare) {
            move = make_move(from, to, piece, piece ^ 1, 0, MOVE_EP);
        } else {
            // A pawn move of 16 squares is the double push.
            if (std::abs(from - to) > 9) move = make_move(from, to, piece, 0, 0, MOVE_DOUBLE);
            // Kinds 1..4 map to engine types 3..6, knight to queen, placed from bit 20.
            if (promotion >= 1 && promotion <= 4) move |= make_piece(promotion + 2, pos.sideToMove) << 20;
        }
    } else if (piece_type(piece) == KING && target == make_piece(ROOK, piece_colour(piece))) {
        // Castling arrives as the king taking its own rook, which is how it is recognised.
        move = make_move(from, to, piece, 0, 0, MOVE_CASTLE);
    }
    e.move = move;
    return e;
}

int book_probe(OpeningBook& book, const Position& pos, BookMove* list) {
    book.probePosition = &pos;
    const u64 key = book.book_key();
    // First record whose key is not below the position's.
    u32 lo = 0, hi = book.count;
    BookEntry e;
    while (lo < hi) {
        const u32 mid = lo + (hi - lo) / 2;
        // A failed read stops the search with the range found so far.
        if (!book.read_at(mid, e)) break;
        if (e.key < key) lo = mid + 1;
        else hi = mid;
    }
    // Keys 3, 5, 5, 7 probed with 5 end with lo 1, so records 1 and 2 are read in turn.
    int n = 0;
    bool more = book.read_at(lo, e);
    while (more && e.key == key && n < BOOK_MAX_MOVES) {
        if (legal_book_move(pos, e.move)) list[n++] = BookMove{e.move, e.weight};
        more = book.read_next(e);
    }
    // The list ends with a zero entry, so it needs BOOK_MAX_MOVES + 1 slots.
    list[n] = BookMove{0, 0};
    return n;
}

Move book_pick(OpeningBook& book, const Position& pos) {
    BookMove list[BOOK_MAX_MOVES + 1];
    const int n = book_probe(book, pos, list);
    if (n == 0) return 0;
    // The rand value divided by 2^31 gives x, and the first move whose running share of the total
    // weight exceeds x is chosen. Weights 30 and 10 give shares 0.75 and 1.0, so x = 0.8 picks the
    // second move.
    const int r = std::rand();
    u32 total = 0;
    for (int i = 0; i < n; ++i) total += list[i].weight;
    // When every legal move has weight 0 no move is given.
    if (total == 0) return 0;
    const long double x = static_cast<long double>(r) / 2147483648.0L;
    long double sum = 0;
    for (int i = 0; i < n; ++i) {
        sum += static_cast<long double>(list[i].weight) / total;
        if (sum > x) return list[i].move;
    }
    // Rounding can leave the sum at or below x; the last move is then returned.
    return list[n - 1].move;
}

void close_current_book() {
    // Deleting runs the destructor, which closes the file.
    delete current_book;
    current_book = nullptr;
    book_open = false;
}

namespace {

// Opens `path` as a book of the given class and keeps it when the start
// position has a move in it.
template <class Book>
bool try_format(const char* path, const Position& start, const char* label) {
    auto book = std::make_unique<Book>();
    // book_pick doubles as the layout test; on failure unique_ptr frees the book.
    if (!book->open(path) || !book_pick(*book, start)) return false;
    std::printf("%d entries [%s]\n", static_cast<int>(book->count), label);
    // Ownership passes to current_book, which close_current_book frees.
    current_book = book.release();
    return true;
}

bool readable(const char* path) {
    std::FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    std::fclose(f);
    return true;
}

}  // namespace

bool open_book(const char* name, const Position& start) {
    close_current_book();
    if (!name || !*name) return false;
    char path[BOOK_NAME_SIZE];
    std::snprintf(path, sizeof path, "%s", name);
    // Tries the name as given and then under "./".
    if (!readable(path)) {
        std::snprintf(path, sizeof path, "./%s", name);
        if (!readable(path)) {
            std::printf("Opening book \"%s\" not found\n", name);
            return false;
        }
    }
    std::printf("Opening book: \"%s\" - ", name);
    // Native is tried first and Polyglot second; the first layout with a start-position move is
    // kept.
    if (try_format<NativeBook>(path, start, "native") || try_format<PolyglotBook>(path, start, "polyglot")) {
        book_open = true;
        return true;
    }
    std::printf("unknown book format\n");
    out_of_book = 0;
    book_open = false;
    return false;
}

bool set_book_file(const char* name) {
    // A fresh start position on the heap serves as the test position for each layout.
    auto start = std::make_unique<Position>();
    set_start_position(*start);
    return open_book(name, *start);
}

}  // namespace pelmoth
