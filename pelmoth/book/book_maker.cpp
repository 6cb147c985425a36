/*
 * Turns PGN games into a native book, and merges two native books into one. make_book reads games
 * through the PGN reader and replays each one on a working Position in play_game. Every played
 * move goes into a BookBuilder through book_builder_add, which keeps the entries sorted by key and
 * sums games and half points per move. write_book then filters the entries and encodes them as
 * 16-byte native records. merge_books streams the records of two sorted books side by side into a
 * temporary file, then renames it over the output.
 */
#include "book/book_maker.h"

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cstring>
#include <deque>
#include <memory>
#include <new>

#include "board/check_info.h"
#include "book/pgn_reader.h"
#include "board/setup.h"

namespace pelmoth {

namespace {

constexpr size_t BUILDER_STEP = 65536;
// A move may reach this many games; one game more halves every move of its key.
constexpr u32 GAMES_LIMIT = 32768;
constexpr u32 SCORE_LIMIT = 65535;

// Inserts at `at`, growing the array in steps; a failed allocation drops the record.
void insert_entry(BookBuilder& b, size_t at, const BookEntry& e) {
    try {
        // Capacity grows by a fixed step, e.g. 65536 then 131072. If reserve or insert throws
        // bad_alloc, the record is simply not added and building goes on.
        if (b.entries.size() == b.entries.capacity()) b.entries.reserve(b.entries.capacity() + BUILDER_STEP);
        b.entries.insert(b.entries.begin() + static_cast<std::ptrdiff_t>(at), e);
    } catch (const std::bad_alloc&) {
    }
}

// Halves the games and points of every move of the key that starts at `first`,
// rounding up, so that the 16-bit counters never wrap.
void halve_key(BookBuilder& b, size_t first) {
    const u64 key = b.entries[first].key;
    for (size_t i = first; i < b.entries.size() && b.entries[i].key == key; ++i) {
        // Rounding up keeps a count of 1 at 1, so a move seen once is never halved to zero.
        b.entries[i].weight = static_cast<u16>((b.entries[i].weight + 1u) / 2);
        b.entries[i].score = static_cast<u16>((b.entries[i].score + 1u) / 2);
    }
}

bool write_record(std::FILE* f, const BookEntry& e) {
    unsigned char raw[BOOK_RECORD_BYTES];
    encode_native(e, raw);
    return std::fwrite(raw, 1, sizeof raw, f) == sizeof raw;
}

// The points share is score / weight / 2, because score counts half points. Example: one win, one
// draw and one loss give score 3 over weight 3, which is 50 percent; that passes minscore 50 but
// not 51. A record with score 0 is always dropped.
bool keeps(const BookEntry& e, int mingames, int minscore) {
    return static_cast<int>(e.weight) >= mingames && e.score != 0 &&
           static_cast<double>(e.score) / e.weight * 0.5 >= minscore / 100.0;
}

// Closes a written file and reports whether every write reached it.
bool finish_file(std::FILE* f, bool written) {
    // Flushing before fclose brings buffered write errors out through ferror. fclose runs in every
    // case, so the handle is released even after a failed write.
    const bool flushed = std::fflush(f) == 0 && !std::ferror(f);
    return std::fclose(f) == 0 && written && flushed;
}

void play_game(PgnReader& reader, Position& pos, BookBuilder& builder, int result, int maxply, ColourFilter filter) {
    set_start_position(pos);
    // Grows with the game, so a large ply limit costs nothing up front.
    std::deque<PositionState> states;
    // result is given from White's side as 1, 0 or -1. r flips after each ply, so r + 1 is the
    // mover's half points: 2 for a win, 1 for a draw, 0 for a loss.
    int r = result;
    for (int ply = 0; ply < maxply; ++ply) {
        Move m = 0;
        if (!next_pgn_move(reader, pos, m)) break;
        const bool mover_white = pos.sideToMove == WHITE;
        // The filter is tested on the side to move, before the move is made. For BlackOnly the
        // left side is false, so it matches only when mover_white is false too.
        if (filter == ColourFilter::Both || (filter == ColourFilter::WhiteOnly) == mover_white)
            book_builder_add(builder, BookEntry{pos.state->key, m, 1, static_cast<u16>(r + 1)});
        // A deque never moves its existing elements when it grows at the back. State records
        // already linked into the position therefore stay where they are while later ones are
        // added.
        states.emplace_back();
        do_move(pos, m, states.back());
        update_check_info(pos);
        r = -r;
    }
    // The game's states die here: the position must not point into them.
    position_rewind(pos);
}

}  // namespace

void book_builder_add(BookBuilder& b, const BookEntry& e) {
    auto& v = b.entries;
    const auto lower = std::lower_bound(v.begin(), v.end(), e.key,
                                        [](const BookEntry& x, u64 key) { return x.key < key; });
    const size_t first = static_cast<size_t>(lower - v.begin());
    size_t i = first;
    // Only the run of entries with this key is searched for the move. If none matches, i ends just
    // past the run, and the insert there puts a new move after the key's earlier ones.
    for (; i < v.size() && v[i].key == e.key; ++i) {
        if (v[i].move != e.move) continue;
        const u32 games = v[i].weight + static_cast<u32>(e.weight);
        const u32 score = v[i].score + static_cast<u32>(e.score);
        // Either 16-bit counter may be the first to run out of room.
        const bool halve = games > GAMES_LIMIT || score > SCORE_LIMIT;
        // Example: a move with weight 32768 gets one more game, so games is 32769. Every move of
        // the key is halved, then this one is set from the summed value to (32769 + 1) / 2 =
        // 16385, replacing its halved old value.
        if (halve) halve_key(b, first);
        v[i].weight = static_cast<u16>(halve ? (games + 1) / 2 : games);
        v[i].score = static_cast<u16>(halve ? (score + 1) / 2 : score);
        return;
    }
    insert_entry(b, i, e);
}

bool write_book(const BookBuilder& builder, const char* name, int mingames, int minscore, bool uniform) {
    std::FILE* f = std::fopen(name, "wb");
    if (!f) {
        std::printf("Error creating output file \"%s\", errno=%d\n\n", name, errno);
        return false;
    }
    std::printf("->%s", name);
    int positions = 0, written = 0;
    bool ok = true, first = true;
    u64 lastKey = 0;
    for (const BookEntry& e : builder.entries) {
        if (!keeps(e, mingames, minscore)) continue;
        // The native record takes the half-point total as its weight (1 each when uniform) and a
        // score of 0; the game count is not written out.
        const BookEntry out{e.key, e.move, uniform ? u16{1} : e.score, 0};
        ok = write_record(f, out) && ok;
        // Entries of one key sit next to each other, so a change of key marks a new position. The
        // first flag covers a first key that may equal lastKey's starting 0.
        if (first || e.key != lastKey) ++positions;
        first = false;
        lastKey = e.key;
        ++written;
    }
    if (!finish_file(f, ok)) {
        std::printf("\nError writing output file \"%s\", errno=%d\n\n", name, errno);
        return false;
    }
    std::printf(" [%d positions, %d entries, %d bytes total]\n\n", positions, written, 16 * written);
    return true;
}

void make_book(const char* pgn_name, const char* book_name, int maxply, int mingames, int minscore,
               ColourFilter filter, bool uniform) {
    auto reader = std::make_unique<PgnReader>();
    reader->file = std::fopen(pgn_name, "r");
    if (!reader->file) {
        std::printf("Error reading \"%s\"\n", pgn_name);
        return;
    }
    std::printf("\nInput: \"%s\"   MaxPly: %d   MinGames: %d   MinScore: %d\n", pgn_name, maxply, mingames, minscore);
    BookBuilder builder;
    builder.entries.reserve(BUILDER_STEP);
    auto pos = std::make_unique<Position>();
    int games = 0, result = 0;
    using Clock = std::chrono::steady_clock;
    Clock::time_point lastReport = Clock::now();
    auto report = [&] {
        std::printf("\rProcessing... %d entries from %d games", static_cast<int>(builder.entries.size()), games);
    };
    while (read_pgn_game(*reader, result)) {
        ++games;
        play_game(*reader, *pos, builder, result, maxply, filter);
        if (Clock::now() - lastReport > std::chrono::milliseconds(100)) {
            report();
            lastReport = Clock::now();
        }
    }
    report();
    std::printf("\n");
    std::fclose(reader->file);
    write_book(builder, book_name, mingames, minscore, uniform);
}

namespace {

struct RawRecord {
    unsigned char bytes[BOOK_RECORD_BYTES];
    u64 key() const { return decode_native(bytes).key; }
};

bool read_raw(std::FILE* f, RawRecord& r) { return std::fread(r.bytes, 1, sizeof r.bytes, f) == sizeof r.bytes; }

bool write_raw(std::FILE* f, const RawRecord& r) { return std::fwrite(r.bytes, 1, sizeof r.bytes, f) == sizeof r.bytes; }

// Copies the records of two sorted books into `out`, dropping the second
// book's records of every key the first book holds too; gives the count dropped.
int merge_records(std::FILE* a, std::FILE* b, std::FILE* out, bool& ok) {
    RawRecord ra, rb;
    bool hasA = read_raw(a, ra), hasB = read_raw(b, rb);
    int skipped = 0;
    while (hasA) {
        // Both inputs must be sorted by key; the smaller key goes out first, so the output stays
        // sorted. When keys tie, the second book's records of that key are dropped one per pass
        // before the first book's record is written.
        if (!hasB || ra.key() < rb.key()) {
            ok = write_raw(out, ra) && ok;
            hasA = read_raw(a, ra);
        } else if (ra.key() == rb.key()) {
            ++skipped;
            hasB = read_raw(b, rb);
        } else {
            ok = write_raw(out, rb) && ok;
            hasB = read_raw(b, rb);
        }
    }
    for (; hasB; hasB = read_raw(b, rb)) ok = write_raw(out, rb) && ok;
    return skipped;
}

}  // namespace

void merge_books(const char* first, const char* second, const char* output) {
    std::printf("\n\"%s\" + \"%s\" -> \"%s\"\n\n", first, second, output);
    close_current_book();
    NativeBook a, b;
    if (!a.open(first) || !b.open(second)) {
        book_open = false;
        return;
    }
    // The output may name one of the inputs: write beside it and rename at the end.
    char temp[BOOK_NAME_SIZE + 8];
    std::snprintf(temp, sizeof temp, "%s.tmp", output);
    std::FILE* out = std::fopen(temp, "wb");
    if (!out) {
        std::printf("Error creating output file\n");
        book_open = false;
        return;
    }
    bool ok = true;
    const int skipped = merge_records(a.file, b.file, out, ok);
    // Both inputs are closed before the rename, which may replace one of them.
    a.close();
    b.close();
    if (!finish_file(out, ok) || std::rename(temp, output) != 0) {
        std::printf("Error writing output file \"%s\", errno=%d\n\n", output, errno);
        std::remove(temp);
        book_open = false;
        return;
    }
    if (skipped > 0) std::printf("%d entries skipped", skipped);
    std::printf("... done\n\n");
    book_open = false;
}

}  // namespace pelmoth
