/*
 * Builds an opening book from PGN games in three passes over work files: the reader writes one raw
 * record per booked move, the records are sorted on disk with an external merge sort, and equal
 * keys are summed into the final book. The merge sort holds a memory buffer of records, sorts it
 * into a run file, and merges runs on a stack of temporary files in binary-counter order, so only
 * one sorted file is left. The book is written through a staged file that is committed only when
 * every pass succeeds, and a book already loaded from that name is loaded again.
 */
#include "interface/book_build.h"

#include <algorithm>
#include <memory>
#include <new>

#include "base/gui_output.h"
#include "base/staged_file.h"
#include "interface/pgn_reader.h"
#include "search/table_memory.h"
#include "search/time_control.h"

namespace dravona {

// Default 1, so by default every move seen in at least one game is kept.
std::atomic<int> BOOKPOPMIN{1};

namespace {

constexpr std::size_t STREAM_BUFFER = 65535;
// The limit of the 16-bit win, draw and loss fields of the info word.
constexpr u32 COUNTER_MAX = 0xFFFF;

u32 games_of(const book_entry& e) { return be_wins(e) + be_draws(e) + be_losses(e); }

// A key-0 record marks where the records end. Files here are rewound and rewritten but never
// truncated, so without it a shorter run would read the older records still lying behind it.
int fwrite_be_terminator(std::FILE* f) { return fwrite_be(f, book_entry{0, 0}); }

// Books the moves of the chosen side(s) as the reader replays them.
class booking_visitor : public pgn_visitor {
public:
    booking_visitor(std::FILE* raw, int side_filter) : raw_(raw), side_filter_(side_filter) {}
    bool reads_tags() const override { return true; }
    // A failed write only sets failed_; the reader still replays the rest of the games, and the
    // failure is reported once it ends.
    void moved(pgn_reader& r, u64 before, u64 after, bool white, u32 note) override {
        if (side_filter_ == BOOK_SIDE_WHITE && !white) return;
        if (side_filter_ == BOOK_SIDE_BLACK && white) return;
        if (!do_booking(raw_, before, after, white, note, r.tag_result())) failed_ = true;
    }
    bool failed() const { return failed_; }

private:
    std::FILE* raw_;
    int side_filter_;
    bool failed_ = false;
};

// The stack of run files. Runs are merged like a binary counter: a new run
// merges with the one below while that holds no more runs, or whenever every
// file is in use.
struct run_stack {
    std::FILE* file[BOOK_RUN_FILES] = {};
    u64 runs[BOOK_RUN_FILES] = {};
    int count = 0;   // files opened
    int used = 0;    // files holding a run
    std::FILE* spare = nullptr;

