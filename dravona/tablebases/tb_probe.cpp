/*
 * Answers distance-to-mate (DTM) and win/draw/loss (WDL) probes from piece lists. The lists are
 * copied and sorted, and colour-exchanged when the endgame is only known the other way round. Two
 * bare kings are answered without tables. A table held in memory answers at once; otherwise the
 * file cache is read under Egtb_lock. En-passant captures are probed as separate positions and
 * merged with bestx. An exchanged result is mapped back with inv_dtm or inv_wdl. Only hard probes
 * may fail an endgame for good, by marking it absent.
 */
#include "tablebases/tb_probe.h"

#include <algorithm>
#include <mutex>

#include "tablebases/egkey.h"
#include "tablebases/tb_cache.h"
#include "tablebases/tb_files.h"
#include "tablebases/tb_problems.h"

namespace dravona {

namespace {

// A position's lists copied, sorted and, when Black holds the stronger
// material, colour-exchanged so that the endgame is found under its name.
struct probe_lists {
    // Each side's lists are sized TB_LIST and end with NO_SQ and piece 0, as position_export_list
    // writes them.
    u32 ws[TB_LIST], bs[TB_LIST];
    u8 wp[TB_LIST], bp[TB_LIST];
    u32 side, ep;
    i32 id;
    bool exchanged;
};

// Copies one side's lists up to their ends; false for more men than a list holds.
bool copy_side(const u32* sq, const u8* pc, u32* out_sq, u8* out_pc, u32* men) {
    u32 n = 0;
    while (pc[n]) {
        // More than TB_MAX_MEN men, or a square off the board, rejects the position.
        if (n >= TB_MAX_MEN || sq[n] >= 64) return false;
        out_sq[n] = sq[n];
        out_pc[n] = pc[n];
        ++n;
    }
    out_sq[n] = NO_SQ;
    out_pc[n] = 0;
    *men = n;
    // A side with no men at all is rejected.
    return n >= 1;
}

bool prepare(u32 side, u32 ep, const u32* ws, const u32* bs, const u8* wp, const u8* bp,
             probe_lists* p) {
    u32 nw, nb;
    if (!copy_side(ws, wp, p->ws, p->wp, &nw) || !copy_side(bs, bp, p->bs, p->bp, &nb)) return false;
    // Both sides together must also fit TB_MAX_MEN.
    if (nw + nb > TB_MAX_MEN) return false;
    sortlists(p->ws, p->wp);
    sortlists(p->bs, p->bp);
    p->side = side;
    // Any en-passant value off the board means there is none.
    p->ep = ep < 64 ? ep : NO_SQ;
    p->exchanged = false;
    // The endgame is looked up as given first, then with the sides exchanged; if neither is known,
    // the probe fails.
    if (egtb_get_id(p->wp, p->bp, &p->id)) return true;
    if (!egtb_get_id(p->bp, p->wp, &p->id)) return false;
    p->exchanged = true;
    for (u32 i = 0; i < TB_LIST; ++i) {
        std::swap(p->ws[i], p->bs[i]);
        std::swap(p->wp[i], p->bp[i]);
    }
    // With the lists swapped, each square and the ep square are reflected by XOR 56, and the side
    // to move flips, so the probe sees the colour-exchanged position.
    for (u32 i = 0; p->wp[i]; ++i) p->ws[i] ^= 56;
    for (u32 i = 0; p->bp[i]; ++i) p->bs[i] ^= 56;
    p->side ^= 1;
    if (p->ep != NO_SQ) p->ep ^= 56;
    return true;
}

bool lone_kings(const u8* wp, const u8* bp) { return wp[0] && !wp[1] && bp[0] && !bp[1]; }

// Two bare kings: a draw where they stand apart on the board, else no position.
tb_info_code lone_kings_value(const u32* ws, const u32* bs) {
    // Kings off the board or standing close together give no legal position.
    return (ws[0] < 64 && bs[0] < 64 && !kings_close(ws[0], bs[0])) ? TBI_DRAW : TBI_FORBIDDEN;
}

// Removes entry k of a side's lists, closing the gap.
void remove_man(u32* sq, u8* pc, u32 k) {
    // Shifts the later entries down, copying the end mark as well, so the list stays terminated.
    for (; pc[k]; ++k) {
        sq[k] = sq[k + 1];
        pc[k] = pc[k + 1];
    }
}

bool tb_probe_lists(u32 side, u32 ep, const u32* ws, const u32* bs, const u8* wp, const u8* bp,
                    bool hard, dtm_value* result);

// Every en-passant capture available to the side to move joins the result.
bool fold_ep_captures(probe_lists& p, bool hard, dtm_value* best) {
    if (p.ep == NO_SQ) return true;
    // The pawn that can be taken stands on ep ^ 8; if no opposing man is there, no capture is
    // tried.
    u32 victim = p.ep ^ 8;
    u32* mine = p.side == 0 ? p.ws : p.bs;
    u8* mine_pc = p.side == 0 ? p.wp : p.bp;
    u32* theirs = p.side == 0 ? p.bs : p.ws;
    u8* theirs_pc = p.side == 0 ? p.bp : p.wp;
    u32 vk = TB_LIST;
    for (u32 k = 0; theirs_pc[k]; ++k)
        if (theirs[k] == victim) vk = k;
    if (vk == TB_LIST) return true;
    for (u32 k = 0; mine_pc[k]; ++k) {
        // A capturer must be a pawn on the victim's rank and on an adjacent file.
        if (mine_pc[k] != PAWN || sq_rank(mine[k]) != sq_rank(victim)) continue;
        u32 df = sq_file(mine[k]) > sq_file(victim) ? sq_file(mine[k]) - sq_file(victim)
                                                    : sq_file(victim) - sq_file(mine[k]);
        if (df != 1) continue;
        probe_lists after = p;
        u32* a_mine = p.side == 0 ? after.ws : after.bs;
        // The capturer moves to the ep square and the victim is removed; the result is probed with
        // the other side to move and no ep square.
        a_mine[k] = p.ep;
        remove_man(p.side == 0 ? after.bs : after.ws, p.side == 0 ? after.bp : after.wp, vk);
        dtm_value v;
        // One failed capture probe fails the whole probe.
        if (!tb_probe_lists(p.side ^ 1, NO_SQ, after.ws, after.bs, after.wp, after.bp, hard, &v))
            return false;
        *best = bestx(p.side, adjust_up(v), *best);
    }
    return true;
}

bool tb_probe_lists(u32 side, u32 ep, const u32* ws, const u32* bs, const u8* wp, const u8* bp,
                    bool hard, dtm_value* result) {
    if (lone_kings(wp, bp)) {
        *result = lone_kings_value(ws, bs);
        return true;
    }
    probe_lists p;
    if (!prepare(side, ep, ws, bs, wp, bp, &p)) return false;
    dtm_value best;
    // The table value comes first; en-passant captures can only replace it with a better one.
    if (!egtb_get_dtm(p.id, p.side, p.ws, p.bs, hard, &best)) return false;
    if (!fold_ep_captures(p, hard, &best)) return false;
    *result = p.exchanged ? inv_dtm(best) : best;
    return true;
}

// Positions with any castling right, or with a side other than 0 or 1, are never probed.
bool castling_or_bad_side(u32 side, u32 castling) { return castling != 0 || side > 1; }

}  // namespace

namespace {

// The steps both probes share before the file cache: a table in memory
// answers at once; an endgame not on disk, or a position without an index,
// answers "forbidden". Only NEED_FILE leaves the answer to the caller.
enum class table_step { ANSWERED, NOT_AVAILABLE, NEED_FILE };

table_step probe_memory_or_index(egkey_entry& e, u32 side, const u32* ws, const u32* bs, u32 mask, u32* result,
                                 u32* index) {
    const i32 st = e.status.load(std::memory_order_relaxed);
    if (st == EG_IN_MEMORY || st == EG_BUILT) {
        const u16* t = side == 0 ? e.table_w : e.table_b;
        *result = (t && e.pctoindex(ws, bs, index)) ? t[*index] & mask : TBI_FORBIDDEN;
        return table_step::ANSWERED;
    }
    *result = TBI_FORBIDDEN;
    // An endgame not on disk, or a prober not started, makes the probe return false.
    if (st != EG_ON_DISK || !TB_INITIALIZED.load(std::memory_order_relaxed)) return table_step::NOT_AVAILABLE;
    // On disk but without an index, the answer is forbidden and the probe still succeeds.
    if (!e.pctoindex(ws, bs, index)) return table_step::ANSWERED;
    return table_step::NEED_FILE;
}

}  // namespace

bool egtb_get_dtm(i32 id, u32 side, const u32* ws, const u32* bs, bool hard, dtm_value* value) {
    egkey_entry& e = egkey[id];
    u32 index, found;
    // The DTM probe keeps the whole 16-bit entry; the WDL probe masks it to 3.
    const table_step step = probe_memory_or_index(e, side, ws, bs, 0xFFFFu, &found, &index);
    if (step != table_step::NEED_FILE) {
        *value = static_cast<dtm_value>(found);
        return step == table_step::ANSWERED;
    }
    bool ok = false;
    {
        // The caches and files are read under Egtb_lock, the lock tbstats_get also takes.
        std::lock_guard<std::mutex> hold(Egtb_lock);
        // Without the DTM cache, only a hard probe with uncompressed files can read the file
        // directly; a soft probe then fails.
        if (dtm_cache.on)
            ok = get_dtm(id, side, index, hard, value);
        else if (hard && Uncompressed)
            ok = egtb_filepeek(id, side, index, value);
    }
    if (!ok) {
        *value = TBI_UNKNOWN;
        // Only a failed hard probe marks the endgame absent; later probes then stop at
        // NOT_AVAILABLE without reading files.
        if (hard) {
            e.status.store(EG_ABSENT, std::memory_order_relaxed);
            tb_problems_tell();
        }
    }
    return ok;
}

bool egtb_get_wdl(i32 id, u32 side, const u32* ws, const u32* bs, bool hard, u32* code) {
    egkey_entry& e = egkey[id];
    u32 index;
    const table_step step = probe_memory_or_index(e, side, ws, bs, 3u, code, &index);
    if (step != table_step::NEED_FILE) return step == table_step::ANSWERED;
    bool ok;
    {
        std::lock_guard<std::mutex> hold(Egtb_lock);
        ok = get_WDL(id, side, index, hard, code);
        // A failed WDL read falls back to a direct file read on a hard probe with uncompressed
        // files, keeping the value's low two bits.
        if (!ok && hard && Uncompressed) {
            dtm_value v;
            ok = egtb_filepeek(id, side, index, &v);
            *code = v & 3;
        }
    }
    if (!ok) {
        *code = TBI_FORBIDDEN;
        if (hard) {
            e.status.store(EG_ABSENT, std::memory_order_relaxed);
            tb_problems_tell();
        }
    }
    return ok;
}

bool tb_probe_(u32 side, u32 ep, const u32* ws, const u32* bs, const u8* wp, const u8* bp,
               bool hard, tb_info_code* info, u32* plies) {
    dtm_value v;
    if (side > 1 || !tb_probe_lists(side, ep, ws, bs, wp, bp, hard, &v)) {
        *info = TBI_FORBIDDEN;
        *plies = 0;
        return false;
    }
    // unpackdist splits the packed value into the result code and the plies.
    unpackdist(v, info, plies);
    return true;
}

bool tb_probe_wdl(u32 side, const u32* ws, const u32* bs, const u8* wp, const u8* bp, bool hard,
                  tb_info_code* info) {
    *info = TBI_FORBIDDEN;
    if (side > 1) return false;
    if (lone_kings(wp, bp)) {
        *info = lone_kings_value(ws, bs);
        return true;
    }
    probe_lists p;
    // The WDL path ignores en passant; probe_wdl_entry sends positions with an ep square to the
    // DTM path.
    if (!prepare(side, NO_SQ, ws, bs, wp, bp, &p)) return false;
    u32 code;
    if (!egtb_get_wdl(p.id, p.side, p.ws, p.bs, hard, &code)) return false;
    *info = p.exchanged ? inv_wdl(code) : code;
    return true;
}

bool tb_probe_hard(u32 side, u32 ep, u32 castling, const u32* ws, const u32* bs, const u8* wp,
                   const u8* bp, tb_info_code* info, u32* plies) {
    if (castling_or_bad_side(side, castling)) return false;
    return tb_probe_(side, ep, ws, bs, wp, bp, true, info, plies);
}

namespace {
bool probe_wdl_entry(u32 side, u32 ep, u32 castling, const u32* ws, const u32* bs, const u8* wp,
                     const u8* bp, bool hard, tb_info_code* info) {
    if (castling_or_bad_side(side, castling)) return false;
    // With an ep square, a full probe is made so the captures are counted. Its code is cut to the
    // low three bits, and any code above TBI_FORBIDDEN becomes TBI_FORBIDDEN.
    if (ep < 64) {
        u32 plies;
        bool ok = tb_probe_(side, ep, ws, bs, wp, bp, hard, info, &plies);
        *info &= 7;
        if (ok && *info > TBI_FORBIDDEN) *info = TBI_FORBIDDEN;
        return ok;
    }
    return tb_probe_wdl(side, ws, bs, wp, bp, hard, info);
}
}  // namespace

bool tb_probe_WDL_hard(u32 side, u32 ep, u32 castling, const u32* ws, const u32* bs,
                       const u8* wp, const u8* bp, tb_info_code* info) {
    return probe_wdl_entry(side, ep, castling, ws, bs, wp, bp, true, info);
}

bool tb_probe_WDL_soft(u32 side, u32 ep, u32 castling, const u32* ws, const u32* bs,
                       const u8* wp, const u8* bp, tb_info_code* info) {
    return probe_wdl_entry(side, ep, castling, ws, bs, wp, bp, false, info);
}

dtm_value adjust_up(dtm_value v) {
    u32 c = v & 7;
    // Adds 8 to values whose low three bits are 1, 2, 5 or 6; all other values pass unchanged.
    return (c == 1 || c == 2 || c == 5 || c == 6) ? v + 8 : v;
}

dtm_value inv_dtm(dtm_value v) {
    u32 c = v & 7;
    // The code becomes 3 - c with the upper bits kept; other codes are returned unchanged.
    if (c == TBI_WMATE || c == TBI_BMATE) return (v & ~7u) | (3 - c);
    return v;
}

// Codes 1 and 2 swap, 0 and 3 stay; anything else becomes unknown.
u32 inv_wdl(u32 code) {
    switch (code) {
        case 0: return 0;
        case 1: return 2;
        case 2: return 1;
        case 3: return 3;
        default: return TBI_UNKNOWN;
    }
}

dtm_value bestx(u32 side, dtm_value a, dtm_value b) {
    // A forbidden result never wins, whoever is to move.
    if ((a & 3) == TBI_FORBIDDEN) return b;   // unknown (7) never wins either
    if ((b & 3) == TBI_FORBIDDEN) return a;
    // The tables choose a (F), b (S), the smaller value (SM) or the larger value (L), indexed by
    // a's code and then b's code. Codes stay within 0-2 because code 3 returned above.
    enum { F, S, SM, L };
    static constexpr u8 white[3][3] = {{F, S, F}, {F, SM, F}, {S, S, L}};
    static constexpr u8 black[3][3] = {{S, F, S}, {S, L, S}, {F, F, SM}};
    u32 ca = a & 3, cb = b & 3;   // pending bits do not take part
    switch ((side == 0 ? white : black)[ca][cb]) {
        case F: return a;
        case S: return b;
        case SM: return std::min(a, b);
        default: return std::max(a, b);
    }
}

}  // namespace dravona
