#include "book.h"

#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "geometry.h"
#include "keys.h"
#include "movegen.h"
#include "output.h"
#include "random.h"
#include "settings.h"
#include "text.h"

namespace tavrel {

const u64 polyglot_random[POLYGLOT_RANDOM_COUNT] =
#include "polyglot_random.inc"
    ;

namespace {

constexpr int RANDOM_CASTLING = 768;
constexpr int RANDOM_EN_PASSANT = 772;
constexpr int RANDOM_TURN = 780;

constexpr long RECORD_SIZE = 16;
// More candidates than a root has moves can only come from repeated records.
constexpr int MAX_CANDIDATES = 256;

FILE* book_file = nullptr;

struct book_record {
    u64 key;
    unsigned move_bits;
    unsigned weight;
};

// Host order of a big-endian field.
template <typename T>
T big_endian(const unsigned char* bytes) {
    unsigned char copy[sizeof(T)];
    std::memcpy(copy, bytes, sizeof copy);
    if constexpr (std::endian::native == std::endian::little) reverse_bytes(copy, sizeof copy);
    T value;
    std::memcpy(&value, copy, sizeof value);
    return value;
}

// Reads record `index`; false when it cannot be read whole.
bool read_record(long index, book_record& r) {
    unsigned char bytes[RECORD_SIZE];
    if (std::fseek(book_file, index * RECORD_SIZE, SEEK_SET) != 0) return false;
    if (std::fread(bytes, 1, sizeof bytes, book_file) != sizeof bytes) return false;
    r.key = big_endian<u64>(bytes);
    r.move_bits = big_endian<std::uint16_t>(bytes + 8);
    r.weight = big_endian<std::uint16_t>(bytes + 10);
    return true;
}

// Number of whole records in the open book; a partial record at the end is not one.
long record_count() {
    if (std::fseek(book_file, 0, SEEK_END) != 0) return 0;
    const long size = std::ftell(book_file);
    return size > 0 ? size / RECORD_SIZE : 0;
}

// The index of some record with `key`, or -1.
long find_some_record(u64 key, long count) {
    long lo = 0, hi = count - 1;
    while (lo <= hi) {
        const long mid = lo + (hi - lo) / 2;
        book_record r;
        if (!read_record(mid, r)) return -1;
        if (r.key == key) return mid;
        if (r.key < key) lo = mid + 1;
        else hi = mid - 1;
    }
    return -1;
}

struct legal_move {
    move m;
    char text[6];
};

// The root's legal moves as the picker hands them out, with their texts.
int legal_moves(const position& root, legal_move* out) {
    move_picker picker;
    picker_init(root, picker, PICK_ALL, 0, 0, 0, 0);
    const int us = side_to_move(root);
    int n = 0;
    while (n < MAX_MOVES) {
        const move m = picker_next(picker);
        if (!m) break;
        position child;
        make_move(root, child, m);
        if (attack_map_in_check(child, us)) continue;
        out[n].m = m;
        move_to_text(m, out[n].text);
        ++n;
    }
    return n;
}

// The coordinate text of a record's move, castling written as the king's move.
// A promotion field outside 0-4 gives a text that matches no move.
void record_text(const position& root, unsigned move_bits, char text[8]) {
    move_to_text(make_move_word(static_cast<int>((move_bits >> 6) & 63), static_cast<int>(move_bits & 63)), text);
    static const char PROMOTION[8] = {0, 'n', 'b', 'r', 'q', '?', '?', '?'};
    text[4] = PROMOTION[(move_bits >> 12) & 7];
    text[5] = '\0';
    struct castling { int colour, king_sq; const char* from; const char* to; };
    static const castling CASTLINGS[4] = {
        {WHITE, 4, "e1h1", "e1g1"}, {WHITE, 4, "e1a1", "e1c1"},
        {BLACK, 60, "e8h8", "e8g8"}, {BLACK, 60, "e8a8", "e8c8"},
    };
    for (const castling& c : CASTLINGS)
        if ((root.pieces[c.colour][KING] & bit(c.king_sq)) && std::strcmp(text, c.from) == 0) {
            std::strcpy(text, c.to);
            break;
        }
}

struct candidate {
    move m;
    int weight;
};

// ---- the game record ----

constexpr size_t PGN_LINE_CAPACITY = 30000;   // 29,999 characters and the terminator
// Moves written from the kept line; the game history holds as many, and the
// engine passes over any move after them, so the record stops there too.
constexpr int PGN_MAX_WORDS = 1024;
constexpr const char* PGN_FILE_NAME = "tavrel.pgn";

char pgn_position_line[PGN_LINE_CAPACITY];
// The answer noted last with the kept line (empty for none), and whether that
// game still waits to be written.
std::string pending_best_move;
bool record_pending = false;

void pgn_word(std::string& out, int i, const char* word) {
    if (i % 10 == 0) out += '\n';
    if (i % 2 == 0) out += std::to_string((i + 2) / 2) + ". ";
    out += word;
    out += ' ';
}

// The whole record: the tags, a blank line, the moves of the kept line with
// `best_move` after them, and the open result.
std::string pgn_record_text(const char* best_move) {
    static constexpr const char* tags[] = {"[Event \"EVENT\"]", "[Site  \"SITE\"]",   "[Date  \"DATE\"]",
                                           "[Round  \"ROUND\"]", "[White  \"WHITE\"]", "[Black  \"BLACK\"]",
                                           "[Result \"*\"]"};
    std::string out;
    for (const char* tag : tags) out += std::string(tag) + '\n';
    out += '\n';
    int n = 0;
    if (const char* moves = std::strstr(pgn_position_line, "moves")) {
        static char copy[PGN_LINE_CAPACITY];
        static char* words[PGN_MAX_WORDS + 1];
        std::snprintf(copy, sizeof copy, "%s", moves + 5);
        n = split_words(copy, words, PGN_MAX_WORDS);
        for (int i = 0; i < n; ++i) pgn_word(out, i, words[i]);
    }
    if (best_move && best_move[0]) pgn_word(out, n, best_move);
    out += "\n*\n";
    return out;
}

// The temporary file this process writes the record into: "tavrel.pgn.PID.tmp".
// Two engines keeping their records in one folder each have their own, so
// neither writes into the other's file or renames it away under it.
const char* temporary_record_name() {
    static char name[64];
    if (!name[0]) std::snprintf(name, sizeof name, "%s.%ld.tmp", PGN_FILE_NAME, static_cast<long>(getpid()));
    return name;
}

// Puts `text` into a fresh temporary file. A file already under the name can
// only be one this process left after a failed rename, or one of a process
// gone with the same number: it is removed, and the file is then created
// anew, never opened through whatever stands there. False when the file
// could not be created or not be written whole.
bool write_temporary_record(const std::string& text) {
    const char* name = temporary_record_name();
    unlink(name);
    const int fd = open(name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    return close(fd) == 0 && done == text.size();
}

// Puts the temporary file in the record's place in one step: a reader finds
// either the whole old game or the whole new one. Renaming over an existing
// file makes some filesystems (ext4 among them) start writing the new data to
// disk at once, which costs milliseconds a move on a busy disk; exchanging the
// two names does not, and leaves the old record under the temporary name to
// be removed. The first record, one that is no plain file, or a filesystem
// without the exchange takes the plain rename. False when the record could
// not be put in place.
bool replace_record() {
    const char* temporary = temporary_record_name();
    struct stat st;
    if (lstat(PGN_FILE_NAME, &st) == 0 && S_ISREG(st.st_mode) &&
        renameat2(AT_FDCWD, temporary, AT_FDCWD, PGN_FILE_NAME, RENAME_EXCHANGE) == 0) {
        unlink(temporary);
        return true;
    }
    return std::rename(temporary, PGN_FILE_NAME) == 0;
}

}  // namespace

void reverse_bytes(unsigned char* data, int n) {
    for (int i = 0, j = n - 1; i < j; ++i, --j) {
        const unsigned char t = data[i];
        data[i] = data[j];
        data[j] = t;
    }
}

u64 polyglot_key(const position& pos) {
    u64 key = 0;
    for (int c = 0; c < 2; ++c)
        for (int k = PAWN; k <= KING; ++k)
            for (u64 b = pos.pieces[c][k]; b; b &= b - 1) {
                const int kind_index = 2 * (k - 1) + (c == WHITE ? 1 : 0);
                key ^= polyglot_random[64 * kind_index + bit_scan_forward(b)];
            }
    // A right is open while neither its king nor its rook has left home.
    const u64 homes[4] = {bit(4) | bit(7), bit(4) | bit(0), bit(60) | bit(63), bit(60) | bit(56)};
    for (int i = 0; i < 4; ++i)
        if (!(pos.moved & homes[i])) key ^= polyglot_random[RANDOM_CASTLING + i];
    if (pos.ep) key ^= polyglot_random[RANDOM_EN_PASSANT + bit_scan_forward(pos.ep) % 8];
    if (side_to_move(pos) == WHITE) key ^= polyglot_random[RANDOM_TURN];
    return key;
}

void book_open() {
    if (book_file) {
        std::fclose(book_file);
        book_file = nullptr;
    }
    if (settings.own_book == 1) book_file = std::fopen(settings.book_file_name, "r");
}

move book_probe(position& root) {
    if (!book_file) return 0;
    const u64 key = polyglot_key(root);
    const long count = record_count();
    if (count == 0) return 0;
    long first = find_some_record(key, count);
    if (first < 0) return 0;
    for (book_record r; first > 0 && read_record(first - 1, r) && r.key == key;) --first;

    legal_move legal[MAX_MOVES];
    const int nlegal = legal_moves(root, legal);
    candidate candidates[MAX_CANDIDATES];
    int ncandidates = 0;
    int total = 0;
    book_record r;
    for (long i = first; i < count && ncandidates < MAX_CANDIDATES && read_record(i, r) && r.key == key; ++i) {
        if (r.weight == 0) continue;
        char text[8];
        record_text(root, r.move_bits, text);
        int found = -1;
        for (int j = 0; j < nlegal && found < 0; ++j)
            if (std::strcmp(text, legal[j].text) == 0) found = j;
        if (found < 0) {
            log_printf("Hey, book seems broken\n");
            return 0;
        }
        candidates[ncandidates++] = {legal[found].m, static_cast<int>(r.weight)};
        total += static_cast<int>(r.weight);
        log_printf("book: %-5s %5d\n", text, static_cast<int>(r.weight));
    }
    if (total == 0) return 0;

    if (settings.best_line) {
        for (int i = 0; i < ncandidates; ++i)
            for (int j = i + 1; j < ncandidates; ++j)
                if (candidates[j].weight > candidates[i].weight) {
                    const candidate t = candidates[i];
                    candidates[i] = candidates[j];
                    candidates[j] = t;
                }
        total = 0;
        int kept = 0;
        while (kept < ncandidates && candidates[kept].weight == candidates[0].weight) total += candidates[kept++].weight;
        ncandidates = kept;
    }

    const u64 pick = mt_random_below(static_cast<u64>(total));
    u64 sum = 0;
    for (int i = 0; i < ncandidates; ++i) {
        sum += static_cast<u64>(candidates[i].weight);
        if (pick < sum) return candidates[i].m;
    }
    return 0;
}

void pgn_note_game(const char* position_line, const char* best_move) {
    if (!pgn_flag) return;
    if (position_line && position_line[0])
        std::snprintf(pgn_position_line, sizeof pgn_position_line, "%s", position_line);
    pending_best_move = best_move ? best_move : "";
    record_pending = true;
}

void pgn_write_pending() {
    if (!record_pending) return;
    record_pending = false;
    // A record that could not be written whole must not replace the last good
    // one. Failures go to the error stream: standard output belongs to the GUI.
    const char* temporary = temporary_record_name();
    if (!write_temporary_record(pgn_record_text(pending_best_move.c_str()))) {
        std::fprintf(stderr, "could not write game record %s\n", temporary);
        log_printf("could not write game record %s\n", temporary);
        return;
    }
    if (!replace_record()) {
        std::fprintf(stderr, "could not rename game record %s to %s\n", temporary, PGN_FILE_NAME);
        log_printf("could not rename game record %s to %s\n", temporary, PGN_FILE_NAME);
    }
}

void pgn_write_game(const char* position_line, const char* best_move) {
    pgn_note_game(position_line, best_move);
    pgn_write_pending();
}

}  // namespace tavrel
