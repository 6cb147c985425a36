/*
 * Reads and updates opening books stored as fixed-size records, grouped into clusters by key.
 * bookinit reads the file once to build a cluster index, then keeps it open, read-write when
 * possible. Lookups seek within one cluster's record range under the handle's mutex. bookpoke only
 * rewrites existing records and never appends. To choose a move, bookchoices collects entries for
 * legal moves, booklist_sort weights them and random_select draws one. booklearn_result then
 * updates the second book's counts after a game.
 */
#include "interface/book.h"

#include <sys/stat.h>

#include <cstring>
#include <string>

#include "board/makemove.h"
#include "board/movegen.h"
#include "board/position.h"
#include "base/sysport.h"
#include "board/zobrist.h"
#include "base/gui_output.h"
#include "base/log.h"
#include "board/move_text.h"
#include "base/settings.h"
#include "search/score_sheet.h"
#include "tablebases/tb_info.h"
#include "tablebases/tb_settings.h"

namespace dravona {

namespace {
book_handle book_main;
book_handle book_second;
}  // namespace

book_handle* Book = &book_main;
book_handle* Book2 = &book_second;
std::atomic<int> BOOK_LOADED{0};
std::atomic<int> BOOK_LOADED2{0};
std::atomic<int> BOOK_ON{0};
std::atomic<int> Book_learn{1};

// Record key for a move: the top 16 bits of the old key's upper half, then the low 16 bits of the
// new key's upper half, then the whole lower half of the new key.
u64 bksig_get(u64 before, u64 after) {
    const u64 p_hi = hk_upper32(before), q_hi = hk_upper32(after);
    return (((p_hi >> 16) & 0xFFFF) << 48) | ((q_hi & 0xFFFF) << 32) | hk_lower32(after);
}

// The key is written little-endian in bytes 0-7. Each count is written as a little-endian 16-bit
// value in bytes 8-13, keeping only its low 16 bits. The flags go in byte 14.
void be_pack(u64 key, u64 info, unsigned char* out) {
    for (int i = 0; i < 8; ++i) out[i] = static_cast<unsigned char>(key >> (8 * i));
    const book_entry e{key, info};
    const u32 counts[3] = {be_wins(e), be_draws(e), be_losses(e)};
    for (int c = 0; c < 3; ++c) {
        out[8 + 2 * c] = static_cast<unsigned char>(counts[c]);
        out[9 + 2 * c] = static_cast<unsigned char>(counts[c] >> 8);
    }
    out[14] = static_cast<unsigned char>(be_flags(e));
}

int fread_be(std::FILE* f, book_entry* e) {
    unsigned char r[BOOK_RECORD];
    *e = book_entry{0, 0};
    // A short read returns 0 with the entry zeroed.
    if (std::fread(r, 1, BOOK_RECORD, f) != BOOK_RECORD) return 0;
    u64 key = 0;
    for (int i = 7; i >= 0; --i) key = (key << 8) | r[i];
    // A zero key is treated like end of file, so it ends an index build or a cluster scan.
    if (key == 0) return 0;
    const u32 w = r[8] | (u32{r[9]} << 8), d = r[10] | (u32{r[11]} << 8), l = r[12] | (u32{r[13]} << 8);
    *e = book_entry{key, be_info(r[14] & 7, w, d, l)};
    return 1;
}

int fwrite_be(std::FILE* f, const book_entry& e) {
    unsigned char r[BOOK_RECORD];
    be_pack(e.key, e.info, r);
    return std::fwrite(r, 1, BOOK_RECORD, f) == BOOK_RECORD;
}

namespace {

// Reads the whole file once: index[c] is the first record whose cluster is
// c or more. Records out of order still give a usable, monotone index.
bool bookindex_make(book_handle* b) {
    struct stat st;
    // Missing files and anything that is not a regular file are rejected before opening.
    if (::stat(b->name, &st) != 0 || !S_ISREG(st.st_mode)) return false;   // no directories or devices
    std::FILE* f = std::fopen(b->name, "rb");
    if (!f) return false;
    u64 n = 0;
    u32 filled = 0;   // index entries 0 .. filled-1 are set
    book_entry e;
    while (fread_be(f, &e)) {
        const u32 c = getkluster(e.key);
        while (filled <= c) b->index[filled++] = n;
        ++n;
    }
    while (filled <= BOOK_CLUSTERS) b->index[filled++] = n;
    std::fclose(f);
    return true;
}

bool seek_record(book_handle* b, u64 n) {
    // The byte offset is n*BOOK_RECORD, converted to long for fseek.
    return std::fseek(b->f, static_cast<long>(n * BOOK_RECORD), SEEK_SET) == 0;
}

// The records of one cluster, read under the book's lock by the caller.
template <class Visit>
void each_record(book_handle* b, u32 cluster, Visit visit) {
    // Visits records in [index[cluster], index[cluster+1]). It stops when visit returns false,
    // when a read fails or the key is zero, or when the range is empty.
    const u64 first = b->index[cluster], last = b->index[cluster + 1];
    if (first >= last || !seek_record(b, first)) return;
    book_entry e;
    for (u64 n = first; n < last && fread_be(b->f, &e); ++n)
        if (!visit(n, e)) return;
}

}  // namespace

int bookinit(book_handle* b, const char* name) {
    // Any book already open on this handle is closed first. The name is truncated to the buffer,
    // and it is cleared on every failure.
    bookdone(b);
    std::snprintf(b->name, sizeof b->name, "%s", name);
    if (!bookindex_make(b)) {
        b->name[0] = 0;
        return 0;
    }
    // Opening for update is tried first; writable records which mode succeeded.
    b->f = std::fopen(b->name, "r+b");
    b->writable = b->f != nullptr;
    if (!b->f) b->f = std::fopen(b->name, "rb");   // a read-only book still plays, without learning
    if (!b->f) {
        b->name[0] = 0;
        return 0;
    }
    return 1;
}

void bookdone(book_handle* b) {
    std::lock_guard<std::mutex> hold(b->lock);
    if (b->f) std::fclose(b->f);
    b->f = nullptr;
    b->writable = 0;
    b->name[0] = 0;
}

int bookpeek(book_handle* b, u64 key, book_entry* out) {
    *out = book_entry{0, 0};
    std::lock_guard<std::mutex> hold(b->lock);
    if (!b->f) return 0;
    int found = 0;
    each_record(b, getkluster(key), [&](u64, const book_entry& e) {
        if (e.key != key) return true;
        *out = e;
        found = 1;
        return false;
    });
    return found;
}

int bookpoke(book_handle* b, const book_entry& entry) {
    std::lock_guard<std::mutex> hold(b->lock);
    // A closed or read-only book is never written.
    if (!b->f || !b->writable) return 0;
    u64 at = 0;
    bool found = false;
    each_record(b, getkluster(entry.key), [&](u64 n, const book_entry& e) {
        if (e.key != entry.key) return true;
        at = n;
        found = true;
        return false;
    });
    // The record is rewritten only where the key already exists, so a key that is not in the book
    // returns 0.
    if (!found || !seek_record(b, at)) return 0;
    const int ok = fwrite_be(b->f, entry);
    std::fflush(b->f);
    return ok;
}

int booksystem_start() {
    booksystem_finish();
    const bool want1 = Book_file1[0] != 0, want2 = Book_file2[0] != 0;
    const bool got1 = want1 && bookinit(Book, Book_file1);
    const bool got2 = want2 && bookinit(Book2, Book_file2);
    BOOK_LOADED = got1;
    BOOK_LOADED2 = got2;
    // A book with an empty file name is not wanted. Success needs every wanted book loaded and at
    // least one loaded.
    const bool ok = (got1 == want1) && (got2 == want2) && (got1 || got2);
    log_string(ok ? "Succesful book loading\n" : "Problems loading books\n");
    return ok ? 1 : 0;
}

void booksystem_finish() {
    bookdone(Book);
    bookdone(Book2);
    BOOK_LOADED = 0;
    BOOK_LOADED2 = 0;
}

u32 probnumber(const book_entry& e) {
    const u64 w = be_wins(e), d = be_draws(e), l = be_losses(e);
    const u64 g = w + d + l;
    if (g == 0) return 1;
    // p is the score share (w + d/2)/g, and the weight is p*p*(g+1)*10, truncated. For example,
    // w=3, d=2, l=1 gives p=8/12 and a weight of 31. An entry with no games weighs 1.
    const double p = static_cast<double>(2 * w + d) / static_cast<double>(2 * g);
    return static_cast<u32>(p * p * static_cast<double>(g + 1) * 10);
}

u32 bookchoices(position_record* pos, book_handle* b, u32 max, book_choice* list) {
    struct candidate {
        u32 move;
        u64 key;
    };
    candidate legal[GEN_MOVES_MAX];
    u32 n_legal = 0;
    const u64 before = pos->key;
    u32 moves[GEN_MOVES_MAX];
    u32* end = generate_plain(moves, pos);
    for (u32* m = moves; m < end; ++m) {
        // Each move the legality check accepts is made, keyed from the keys before and after it,
        // and undone. All of this happens before the book lock is taken.
        if (!makemovepseudo_verify(pos, *m)) continue;
        legal[n_legal++] = candidate{*m, bksig_get(before, pos->key)};
        lazy_unmakemove(pos, *m);
    }
    book_choice found[BOOK_FOUND_MAX];
    u32 n = 0;
    {
        std::lock_guard<std::mutex> hold(b->lock);
        if (!b->f) return 0;
        std::rewind(b->f);
        // The cluster is taken from the top bits of the position's key, and every record in it is
        // matched against the legal moves' keys.
        each_record(b, static_cast<u32>(before >> 52), [&](u64, const book_entry& e) {
            for (u32 i = 0; i < n_legal && n < BOOK_FOUND_MAX; ++i) {
                if (legal[i].key != e.key) continue;
                bool seen = false;
                // A move already found is not added twice, and the list stops at BOOK_FOUND_MAX.
                for (u32 j = 0; j < n; ++j) seen = seen || found[j].move == legal[i].move;
                if (!seen) found[n++] = book_choice{legal[i].move, e.key, e.info};
            }
            return true;
        });
    }
    const u32 out = n < max ? n : max;
    for (u32 i = 0; i < out; ++i) list[i] = found[i];
    return out;
}

namespace {

// Largest weight first; a plain exchange sort, stable enough for the few
// moves a position has.
void order_by_weight(book_choice* list, u32* w, u32 n) {
    for (u32 i = 0; i < n; ++i)
        for (u32 j = i + 1; j < n; ++j)
            if (w[j] > w[i]) {
                std::swap(w[i], w[j]);
                std::swap(list[i], list[j]);
            }
}

// Low three bits of info, the same bits fread_be keeps.
u32 flags_of(const book_choice& c) { return static_cast<u32>(c.info & 7); }

}  // namespace

void booklist_sort(book_choice* list, u32* w, u32 n) {
    u32 good = 0;
    for (u32 i = 0; i < n; ++i) {
        const u32 f = flags_of(list[i]);
        // Moves marked bad weigh 0; the others weigh probnumber.
        w[i] = (f & BOOK_BAD) ? 0 : probnumber(book_entry{list[i].key, list[i].info});
        if ((f & BOOK_GOOD) && !(f & BOOK_BAD)) ++good;
    }
    // When any good and not-bad move exists, only moves flagged good keep weight, with a floor of
    // 2.
    if (good > 0)
        for (u32 i = 0; i < n; ++i) w[i] = (flags_of(list[i]) & BOOK_GOOD) ? std::max(w[i], 2u) : 0;
    order_by_weight(list, w, n);
    // After sorting, only the four heaviest keep weight. Any below one eighth of their total is
    // then dropped; for example, 40, 20 and 4 give 64/8=8, so 4 goes.
    for (u32 i = 4; i < n; ++i) w[i] = 0;
    u64 total = 0;
    for (u32 i = 0; i < n; ++i) total += w[i];
    for (u32 i = 0; i < n; ++i)
        if (w[i] < total / 8) w[i] = 0;
    u32 positive = 0;
    for (u32 i = 0; i < n; ++i) positive += w[i] > 0;
    // With more than one candidate left, the first entry flagged learned in sorted order is
    // zeroed. Learning marks a lost move this way, so it is skipped while an alternative exists.
    if (positive > 1)
        for (u32 i = 0; i < n; ++i)
            if (flags_of(list[i]) & BOOK_LEARNED) {
                w[i] = 0;
                break;
            }
    order_by_weight(list, w, n);
}

void bookprob_norm(const u32* w, u32 n, double* prob) {
    u64 total = 0;
    for (u32 i = 0; i < n; ++i) total += w[i];
    // All fractions are 0 when every weight is 0.
    for (u32 i = 0; i < n; ++i) prob[i] = total ? static_cast<double>(w[i]) / static_cast<double>(total) : 0.0;
}

int random_select(const u32* w, u32 n, u32* index) {
    if (n < 1) return 0;
    u64 total = 0;
    for (u32 i = 0; i < n; ++i) total += w[i];
    if (total == 0) return 0;
    // Walks cumulative weights until one exceeds r. For example, with weights 5 and 3, r=6 picks
    // index 1. Zero weights are never picked.
    u64 r = randomn(total);
    for (u32 i = 0; i < n; ++i) {
        if (w[i] > r) {
            *index = i;
            return 1;
        }
        r -= w[i];
    }
    return 0;
}

namespace {

void bookstring(position_record* pos, const book_choice* list, u32 n, char* text, std::size_t size) {
    if (!size) return;
    text[0] = 0;
    if (n == 0) {
        std::snprintf(text, size, "No book moves");
        return;
    }
    std::size_t used = 0;
    // SAN moves are joined with spaces. snprintf truncates, and a return of k past the space left
    // ends the loop.
    for (u32 i = 0; i < n && used < size; ++i) {
        char san[MOVE_TEXT_SIZE];
        const int k = std::snprintf(text + used, size - used, "%s ", move2SAN(pos, san, list[i].move));
        if (k < 0) break;
        used += static_cast<std::size_t>(k);
    }
}

void bkout(std::FILE* f, position_record* pos, const book_choice* list, const double* prob, u32 n) {
    // Header for the L, !, ? flag letters, the counts and the percentage chance.
    std::fprintf(f, "\tmove    L!? %5s %5s %5s %5s\n", "W", "D", "L", "%");
    for (u32 i = 0; i < n; ++i) {
        const book_entry e{list[i].key, list[i].info};
        const u32 fl = be_flags(e);
        char san[MOVE_TEXT_SIZE], stats[64];
        std::snprintf(stats, sizeof stats, "%c%c%c %5u %5u %5u %6.1f", (fl & BOOK_LEARNED) ? 'L' : '-',
                      (fl & BOOK_GOOD) ? '!' : '-', (fl & BOOK_BAD) ? '?' : '-', be_wins(e), be_draws(e),
                      be_losses(e), prob[i] * 100);
        std::fprintf(f, "\t%-7s %s\n", move2SAN(pos, san, list[i].move), stats);
    }
}

}  // namespace

namespace {

// The book's moves for a position, sorted, with their weights and chances.
struct ranked_choices {
    book_choice list[BOOK_LIST_MAX];
    u32 w[BOOK_LIST_MAX];
    double prob[BOOK_LIST_MAX];
    u32 n = 0;

