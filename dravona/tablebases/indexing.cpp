/*
 * Builds the tables that number tablebase positions densely and the 25 index families that use
 * them. init_indexing fills every table once, and it must run before any family is called, since
 * the families only read the tables. Each family's pctoindex first brings the men to a canonical
 * form: the board symmetry chosen by the black king for pawnless endgames, or a file mirror
 * decided by one pawn. It then packs the king-pair class, the pawn class and raw squares into one
 * number, and the matching indextopc unpacks that number into king-first square lists ended by
 * NO_SQ. tb_families ties each family's name, index range and slice count to its two functions.
 */
#include "tablebases/indexing.h"

#include <mutex>

#include "board/geometry.h"
#include "tablebases/tb_types.h"

namespace dravona {

// Symmetry code for each [black king][white king] pair. Bit 1 mirrors files, bit 2 mirrors ranks
// and bit 4 swaps file and rank, and apply_code applies them in that order.
u32 flipt[64][64];
// King-pair class. It is set for each canonical pair and for the raw pair that first reached that
// class; canon_pawnless reads it only after canonicalising both kings.
u32 kkidx[64][64];
// Canonical black and white king squares of each class, read by the decoders.
u32 bksq[KK_CLASSES];
u32 wksq[KK_CLASSES];
// Number of an unordered pair of different squares, stored both ways round; the diagonal stays
// TB_NONE. aabase keeps the lower square of each pair number.
u32 aaidx[64][64];
u8 aabase[AA_PAIRS];
// aaa_base[z] is C(z,3); aaa_xyz gives the ascending triple of each triple number.
u32 aaa_base[64];
u32 aaa_xyz[AAA_TRIPLES][3];
// Two-pawn class indexed by [pidx24 of the anchor][pidx48 of the other pawn]; pp_hi24 and pp_lo48
// invert it.
u32 ppidx[24][48];
u32 pp_hi24[PP_CLASSES];
u32 pp_lo48[PP_CLASSES];
// Pair number of two 48-numbers in either order, with both numbers per pair number.
u32 pp48_idx[48][48];
u32 pp48_sq_x[PP48_PAIRS];
u32 pp48_sq_y[PP48_PAIRS];
// Triple number of three pawn squares given as square minus 8, in any order, with the inverse kept
// as bytes.
u32 ppp48_idx[48][48][48];
u8 ppp48_sq_x[PPP48_TRIPLES];
u8 ppp48_sq_y[PPP48_TRIPLES];
u8 ppp48_sq_z[PPP48_TRIPLES];

// Pawn squares, most advanced first: files h-e, then files d-a.
const u32 itosq[48] = {
    H7, G7, F7, E7, H6, G6, F6, E6, H5, G5, F5, E5, H4, G4, F4, E4, H3, G3, F3, E3, H2, G2, F2, E2,
    D7, C7, B7, A7, D6, C6, B6, A6, D5, C5, B5, A5, D4, C4, B4, A4, D3, C3, B3, A3, D2, C2, B2, A2,
};

namespace {

// Swaps file and rank, taking square = rank*8 + file: B1 (1) becomes A2 (8).
inline u32 flip_diag(u32 s) { return (sq_file(s) << 3) | sq_rank(s); }

// Applies the code in the same order flip_type built it. Example: code 3 on G7 (54) gives 54^7 =
// 49 (B7), then 49^56 = 9 (B2).
inline u32 apply_code(u32 code, u32 s) {
    if (code & 1) s ^= 7;
    if (code & 2) s ^= 56;
    if (code & 4) s = flip_diag(s);
    return s;
}

// A pawn may stand only on ranks 2-7; every pawn number needs that.
inline bool pawn_rank_ok(u32 sq) { return sq >= 8 && sq < 56; }

void init_flipt() {
    for (u32 x = 0; x < 64; ++x)
        for (u32 y = 0; y < 64; ++y) flipt[x][y] = flip_type(x, y);
}

// Assigns class numbers in the order the canonical pairs are first met, scanning x (black king)
// over y.
void init_kkidx() {
    for (auto& row : kkidx)
        for (u32& v : row) v = TB_NONE;
    u32 n = 0;
    for (u32 x = 0; x < 64; ++x) {
        for (u32 y = 0; y < 64; ++y) {
            // Pairs for which kings_close holds get no class and stay TB_NONE, so canon_pawnless
            // rejects them.
            if (kings_close(x, y)) continue;
            u32 code = flip_type(x, y);
            u32 cx = apply_code(code, x), cy = apply_code(code, y);
            // Every raw pair of a class maps to the same canonical pair, so only the first one met
            // opens a new number.
            if (kkidx[cx][cy] != TB_NONE) continue;
            kkidx[cx][cy] = kkidx[x][y] = n;
            bksq[n] = cx;
            wksq[n] = cy;
            ++n;
        }
    }
}

// Scans pairs whose first pawn is on files e-h, from the highest square down. Each pair is put
// anchor-first and mirrored so the anchor is on files a-d; the first pair to reach a (pidx24,
// pidx48) cell numbers it. A pair with both pawns on files a-d is reached through its mirror
// image, which lies wholly on files e-h.
void init_ppidx() {
    for (auto& row : ppidx)
        for (u32& v : row) v = TB_NONE;
    u32 n = 0;
    for (int i = 55; i >= 8; --i) {
        if (sq_file(static_cast<u32>(i)) < 4) continue;
        for (int j = i - 1; j >= 8; --j) {
            u32 anchor, other;
            pp_putanchorfirst(static_cast<u32>(i), static_cast<u32>(j), &anchor, &other);
            if (sq_file(anchor) > 3) {
                anchor ^= 7;
                other ^= 7;
            }
            u32 h = wsq_to_pidx24(anchor), l = wsq_to_pidx48(other);
            if (ppidx[h][l] != TB_NONE) continue;
            ppidx[h][l] = n;
            pp_hi24[n] = h;
            pp_lo48[n] = l;
            ++n;
        }
    }
}

// Numbers pairs x<y row by row: (0,1)=0 up to (0,63)=62, then (1,2)=63. aabase keeps x so that
// pair_hi can recover y.
void init_aaidx() {
    for (auto& row : aaidx)
        for (u32& v : row) v = TB_NONE;
    u32 n = 0;
    for (u32 x = 0; x < 63; ++x)
        for (u32 y = x + 1; y < 64; ++y) {
            aaidx[x][y] = aaidx[y][x] = n;
            aabase[n] = static_cast<u8>(x);
            ++n;
        }
}

// Uses the combinatorial number system: x<y<z gets x + C(y,2) + C(z,3), so (0,1,3) gives 0+0+1 =
// 1. For z<3 the unsigned product holds a zero factor, so those entries are 0. aaa_base is filled
// before the loop because aaa_getsubi reads it.
void init_aaa() {
    for (u32 z = 0; z < 64; ++z) aaa_base[z] = z * (z - 1) * (z - 2) / 6;
    for (u32 z = 0; z < 64; ++z)
        for (u32 y = 0; y < z; ++y)
            for (u32 x = 0; x < y; ++x) {
                u32* t = aaa_xyz[aaa_getsubi(x, y, z)];
                t[0] = x;
                t[1] = y;
                t[2] = z;
            }
}

void init_pp48_idx() {
    for (auto& row : pp48_idx)
        for (u32& v : row) v = TB_NONE;
    // Sentinels only; the loop then writes all 1128 pairs x<y of the 48 numbers.
    for (u32 i = 0; i < PP48_PAIRS; ++i) pp48_sq_x[i] = pp48_sq_y[i] = 64;
    u32 n = 0;
    for (u32 x = 0; x < 47; ++x)
        for (u32 y = x + 1; y < 48; ++y) {
            pp48_idx[x][y] = pp48_idx[y][x] = n;
            pp48_sq_x[n] = x;
            pp48_sq_y[n] = y;
            ++n;
        }
}

// Takes itosq positions i<j<k. itosq puts files e-h at positions 0-23, so requiring j and k on
// files a-d leaves at most one pawn on e-h. That gives 24*C(24,2) + C(24,3) = 6624 + 2024 = 8648
// triples. All six orders get the same number, so lookups need no sorting.
void init_ppp48_idx() {
    for (auto& plane : ppp48_idx)
        for (auto& row : plane)
            for (u32& v : row) v = TB_NONE;
    for (u32 i = 0; i < PPP48_TRIPLES; ++i) ppp48_sq_x[i] = ppp48_sq_y[i] = ppp48_sq_z[i] = 64;
    u32 n = 0;
    for (u32 i = 0; i < 48; ++i)
        for (u32 j = i + 1; j < 48; ++j)
            for (u32 k = j + 1; k < 48; ++k) {
                if (sq_file(itosq[j]) > 3 || sq_file(itosq[k]) > 3) continue;
                // itosq holds squares 8-55, so these are plain square numbers minus 8, not pidx48
                // numbers.
                u32 sx = itosq[i] - 8, sy = itosq[j] - 8, sz = itosq[k] - 8;
                const u32 orders[6][3] = {{sx, sy, sz}, {sx, sz, sy}, {sy, sx, sz},
                                          {sy, sz, sx}, {sz, sx, sy}, {sz, sy, sx}};
                for (const auto& o : orders)
                    if (ppp48_idx[o[0]][o[1]][o[2]] == TB_NONE) ppp48_idx[o[0]][o[1]][o[2]] = n;
                ppp48_sq_x[n] = static_cast<u8>(sx);
                ppp48_sq_y[n] = static_cast<u8>(sy);
                ppp48_sq_z[n] = static_cast<u8>(sz);
                ++n;
            }
}

// ---- the men of one position, as the index families read them ----

struct Men {
    // Room for at most three White men and one Black man besides the kings, the largest counts any
    // family passes.
    u32 wk, bk;
    u32 w[3];
    u32 b[1];
};

// Copies nw White and nb Black men after the kings; any square beyond the
// board makes the lists invalid.
bool load_men(const u32* ws, const u32* bs, u32 nw, u32 nb, Men* m) {
    m->wk = ws[0];
    m->bk = bs[0];
    if (m->wk >= 64 || m->bk >= 64) return false;
    for (u32 i = 0; i < nw; ++i)
        if ((m->w[i] = ws[1 + i]) >= 64) return false;
    for (u32 i = 0; i < nb; ++i)
        if ((m->b[i] = bs[1 + i]) >= 64) return false;
    return true;
}

// XOR with 7 turns file f into 7-f and keeps the rank, for the kings and every man.
void mirror_files(Men* m, u32 nw, u32 nb) {
    m->wk ^= 7;
    m->bk ^= 7;
    for (u32 i = 0; i < nw; ++i) m->w[i] ^= 7;
    for (u32 i = 0; i < nb; ++i) m->b[i] ^= 7;
}

// Pawnless families: the king-pair symmetry on every square, then the class.
bool canon_pawnless(const u32* ws, const u32* bs, u32 nw, u32 nb, Men* m, u32* kk) {
    if (!load_men(ws, bs, nw, nb, m)) return false;
    // The code depends mainly on the black king, which it brings into the a1-d1-d4 triangle. When
    // that king is on the diagonal, the white king decides the diagonal swap.
    u32 code = flipt[m->bk][m->wk];
    m->wk = apply_code(code, m->wk);
    m->bk = apply_code(code, m->bk);
    for (u32 i = 0; i < nw; ++i) m->w[i] = apply_code(code, m->w[i]);
    for (u32 i = 0; i < nb; ++i) m->b[i] = apply_code(code, m->b[i]);
    *kk = kkidx[m->bk][m->wk];
    return *kk != TB_NONE;
}

// Pawn families: files e-h of the named pawn mirror everything to files a-d.
bool canon_pawn(const u32* ws, const u32* bs, u32 nw, u32 nb, Men* m, const u32* pawn) {
    if (!load_men(ws, bs, nw, nb, m)) return false;
    // The named pawn is read from the caller's list before mirroring, and the mirror changes only
    // the Men copy.
    if (sq_file(*pawn) > 3) mirror_files(m, nw, nb);
    return true;
}

// Writes TB_NONE so a caller that ignores the result still sees the failure value the header
// documents.
bool fail(u32* index) {
    *index = TB_NONE;
    return false;
}

// Writes the king, the men and a NO_SQ end mark, so each array needs room for the man count plus
// two entries.
void put_lists(u32* ws, u32* bs, u32 wk, u32 bk, std::initializer_list<u32> w,
               std::initializer_list<u32> b) {
    u32 n = 0;
    ws[n++] = wk;
    for (u32 s : w) ws[n++] = s;
    ws[n] = NO_SQ;
    n = 0;
    bs[n++] = bk;
    for (u32 s : b) bs[n++] = s;
    bs[n] = NO_SQ;
}

inline u32 pair_lo(u32 r) { return aabase[r]; }
// Pairs with lower square x begin at pair number x(127-x)/2, so y = x + 1 + (r - x(127-x)/2).
// Example: r = 63 gives x = 1 and y = 63+1+1-63 = 2, the pair (1,2).
inline u32 pair_hi(u32 r) {
    u32 x = aabase[r];
    return r + x + 1 - x * (127 - x) / 2;
}

// Two-pawn class of a pair whose anchor is already on files a-d.
u32 pp_class(u32 anchor, u32 other) {
    // Equal squares and pawns off ranks 2-7 get TB_NONE, never a class.
    if (!pawn_rank_ok(anchor) || !pawn_rank_ok(other) || anchor == other) return TB_NONE;
    return ppidx[wsq_to_pidx24(anchor)][wsq_to_pidx48(other)];
}

// Brings the anchor of two pawns to files a-d (mirroring all men) and gives
// the class, TB_NONE when there is none.
u32 pp_canon(const u32* ws, const u32* bs, u32 nw, u32 nb, u32 p1, u32 p2, Men* m) {
    if (!load_men(ws, bs, nw, nb, m)) return TB_NONE;
    u32 anchor, other;
    // The mirror moves all men through Men, and anchor and other are local copies, so they are
    // flipped separately.
    pp_putanchorfirst(m->w[p1], m->w[p2], &anchor, &other);
    if (sq_file(anchor) > 3) {
        mirror_files(m, nw, nb);
        anchor ^= 7;
        other ^= 7;
    }
    return pp_class(anchor, other);
}

// ---- the 25 families ----

bool kxk_pctoindex(const u32* ws, const u32* bs, u32* index) {
    Men m;
    u32 kk;
    if (!canon_pawnless(ws, bs, 1, 0, &m, &kk)) return fail(index);
    *index = kk * 64 + m.w[0];
    return true;
}
void kxk_indextopc(u32 i, u32* ws, u32* bs) {
    u32 kk = i / 64;
    put_lists(ws, bs, wksq[kk], bksq[kk], {i % 64}, {});
}

bool kpk_pctoindex(const u32* ws, const u32* bs, u32* index) {
    Men m;
    if (!canon_pawn(ws, bs, 1, 0, &m, &ws[1]) || !pawn_rank_ok(m.w[0])) return fail(index);
    *index = wsq_to_pidx24(m.w[0]) * 4096 + m.wk * 64 + m.bk;
    return true;
}
void kpk_indextopc(u32 i, u32* ws, u32* bs) {
    put_lists(ws, bs, (i / 64) % 64, i % 64, {pidx24_to_wsq(i / 4096)}, {});
}

bool kakb_pctoindex(const u32* ws, const u32* bs, u32* index) {
    Men m;
    u32 kk;
    if (!canon_pawnless(ws, bs, 1, 1, &m, &kk)) return fail(index);
    *index = kk * 4096 + m.w[0] * 64 + m.b[0];
    return true;
}
void kakb_indextopc(u32 i, u32* ws, u32* bs) {
    u32 kk = i / 4096;
    put_lists(ws, bs, wksq[kk], bksq[kk], {(i / 64) % 64}, {i % 64});
}

bool kaak_pctoindex(const u32* ws, const u32* bs, u32* index) {
    Men m;
    u32 kk;
    // Equal squares are rejected because aaidx[x][x] is TB_NONE.
    if (!canon_pawnless(ws, bs, 2, 0, &m, &kk) || m.w[0] == m.w[1]) return fail(index);
    *index = kk * AA_PAIRS + aaidx[m.w[0]][m.w[1]];
    return true;
}
void kaak_indextopc(u32 i, u32* ws, u32* bs) {
    u32 kk = i / AA_PAIRS, r = i % AA_PAIRS;
    put_lists(ws, bs, wksq[kk], bksq[kk], {pair_lo(r), pair_hi(r)}, {});
}

bool kabk_pctoindex(const u32* ws, const u32* bs, u32* index) {
    Men m;
    u32 kk;
    if (!canon_pawnless(ws, bs, 2, 0, &m, &kk)) return fail(index);
    *index = kk * 4096 + m.w[0] * 64 + m.w[1];
    return true;
}
void kabk_indextopc(u32 i, u32* ws, u32* bs) {
    u32 kk = i / 4096;
    put_lists(ws, bs, wksq[kk], bksq[kk], {(i / 64) % 64, i % 64}, {});
}

bool kakp_pctoindex(const u32* ws, const u32* bs, u32* index) {
    Men m;
    if (!canon_pawn(ws, bs, 1, 1, &m, &bs[1]) || !pawn_rank_ok(m.b[0])) return fail(index);
    *index = (map24_b(m.b[0]) << 18) + (m.wk << 12) + (m.bk << 6) + m.w[0];
    return true;
}
void kakp_indextopc(u32 i, u32* ws, u32* bs) {
    put_lists(ws, bs, (i >> 12) & 63, (i >> 6) & 63, {i & 63}, {unmap24_b(i >> 18)});
}

bool kapk_pctoindex(const u32* ws, const u32* bs, u32* index) {
    Men m;
    if (!canon_pawn(ws, bs, 2, 0, &m, &ws[2]) || !pawn_rank_ok(m.w[1])) return fail(index);
    *index = (wsq_to_pidx24(m.w[1]) << 18) + (m.wk << 12) + (m.bk << 6) + m.w[0];
    return true;
}
void kapk_indextopc(u32 i, u32* ws, u32* bs) {
    put_lists(ws, bs, (i >> 12) & 63, (i >> 6) & 63, {i & 63, pidx24_to_wsq(i >> 18)}, {});
}

bool kppk_pctoindex(const u32* ws, const u32* bs, u32* index) {
    Men m;
    u32 pp = pp_canon(ws, bs, 2, 0, 0, 1, &m);
    if (pp == TB_NONE) return fail(index);
    *index = pp * 4096 + m.wk * 64 + m.bk;
    return true;
}
void kppk_indextopc(u32 i, u32* ws, u32* bs) {
    u32 pp = i / 4096;
    put_lists(ws, bs, (i / 64) % 64, i % 64,
              {pidx24_to_wsq(pp_hi24[pp]), pidx48_to_wsq(pp_lo48[pp])}, {});
}

bool kpkp_pctoindex(const u32* ws, const u32* bs, u32* index) {
    Men m;
    if (!canon_pawn(ws, bs, 1, 1, &m, &ws[1]) || !pawn_rank_ok(m.w[0]) || !pawn_rank_ok(m.b[0]))
        return fail(index);
    *index = (wsq_to_pidx24(m.w[0]) * 48 + m.b[0] - 8) * 4096 + m.wk * 64 + m.bk;
    return true;
}
void kpkp_indextopc(u32 i, u32* ws, u32* bs) {
    u32 pp = i / 4096;
    put_lists(ws, bs, (i / 64) % 64, i % 64, {pidx24_to_wsq(pp / 48)}, {pp % 48 + 8});
}

bool kaaak_pctoindex(const u32* ws, const u32* bs, u32* index) {
    Men m;
    u32 kk;
    if (!canon_pawnless(ws, bs, 3, 0, &m, &kk)) return fail(index);
    u32 a = m.w[0], b = m.w[1], c = m.w[2];
    if (a == b || a == c || b == c) return fail(index);
    // Three compare-swaps sort the squares ascending, because aaa_getsubi needs x<y<z.
    if (a > b) std::swap(a, b);
    if (b > c) std::swap(b, c);
    if (a > b) std::swap(a, b);
    *index = kk * AAA_TRIPLES + aaa_getsubi(a, b, c);
    return true;
}
void kaaak_indextopc(u32 i, u32* ws, u32* bs) {
    u32 kk = i / AAA_TRIPLES;
    const u32* t = aaa_xyz[i % AAA_TRIPLES];
    put_lists(ws, bs, wksq[kk], bksq[kk], {t[0], t[1], t[2]}, {});
}

bool kaabk_pctoindex(const u32* ws, const u32* bs, u32* index) {
    Men m;
    u32 kk;
    if (!canon_pawnless(ws, bs, 3, 0, &m, &kk) || m.w[0] == m.w[1]) return fail(index);
    *index = kk * 129024 + aaidx[m.w[0]][m.w[1]] * 64 + m.w[2];
    return true;
}
void kaabk_indextopc(u32 i, u32* ws, u32* bs) {
    u32 kk = i / 129024, r = (i % 129024) / 64;
    put_lists(ws, bs, wksq[kk], bksq[kk], {pair_lo(r), pair_hi(r), i % 64}, {});
}

bool kabbk_pctoindex(const u32* ws, const u32* bs, u32* index) {
    Men m;
    u32 kk;
    if (!canon_pawnless(ws, bs, 3, 0, &m, &kk) || m.w[1] == m.w[2]) return fail(index);
    *index = kk * 129024 + aaidx[m.w[1]][m.w[2]] * 64 + m.w[0];
    return true;
}
void kabbk_indextopc(u32 i, u32* ws, u32* bs) {
    u32 kk = i / 129024, r = (i % 129024) / 64;
    put_lists(ws, bs, wksq[kk], bksq[kk], {i % 64, pair_lo(r), pair_hi(r)}, {});
}

bool kabck_pctoindex(const u32* ws, const u32* bs, u32* index) {
    Men m;
    u32 kk;
    if (!canon_pawnless(ws, bs, 3, 0, &m, &kk)) return fail(index);
    *index = (kk << 18) + (m.w[0] << 12) + (m.w[1] << 6) + m.w[2];
    return true;
}
void kabck_indextopc(u32 i, u32* ws, u32* bs) {
    u32 kk = i >> 18;
    put_lists(ws, bs, wksq[kk], bksq[kk], {(i >> 12) & 63, (i >> 6) & 63, i & 63}, {});
}

bool kaakb_pctoindex(const u32* ws, const u32* bs, u32* index) {
    Men m;
    u32 kk;
    if (!canon_pawnless(ws, bs, 2, 1, &m, &kk) || m.w[0] == m.w[1]) return fail(index);
    *index = kk * 129024 + aaidx[m.w[0]][m.w[1]] * 64 + m.b[0];
    return true;
}
void kaakb_indextopc(u32 i, u32* ws, u32* bs) {
    u32 kk = i / 129024, r = (i % 129024) / 64;
    put_lists(ws, bs, wksq[kk], bksq[kk], {pair_lo(r), pair_hi(r)}, {i % 64});
}

bool kabkc_pctoindex(const u32* ws, const u32* bs, u32* index) {
    Men m;
    u32 kk;
    if (!canon_pawnless(ws, bs, 2, 1, &m, &kk)) return fail(index);
    *index = (kk << 18) + (m.w[0] << 12) + (m.w[1] << 6) + m.b[0];
    return true;
}
void kabkc_indextopc(u32 i, u32* ws, u32* bs) {
    u32 kk = i >> 18;
    put_lists(ws, bs, wksq[kk], bksq[kk], {(i >> 12) & 63, (i >> 6) & 63}, {i & 63});
}

bool kaapk_pctoindex(const u32* ws, const u32* bs, u32* index) {
    Men m;
    if (!canon_pawn(ws, bs, 3, 0, &m, &ws[3]) || !pawn_rank_ok(m.w[2]) || m.w[0] == m.w[1])
        return fail(index);
    *index = wsq_to_pidx24(m.w[2]) * 8257536 + m.wk * 129024 + m.bk * 2016 + aaidx[m.w[0]][m.w[1]];
    return true;
}
void kaapk_indextopc(u32 i, u32* ws, u32* bs) {
    u32 r = i % 2016;
    put_lists(ws, bs, (i / 129024) % 64, (i / 2016) % 64,
              {pair_lo(r), pair_hi(r), pidx24_to_wsq(i / 8257536)}, {});
}

bool kabpk_pctoindex(const u32* ws, const u32* bs, u32* index) {
    Men m;
    if (!canon_pawn(ws, bs, 3, 0, &m, &ws[3]) || !pawn_rank_ok(m.w[2])) return fail(index);
    *index = (wsq_to_pidx24(m.w[2]) << 24) + (m.wk << 18) + (m.bk << 12) + (m.w[0] << 6) + m.w[1];
    return true;
}
void kabpk_indextopc(u32 i, u32* ws, u32* bs) {
    put_lists(ws, bs, (i >> 18) & 63, (i >> 12) & 63,
              {(i >> 6) & 63, i & 63, pidx24_to_wsq(i >> 24)}, {});
}

bool kappk_pctoindex(const u32* ws, const u32* bs, u32* index) {
    Men m;
    u32 pp = pp_canon(ws, bs, 3, 0, 1, 2, &m);
    if (pp == TB_NONE) return fail(index);
    *index = (pp << 18) + (m.wk << 12) + (m.bk << 6) + m.w[0];
    return true;
}
void kappk_indextopc(u32 i, u32* ws, u32* bs) {
    u32 pp = i >> 18;
    put_lists(ws, bs, (i >> 12) & 63, (i >> 6) & 63,
              {i & 63, pidx24_to_wsq(pp_hi24[pp]), pidx48_to_wsq(pp_lo48[pp])}, {});
}

bool kapkb_pctoindex(const u32* ws, const u32* bs, u32* index) {
    Men m;
    if (!canon_pawn(ws, bs, 2, 1, &m, &ws[2]) || !pawn_rank_ok(m.w[1])) return fail(index);
    *index = (wsq_to_pidx24(m.w[1]) << 24) + (m.wk << 18) + (m.bk << 12) + (m.w[0] << 6) + m.b[0];
    return true;
}
void kapkb_indextopc(u32 i, u32* ws, u32* bs) {
    put_lists(ws, bs, (i >> 18) & 63, (i >> 12) & 63, {(i >> 6) & 63, pidx24_to_wsq(i >> 24)},
              {i & 63});
}

bool kppka_pctoindex(const u32* ws, const u32* bs, u32* index) {
    Men m;
    u32 pp = pp_canon(ws, bs, 2, 1, 0, 1, &m);
    if (pp == TB_NONE) return fail(index);
    *index = (pp << 18) + (m.wk << 12) + (m.bk << 6) + m.b[0];
    return true;
}
void kppka_indextopc(u32 i, u32* ws, u32* bs) {
    u32 pp = i >> 18;
    put_lists(ws, bs, (i >> 12) & 63, (i >> 6) & 63,
              {pidx24_to_wsq(pp_hi24[pp]), pidx48_to_wsq(pp_lo48[pp])}, {i & 63});
}

bool kaakp_pctoindex(const u32* ws, const u32* bs, u32* index) {
    Men m;
    if (!canon_pawn(ws, bs, 2, 1, &m, &bs[1]) || !pawn_rank_ok(m.b[0]) || m.w[0] == m.w[1])
        return fail(index);
    *index = map24_b(m.b[0]) * 8257536 + m.wk * 129024 + m.bk * 2016 + aaidx[m.w[0]][m.w[1]];
    return true;
}
void kaakp_indextopc(u32 i, u32* ws, u32* bs) {
    u32 r = i % 2016;
    put_lists(ws, bs, (i / 129024) % 64, (i / 2016) % 64, {pair_lo(r), pair_hi(r)},
              {unmap24_b(i / 8257536)});
}

bool kabkp_pctoindex(const u32* ws, const u32* bs, u32* index) {
    Men m;
    if (!canon_pawn(ws, bs, 2, 1, &m, &bs[1]) || !pawn_rank_ok(m.b[0])) return fail(index);
    *index = (map24_b(m.b[0]) << 24) + (m.wk << 18) + (m.bk << 12) + (m.w[0] << 6) + m.w[1];
    return true;
}
void kabkp_indextopc(u32 i, u32* ws, u32* bs) {
    put_lists(ws, bs, (i >> 18) & 63, (i >> 12) & 63, {(i >> 6) & 63, i & 63},
              {unmap24_b(i >> 24)});
}

bool kapkp_pctoindex(const u32* ws, const u32* bs, u32* index) {
    Men m;
    if (!canon_pawn(ws, bs, 2, 1, &m, &ws[2]) || !pawn_rank_ok(m.w[1]) || !pawn_rank_ok(m.b[0]))
        return fail(index);
    *index = ((wsq_to_pidx24(m.w[1]) * 48 + m.b[0] - 8) << 18) + (m.wk << 12) + (m.bk << 6) +
             m.w[0];
    return true;
}
void kapkp_indextopc(u32 i, u32* ws, u32* bs) {
    u32 pp = i >> 18;
    put_lists(ws, bs, (i >> 12) & 63, (i >> 6) & 63, {i & 63, pidx24_to_wsq(pp / 48)},
              {pp % 48 + 8});
}

bool kppkp_pctoindex(const u32* ws, const u32* bs, u32* index) {
    Men m;
    if (!canon_pawn(ws, bs, 2, 1, &m, &bs[1]) || !pawn_rank_ok(m.b[0]) || !pawn_rank_ok(m.w[0]) ||
        !pawn_rank_ok(m.w[1]))
        return fail(index);
    // XOR 63 turns each White pawn square s into 63-s, so ranks 2-7 map to 0-47 after subtracting
    // 8. The pair lookup ignores order and fails only for equal squares.
    u32 pp = pp48_idx[(m.w[0] ^ 63) - 8][(m.w[1] ^ 63) - 8];
    if (pp == TB_NONE) return fail(index);
    *index = map24_b(m.b[0]) * 4620288 + pp * 4096 + m.wk * 64 + m.bk;
    return true;
}
void kppkp_indextopc(u32 i, u32* ws, u32* bs) {
    u32 pp = (i % 4620288) / 4096;
    put_lists(ws, bs, (i / 64) % 64, i % 64,
              {(pp48_sq_x[pp] + 8) ^ 63, (pp48_sq_y[pp] + 8) ^ 63}, {unmap24_b(i / 4620288)});
}

bool kpppk_pctoindex(const u32* ws, const u32* bs, u32* index) {
    Men m;
    // There is no mirror first: the triple table itself decides whether one is needed.
    if (!load_men(ws, bs, 3, 0, &m)) return fail(index);
    for (u32 p : m.w)
        if (!pawn_rank_ok(p)) return fail(index);
    // The lookup succeeds when at most one pawn is on files e-h. Otherwise mirroring leaves at
    // most one there: e2, f2, a2 becomes d2, c2, h2. After that, only equal squares fail.
    u32 t = ppp48_idx[m.w[0] - 8][m.w[1] - 8][m.w[2] - 8];
    if (t == TB_NONE) {
        mirror_files(&m, 3, 0);
        t = ppp48_idx[m.w[0] - 8][m.w[1] - 8][m.w[2] - 8];
        if (t == TB_NONE) return fail(index);
    }
    *index = t * 4096 + m.wk * 64 + m.bk;
    return true;
}
void kpppk_indextopc(u32 i, u32* ws, u32* bs) {
    u32 t = i / 4096;
    put_lists(ws, bs, (i / 64) % 64, i % 64,
              {ppp48_sq_x[t] + 8u, ppp48_sq_y[t] + 8u, ppp48_sq_z[t] + 8u}, {});
}

}  // namespace

// Each maxindex is the product of its parts' ranges, e.g. 462*64 or 24<<24. slices counts the
// values of the leading pawn part (24, 576, 1152 = 24*48, 27072 = 24*1128, 8648), and is 1 for
// pawnless families. So maxindex/slices is the span of one pawn value, e.g. 4096 for kpk.
const tb_family_info tb_families[FAM_COUNT] = {
    {"kxk", 29568, 1, kxk_pctoindex, kxk_indextopc},
    {"kpk", 98304, 24, kpk_pctoindex, kpk_indextopc},
    {"kakb", 1892352, 1, kakb_pctoindex, kakb_indextopc},
    {"kaak", 931392, 1, kaak_pctoindex, kaak_indextopc},
    {"kabk", 1892352, 1, kabk_pctoindex, kabk_indextopc},
    {"kakp", 6291456, 24, kakp_pctoindex, kakp_indextopc},
    {"kapk", 6291456, 24, kapk_pctoindex, kapk_indextopc},
    {"kppk", 2359296, 576, kppk_pctoindex, kppk_indextopc},
    {"kpkp", 4718592, 1152, kpkp_pctoindex, kpkp_indextopc},
    {"kaaak", 19248768, 1, kaaak_pctoindex, kaaak_indextopc},
    {"kaabk", 59609088, 1, kaabk_pctoindex, kaabk_indextopc},
    {"kabbk", 59609088, 1, kabbk_pctoindex, kabbk_indextopc},
    {"kabck", 121110528, 1, kabck_pctoindex, kabck_indextopc},
    {"kaakb", 59609088, 1, kaakb_pctoindex, kaakb_indextopc},
    {"kabkc", 121110528, 1, kabkc_pctoindex, kabkc_indextopc},
    {"kaapk", 198180864, 24, kaapk_pctoindex, kaapk_indextopc},
    {"kabpk", 402653184, 24, kabpk_pctoindex, kabpk_indextopc},
    {"kappk", 150994944, 576, kappk_pctoindex, kappk_indextopc},
    {"kapkb", 402653184, 24, kapkb_pctoindex, kapkb_indextopc},
    {"kppka", 150994944, 576, kppka_pctoindex, kppka_indextopc},
    {"kaakp", 198180864, 24, kaakp_pctoindex, kaakp_indextopc},
    {"kabkp", 402653184, 24, kabkp_pctoindex, kabkp_indextopc},
    {"kapkp", 301989888, 1152, kapkp_pctoindex, kapkp_indextopc},
    {"kppkp", 110886912, 27072, kppkp_pctoindex, kppkp_indextopc},
    {"kpppk", 35422208, 8648, kpppk_pctoindex, kpppk_indextopc},
};

// Example: black king G7 and white king E8. The file mirror gives B7/D8 (code 1), and the rank
// mirror gives B2/D1 (code 3). B2 is on the diagonal and D1 is not above it, so the code stays 3.
u32 flip_type(u32 x, u32 y) {
    u32 code = 0;
    if (sq_file(x) > 3) {
        x ^= 7;
        y ^= 7;
        code = 1;
    }
    if (sq_rank(x) > 3) {
        x ^= 56;
        y ^= 56;
        code |= 2;
    }
    if (sq_rank(x) > sq_file(x))
        code |= 4;
    else if (sq_rank(x) == sq_file(x) && sq_rank(y) > sq_file(y))
        code |= 4;
    return code;
}

// Requires x<y<z, giving a value below 41664.
u32 aaa_getsubi(u32 x, u32 y, u32 z) { return x + y * (y - 1) / 2 + aaa_base[z]; }

// The anchor is the pawn on the higher rank index. On equal ranks it is the pawn nearer an edge
// file, by max(f,7-f), and then the lower square: C3 and F3 both give 5, so C3 (18) wins.
void pp_putanchorfirst(u32 a, u32 b, u32* anchor, u32* other) {
    bool a_first;
    if (sq_rank(a) != sq_rank(b)) {
        a_first = sq_rank(a) > sq_rank(b);
    } else {
        u32 ea = std::max(sq_file(a), 7 - sq_file(a)), eb = std::max(sq_file(b), 7 - sq_file(b));
        a_first = ea != eb ? ea > eb : a < b;
    }
    *anchor = a_first ? a : b;
    *other = a_first ? b : a;
}

void init_indexing() {
    static std::once_flag once;
    // call_once makes concurrent first callers wait for a single build. aaa_base is filled inside
    // init_aaa before it is used, so the order of these calls does not matter otherwise.
    std::call_once(once, [] {
        init_flipt();
        init_kkidx();
        init_ppidx();
        init_aaidx();
        init_aaa();
        init_pp48_idx();
        init_ppp48_idx();
    });
    // Runs on every call, outside call_once, guarded only by its own check.
    if (!reach_was_initialized()) reach_init();
}

}  // namespace dravona
