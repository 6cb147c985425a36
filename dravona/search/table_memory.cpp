/*
 * Splits one memory budget among the transposition, learning, pawn, material and evaluation tables
 * and the tablebase cache, then allocates them and reports the sizes. total_allocation turns
 * megabytes into per-table exponents, and RAM_realloc frees everything and tries the wanted sizes,
 * then the previous ones, then the minimum. The RAM_* globals hold the bytes each table actually
 * received, and RAM_report_total reads them. The node-counter table is sized on its own by
 * NC_init.
 */
#include "search/table_memory.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "base/log.h"
#include "search/transposition.h"
#include "base/gui_output.h"
#include "base/settings.h"
#include "tablebases/tb_glue.h"
#include "tablebases/tb_settings.h"

namespace dravona {

nc_entry* NC_tab = nullptr;
u64 NC_tab_entries = 0;
u64 NC_tab_keymask = 0;

// Current exponents of the five tables, in ram_sizes order; RAM_realloc rewrites them after each
// successful allocation.
ram_sizes RAM = {17, 14, 14, 16, 17};
const ram_sizes RAM_minimal = {5, 5, 5, 5, 5};
u64 RAM_A = 0, RAM_learn = 0, RAM_pawn = 0, RAM_material = 0, RAM_eval = 0, RAM_size = 0, RAM_NC_mem = 0;
u64 RAM_allocated_tbc = 0;

namespace {

constexpr u64 MIB = u64{1} << 20;

}  // namespace

u32 entries_2n(u64 n) { return n < 2 ? 0 : bitpos(n); }

// Largest power of two not above n, e.g. 100 gives 64; zero or negative gives 0.
i64 topbit_size(i64 n) {
    if (n <= 0) return 0;
    return i64{1} << bitpos(static_cast<u64>(n));
}

// Index of the highest set bit; both 0 and 1 give 0.
u32 bitpos(u64 n) { return n ? 63u - static_cast<u32>(__builtin_clzll(n)) : 0; }

// The exponent argument is ignored: the table always gets 2^20 entries, and any old table is freed
// first.
int NC_tab_init(u32, u64* bytes) {
    NC_tab_done();
    constexpr u32 n = 20;
    return table_alloc(n, 1, nullptr, &NC_tab, &NC_tab_entries, &NC_tab_keymask, bytes) ? 1 : 0;
}

int NC_init() {
    u64 bytes = 0;
    if (!NC_tab_init(20, &bytes)) {
        xbsnd_printf("Allocation of nodecounter table failed\n");
        RAM_NC_mem = 0;
        return 0;
    }
    RAM_NC_mem = bytes;
    return 1;
}

void NC_tab_done() { table_free(nullptr, &NC_tab, &NC_tab_entries, &NC_tab_keymask); }

// Each failure frees the tables already made before returning 0. The byte globals are written only
// when all four steps succeed, and *total stays 0 on failure.
int RAM_alloc(u64* total, ram_sizes s) {
    u64 tr = 0, lrn = 0, pawn = 0, mat = 0, ev = 0;
    *total = 0;
    if (!transref_init(s.tr, s.learn, &tr, &lrn)) {
        warn_user("", "Allocation of Hash tables failed\n");
        return 0;
    }
    if (!pawntab_init(s.pawn, &pawn)) {
        transref_done();
        warn_user("", "Allocation of Pawn table failed\n");
        return 0;
    }
    if (!mat_tab_init(s.material, &mat)) {
        transref_done();
        pawntab_done();
        warn_user("", "Allocation of Material table failed\n");
        return 0;
    }
    if (!eval_tab_init(s.eval, &ev)) {
        transref_done();
        pawntab_done();
        mat_tab_done();
        warn_user("", "Allocation of evaluation table failed\n");
        return 0;
    }
    RAM_A = tr;
    RAM_learn = lrn;
    RAM_pawn = pawn;
    RAM_material = mat;
    RAM_eval = ev;
    *total = tr + lrn + pawn + mat + ev;
    return 1;
}

void RAM_free() {
    RAM_size = 0;
    transref_done();
    pawntab_done();
    mat_tab_done();
    eval_tab_done();
}

// Returns 1 only when the wanted sizes fit. Otherwise it falls back to the previous sizes, then to
// RAM_minimal, returning 0 either way, and exits the program if even the minimum fails.
int RAM_realloc(ram_sizes* current, u64* total, ram_sizes wanted) {
    const ram_sizes kept = *current;
    RAM_free();
    if (RAM_alloc(total, wanted)) {
        *current = wanted;
        return 1;
    }
    if (RAM_alloc(total, kept)) {
        *current = kept;
        return 0;
    }
    if (RAM_alloc(total, RAM_minimal)) {
        *current = RAM_minimal;
        warn_user("", "Reallocation fails, tables allocate minimum RAM possible\n");
        return 0;
    }
    warn_user("", "Fatal error on reallocation of hashtables\n");
    std::exit(1);
}

int total_allocation(i64 megabytes) {
    if (megabytes < 0) megabytes = 0;
    // The cap of 2^40 MiB keeps the byte count (at most 2^60) inside i64.
    if (megabytes > (i64{1} << 40)) megabytes = i64{1} << 40;
    const i64 T = megabytes * static_cast<i64>(MIB);
    // F is memory already taken outside these tables: tablebase indexes and the node counter.
    const i64 F = static_cast<i64>(tb_indexmemory() + RAM_NC_mem);
    const i64 c = topbit_size(T / 32);
    const i64 e = topbit_size(T / 64);
    // Worked case with 1024 MiB and F = 0: c = 32 MiB is the tablebase cache share, and e = 16
    // MiB. Because e exceeds 1 MiB, learning, pawn and material become 1, 16 and 4 MiB.
    i64 learning = e, pawn = e, material = e;
    if (e > static_cast<i64>(MIB)) {
        learning = static_cast<i64>(MIB);
        pawn = 16 * static_cast<i64>(MIB);
        material = 4 * static_cast<i64>(MIB);
    }
    const i64 S = F + c + learning + e + pawn + material + static_cast<i64>(MIB);
    // Continuing: S = 70 MiB, so R = 954 MiB and hash h = 512 MiB. The evaluation share e is added
    // back, so v = topbit(458 MiB) = 256 MiB, and the remainder L = 202 MiB goes to the tablebase
    // cache. If the fixed shares exceed the budget, only 1 MiB is left to split.
    const i64 R = S <= T ? T - S : static_cast<i64>(MIB);
    const i64 h = topbit_size(R);
    const i64 v = topbit_size(R - h + e);
    const i64 L = R - h + e - v;
    // Byte shares become entry exponents by dividing by 64 or 8; the example gives 23, 14, 18, 19,
    // 25.
    const ram_sizes wanted = {bitpos(static_cast<u64>(h / 64)), bitpos(static_cast<u64>(learning / 64)),
                              bitpos(static_cast<u64>(pawn / 64)), bitpos(static_cast<u64>(material / 8)),
                              bitpos(static_cast<u64>(v / 8))};
    RAM_allocated_tbc = 0;
    // The tablebase cache is counted in the report only if its glue reinitialises successfully.
    if (TB_cache_on) {
        TB_cache_size = static_cast<u64>(c + L);
        dtbcache_gluedone();
        if (dtbcache_glueinit()) RAM_allocated_tbc = static_cast<u64>(c + L);
    }
    const int ok = RAM_realloc(&RAM, &RAM_size, wanted);
    if (ok) RAM_report_total();
    else warn_user("", "Cannot allocate memory.\n");
    return ok;
}

void RAM_report_indiv(std::FILE* out, u64 bytes, u32 exponent, const char* label) {
    if (GUI_mode != 0) return;
    // Whole mebibytes are printed in Mbytes, anything else in kbytes. An exponent of 0 leaves out
    // the entry count. Nothing is printed outside GUI mode 0.
    const bool whole_mib = bytes >= MIB && bytes % MIB == 0;
    const unsigned long number = static_cast<unsigned long>(whole_mib ? bytes / MIB : bytes / 1024);
    const char* unit = whole_mib ? "Mbytes" : "kbytes";
    if (exponent) std::fprintf(out, "%s = %lu entries, %lu %s.\n", label, 1UL << exponent, number, unit);
    else std::fprintf(out, "%s = %lu %s.\n", label, number, unit);
}

static void print_total(std::FILE* out, u64 total) {
    if (total < MIB) std::fprintf(out, "  Memory allocated --> %.0f kbytes\n", static_cast<double>(total) / 1024);
    else std::fprintf(out, "  Memory allocated --> %.1f Mbytes\n", static_cast<double>(total) / MIB);
}

void RAM_report_total() {
    const u64 total = tb_indexmemory() + RAM_allocated_tbc + RAM_NC_mem + RAM_size;
    if (GUI_mode == 0) {
        xbsnd_block([&](std::FILE* f) {
            std::fprintf(f, "\nMEMORY ALLOCATION\n");
            RAM_report_indiv(f, RAM_A, RAM.tr, "  Hash A");
            RAM_report_indiv(f, RAM_learn, RAM.learn, "  Learning");
            RAM_report_indiv(f, RAM_pawn, RAM.pawn, "  Pawn");
            RAM_report_indiv(f, RAM_material, RAM.material, "  Material");
            RAM_report_indiv(f, RAM_eval, RAM.eval, "  Evaluation");
            RAM_report_indiv(f, RAM_allocated_tbc, bitpos(RAM_allocated_tbc / 2), "  DTB cache");
            RAM_report_indiv(f, tb_indexmemory(), 0, "  DTB indexes memory");
            RAM_report_indiv(f, RAM_NC_mem, 0, "  Hash node counter");
            print_total(f, total);
        });
    }
    // The log gets the total whatever the GUI mode is.
    if (LOG_ON && stdlog) {
        print_total(stdlog, total);
        std::fflush(stdlog);
    }
}

}  // namespace dravona