    run_stack(const run_stack&) = delete;
    run_stack& operator=(const run_stack&) = delete;
    // The spare is opened first; if it fails, count stays 0 and sort_records refuses to run.
    run_stack() {
        spare = std::tmpfile();
        if (!spare) return;
        while (count < BOOK_RUN_FILES && (file[count] = std::tmpfile()) != nullptr) ++count;
    }
    ~run_stack() {
        for (int i = 0; i < count; ++i) std::fclose(file[i]);
        if (spare) std::fclose(spare);
    }
};

bool finish_write(std::FILE* f) { return fwrite_be_terminator(f) && std::fflush(f) == 0 && !std::ferror(f); }

// A file that reads as holding no records.
bool empty_out(std::FILE* f) {
    std::rewind(f);
    const bool ok = finish_write(f);
    std::rewind(f);
    return ok;
}

// Merges the records of a and b into out in key order (equal keys stay
// separate records), then empties a and b.
bool merge_streams(std::FILE* a, std::FILE* b, std::FILE* out) {
    std::rewind(a);
    std::rewind(b);
    std::rewind(out);
    book_entry ea, eb;
    int has_a = fread_be(a, &ea), has_b = fread_be(b, &eb);
    bool ok = true;
    while (ok && has_a && has_b) {
        // Taking a on equal keys keeps the older, lower run's records first; equal keys are summed
        // later by bookshrink, not here.
        if (ea.key <= eb.key) {
            ok = fwrite_be(out, ea);
            has_a = fread_be(a, &ea);
        } else {
            ok = fwrite_be(out, eb);
            has_b = fread_be(b, &eb);
        }
    }
    for (; ok && has_a; has_a = fread_be(a, &ea)) ok = fwrite_be(out, ea);
    for (; ok && has_b; has_b = fread_be(b, &eb)) ok = fwrite_be(out, eb);
    ok = ok && finish_write(out);
    // Both inputs are emptied even after a failed write, so a reused slot never reads a stale run.
    return empty_out(a) && empty_out(b) && ok;
}

// Merges slots h and h + 1 into the spare; slot h then holds the merge and
// the two emptied files become slot h + 1 and the spare.
bool mergefiles(run_stack* s, int h) {
    std::FILE* lower = s->file[h];
    std::FILE* upper = s->file[h + 1];
    if (!merge_streams(lower, upper, s->spare)) return false;
    s->file[h] = s->spare;
    s->file[h + 1] = lower;
    s->spare = upper;
    s->runs[h] += s->runs[h + 1];
    s->runs[h + 1] = 0;
    return true;
}

void buf_sort(book_entry* buf, u64 n) {
    std::sort(buf, buf + n, [](const book_entry& a, const book_entry& b) { return a.key < b.key; });
}

bool buf2file(const book_entry* buf, u64 n, std::FILE* f) {
    std::rewind(f);
    bool ok = true;
    for (u64 i = 0; ok && i < n; ++i) ok = fwrite_be(f, buf[i]);
    return ok && finish_write(f);
}

// The full buffer becomes the top run; then the binary-counter merges.
bool push_run(run_stack* s, book_entry* buf, u64 n) {
    // Sorting happens in place, so the caller may refill buf once this returns.
    buf_sort(buf, n);
    if (!buf2file(buf, n, s->file[s->used])) return false;
    s->runs[s->used++] = 1;
    while (s->used >= 2 && (s->runs[s->used - 2] <= s->runs[s->used - 1] || s->used == s->count)) {
        if (!mergefiles(s, s->used - 2)) {
            xbsnd_printf("\nerr in mergefiles? h: %d i: %d NS: %d\n", s->used - 2, s->used - 1, s->count);
            return false;
        }
        --s->used;
    }
    return true;
}

// Copies the one remaining run, ended by a key-0 record.
bool flush_rest(std::FILE* from, std::FILE* sorted) {
    std::rewind(from);
    std::rewind(sorted);
    book_entry e;
    bool ok = true;
    while (ok && fread_be(from, &e)) ok = fwrite_be(sorted, e);
    return ok && finish_write(sorted);
}

bool open_pgn(const char* name, std::FILE** f) {
    *f = std::fopen(name, "rb");
    if (*f) std::setvbuf(*f, nullptr, _IOFBF, STREAM_BUFFER);
    return *f != nullptr;
}

// Reads the PGN files, each with its side filter, into the raw file.
int pgn_files2fbe(long ply_limit, const char* const* pgn, const int* side, int n, const char* raw_name) {
    std::FILE* in[2] = {nullptr, nullptr};
    bool opened = true;
    for (int i = 0; i < n; ++i) opened = open_pgn(pgn[i], &in[i]) && opened;
    std::FILE* raw = opened ? std::fopen(raw_name, "wb") : nullptr;
    int ok = raw != nullptr;
    if (raw) std::setvbuf(raw, nullptr, _IOFBF, STREAM_BUFFER);
    for (int i = 0; ok && i < n; ++i) ok = fpgnrep2ffbe(ply_limit, side[i], in[i], raw);
    if (raw) ok = (std::fclose(raw) == 0) && ok;
    for (int i = 0; i < n; ++i)
        if (in[i]) std::fclose(in[i]);
    return ok;
}

void print_time() {
    xbsnd_printf("time: %8.1f s\n", chessclock());
}

// An input that is the book being written, or a work file that the build
// overwrites, would be destroyed: such a build does not start.
bool inputs_kept_apart(const char* const* pgn, int n, const char* book, const char* sorted_name) {
    for (int i = 0; i < n; ++i) {
        for (const char* other : {book, BOOK_RAW_FILE, sorted_name}) {
            if (!same_file(pgn[i], other)) continue;
            xbsnd_printf("cannot create file: %s\n", other);
            return false;
        }
    }
    return true;
}

// The steps of both build commands. `wb` selects the two-file variant with
// its own work file and messages.
int build_book(long ply_limit, const char* const* pgn, const int* side, int n, const char* book, bool wb) {
    const char* sorted_name = wb ? BOOK_SORTED_FILE_WB : BOOK_SORTED_FILE;
    // The check runs before the staged output is opened, so a refused build touches no file.
    if (!inputs_kept_apart(pgn, n, book, sorted_name)) return 0;
    staged_file out;
    if (!out.open(book)) {
        xbsnd_printf("cannot create file: %s\n", book);
        return 0;
    }
    // The times printed later are measured from this reset.
    chessclock_reset();
    int ok = pgn_files2fbe(ply_limit, pgn, side, n, BOOK_RAW_FILE);
    if (wb) xbsnd_printf("processing entries...\n");
    else print_time();
    if (ok) {
        ok = process_fbe(BOOK_RAW_FILE, sorted_name);
        print_time();
    }
    if (ok) {
        xbsnd_printf("shrinking...\n");
        std::FILE* sorted = std::fopen(sorted_name, "rb");
        ok = sorted && bookshrink(sorted, out.stream());
        if (sorted) std::fclose(sorted);
        print_time();
    }
    // The work files are removed whatever the outcome; the book itself is replaced only by the
    // commit below.
    std::remove(BOOK_RAW_FILE);
    std::remove(sorted_name);
    ok = ok && out.commit();
    if (!ok) return 0;
    // A loaded book that was just replaced still reads the old file.
    if ((BOOK_LOADED && same_file(Book->name, book)) || (BOOK_LOADED2 && same_file(Book2->name, book)))
        booksystem_start();
    xbsnd_printf("done.\n");
    return 1;
}

}  // namespace

int do_booking(std::FILE* raw, u64 before, u64 after, bool white_moved, u32 annotation, int result) {
    u32 w = 0, d = 0, l = 0;
    // A positive result counts as a white win. Example: black moved in a game with result -1, so
    // (false == false) gives the mover a win.
    if (result == 0) d = 1;
    else if ((result > 0) == white_moved) w = 1;
    else l = 1;
    const u32 flags = annotation == PGN_NOTE_GOOD ? u32{BOOK_GOOD} : annotation == PGN_NOTE_BAD ? u32{BOOK_BAD} : 0;
    return fwrite_be(raw, book_entry{bksig_get(before, after), be_info(flags, w, d, l)});
}

book_entry be_combine(const book_entry& a, const book_entry& b) {
    u32 w = be_wins(a) + be_wins(b), d = be_draws(a) + be_draws(b), l = be_losses(a) + be_losses(b);
    // Example: 40000 + 30000 wins is 70000, past 65535, so all three counters halve and wins
    // become 35000. The loop repeats until every counter fits, which keeps their ratio roughly the
    // same.
    while (w > COUNTER_MAX || d > COUNTER_MAX || l > COUNTER_MAX) {
        w /= 2;
        d /= 2;
        l /= 2;
    }
    return book_entry{a.key, be_info(be_flags(a) | be_flags(b), w, d, l)};
}

int fpgnrep2ffbe(long ply_limit, int side_filter, std::FILE* pgn, std::FILE* raw) {
    if (!pgn || !raw) return 0;
    booking_visitor booking(raw, side_filter);
    pgn_reader reader(pgn, &booking, ply_limit);
    if (!reader.ready()) return 0;
    reader.read_all();
    return booking.failed() ? 0 : 1;
}

int sort_records(std::FILE* raw, std::FILE* sorted, u64 capacity) {
    // A capacity of 0 is raised to 1 so that the buffer always holds a record.
    if (capacity < 1) capacity = 1;
    std::unique_ptr<book_entry[]> buf(new (std::nothrow) book_entry[capacity]);
    if (!buf) return 0;
    xbsnd_printf("\nprocessing entries (x%lu)\n", static_cast<unsigned long>(capacity));
    run_stack s;
    // At least two run files are needed, because a forced merge needs a pair of slots.
    if (!s.spare || s.count < 2) return 0;
    u64 n = 0;
    book_entry e;
    std::rewind(raw);
    while (fread_be(raw, &e)) {
        // A run is pushed only when a further record arrives, so the last buffer, full, partial or
        // empty, is written after the loop.
        if (n == capacity) {
            xbsnd_printf(".");
            if (!push_run(&s, buf.get(), n)) return 0;
            n = 0;
        }
        buf[n++] = e;
    }
    xbsnd_printf("|\n");
    buf_sort(buf.get(), n);
    // push_run leaves used below count, so this slot exists; an empty raw file gives a run holding
    // only the terminator.
    if (!buf2file(buf.get(), n, s.file[s.used])) return 0;
    s.runs[s.used++] = 1;
    // The remaining runs are merged top-down regardless of their sizes, until slot 0 holds them
    // all.
    for (; s.used > 1; --s.used)
        if (!mergefiles(&s, s.used - 2)) return 0;
    xbsnd_printf("\nSaving file...\n");
    if (!flush_rest(s.file[0], sorted)) {
        xbsnd_printf("Error when saving\n");
        return 0;
    }
    return 1;
}

int process_fbe(const char* raw_name, const char* sorted_name) {
    std::FILE* raw = std::fopen(raw_name, "rb");
    std::FILE* sorted = std::fopen(sorted_name, "wb+");
    int ok = raw && sorted;
    if (ok) {
        if (raw) std::setvbuf(raw, nullptr, _IOFBF, STREAM_BUFFER);
        // The capacity is taken before the hash memory is freed, so the sort buffer can use that
        // same amount.
        const u64 capacity = RAM_size / sizeof(book_entry);
        RAM_free();
        ok = sort_records(raw, sorted, capacity);
        RAM_realloc(&RAM, &RAM_size, RAM);
    }
    if (!ok) xbsnd_printf("Error found\n");
    xbsnd_printf("Cleaning up temporary files...\n");
    // The close result is checked because buffered writes can still fail when the file is flushed.
    if (sorted) ok = (std::fclose(sorted) == 0) && ok;
    if (raw) std::fclose(raw);
    return ok;
}

int bookshrink(std::FILE* sorted, std::FILE* book) {
    std::rewind(sorted);
    book_entry cur, e;
    if (!fread_be(sorted, &cur)) return 0;
    // A record below BOOKPOPMIN counts as stored, so dropping a rare move is not a failure.
    // Example: with a minimum of 3, a key with one win and one draw (2 games) is left out.
    const auto store = [&](const book_entry& x) {
        return games_of(x) < static_cast<u32>(BOOKPOPMIN.load()) || fwrite_be(book, x);
    };
    while (fread_be(sorted, &e)) {
        // Equal keys are adjacent because the input is sorted, so a single running record is
        // enough.
        if (e.key == cur.key) {
            cur = be_combine(cur, e);
            continue;
        }
        if (!store(cur)) return 0;
        cur = e;
    }
    return store(cur) ? 1 : 0;
}

int create_book(long ply_limit, const char* pgn, const char* book) {
    const char* const names[1] = {pgn};
    const int side[1] = {BOOK_SIDE_BOTH};
    return build_book(ply_limit, names, side, 1, book, false);
}

int create_bookwb(long ply_limit, const char* white_pgn, const char* black_pgn, const char* book) {
    const char* const names[2] = {white_pgn, black_pgn};
    const int side[2] = {BOOK_SIDE_WHITE, BOOK_SIDE_BLACK};
    return build_book(ply_limit, names, side, 2, book, true);
}

}  // namespace dravona
