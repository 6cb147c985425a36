/*
 * Splits a PGN stream in two by the hash key of each game's final position: the first game to
 * reach a key goes to one stream, and later games reaching the same key go to the other.
 * pgn_reader replays the games and calls dups_visitor at each result. The visitor looks the final
 * key up in a fixed-size hashcatalog and stores it when it is new. The catalog uses open
 * addressing with linear probing; key 0 is kept as a flag because 0 marks an empty slot. pgn_scan
 * sizes the catalog and runs the reader; enddups adds file checks and staged outputs.
 */
#include "interface/pgn_dups.h"

#include <cstdlib>
#include <cstring>

#include "base/gui_output.h"
#include "base/staged_file.h"
#include "interface/pgn_reader.h"
#include "search/score_sheet.h"

namespace dravona {

namespace {

// Keys are random bits already; the multiplication only spreads keys that
// differ in few bits, and the high product maps onto 0..capacity-1.
u64 home_slot(const hashcatalog* c, u64 key) {
    const u64 mixed = key * 0x9E3779B97F4A7C15ull;
    // The high 64 bits of mixed × capacity always lie in 0..capacity-1. For example, with capacity
    // 1000 and mixed = 2^63, the slot is 500.
    return static_cast<u64>((static_cast<unsigned __int128>(mixed) * c->capacity) >> 64);
}

class dups_visitor : public pgn_visitor {
public:
    dups_visitor(hashcatalog* catalog, std::FILE* out_new, std::FILE* out_dups)
        : catalog_(catalog), out_new_(out_new), out_dups_(out_dups) {}
    void game_over(pgn_reader& r, const char* result) override {
        const u64 key = r.position()->key;
        std::FILE* out = out_dups_;
        if (!hashcatalog_present(catalog_, key)) {
            // The result of store is ignored. Once the catalog is full, unseen keys are no longer
            // recorded, so later games that reach them are still written as new.
            hashcatalog_store(catalog_, key);
            out = out_new_;
        }
        sheet_set_result_str(r.game(), result);
        sheet_print_game(out, r.game(), "?", "?");
    }

private:
    hashcatalog* catalog_;
    std::FILE* out_new_;
    std::FILE* out_dups_;
};

}  // namespace

bool hashcatalog_init(hashcatalog* c, u64 keys) {
    // Any earlier table is freed first, so the struct must be zero-initialized or previously
    // initialized.
    hashcatalog_done(c);
    if (keys == 0) return false;
    // calloc zeroes every slot, so all slots start free.
    c->slots = static_cast<u64*>(std::calloc(keys, sizeof(u64)));
    if (!c->slots) return false;
    c->capacity = keys;
    return true;
}

void hashcatalog_reset(hashcatalog* c) {
    // Memory and capacity are kept; only the contents are cleared.
    if (c->slots) std::memset(c->slots, 0, c->capacity * sizeof(u64));
    c->count = 0;
    c->has_zero = false;
}

void hashcatalog_done(hashcatalog* c) {
    std::free(c->slots);
    *c = hashcatalog{};
}

bool hashcatalog_present(const hashcatalog* c, u64 key) {
    if (key == 0) return c->has_zero;
    if (c->capacity == 0) return false;
    u64 i = home_slot(c, key);
    // At most capacity probes are made, so the search also ends in a full table that holds no
    // empty slot.
    for (u64 probes = 0; probes < c->capacity; ++probes) {
        if (c->slots[i] == key) return true;
        if (c->slots[i] == 0) return false;
        if (++i == c->capacity) i = 0;
    }
    return false;
}

bool hashcatalog_store(hashcatalog* c, u64 key) {
    // Key 0 counts toward count as well, although it takes no slot. There is no duplicate check,
    // so callers test with present first.
    if (c->count >= c->capacity) return false;
    ++c->count;
    if (key == 0) {
        c->has_zero = true;
        return true;
    }
    // Fewer keys than slots are stored, so a free slot exists.
    u64 i = home_slot(c, key);
    while (c->slots[i] != 0) {
        if (++i == c->capacity) i = 0;
    }
    c->slots[i] = key;
    return true;
}

int pgn_scan(std::FILE* in, std::FILE* out_new, std::FILE* out_dups, long megabytes) {
    hashcatalog catalog;
    // For example, 1 MB gives 2^20 / 8 = 131072 keys. The upper bound keeps the shift from
    // overflowing.
    const bool sized = megabytes >= 1 && megabytes <= ENDDUPS_MEGABYTES_MAX;
    if (!sized || !hashcatalog_init(&catalog, (static_cast<u64>(megabytes) << 20) / sizeof(u64))) {
        xbsnd_printf("\nsError, cannot initialize hashcatalog\n");
        return 0;
    }
    xbsnd_printf("\nsEntries reserved in hashcatalog = %ld\n", static_cast<long>(catalog.capacity));
    dups_visitor dups(&catalog, out_new, out_dups);
    // The ply limit is the largest long, so no game is cut short.
    pgn_reader reader(in, &dups, 0x7FFFFFFFFFFFFFFFL);
    // A reader that is not ready also makes the scan give 0.
    const bool ok = reader.ready();
    if (ok) reader.read_all();
    hashcatalog_done(&catalog);
    return ok ? 1 : 0;
}

int enddups(const char* input, const char* out_new, const char* out_dups, long megabytes) {
    // The name comparison refuses two outputs with the same name on its own.
    if (same_file(input, out_new) || same_file(input, out_dups) || same_file(out_new, out_dups) ||
        std::strcmp(out_new, out_dups) == 0)
        return 0;
    std::FILE* in = std::fopen(input, "rb");
    if (!in) return 0;
    staged_file fresh, dups;
    // The second output is opened only when the first one opened.
    int ok = fresh.open(out_new) && dups.open(out_dups);
    ok = ok && pgn_scan(in, fresh.stream(), dups.stream(), megabytes);
    std::fclose(in);
    // Commits happen only after both opens and the scan succeeded. The input is closed in every
    // case first.
    ok = ok && fresh.commit() && dups.commit();
    return ok;
}

}  // namespace dravona
