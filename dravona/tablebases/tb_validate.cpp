/*
 * Validates installed endgames by loading each one whole into two 16-bit tables, one per side to
 * move, and checking every index. The index is rebuilt into a position. Its stored value must
 * equal the value the rules give (overlapping men, touching kings, the mover giving check, mate,
 * stalemate) or else the one-ply best over the tables passed through adjust_up. load_and_confirm
 * runs load, confirm and free in that order. egtb_load sets EG_BUILT once memory is reserved, and
 * egtb_freemem releases only EG_BUILT endgames.
 */
#include "tablebases/tb_validate.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "base/gui_output.h"
#include "board/geometry.h"
#include "base/sysport.h"
#include "tablebases/dtm_byte.h"
#include "tablebases/egkey.h"
#include "tablebases/posit.h"
#include "tablebases/tb_cache.h"
#include "tablebases/tb_files.h"
#include "tablebases/tb_glue.h"
#include "tablebases/tb_probe.h"
#include "tablebases/tb_settings.h"

namespace dravona {

namespace {

// Slot 0 times the whole run and slot 1 one endgame; callers' slot numbers are masked to these
// two.
i64 Timer_start[2];

// Indexed by the low three bits of a value, so every code from 0 to 7 has a name.
const char* const CODE_NAMES[8] = {" Draw", " Wmate", " Bmate", "Illegal", "~Draw", "~Wmate", "~Bmate", "Unknown"};


struct expectation {
    dtm_value value;
    const char* reason;
};

// The first rule that applies decides, and the legality rules come first, so an illegal position
// never reaches the mate test. With no moves and in check the mover is mated: White to move gives
// TBI_BMATE.
expectation expected_entry(u32 side, const u32* ws, const u32* bs, const u8* wp, const u8* bp) {
    if (pieceoverlap(ws, bs)) return {TBI_FORBIDDEN, "pieces are ovelapping, should be illegal"};
    if (kings_close(ws[0], bs[0])) return {TBI_FORBIDDEN, "kings touching"};
    if (side_isincheck(side ^ 1, ws, bs, wp, bp)) return {TBI_FORBIDDEN, "side to move is checking"};
    bool in_check = side_isincheck(side, ws, bs, wp, bp);
    if (!moves_avail(side, ws, bs, wp, bp)) {
        if (in_check) return {side == 0 ? TBI_BMATE : TBI_WMATE, "checkmate position"};
        return {TBI_DRAW, "stalemate position"};
    }
    posit p;
    // The position is loaded with no en-passant square.
    posit_load(&p, side, 0, NO_SQ, ws, bs, wp, bp);
    return {adjust_up(bestfromposit(&p)), "Best score after 1-ply search does not match stored score"};
}

// The whole value must match, plies as well as code, so a right result at a wrong distance fails
// too.
bool confirm(u32 side, u32 index, dtm_value stored, const expectation& e, const u32* ws, const u32* bs,
             const u8* wp, const u8* bp) {
    if (stored == e.value) return true;
    xbsnd_printf("\nError with stm: %u, index: %ld\n", side, static_cast<long>(index));
    output_state(side, ws, bs, wp, bp);
    xbsnd_printf("Raw numbers\nstored   : %d\nconfirmed: %d\n\n", static_cast<int>(stored),
                static_cast<int>(e.value));
    // Decoded as packdist packs it: code from the low three bits, plies from the rest.
    xbsnd_printf("Translated\nstored   : %8s, %u plies\nconfirmed: %8s, %u plies\n\n", CODE_NAMES[stored & 7],
                stored >> 3, CODE_NAMES[e.value & 7], e.value >> 3);
    xbsnd_printf("%s\n", e.reason);
    return false;
}

// A loaded endgame is freed whether or not it passes, so only one endgame is held at a time.
bool load_and_confirm(i32 id) {
    bool ok = true;
    if (egtb_load(id)) {
        tbstats_reset();
        if (!egtb_confirm(id)) {
            xbsnd_printf("        : problem with tablebase #%d, confirmation stops\n", id);
            ok = false;
        }
        egtb_freemem(id);
    } else {
        xbsnd_printf("        : missing tablebase #%d, confirmation stops\n", id);
        ok = false;
    }
    return ok;
}


}  // namespace

void timer_reset(int slot) { Timer_start[slot & 1] = myclock(); }
double timer_get(int slot) { return static_cast<double>(myclock() - Timer_start[slot & 1]) / 1000.0; }

void output_state(u32 side, const u32* ws, const u32* bs, const u8* wp, const u8* bp) {
    static const char* const LETTERS[] = {"--", "P", "N", "B", "R", "Q", "K"};
    char sq[8];
    xbsnd_printf("\n%s to move\n", side == 0 ? "White" : "Black");
    xbsnd_printf("W: ");
    for (u32 i = 0; wp[i]; ++i) xbsnd_printf("%s%s ", LETTERS[wp[i] % 7], st_sq(sq, ws[i]));
    xbsnd_printf("\nB: ");
    for (u32 i = 0; bp[i]; ++i) xbsnd_printf("%s%s ", LETTERS[bp[i] % 7], st_sq(sq, bs[i]));
    xbsnd_printf("\n\n");
}

// Only missing tables are allocated, so a repeated call keeps existing ones. On failure both are
// freed and nulled, so no half pair remains.
bool egtb_reservemem(i32 id, u32 n) {
    egkey_entry& e = egkey[id];
    if (!e.table_w) e.table_w = static_cast<u16*>(std::malloc(sizeof(u16) * n));
    if (!e.table_b) e.table_b = static_cast<u16*>(std::malloc(sizeof(u16) * n));
    if (e.table_w && e.table_b) return true;
    std::free(e.table_w);
    std::free(e.table_b);
    e.table_w = e.table_b = nullptr;
    std::fprintf(stderr, "Lack of memory error\n");
    return false;
}

// Anything not EG_BUILT is left alone; a freed endgame goes back to EG_ON_DISK.
void egtb_freemem(i32 id) {
    egkey_entry& e = egkey[id];
    if (e.status.load() != EG_BUILT) return;
    std::free(e.table_w);
    std::free(e.table_b);
    e.table_w = e.table_b = nullptr;
    e.status.store(EG_ON_DISK);
}

// The file holds maxindex bytes for White, then maxindex bytes for Black, and each byte is widened
// by dtm_unpack for its side. With maxindex 100000 each side takes a 65536-byte read and then a
// 34464-byte read. EG_BUILT is set before reading so that a failed read's egtb_freemem releases
// the tables.
bool egtb_load(i32 id) {
    egkey_entry& e = egkey[id];
    std::FILE* f;
    {
        std::lock_guard<std::mutex> hold(Egtb_lock);
        f = e.file ? e.file : fd_openit(id);
    }
    if (!f) {
        std::fprintf(stderr, "%8s: --> not installed\n", e.name);
        return false;
    }
    if (!egtb_reservemem(id, e.maxindex)) {
        std::fprintf(stderr, "%8s: --> could not reserve memory\n", e.name);
        return false;
    }
    e.status.store(EG_BUILT);
    xbsnd_printf("%8s: loading... ", e.name);
    // The lock is held from the seek through the last read, so other holders of Egtb_lock cannot
    // move the file position between them.
    std::lock_guard<std::mutex> hold(Egtb_lock);
    bool ok = std::fseek(f, 0, SEEK_SET) == 0;
    static u8 buf[1 << 16];
    for (u32 side = 0; side < 2 && ok; ++side) {
        u16* table = side == 0 ? e.table_w : e.table_b;
        for (u32 i = 0; i < e.maxindex && ok;) {
            u32 n = std::min<u32>(sizeof buf, e.maxindex - i);
            if (std::fread(buf, 1, n, f) != n) {
                xbsnd_printf("\nERROR side:%u idx:%ld Maxindex: %ld\n", side, static_cast<long>(i),
                            static_cast<long>(e.maxindex));
                ok = false;
                break;
            }
            for (u32 k = 0; k < n; ++k) table[i + k] = static_cast<u16>(dtm_unpack(side, buf[k]));
            i += n;
        }
    }
    if (!ok) {
        egtb_freemem(id);
        xbsnd_printf("--> error opening it for reading or corrupted file\n");
        return false;
    }
    xbsnd_printf("--> done.\n");
    return true;
}

bool egtb_confirm(i32 id) {
    egkey_entry& e = egkey[id];
    if (e.status.load() != EG_BUILT) {
        std::fprintf(stderr, "\n~~ERROR: FILE NOT LOADED INTO MEMORY\n");
        return false;
    }
    u8 wp[TB_LIST], bp[TB_LIST];
    strto_pclist(e.name, wp, bp);
    xbsnd_printf("%8s: %s validating ", " ", e.name);
    timer_reset(1);
    // There is one dot per eighth of each side's range. The floor of 1 keeps the modulo defined
    // when maxindex is below 8.
    u32 dot = std::max<u32>(1, e.maxindex / 8);
    for (u32 side = 0; side < 2; ++side) {
        const u16* table = side == 0 ? e.table_w : e.table_b;
        for (u32 i = 0; i < e.maxindex; ++i) {
            if (i % dot == 0) {
                xbsnd_printf(".");
            }
            u32 ws[TB_LIST], bs[TB_LIST];
            // Squares come from the index and the piece kinds from the endgame name, so both lists
            // describe the same men.
            e.indextopc(i, ws, bs);
            expectation x = expected_entry(side, ws, bs, wp, bp);
            // The first mismatch ends validation, and no time is printed.
            if (!confirm(side, i, table[i], x, ws, bs, wp, bp)) return false;
        }
    }
    xbsnd_printf(" --> done, %.1f s\n", timer_get(1));
    return true;
}

bool tb_set_validate(int n) {
    if (n < 3 || n > 5) return true;
    uncompressed_run scheme0;
    // The endgames are taken as a prefix of the table: 3 men checks ids 0-4, 4 men checks ids
    // 0-34, and 5 men checks all of them.
    const i32 last = n == 3 ? 5 : n == 4 ? 35 : EGKEY_COUNT;
    timer_reset(0);
    xbsnd_printf("\nVALIDATING TABLEBASES\n");
    xbsnd_printf("---------------------\n");
    bool ok = true;
    // The loop stops at the first endgame that is missing or fails.
    for (i32 id = 0; id < last && ok; ++id) ok = load_and_confirm(id);
    xbsnd_printf("\nTotal time: %.1f\n", timer_get(0));
    return ok;
}

bool tb_individual_validate(const char* name) {
    i32 id = egtb_id_of_name(name);
    if (id < 0) {
        xbsnd_printf("Tablebase not found in list\n");
        return false;
    }
    uncompressed_run scheme0;
    timer_reset(0);
    xbsnd_printf("\nVALIDATING TABLEBASE #%d\n", id);
    xbsnd_printf("-------------------------\n");
    bool ok = load_and_confirm(id);
    xbsnd_printf("\nTotal time: %.1f\n", timer_get(0));
    return ok;
}

}  // namespace dravona