    // The list is built, weighted and normalised in that order. With no moves, w and prob are left
    // unset.
    ranked_choices(position_record* pos, book_handle* b) {
        n = bookchoices(pos, b, BOOK_LIST_MAX, list);
        if (n == 0) return;
        booklist_sort(list, w, n);
        bookprob_norm(w, n, prob);
    }
};

}  // namespace

u32 bookdochoose(book_handle* b, position_record* pos, char* text, std::size_t size) {
    if (text && size) text[0] = 0;
    ranked_choices c(pos, b);
    if (c.n == 0) return 0;
    if (LOG_ON && log_initialized) {
        std::fprintf(stdlog, "\nBook info\n");
        bkout(stdlog, pos, c.list, c.prob, c.n);
        std::fflush(stdlog);
    }
    // The learned flag of every listed move is cleared in this book before the pick, so a penalty
    // from one loss applies once.
    if (Book_learn)
        for (u32 i = 0; i < c.n; ++i)
            if (c.list[i].info & BOOK_LEARNED)
                bookpoke(b, book_entry{c.list[i].key, c.list[i].info & ~u64{BOOK_LEARNED}});
    u32 pick;
    // Returns 0 when no candidate has positive weight; the text is written only after a pick.
    if (!random_select(c.w, c.n, &pick)) return 0;
    if (text && size) bookstring(pos, c.list, c.n, text, size);
    return c.list[pick].move;
}

int bookdisplay(std::FILE* f, book_handle* b, position_record* pos) {
    // Shows nothing unless books are on and this one is open.
    if (!BOOK_ON || !b->f) return 0;
    const ranked_choices c(pos, b);
    if (c.n == 0) return 0;
    bkout(f, pos, c.list, c.prob, c.n);
    return 1;
}

void bk_display(position_record* pos) {
    // Falls back from the main book to the second book, then to tablebase text when tablebases are
    // on.
    xbsnd_block([&](std::FILE* f) {
        if (bookdisplay(f, Book, pos)) std::fprintf(f, "\t(main book)\n\n");
        else if (bookdisplay(f, Book2, pos)) std::fprintf(f, "\t(secondary book)\n\n");
        else if (std::string tb; TB_on && dtb_info_text(pos, &tb)) std::fprintf(f, "%s\n", tb.c_str());
        else std::fprintf(f, " No information available\n\n");
    });
}

void booklearn_result(score_sheet* sheet, u64 current_key, int result) {
    const i32 plies = sheet->plies < SHEET_PLIES ? sheet->plies : SHEET_PLIES;
    for (i32 i = 0; i < plies; ++i) {
        if (!sheet->book[i]) continue;
        // The move's key comes from the keys before and after the ply. The last ply pairs with the
        // current position's key.
        const u64 after = i + 1 < plies ? sheet->key[i + 1] : current_key;
        book_entry e;
        if (!bookpeek(Book2, bksig_get(sheet->key[i], after), &e)) continue;
        u32 c[3] = {be_wins(e), be_draws(e), be_losses(e)};
        // Index 0, 1 or 2 for a result above, at or below zero.
        const int k = result > 0 ? 0 : result == 0 ? 1 : 2;
        // When the count to bump is at its 16-bit limit, all three counts are halved together, so
        // they still fit and keep their ratios.
        if (c[k] >= 0xFFFF) {
            for (u32& x : c) x /= 2;
        }
        c[k] += 1;
        u32 flags = be_flags(e);
        // A loss marks the move learned, which booklist_sort then uses to skip it once.
        if (result < 0) flags |= BOOK_LEARNED;
        bookpoke(Book2, book_entry{e.key, be_info(flags, c[0], c[1], c[2])});
    }
}

}  // namespace dravona
