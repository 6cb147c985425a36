/*
 * Derives what the evaluation takes from the pawns alone and caches it by pawn key.
 * pawn_structure_compute builds hole, outpost and area sets from each side's lasting pawn control
 * and future pawn reach. It also packs one opening and one endgame score, summed from isolated,
 * doubled, island, hole, candidate and square terms. pawn_entry_load takes an entry from the
 * shared table, checking it against a key folded with its data, or else computes and stores it.
 * position_pawn_entry keeps the last two entries inside the position, and Black's sets reuse the
 * White routines on a turned-around board.
 */
#include "eval/pawn_structure.h"

#include "board/attacks.h"
#include "eval/derived_tables.h"
#include "eval/eval_counters.h"
#include "eval/eval_tables.h"
#include "eval/pawn_bits.h"
#include "eval/params.h"
#include "base/counters.h"

namespace dravona {

namespace {
constexpr u64 B_G_3_6 = 0x00007E7E7E7E0000ULL;

// Black pawn control that White's pawns cannot dispute: Black's pawn attacks
// minus what White pawns can attack after advancing through free squares.
u64 lasting_control_of_black(u64 white, u64 black) {
    // Starts from every square Black's pawns attack and drops those that White pawns could
    // contest. Dropping control frees more squares, so the loop repeats until nothing changes; it
    // ends because c only shrinks.
    u64 c = bp_attacks(black);
    for (;;) {
        // White pawns advance only through squares that are neither controlled nor directly in
        // front of a Black pawn, at most three steps.
        const u64 free = ~(c | (black >> 8));
        u64 r = white & free;
        for (int i = 0; i < 3; ++i) r = (r | (r << 8)) & free;
        const u64 next = c & ~wp_attacks(r);
        if (next == c) return c;
        c = next;
    }
}

// Squares White pawns may attack some day, advancing around Black's lasting
// control. The shifts carry no file masks, as the callers mask the result.
u64 white_reach(u64 white, u64 black, u64 black_control) {
    const u64 free = ~(black_control | black);
    // One step, then four more: the reach covers up to five squares ahead and stops at Black pawns
    // and at lasting control.
    u64 f = (white | (white << 8)) & free;
    for (int i = 0; i < 4; ++i) f = (f | (f << 8)) & free;
    return (f << 9) | (f << 7);
}

// Counts the first file of each run: files a, c, d, f and g form the runs a, c-d and f-g, giving
// 3.
u32 count_islands(u32 files) { return static_cast<u32>(popcnt(files & ~(files << 1))); }

// Counts extra pawns on occupied files: three c-pawns and one e-pawn give 4 - 2 = 2.
i32 doubled_count(u64 pawns) { return popcnt(pawns) - popcnt(bb_blend_rows(pawns)); }

// XOR of the low halves of all six sets, the high halves of the two area sets and both halves of
// the scores.
u32 fold_of(const pawntab_entry& e) {
    u32 f = 0;
    for (u32 i = 0; i < 6; ++i) f ^= static_cast<u32>(e.data[i]);
    f ^= static_cast<u32>(e.data[PE_AREA_W] >> 32) ^ static_cast<u32>(e.data[PE_AREA_B] >> 32);
    f ^= static_cast<u32>(e.data[PE_SCORES]) ^ static_cast<u32>(e.data[PE_SCORES] >> 32);
    return f;
}

bool table_entry_holds(const pawntab_entry& e, u64 key) {
    // A stored key holds the high half of the pawn key and its low half XORed with the fold of the
    // data, so an entry whose data does not match its key fails the check.
    if ((e.key >> 32) != (key >> 32)) return false;
    return (static_cast<u32>(e.key) ^ fold_of(e)) == static_cast<u32>(key);
}

void candidate_pawn_scores(u64 white, u64 black, i32* o, i32* e) {
    u64 helpers, tacklers;
    // The tacklers are not used here, and the Black call below overwrites the helpers.
    for (u64 c = candidates_w(white, black, &helpers, &tacklers); c; c &= c - 1) {
        const u32 q = static_cast<u32>(std::countr_zero(c));
        *o += Candid_pst_o[q];
        *e += Candid_pst_e[q];
    }
    for (; helpers; helpers &= helpers - 1) {
        const u32 q = static_cast<u32>(std::countr_zero(helpers));
        *o += Helper_pst_o[q];
        *e += Helper_pst_e[q];
    }
    for (u64 c = candidates_b(white, black, &helpers, &tacklers); c; c &= c - 1) {
        // Black squares are mirrored with ^ 56 and subtracted, giving a White-view sum.
        const u32 q = static_cast<u32>(std::countr_zero(c)) ^ 56;
        *o -= Candid_pst_o[q];
        *e -= Candid_pst_e[q];
    }
    for (; helpers; helpers &= helpers - 1) {
        const u32 q = static_cast<u32>(std::countr_zero(helpers)) ^ 56;
        *o -= Helper_pst_o[q];
        *e -= Helper_pst_e[q];
    }
}

void pawn_square_scores(u64 white, u64 black, i32* o, i32* e) {
    for (; white; white &= white - 1) {
        const u32 q = static_cast<u32>(std::countr_zero(white));
        *o += Psq[PAWN][q];
        *e += Psq_end[PAWN][q];
    }
    for (; black; black &= black - 1) {
        const u32 q = static_cast<u32>(std::countr_zero(black)) ^ 56;
        *o -= Psq[PAWN][q];
        *e -= Psq_end[PAWN][q];
    }
}
}  // namespace

void pawn_special_score(u64 pawns, u32 other_files, i32* opening, i32* endgame) {
    u32 n[8];
    for (u32 f = 0; f < 8; ++f) n[f] = static_cast<u32>(popcnt(pawns & (FILE_A << f)));
    const u32 files = bb_blend_rows(pawns);
    // Isolated files hold pawns with none on either neighbouring file; bits shifted past file h or
    // below file a cannot match.
    const u32 isolated = files & ~((files << 1) | (files >> 1));
    // An isolated file is open when the other side has no pawn on it.
    const u32 open = isolated & ~other_files, closed = isolated & other_files;
    i32 io = 0, dio = 0, dic = 0;
    for (u32 f = 0; f < 8; ++f) {
        // io counts open isolated files; dio and dic count the extra pawns on open and on closed
        // isolated files. White pawns a2 and a3 with no White b-pawn and no Black a-pawn give io 1
        // and dio 1.
        if (open >> f & 1) ++io, dio += static_cast<i32>(n[f]) - 1;
        if (closed >> f & 1) dic += static_cast<i32>(n[f]) - 1;
    }
    *opening = -(EV_IO_PENALTY_ope * io + EV_DIO_PENALTY_ope * dio + EV_DIC_PENALTY_ope * dic);
    *endgame = -(EV_IO_PENALTY_end * io + EV_DIO_PENALTY_end * dio + EV_DIC_PENALTY_end * dic);
}

static void colstruct(u64 white, u64 black, i32* opening, i32* endgame) {
    // Doubled and island counts are White minus Black, so a surplus for White lowers the score.
    const i32 d = doubled_count(white) - doubled_count(black);
    const i32 i = static_cast<i32>(count_islands(bb_blend_rows(white))) -
                  static_cast<i32>(count_islands(bb_blend_rows(black)));
    *opening = -EV_DOUBLEPAWN_PENALTY_ope * d - EV_ISLAND_PENALTY_ope * i;
    *endgame = -EV_DOUBLEPAWN_PENALTY_end * d - EV_ISLAND_PENALTY_end * i;
}

void pawn_colstruct_wscore(const position_record* pos, i32* opening, i32* endgame) {
    colstruct(pos->pieces[0].bb[PAWN], pos->pieces[1].bb[PAWN], opening, endgame);
}

u64 candidates_w(u64 white, u64 black, u64* helpers, u64* tacklers) {
    const u64 c0 = bp_attacks(black);
    const u64 db = black >> 8;
    // h keeps White pawns with no Black pawn ahead on their file; passed keeps those whose path
    // also meets no Black pawn attack.
    const u64 h = white & ~bb_south_shadow(black);
    const u64 passed = h & ~bb_south_shadow(c0);
    const u64 n = white & ~passed;
    // nf keeps the front non-passed pawn of each file; these act as the advancers that shrink z,
    // Black's lasting control, as in lasting_control_of_black.
    const u64 nf = n & ~(bb_south_shadow(n) >> 8);
    u64 z = c0;
    for (;;) {
        const u64 d = z | db;
        u64 r = nf & ~d;
        for (int i = 0; i < 3; ++i) r = (r | (r << 8)) & ~d;
        const u64 next = z & ~wp_attacks(r);
        if (next == z) break;
        z = next;
    }
    // A candidate has a half-open file, is not passed and meets no lasting Black control ahead;
    // only the front one on each file stays.
    u64 cand = h & ~passed & ~bb_south_shadow(z);
    cand &= ~(bb_south_shadow(cand) >> 8);
    // Black pawns two or more ranks ahead on both neighbouring files stop a candidate.
    for (u64 c = cand; c; c &= c - 1) {
        const u32 q = static_cast<u32>(std::countr_zero(c));
        // Edge files, and pawns too high for q + 17, are not tested.
        if (sq_file(q) == 0 || sq_file(q) == 7 || q + 17 > 63) continue;
        if ((bb_north_shadow(sq_bit(q + 15)) & black) && (bb_north_shadow(sq_bit(q + 17)) & black))
            cand &= ~sq_bit(q);
    }
    const u64 e = ((cand << 1) & ~FILE_A) | ((cand >> 1) & ~FILE_H);
    *tacklers = bb_north_shadow((cand | e) << 8) & black;
    const u64 behind = bb_south_shadow(e);
    *helpers = nf & behind & ~bb_south_shadow((z | db) & behind);
    return cand;
}

u64 candidates_b(u64 white, u64 black, u64* helpers, u64* tacklers) {
    // Turning the board around and swapping colours makes Black's pawns White's; every result is
    // then turned back.
    const u64 c = candidates_w(bb_turnaround(black), bb_turnaround(white), helpers, tacklers);
    *helpers = bb_turnaround(*helpers);
    *tacklers = bb_turnaround(*tacklers);
    return bb_turnaround(c);
}

void pawn_structure_compute(u64 p, u64 q, pawntab_entry* out) {
    const u64 pa = wp_attacks(p), qa = bp_attacks(q);
    // cb and cw are each side's lasting pawn control; pot_w and pot_b are the squares each side's
    // pawns may attack later.
    const u64 cb = lasting_control_of_black(p, q);
    const u64 cw = bb_turnaround(lasting_control_of_black(bb_turnaround(q), bb_turnaround(p)));
    const u64 pot_w = white_reach(p, q, cb);
    const u64 pot_b = bb_turnaround(white_reach(bb_turnaround(q), bb_turnaround(p), bb_turnaround(cw)));
    const u64 open = ~bb_files(p | q);
    u64* d = out->data;
    // White holes are squares on or behind White pawns, or beside them on White's files, that no
    // White pawn attacks now or later and that are not on or north of a Black pawn. They are kept
    // inside B_G_3_6.
    d[PE_HOLES_W] = bb_south_shadow((p << 1) | (p >> 1) | p | (p << 8)) & bb_files(p) & ~pa &
                    ~bb_south_shadow(p) & ~pot_w & ~bb_north_shadow(q) & B_G_3_6;
    d[PE_HOLES_B] = bb_north_shadow((q << 1) | (q >> 1) | q | (q >> 8)) & bb_files(q) & ~qa &
                    ~bb_north_shadow(q) & ~bb_south_shadow(p) & ~pot_b & B_G_3_6;
    // White outposts are squares White pawns guard beside a Black pawn on a file free of pawns,
    // which no Black pawn attacks now or later.
    d[PE_OUTPOSTS_W] = pa & (q | (q << 1) | (q >> 1)) & open & ~qa & ~pot_b & B_G_3_6;
    d[PE_OUTPOSTS_B] = (p | (p << 1) | (p >> 1)) & qa & open & ~pa & ~pot_w & B_G_3_6;
    // The area is each pawn, the squares beside it on files holding none of that side's pawns, and
    // every square behind these.
    d[PE_AREA_W] = bb_south_shadow(p | ((((p << 1) & ~FILE_A) | ((p >> 1) & ~FILE_H) | p) & ~bb_files(p)));
    d[PE_AREA_B] = bb_north_shadow(q | ((((q << 1) & ~FILE_A) | ((q >> 1) & ~FILE_H) | q) & ~bb_files(q)));

    // Every score term is White minus Black.
    i32 so = 0, se = 0, wo, we, bo, be;
    pawn_special_score(p, bb_blend_rows(q), &wo, &we);
    pawn_special_score(q, bb_blend_rows(p), &bo, &be);
    so += wo - bo;
    se += we - be;
    i32 co, ce;
    colstruct(p, q, &co, &ce);
    so += co;
    se += ce;
    const i32 h = popcnt(d[PE_HOLES_W]) - popcnt(d[PE_HOLES_B]);
    so -= EV_HOLES_PENALTY_ope * h;
    se -= EV_HOLES_PENALTY_end * h;
    candidate_pawn_scores(p, q, &so, &se);
    pawn_square_scores(p, q, &so, &se);
    // The opening score goes in the low half and the endgame score in the high half, as pe_score_o
    // and pe_score_e read them.
    d[PE_SCORES] = static_cast<u64>(static_cast<u32>(so)) | (static_cast<u64>(static_cast<u32>(se)) << 32);
}

void pawn_entry_load(position_record* pos, pawntab_entry* copy) {
    const u64 key = pos->pawn_key;
    pawntab_entry e;
    pawntab_read(key, &e);
    // A zero pawn key is never taken from the table and is always recomputed.
    if (key != 0 && table_entry_holds(e, key)) {
        counter_inc(pos->thread_id, CNT_PAWN_HITS);
    } else {
        counter_inc(pos->thread_id, CNT_PAWN_MISSES);
        update_threat_bb(pos);
        pawn_structure_compute(pos->pieces[0].bb[PAWN], pos->pieces[1].bb[PAWN], &e);
        // The key is stored scrambled with the fold, so table_entry_holds can check the data.
        e.key = (key & 0xFFFFFFFF00000000ULL) | (static_cast<u32>(key) ^ fold_of(e));
        pawntab_write(key, e);
    }
    *copy = e;
    // The copy keeps the plain pawn key, which position_pawn_entry compares against.
    copy->key = key;
}

pawntab_entry* position_pawn_entry(position_record* pos) {
    pawntab_entry* cur = &pos->pawn_entry_copy[pos->pawn_entry_last];
    // The two copies hold the last two pawn structures, so switching between two keys needs no
    // table lookup.
    if (cur->key == pos->pawn_key) return cur;
    pos->pawn_entry_last ^= 1;
    pawntab_entry* other = &pos->pawn_entry_copy[pos->pawn_entry_last];
    // Only the other copy is loaded on a miss, so the copy just left stays cached.
    if (other->key != pos->pawn_key) pawn_entry_load(pos, other);
    return other;
}

}  // namespace dravona
