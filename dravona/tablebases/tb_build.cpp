/*
 * Builds the distance-to-mate tables of one endgame and saves them, or, through tb_set_build,
 * every endgame up to a number of men that is not installed yet. egtb_build fills both sides'
 * tables one slice at a time: transitions_phase gives each entry a first value from the rules and
 * from captures and pawn moves, and reversible_phase then spreads values over piece moves in
 * rounds run by worker threads until nothing changes. All steps share the state G, whose base and
 * held fields map endgame indexes onto the tables. In slice mode each finished slice is appended
 * to two temporary files, and egtb_save later copies them out.
 */
#include "tablebases/tb_build.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "base/gui_output.h"
#include "board/geometry.h"
#include "base/sysport.h"
#include "tablebases/bettarr.h"
#include "tablebases/dtm_byte.h"
#include "tablebases/egkey.h"
#include "tablebases/posit.h"
#include "tablebases/tb_cache.h"
#include "tablebases/tb_files.h"
#include "tablebases/tb_glue.h"
#include "tablebases/tb_probe.h"
#include "tablebases/tb_problems.h"
#include "tablebases/tb_space.h"
#include "tablebases/tb_settings.h"
#include "tablebases/tb_validate.h"

namespace dravona {

// Number of worker threads a round starts; run_round clamps it to 1 .. MAX_WORKERS.
std::atomic<i32> static_TB_cpu_usage{1};

namespace {

// Flag bit on an entry whose value may still change; reversible work touches only entries carrying
// it.
constexpr u32 PENDING = 4;
// Upper bound on reversible passes, each ending with a cleanup_pass.
constexpr u32 MAX_PASSES = 40;
// Upper bound on rounds within one pass; rounds alternate sides, so this is half as many rounds
// per side.
constexpr u32 MAX_ROUNDS = 400;
// Also the size of the thread and argument arrays in run_round.
constexpr u32 MAX_WORKERS = 64;

// The endgame being built. In slice mode the tables hold the current slice
// only (entry i of the endgame at i - base); finished slices are in the slice
// files.
struct build_state {
    i32 id;
    // Entries for White to move in table[0] and Black to move in table[1], both pointing into the
    // egkey entry's memory.
    u16* table[2];
    u32 maxindex;
    tb_pctoindex_fn pctoindex;
    tb_indextopc_fn indextopc;
    u8 wp[TB_LIST], bp[TB_LIST];
    // base and held change only in slice mode; otherwise they stay 0 and maxindex.
    bool sliced;
    u32 base, held;   // first index and number of entries the tables hold
} G;

// Precondition: base <= index < base + held. Example: base 1000 and index 1003 give cell 3.
u16& entry_at(u32 side, u32 index) { return G.table[side][index - G.base]; }

// The finished slices of both sides, in index order, while an endgame is built
// in slice mode. They live in the working directory.
const char* const SLICE_NAMES[2] = {"tempslices-w.dtb", "tempslices-b.dtb"};
// Opened by fslice_init and closed by fslice_done; files that were not opened stay null.
std::FILE* Slice_files[2] = {nullptr, nullptr};

void fslice_done() {
    for (std::FILE*& f : Slice_files)
        if (f) {
            std::fclose(f);
            f = nullptr;
        }
}

// "wb+" empties any file left by an earlier build, so appended slices start at byte 0. A failure
// closes whichever file did open.
bool fslice_init() {
    for (u32 s = 0; s < 2; ++s) {
        Slice_files[s] = std::fopen(SLICE_NAMES[s], "wb+");
        if (!Slice_files[s]) {
            xbsnd_printf("\nERROR opening temporary file: %s\n", SLICE_NAMES[s]);
            fslice_done();
            return false;
        }
    }
    return true;
}

// Appends entries start .. start + n - 1 of both tables to the slice files.
bool write_packed(std::FILE* f, u32 side, u32 start, u32 n, const char* name);
bool fslice_append(u32 start, u32 n) {
    // The seek to the end is needed because fslice_retrieve moves the read position. The flush
    // makes the new bytes readable by later retrievals on the same stream.
    for (u32 s = 0; s < 2; ++s)
        if (std::fseek(Slice_files[s], 0, SEEK_END) != 0 || !write_packed(Slice_files[s], s, start, n, SLICE_NAMES[s]) ||
            std::fflush(Slice_files[s]) != 0)
            return false;
    return true;
}

// The value of an entry of a finished slice; unknown when the files do not
// reach it yet.
dtm_value fslice_retrieve(u32 side, u32 index) {
    std::FILE* f = Slice_files[side];
    // Each entry is one packed byte, so the index is also the byte offset.
    if (!f || std::fseek(f, static_cast<long>(index), SEEK_SET) != 0) return TBI_UNKNOWN;
    int c = std::fgetc(f);
    return c == EOF ? TBI_UNKNOWN : dtm_unpack(side, static_cast<u8>(c));
}



// Stops the program after printing the position and deleting the slice files.
[[noreturn]] void absent_egtb(u32 side, const u32* ws, const u32* bs, const u8* wp, const u8* bp) {
    std::fprintf(stderr, "absent egtb\n");
    output_state(side, ws, bs, wp, bp);
    fslice_cleanup();
    std::exit(1);
}

// A smaller endgame's value for the given lists; stops the program when it
// cannot be read, since the build would be wrong without it.
dtm_value probe_smaller(u32 side, const u32* ws, const u32* bs, const u8* wp, const u8* bp) {
    tb_info_code info;
    u32 plies;
    // The probe is given no en passant square and no castling rights.
    if (!tb_probe_hard(side, NO_SQ, 0, ws, bs, wp, bp, &info, &plies)) absent_egtb(side, ws, bs, wp, bp);
    return packdist(info, plies);
}

// Squares and pieces of a position with White and Black lists by side.
struct lists {
    u32 ws[TB_LIST], bs[TB_LIST];
    u8 wp[TB_LIST], bp[TB_LIST];
    // Side 0 selects White's lists and any other value selects Black's.
    u32* sq(u32 side) { return side == 0 ? ws : bs; }
    u8* pc(u32 side) { return side == 0 ? wp : bp; }
};

// Shifts the later men down over man k, terminating 0 included. Example: pieces {K,R,P,0} with k=1
// become {K,P,0}.
void remove_man(u32* sq, u8* pc, u32 k) {
    for (; pc[k]; ++k) {
        sq[k] = sq[k + 1];
        pc[k] = pc[k + 1];
    }
}

// One bit per man's square, for path tests.
u64 occupancy_of(const lists& l) {
    u64 occ = 0;
    for (u32 i = 0; l.wp[i]; ++i) occ |= sq_bit(l.ws[i]);
    for (u32 i = 0; l.bp[i]; ++i) occ |= sq_bit(l.bs[i]);
    return occ;
}

// possible_attack tests the move on an empty board. Only sliders also need every square between
// them free in occ.
bool attacks(u32 from, u32 kind, u32 side, u32 to, u64 occ) {
    if (!possible_attack(from, to, side_colour(side) | kind)) return false;
    return !(kind == BISHOP || kind == ROOK || kind == QUEEN) || isopenpath(occ, from, to);
}

// Best value over the captures by side that lead to a smaller endgame, raised a ply by adjust_up.
// Returns false when no capture gives a usable value, and then out holds TBI_FORBIDDEN.
bool examinecaptures(u32 side, const lists& l, dtm_value* out) {
    bool any = false;
    dtm_value best = TBI_FORBIDDEN;
    u64 occ = occupancy_of(l);
    const lists& c = l;
    // Man 0 is the king and may capture too.
    for (u32 i = 0; (side == 0 ? c.wp : c.bp)[i]; ++i) {
        u32 from = (side == 0 ? c.ws : c.bs)[i], kind = (side == 0 ? c.wp : c.bp)[i];
        // j starts at 1, so the enemy king, at index 0, is never taken.
        for (u32 j = 1; (side == 0 ? c.bp : c.wp)[j]; ++j) {
            u32 to = (side == 0 ? c.bs : c.ws)[j];
            if (!attacks(from, kind, side, to, occ)) continue;
            // A pawn capturing onto the last rank must promote, so all four pieces are tried.
            bool promo = kind == PAWN && sq_rank(to) == (side == 0 ? 7u : 0u);
            // Without a promotion the loop ends after the first piece, and the piece type is left
            // as it was.
            for (u32 pt : {QUEEN, ROOK, BISHOP, KNIGHT}) {
                lists n = l;
                remove_man(n.sq(side ^ 1), n.pc(side ^ 1), j);
                n.sq(side)[i] = to;
                if (promo) n.pc(side)[i] = static_cast<u8>(pt);
                dtm_value v = probe_smaller(side ^ 1, n.ws, n.bs, n.wp, n.bp);
                // Results whose low bits read TBI_FORBIDDEN are skipped and do not count as moves.
                if ((v & 7) != TBI_FORBIDDEN) {
                    best = any ? bestx(side, adjust_up(v), best) : adjust_up(v);
                    any = true;
                }
                if (!promo) break;
            }
        }
    }
    *out = best;
    return any;
}

// Value of a position of the endgame being built after a pawn step: from
// its table, or in slice mode from the slice files (a step always leads into
// an earlier slice).
dtm_value table_value(u32 side, const lists& l) {
    u32 index;
    // Squares the index function rejects count as forbidden.
    if (!G.pctoindex(l.ws, l.bs, &index)) return TBI_FORBIDDEN;
    return G.sliced ? fslice_retrieve(side, index) : G.table[side][index];
}

// Like examinecaptures, but for pawn pushes: promotions probe smaller endgames, while plain single
// and double steps stay in this endgame and read table_value.
bool examineadvances(u32 side, const lists& l, dtm_value* out) {
    bool any = false;
    dtm_value best = TBI_FORBIDDEN;
    u64 occ = occupancy_of(l);
    // Squares advance by 8 per rank, so White steps +8 and Black steps -8.
    const int step = side == 0 ? 8 : -8;
    const u32* mine = side == 0 ? l.ws : l.bs;
    const u8* mine_pc = side == 0 ? l.wp : l.bp;
    auto count = [&](dtm_value v) {
        best = any ? bestx(side, adjust_up(v), best) : adjust_up(v);
        any = true;
    };
    // i starts at 1 because the king holds index 0.
    for (u32 i = 1; mine_pc[i]; ++i) {
        if (mine_pc[i] != PAWN) continue;
        u32 from = mine[i], ahead = static_cast<u32>(static_cast<int>(from) + step);
        // A blocked pawn has neither a single nor a double step.
        if (occ & sq_bit(ahead)) continue;
        // From its seventh rank a step promotes and leaves the endgame.
        if (sq_rank(from) == (side == 0 ? 6u : 1u)) {
            for (u32 pt : {QUEEN, ROOK, BISHOP, KNIGHT}) {
                lists n = l;
                n.sq(side)[i] = ahead;
                n.pc(side)[i] = static_cast<u8>(pt);
                dtm_value v = probe_smaller(side ^ 1, n.ws, n.bs, n.wp, n.bp);
                // A forbidden result for one piece ends the loop, and the remaining pieces are not
                // probed.
                if ((v & 7) == TBI_FORBIDDEN) break;
                count(v);
            }
            continue;
        }
        u32 to = ahead;
        // k 0 is the single step and k 1 the double step; the double step is reached only from the
        // pawn's starting rank with both squares free.
        for (int k = 0; k < 2; ++k) {
            lists n = l;
            n.sq(side)[i] = to;
            dtm_value v = table_value(side ^ 1, n);
            if (k == 1) {
                // The other side may answer the double step en passant.
                const u32* theirs = side == 0 ? n.bs : n.ws;
                const u8* theirs_pc = side == 0 ? n.bp : n.wp;
                // Only an enemy pawn standing beside the landing square, on the same rank and an
                // adjacent file, can take en passant.
                for (u32 j = 1; theirs_pc[j]; ++j) {
                    if (theirs_pc[j] != PAWN || sq_rank(theirs[j]) != sq_rank(to) ||
                        (sq_file(theirs[j]) + 1 != sq_file(to) && sq_file(to) + 1 != sq_file(theirs[j])))
                        continue;
                    lists e = n;
                    // The capturing pawn lands on the square that was passed over, and the pawn
                    // that made the double step leaves the board.
                    e.sq(side ^ 1)[j] = ahead;
                    remove_man(e.sq(side), e.pc(side), i);
                    dtm_value score = adjust_up(probe_smaller(side, e.ws, e.bs, e.wp, e.bp));
                    // The opponent moves next, so the value it prefers between the plain position
                    // and the capture is kept.
                    v = bestx(side ^ 1, v, score);
                }
            }
            u32 c = v & 7;
            // Entries not filled yet (unknown) and illegal ones are left out of the best.
            if (c != TBI_UNKNOWN && c != TBI_FORBIDDEN) count(v);
            // After the single step, the loop goes on only from the starting rank.
            if (k == 1 || sq_rank(from) != (side == 0 ? 1u : 6u)) break;
            to = static_cast<u32>(static_cast<int>(to) + step);
            if (occ & sq_bit(to)) break;
        }
    }
    *out = best;
    return any;
}

// First value of one entry, from the rules and the moves that leave the endgame.
void transition_entry(u32 side, u32 index) {
    // Man lists come from the index, and piece kinds from G.
    lists l;
    G.indextopc(index, l.ws, l.bs);
    std::memcpy(l.wp, G.wp, TB_LIST);
    std::memcpy(l.bp, G.bp, TB_LIST);
    u16& entry = entry_at(side, index);
    // Illegal positions: overlapping men, kings next to each other, or the side that just moved
    // left in check.
    if (pieceoverlap(l.ws, l.bs) || kings_close(l.ws[0], l.bs[0]) ||
        side_isincheck(side ^ 1, l.ws, l.bs, l.wp, l.bp)) {
        entry = TBI_FORBIDDEN;
        return;
    }
    // With no legal move, check means mate and no check means stalemate.
    if (!moves_avail(side, l.ws, l.bs, l.wp, l.bp)) {
        bool mated = side_isincheck(side, l.ws, l.bs, l.wp, l.bp);
        // Side 0 being mated is stored as TBI_BMATE and side 1 as TBI_WMATE.
        entry = static_cast<u16>(mated ? (side == 0 ? TBI_BMATE : TBI_WMATE) : TBI_DRAW);
        return;
    }
    dtm_value c, a;
    bool caps = examinecaptures(side, l, &c);
    bool advs = examineadvances(side, l, &a);
    // An entry with neither captures nor pushes keeps TBI_UNKNOWN from fill_unknown. Otherwise the
    // first value is marked PENDING so that reversible rounds may still improve it.
    if (advs)
        entry = static_cast<u16>(bestx(side, a, caps ? c : TBI_FORBIDDEN) | PENDING);
    else if (caps)
        entry = static_cast<u16>(c | PENDING);
}

// Indexes reached by the reversible moves of `side` (pieces, not pawns).
u32 gen_revsucc(u32 side, u32 index, u32* out) {
    // Moves are not tested for legality. bestoflist skips successors whose entry is TBI_FORBIDDEN.
    lists l;
    G.indextopc(index, l.ws, l.bs);
    std::memcpy(l.wp, G.wp, TB_LIST);
    std::memcpy(l.bp, G.bp, TB_LIST);
    u32 n = 0;
    if (pieceoverlap(l.ws, l.bs)) return 0;
    u64 occ = occupancy_of(l);
    u32* sq = l.sq(side);
    const u8* pc = l.pc(side);
    for (u32 i = 0; pc[i]; ++i) {
        if (pc[i] == PAWN) continue;
        u32 targets[64], from = sq[i];
        // tolist_rev fills targets up to a closing NO_SQ.
        tolist_rev(occ, pc[i], from, targets);
        for (u32 k = 0; targets[k] != NO_SQ; ++k) {
            sq[i] = targets[k];
            u32 idx;
            // Pieces never leave the slice; the test only guards the tables.
            if (G.pctoindex(l.ws, l.bs, &idx) && idx - G.base < G.held && n < 255) out[n++] = idx;
        }
        // The piece is put back before the next man moves, so each successor moves exactly one
        // man.
        sq[i] = from;
    }
    return n;
}

// Best settled value among the successors with sp to move, judged for the mover sp ^ 1. Forbidden
// entries are skipped. A pending successor is not compared but adds PENDING to the result, since
// it may still change. No usable successor gives TBI_FORBIDDEN.
u32 bestoflist(u32 sp, const u32* idx, u32 n) {
    bool pending = false, have = false;
    u32 best = TBI_FORBIDDEN;
    for (u32 k = 0; k < n; ++k) {
        u32 v = entry_at(sp, idx[k]);
        if (v == TBI_FORBIDDEN) continue;
        if (v & PENDING) {
            pending = true;
            continue;
        }
        best = have ? bettercontent(sp ^ 1, v, best) : v;
        have = true;
    }
    return pending ? best | PENDING : best;
}

// A mate for the side (a pending bit on the best only means that other,
// longer or unsettled, successors remain).
bool is_mate_for(u32 side, u32 v) { return (v & 3) == (side == 0 ? TBI_WMATE : TBI_BMATE); }

// Worker t of T handles the pending entries start+t, start+t+T, and so on. It writes only side s's
// table and reads only side s^1's entries, which no worker writes during that round.
void process_block(u32 s, u32 start, u32 end, u32 t, u32 T, u32 r, bool* changed, bool* mates) {
    u32 succ[256];
    for (u32 idx = start + t; idx < end; idx += T) {
        u16& cell = entry_at(s, idx);
        u32 v = cell;
        if (!(v & PENDING)) continue;
        // A pending entry whose low bits are 5 (for White) or 6 (for Black) sets mates, which
        // keeps reversible_phase running rounds.
        if ((v & 7) == (s == 0 ? 5u : 6u)) *mates = true;
        // When cannotimprove holds at round r, the value is final and only PENDING is dropped.
        if (cannotimprove(s, v, r)) {
            cell = static_cast<u16>(v & ~PENDING);
            *changed = true;
            continue;
        }
        // With no reversible move the entry keeps what the transitions gave it.
        u32 n = gen_revsucc(s, idx, succ);
        if (n == 0) {
            cell = static_cast<u16>(v & ~PENDING);
            *changed = true;
            continue;
        }
        u32 best = bestoflist(s ^ 1, succ, n);
        if (best == TBI_FORBIDDEN) {
            cell = static_cast<u16>(v & ~PENDING);
            *changed = true;
        } else if (is_mate_for(s, best) && cannotimprove(s, best + 8, r)) {
            cell = static_cast<u16>((best + 8) & ~PENDING);
            *changed = true;
        } else {
            u32 nv;
            // Otherwise the entry is rewritten only when the successor's value beats it, or when
            // its pending bit has to change.
            if (worthreplacing(s, best, v, &nv)) {
                cell = static_cast<u16>(nv);
                *changed = true;
            }
        }
    }
}

// One worker's inputs and its two result flags; each worker has its own instance.
struct worker_args {
    u32 side, start, end, t, T, round;
    bool changed, mates;
};

// Adapter matching the thread entry signature.
void* process_block_caller(void* p) {
    auto* a = static_cast<worker_args*>(p);
    process_block(a->side, a->start, a->end, a->t, a->T, a->round, &a->changed, &a->mates);
    return nullptr;
}

// One round: T workers over the slice by stride; gives (changed, mates).
void run_round(u32 side, u32 start, u32 end, u32 round, bool* changed, bool* mates) {
    // Example: a usage of 0 still starts 1 worker, and 100 starts 64.
    u32 T = static_cast<u32>(std::clamp<i32>(static_TB_cpu_usage.load(), 1, MAX_WORKERS));
    worker_args args[MAX_WORKERS];
    mythread_t threads[MAX_WORKERS];
    for (u32 t = 0; t < T; ++t) {
        args[t] = {side, start, end, t, T, round, false, false};
        int error = 0;
        // A worker that cannot start ends the program, after the slice files are deleted.
        if (!mythread_create(&threads[t], process_block_caller, &args[t], &error)) {
            xbsnd_printf("thread %d, fatal error at creating: %s\n", static_cast<int>(t), mythread_create_error(error));
            fslice_cleanup();
            std::exit(1);
        }
    }
    // Results are read only after the join, and the flags of all workers are combined with OR. The
    // caller must clear the flags first.
    for (u32 t = 0; t < T; ++t) {
        if (!mythread_join(threads[t])) {
            xbsnd_printf("thread %d: fatal problems at joining\n", static_cast<int>(t));
            fslice_cleanup();
            std::exit(1);
        }
        *changed = *changed || args[t].changed;
        *mates = *mates || args[t].mates;
    }
}

// Settles what the rounds left open, one stage further each pass. Unknown entries become draws in
// pass 0, and TBI_PENDING becomes a draw in every pass. From pass 1 the side's own low-bit pattern
// (5 or 6) loses its pending bit, and from pass 2 the opponent's pattern becomes a draw. Returns
// whether anything is still pending.
bool cleanup_pass(u32 pass, u32 start, u32 end) {
    bool pending = false;
    for (u32 s = 0; s < 2; ++s) {
        u32 own = s == 0 ? 5u : 6u, against = s == 0 ? 6u : 5u;
        for (u32 i = start; i < end; ++i) {
            u16& cell = entry_at(s, i);
            u32 v = cell;
            if (pass == 0 && v == TBI_UNKNOWN) v = TBI_DRAW;
            if (v == TBI_PENDING) v = TBI_DRAW;
            if (pass >= 1 && (v & 7) == own) v &= ~PENDING;
            if (pass >= 2 && (v & 7) == against) v = TBI_DRAW;
            cell = static_cast<u16>(v);
            pending = pending || (v & PENDING);
        }
    }
    return pending;
}

// Each pass runs rounds, r even for White and odd for Black, until neither side changed an entry
// or saw a mate in its latest round. It then cleans up. It stops once nothing is pending, or after
// MAX_PASSES passes.
void reversible_phase(u32 start, u32 end) {
    for (u32 pass = 0; pass < MAX_PASSES; ++pass) {
        // Starting with all flags true makes sure both sides get at least one round.
        bool changed[2] = {true, true}, mates[2] = {true, true};
        for (u32 r = 0; r < MAX_ROUNDS; ++r) {
            if (!changed[0] && !changed[1] && !mates[0] && !mates[1]) break;
            u32 side = r % 2;
            changed[side] = mates[side] = false;
            run_round(side, start, end, r, &changed[side], &mates[side]);
            // Progress marks: "|" every 20 rounds, ":" on other multiples of 10, and "*" (pass 0)
            // or "=" on other even rounds.
            if (r % 20 == 0)
                xbsnd_printf("|");
            else if (r % 10 == 0)
                xbsnd_printf(":");
            else if (r % 2 == 0)
                xbsnd_printf(pass == 0 ? "*" : "=");
        }
        if (!cleanup_pass(pass, start, end)) return;
    }
}

// Gives the time at which the phase ended (timer 1).
double transitions_phase(u32 start, u32 end, u32 slice_size) {
    xbsnd_printf("%8s: phase = transitions\n%8s: ", egkey[G.id].name, "");
    // About five dots per side per slice, and at least one entry per dot.
    u32 dot = std::max<u32>(1, slice_size / 5);
    for (u32 side = 0; side < 2; ++side)
        for (u32 i = start; i < end; ++i) {
            if ((i - G.base) % dot == 0) {
                xbsnd_printf(".");
            }
            transition_entry(side, i);
        }
    const double ended = timer_get(1);
    xbsnd_printf(" --> done: %.1f s\n%8s: ", ended, "");
    xbsnd_printf("phase = reversible\n%8s: ", "");
    return ended;
}

// Packs entries start .. start + n - 1 of one side's table onto the stream.
bool write_packed(std::FILE* f, u32 side, u32 start, u32 n, const char* name) {
    // 4096 entries are packed and written per block.
    u8 buf[1 << 12];
    for (u32 i = 0; i < n;) {
        u32 k = std::min<u32>(sizeof buf, n - i);
        for (u32 j = 0; j < k; ++j)
            if (!dtm_pack(side, entry_at(side, start + i + j), &buf[j])) {
                xbsnd_printf("--> Error writing file %s at entry: %ld side: %u\n", name,
                            static_cast<long>(start + i + j), side + 1);
                return false;
            }
        // A short write fails without a message, unlike a value that cannot be packed.
        if (std::fwrite(buf, 1, k, f) != k) return false;
        i += k;
    }
    return true;
}

// Copies both slice files, White's then Black's, onto the stream.
bool fslice_saveto(std::FILE* out, u32 maxindex) {
    // Each file must hold exactly maxindex bytes. A short read stops the copy, and the check after
    // it reports the error.
    u8 buf[1 << 12];
    for (u32 s = 0; s < 2; ++s) {
        std::FILE* in = std::fopen(SLICE_NAMES[s], "rb");
        if (!in) {
            xbsnd_printf("\nERROR opening temporary file: %s\n", SLICE_NAMES[s]);
            return false;
        }
        u32 i = 0;
        while (i < maxindex) {
            u32 k = std::min<u32>(sizeof buf, maxindex - i);
            if (std::fread(buf, 1, k, in) != k) break;
            if (std::fwrite(buf, 1, k, out) != k) break;
            i += k;
        }
        std::fclose(in);
        if (i < maxindex) {
            xbsnd_printf("\nERROR saveto --> side:%u idx:%lu Max: %lu\n", s, static_cast<unsigned long>(i),
                        static_cast<unsigned long>(maxindex));
            return false;
        }
    }
    return true;
}

// The endgame is written to a temporary file beside the final name, renamed
// on success, so that a file of that name is always complete (a full disk
// leaves no file that looks installed).
std::string part_name(const char* final_name) { return std::string(final_name) + ".part"; }

// Always closes f. The part file is renamed only when writing and closing both succeed; otherwise
// it is deleted.
bool write_tables(std::FILE* f, const char* final_name, bool from_slices) {
    const std::string tmp = part_name(final_name);
    bool ok = from_slices ? fslice_saveto(f, G.maxindex)
                          : write_packed(f, 0, 0, G.maxindex, final_name) &&
                                write_packed(f, 1, 0, G.maxindex, final_name);
    ok = (std::fclose(f) == 0) && ok;
    if (ok) ok = std::rename(tmp.c_str(), final_name) == 0;
    if (!ok) {
        std::remove(tmp.c_str());
        xbsnd_printf(from_slices ? "--> Error writing slices to %s\n" : "--> Error writing file %s\n", final_name);
    }
    return ok;
}

// Memory of the build: whole tables when the endgame has one slice, or when
// they can be had and the endgame is not of the largest kind; else one slice
// per side with the slice files.
constexpr u32 WHOLE_TABLES_MAX = 121110528;

// Sets G.sliced and leaves the memory in the egkey entry's tables.
bool reserve_tables(i32 id, u32 slice) {
    const egkey_entry& e = egkey[id];
    G.sliced = false;
    if (e.slices == 1 || (!Force_fslices && e.maxindex <= WHOLE_TABLES_MAX)) {
        // A one-slice endgame has no fallback, so its result is just whether memory was given. A
        // larger endgame whose whole tables cannot be reserved falls through to slice mode.
        if (egtb_reservemem(id, e.maxindex) || e.slices == 1) return e.table_w != nullptr;
    }
    // Only one slice's worth of entries is reserved, and the caller passes the largest slice.
    G.sliced = true;
    return egtb_reservemem(id, slice);
}

}  // namespace

// Whether value v of side s can no longer improve at round r. Example: for White, a TBI_WMATE with
// 5 plies at round 4 gives 5 <= 5, so true. Black uses plies <= r.
bool cannotimprove(u32 s, u32 v, u32 r) {
    // These values carry no mate and are never final here.
    if (v == 0 || v == 3 || v == 4 || v == 7) return false;
    u32 code = v & 3, plies = v >> 3;
    if (s == 0) {
        if (code == TBI_WMATE) return plies <= r + 1;
        if (code == TBI_BMATE) return false;
    } else {
        if (code == TBI_BMATE) return plies <= r;
        if (code == TBI_WMATE) return false;
    }
    // Any other code is reported with the round and treated as improvable.
    xbsnd_printf("round: %u\n", r);
    return false;
}

// Better of a and b for side s, with the pending bit kept if either had it. Unknown gives way to
// the other value.
u32 bettercontent(u32 s, u32 a, u32 b) {
    u32 p = (a | b) & PENDING;
    if (a == TBI_UNKNOWN) return b | p;
    if (b == TBI_UNKNOWN) return a | p;
    // The bettarr entry is chosen by side and both low-bit codes. SMALLER and LARGER compare whole
    // values, plies included.
    switch (bettarr[s & 1][a & 7][b & 7]) {
        case BETTER_FIRST: return a | p;
        case BETTER_SECOND: return b | p;
        case BETTER_SMALLER: return std::min(a, b) | p;
        case BETTER_LARGER: return std::max(a, b) | p;
        default: xbsnd_printf("%d\n", bettarr[s & 1][a & 7][b & 7]); return p;
    }
}

// Decides the new value of entry old from its best successor value best. out receives that value,
// and the return says whether it differs from old.
bool worthreplacing(u32 s, u32 best, u32 old, u32* out) {
    u32 code = best & 3;
    // A mate seen from the successor is one ply longer from here.
    u32 candidate = (code == TBI_WMATE || code == TBI_BMATE) ? best + 8 : best;
    if (old == TBI_UNKNOWN && candidate != TBI_UNKNOWN) {
        *out = candidate;
        return true;
    }
    if (best == TBI_UNKNOWN) return false;
    // The comparison ignores pending bits. The result takes its pending bit from best alone, so a
    // settled best can settle the entry.
    u32 c = candidate & ~PENDING, o = old & ~PENDING;
    u32 w = bettercontent(s, c, o);
    u32 nv = ((w == c ? candidate : old) & ~PENDING) | (best & PENDING);
    *out = nv;
    return nv != old;
}

// egtb_file_beready and egtb_file_close run under Egtb_lock.
bool egtb_present(i32 id) {
    bool fits;
    {
        // A file of the wrong size is not installed: it is closed, so that
        // the endgame is built again and the new file replaces it.
        std::lock_guard<std::mutex> hold(Egtb_lock);
        fits = egtb_file_beready(id);
        if (!fits) egtb_file_close(id);
    }
    // Problems collected during the check are reported after the lock is released.
    tb_problems_tell();
    return fits;
}

namespace {

// Nulling the pointers lets egtb_save and reserve_tables see that the tables are gone.
void release_tables(egkey_entry& e) {
    std::free(e.table_w);
    std::free(e.table_b);
    e.table_w = e.table_b = nullptr;
}

// Only the first n entries of each side are set.
void fill_unknown(u32 n) {
    for (u32 s = 0; s < 2; ++s) std::fill(G.table[s], G.table[s] + n, TBI_UNKNOWN);
}

}  // namespace

// When true, an endgame of more than one slice is built in slice mode even if whole tables would
// fit.
bool Force_fslices = false;

// Closes and deletes both slice files; called on every exit path of a slice build.
void fslice_cleanup() {
    fslice_done();
    for (const char* name : SLICE_NAMES) std::remove(name);
}

bool egtb_build(i32 id) {
    egkey_entry& e = egkey[id];
    timer_reset(1);
    // Example: maxindex 10 with 3 slices gives slices of 3 and a last slice of 10 - 6 = 4, so the
    // last one holds the remainder.
    const u32 slice = e.maxindex / e.slices;
    const u32 last_slice = e.maxindex - (e.slices - 1) * slice;   // the largest, should they differ
    // held starts as the whole endgame and shrinks to last_slice in slice mode.
    G = {id, {nullptr, nullptr}, e.maxindex, e.pctoindex, e.indextopc, {}, {}, false, 0, e.maxindex};
    if (!reserve_tables(id, last_slice)) {
        std::fprintf(stderr, "Gen. of DTB #%d failed by lack of memory\n", id);
        return false;
    }
    G.table[0] = e.table_w;
    G.table[1] = e.table_b;
    if (G.sliced) G.held = last_slice;
    strto_pclist(e.name, G.wp, G.bp);
    // Every entry starts as TBI_UNKNOWN, which transition_entry leaves in place when nothing
    // decides the value.
    fill_unknown(G.held);
    xbsnd_printf("%8s: generating...\n%8s: ", e.name, "");
    if (G.sliced && !fslice_init()) {
        release_tables(e);
        return false;
    }
    double phase_end = 0;
    for (u32 k = 0; k < e.slices; ++k) {
        if (e.slices > 1) xbsnd_printf("\n%8s: slice %ld/%ld\n", " ", static_cast<long>(k + 1), static_cast<long>(e.slices));
        const u32 start = k * slice, end = k + 1 == e.slices ? e.maxindex : start + slice;
        // Moving base makes entry_at map this slice's indexes onto the same memory.
        if (G.sliced) G.base = start;
        phase_end = transitions_phase(start, end, slice);
        reversible_phase(start, end);
        if (G.sliced) {
            if (!fslice_append(start, end - start)) {
                xbsnd_printf("\nERROR writing temporary files: %s, %s\n", SLICE_NAMES[0], SLICE_NAMES[1]);
                fslice_cleanup();
                release_tables(e);
                return false;
            }
            // The tables are cleared again so the next slice starts from unknowns.
            fill_unknown(G.held);
        }
    }
    if (G.sliced) {
        // The slice files hold the endgame now; the prober must not read the
        // one-slice tables as if they were whole.
        fslice_done();
        release_tables(e);
    }
    xbsnd_printf("\n%8s: --> done: %.1fs  ==> subtotal:  %.1fs\n", "", timer_get(1) - phase_end, timer_get(1));
    // In slice mode G keeps sliced and id, which tells egtb_save to copy from the slice files.
    e.status.store(EG_BUILT);
    return true;
}

bool egtb_save(i32 id) {
    egkey_entry& e = egkey[id];
    // Slice data belongs only to the endgame built last.
    const bool from_slices = G.sliced && G.id == id;
    if (e.status.load() != EG_BUILT || (!e.table_w && !from_slices)) return false;
    const char* main_path = tbpaths_getmain();
    char name[TB_NAME_SIZE];
    if (!main_path || !tb_file_name(name, sizeof name, main_path, e.name, 0)) return false;
    std::FILE* f = std::fopen(part_name(name).c_str(), "wb");
    if (!f) {
        xbsnd_printf("Error opening %s for writing\n", name);
        if (from_slices) fslice_cleanup();
        return false;
    }
    xbsnd_printf("        : saving %s ", name);
    // In slice mode these pointers are null, and write_tables reads the files instead.
    G.table[0] = e.table_w;
    G.table[1] = e.table_b;
    G.maxindex = e.maxindex;
    // With base 0, entry_at reads the whole tables.
    G.base = 0;
    const bool ok = write_tables(f, name, from_slices);
    // The slice files are deleted whether or not the save succeeded.
    if (from_slices) fslice_cleanup();
    if (ok) xbsnd_printf("--> done.\n");
    return ok;
}

// Accepts 3 to 5 men only. Builds each id below last that is not installed, saving each one before
// the next.
bool tb_set_build(int n) {
    if (n < 3 || n > 5) return false;
    uncompressed_run scheme0;
    if (!tbpaths_getmain()) {
        xbsnd_printf("No tablebase path is set: set one (egtpath) before building\n");
        return false;
    }
    const i32 last = n == 3 ? 5 : n == 4 ? 35 : EGKEY_COUNT;
    if (!tb_build_plan_fits(n, last, tbpaths_getmain(), WHOLE_TABLES_MAX)) return false;
    timer_reset(0);
    xbsnd_printf("\nBUILDING TABLEBASES\n");
    xbsnd_printf("-------------------\n");
    bool all = true;
    for (i32 id = 0; id < last; ++id) {
        // A file of the wrong size has been closed by egtb_present, and it is rebuilt here.
        if (egtb_present(id)) {
            xbsnd_printf("%8s: --> installed already\n", egkey[id].name);
            continue;
        }
        xbsnd_printf("%8s: --> not installed\n", egkey[id].name);
        tbstats_reset();
        if (egtb_build(id)) {
            bool saved_ok = egtb_save(id);
            // Memory is freed whether or not the save worked. A failed save ends the whole run,
            // while a failed build only marks the run as incomplete.
            egtb_freemem(id);
            if (!saved_ok) {
                all = false;
                break;
            }
        } else {
            xbsnd_printf("%8s: --> building NOT succesful\n", egkey[id].name);
            all = false;
        }
        // Leftover slice files are removed after every endgame.
        fslice_cleanup();
    }
    xbsnd_printf("\nTotal time: %.1f\n", timer_get(0));
    return all;
}

}  // namespace dravona
