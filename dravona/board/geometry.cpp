/*
 * Builds the fixed board tables at start-up and answers geometric questions with them. reach_init
 * walks x88 steps to fill Reach with each kind's empty-board destinations. attack_maps_init ends
 * the program unless reach_init ran first, then folds Reach into attmap; attmsk gives the ATT_
 * bits of a piece byte. Between masks, open-path tests and ray and flood fills then combine these
 * tables with an occupancy bitboard.
 */
#include "board/geometry.h"

#include <array>
#include <cstdio>
#include <cstdlib>

#include "base/gui_output.h"
#include "board/position.h"

namespace dravona {

u64 Reach[7][64];
u64 Sq_noblockers[64];
// Indexed by a piece byte, which is colour bit 0x40 or 0x80 plus a kind, or a bare kind 2 to 6;
// every other byte gives 0.
u32 attmsk[256];
// The queen bit is set exactly when two different squares share a rank, file or diagonal, so
// several callers use it as an alignment test.
u8 attmap[64][64];
// One whole line through a1 for each DIR_ kind; the last one, the h1-a8 diagonal, starts at bit 7,
// so correction shifts it back by 7.
const u64 path[4] = {0xFFULL, 0x0101010101010101ULL, 0x8040201008040201ULL,
                     0x0102040810204080ULL};
const u32 correction[4] = {0, 0, 0, 7};
// Indexed by an x88 difference plus 128, it gives the unit step from the origin towards an aligned
// target, and 0 otherwise.
i32 stepfromdiff[256];
u32 reach_initialized_key = 0;

// Multiplied by the De Bruijn constant, each single bit 1<<i leaves a distinct value in the top
// six bits, so this table maps those bits back to i.
static constexpr std::array<u32, 64> make_index64() {
    std::array<u32, 64> t{};
    for (u32 i = 0; i < 64; ++i) t[((u64{1} << i) * DEBRUIJN64) >> 58] = i;
    return t;
}
static constexpr std::array<u32, 64> Index64 = make_index64();
const u32 index64[64] = {
#define I(n) Index64[n], Index64[n + 1], Index64[n + 2], Index64[n + 3]
    I(0), I(4), I(8), I(12), I(16), I(20), I(24), I(28),
    I(32), I(36), I(40), I(44), I(48), I(52), I(56), I(60)
#undef I
};

// x88 steps, each list ended by 0; 16 is one rank, so 18 is one rank and two files.
static const int nstep[] = {18, 33, 31, 14, -18, -33, -31, -14, 0};
static const int bstep[] = {17, 15, -15, -17, 0};
static const int rstep[] = {1, 16, -1, -16, 0};
static const int kstep[] = {1, 17, 16, 15, -1, -17, -16, -15, 0};
const int* const psteparr[7] = {nullptr, nullptr, nstep, bstep, rstep, kstep, kstep};
const i32 pslider[7] = {0, 0, 0, 1, 1, 1, 0};

static constexpr u64 RANK1 = 0x00000000000000FFULL, RANK8 = 0xFF00000000000000ULL;
static constexpr u64 FILEA = 0x0101010101010101ULL, FILEH = 0x8080808080808080ULL;

void sq_noblockers_init() {
    for (u32 s = 0; s < 64; ++s) {
        u32 f = sq_file(s), r = sq_rank(s);
        u64 edge;
        if (s == A1) edge = RANK8 | FILEH;
        else if (s == H1) edge = RANK8 | FILEA;
        else if (s == A8) edge = RANK1 | FILEH;
        else if (s == H8) edge = RANK1 | FILEA;
        else if (r == 0) edge = RANK8 | FILEA | FILEH;
        else if (r == 7) edge = RANK1 | FILEA | FILEH;
        else if (f == 0) edge = RANK1 | RANK8 | FILEH;
        else if (f == 7) edge = RANK1 | RANK8 | FILEA;
        else edge = RANK1 | RANK8 | FILEA | FILEH;
        Sq_noblockers[s] = edge;
    }
    for (u32 s = 0; s < 64; ++s) Sq_noblockers[s] = ~Sq_noblockers[s];
}

// Lists the empty squares kind reaches from sq, with each ray stopping before its first occupied
// square, then writes 64; other kinds give just 64. A queen needs 28 slots.
void tolist_rev(u64 occupancy, u32 kind, u32 sq, u32* list) {
    const int* steps = (kind >= 2 && kind <= 6) ? psteparr[kind] : nullptr;
    u32 n = 0;
    if (steps) {
        int x0 = static_cast<int>(x88(sq));
        for (; *steps; ++steps) {
            int x = x0 + *steps;
            while ((x & 0x88) == 0) {
                u32 t = from_x88(static_cast<u32>(x));
                if (occupancy & sq_bit(t)) break;
                list[n++] = t;
                if (!pslider[kind]) break;
                x += *steps;
            }
        }
    }
    list[n] = 64;
}

void reach_init() {
    u32 list[64];
    for (u32 kind = 2; kind <= 6; ++kind)
        for (u32 s = 0; s < 64; ++s) {
            tolist_rev(0, kind, s, list);
            u64 b = 0;
            for (u32* p = list; *p != 64; ++p) b |= sq_bit(*p);
            Reach[kind][s] = b;
        }
    for (u32 s = 0; s < 64; ++s) {
        int x = static_cast<int>(x88(s));
        u64 w = 0, b = 0;
        // From a1, +15 gives 0x0F, which is off the board, and +17 gives b2, so Reach[1][a1] is b2
        // alone.
        for (int d : {15, 17}) {
            if (((x + d) & 0x88) == 0) w |= sq_bit(from_x88(static_cast<u32>(x + d)));
            if (x - d >= 0 && ((x - d) & 0x88) == 0) b |= sq_bit(from_x88(static_cast<u32>(x - d)));
        }
        Reach[1][s] = w;
        Reach[0][s] = b;
    }
    reach_initialized_key = 4883;
}

int reach_was_initialized() { return reach_initialized_key == 4883 ? 1 : 0; }

void attack_maps_init() {
    if (!reach_was_initialized()) {
        xbsnd_printf("Wrong initialization order of data\n");
        std::exit(1);
    }
    for (u32& m : attmsk) m = 0;
    attmsk[0x41] = ATT_WPAWN;
    attmsk[0x81] = ATT_BPAWN;
    const u32 bits[7] = {0, 0, ATT_KNIGHT, ATT_BISHOP, ATT_ROOK, ATT_QUEEN, ATT_KING};
    for (u32 k = 2; k <= 6; ++k) attmsk[k] = attmsk[0x40 | k] = attmsk[0x80 | k] = bits[k];
    for (u32 a = 0; a < 64; ++a)
        for (u32 b = 0; b < 64; ++b) {
            u64 m = sq_bit(a);
            u32 v = 0;
            if (Reach[6][b] & m) v += ATT_KING;
            if (Reach[2][b] & m) v += ATT_KNIGHT;
            if (Reach[4][b] & m) v += ATT_ROOK;
            if (Reach[3][b] & m) v += ATT_BISHOP;
            if (Reach[5][b] & m) v += ATT_QUEEN;
            int d = static_cast<int>(x88(a)) - static_cast<int>(x88(b));
            if (d == 15 || d == 17) v += ATT_WPAWN;
            if (d == -15 || d == -17) v += ATT_BPAWN;
            attmap[a][b] = static_cast<u8>(v);
        }
}

// Walking every direction from the four corners meets every aligned x88 difference, up to seven
// squares either way.
void stepfromdiff_build() {
    for (i32& s : stepfromdiff) s = 0;
    for (u32 corner : {A1, H1, A8, H8}) {
        int c = static_cast<int>(x88(corner));
        for (int step : {-17, -16, -15, -1, 1, 15, 16, 17}) {
            for (int x = c + step; x >= 0 && (x & 0x88) == 0; x += step)
                stepfromdiff[x - c + 128] = step;
        }
    }
}

int possible_attack(u32 origin, u32 target, u32 piece) {
    return (attmsk[piece & 255] & attmap[target][origin]) != 0;
}

// Squares on one a1-h8 diagonal share rank minus file, and squares on one h1-a8 diagonal share
// rank plus file: c1 and a3 both sum to 2. A square paired with itself counts as DIR_RANK.
u32 dirkind(u32 a, u32 b) {
    int ra = static_cast<int>(sq_rank(a)), fa = static_cast<int>(sq_file(a));
    int rb = static_cast<int>(sq_rank(b)), fb = static_cast<int>(sq_file(b));
    if (ra == rb) return DIR_RANK;
    if (fa == fb) return DIR_FILE;
    if (ra - fa == rb - fb) return DIR_DIAG_A;
    if (ra + fa == rb + fb) return DIR_DIAG_B;
    std::fprintf(stderr, "a:%u b:%u\n", a, b);
    return DIR_NONE;
}

// Squares strictly between two aligned squares; pairs on no common line have
// no straight path, which the callers below read as blocked.
static bool between_mask(u32 a, u32 b, u64* between) {
    u32 d = dirkind(a, b);
    if (d == DIR_NONE) return false;
    u64 low = sq_bit(a < b ? a : b);
    // Bits from the lower square up to just below the higher one: squares 2 and 5 give bits 2, 3
    // and 4, and after the line mask and dropping the lower square, 3 and 4 remain.
    u64 span = (sq_bit(a) - 1) ^ (sq_bit(b) - 1);
    u64 line = (path[d] * low) >> correction[d];
    *between = line & span & ~low;
    return true;
}

u64 squares_between(u32 a, u32 b) {
    u64 between = 0;
    if (!(attmap[a][b] & ATT_QUEEN) || !between_mask(a, b, &between)) return 0;
    return between;
}

int isopenpath(u64 occupancy, u32 a, u32 b) {
    u64 between;
    if (!between_mask(a, b, &between)) return 0;
    return (between & occupancy) == 0;
}

int obstructed_way(const position_record& pos, u32 a, u32 b) {
    u64 between;
    if (!between_mask(a, b, &between)) return 1;
    return (between & (pos.pieces[0].bb[7] | pos.pieces[1].bb[7])) != 0;
}

int slideway_avail(const position_record& pos, u32 a, u32 b) {
    if (!(attmap[a][b] & ATT_QUEEN)) return 0;
    return isopenpath(pos.pieces[0].bb[7] | pos.pieces[1].bb[7], a, b);
}

// Floods from m both ways through empty squares inside mask until nothing changes, then one more
// step adds the first occupied square on each side, and m is dropped. For c1 with e1 occupied it
// gives a1, b1, d1 and e1.
static u64 line_fill(u64 m, unsigned shift, u64 mask, u64 occ) {
    u64 x = m, prev;
    do {
        prev = x;
        x |= ((x << shift) | (x >> shift)) & mask & ~occ;
    } while (x != prev);
    return (x | (((x << shift) | (x >> shift)) & mask)) & ~m;
}

u64 horizo_attacks(u32 sq, u64 occ) {
    return line_fill(sq_bit(sq), 1, RANK1 << (sq & 56), occ);
}

u64 vertic_attacks(u32 sq, u64 occ) { return line_fill(sq_bit(sq), 8, ~u64{0}, occ); }

u64 diag_a_attacks(u32 sq, u64 occ) {
    u64 m = sq_bit(sq);
    // The mask leaves out file-a squares at or above the square and file-h squares below it, which
    // is where a shift by 9 would wrap.
    return line_fill(m, 9, ~(((m - 1) ^ FILEA) & (FILEA | FILEH)), occ);
}

u64 diag_b_attacks(u32 sq, u64 occ) {
    u64 m = sq_bit(sq);
    return line_fill(m, 7, ~(((m - 1) ^ FILEH) & (FILEA | FILEH)), occ);
}

u64 grow(u64 b) {
    u64 c = b | ((b << 1) & 0xFEFEFEFEFEFEFEFEULL);
    c |= (c >> 1) & 0x7F7F7F7F7F7F7F7FULL;
    c |= c >> 8;
    return c | (c << 8);
}

u64 growlat(u64 b) {
    return b | ((b << 1) & 0xFEFEFEFEFEFEFEFEULL) | ((b >> 1) & 0x7F7F7F7F7F7F7F7FULL) |
           (b << 8) | (b >> 8);
}

// Floods by king steps through the empty squares of R, the slider's empty-board reach, until
// nothing changes; a last grow adds the first blockers.
static u64 reach_fill(u32 sq, u64 occ, u64 R) {
    u64 m = sq_bit(sq), x = m, prev;
    do {
        prev = x;
        x = grow(x) & ~occ & R;
    } while (x != prev);
    return grow(x | m) & R & ~m;
}

u64 B_attacks(u32 sq, u64 occ) { return reach_fill(sq, occ, Reach[3][sq]); }
u64 R_attacks(u32 sq, u64 occ) { return reach_fill(sq, occ, Reach[4][sq]); }

// The flood starts from the empty squares of the ring N around sq. It keeps out X, the squares
// orthogonally beside an occupied ring square but outside the ring.
u64 Q_attacks(u32 sq, u64 occ) {
    u64 m = sq_bit(sq), R = Reach[5][sq];
    u64 N = grow(m) & ~m;
    u64 X = growlat(occ & N) & ~N;
    u64 x = N & ~occ, prev;
    do {
        prev = x;
        x = grow(x) & R & ~occ & ~X;
    } while (x != prev);
    return grow(x | m) & R & ~m & ~X;
}

// Writes the lowest square first and then 64, so list needs one slot more than b has bits.
void sqlist_frombb(u32* list, u64 b) {
    while (b) *list++ = bitpop(b);
    *list = 64;
}

// buf needs three chars; 64 prints -, and other values above 63 print ?.
char* st_sq(char* buf, u32 sq) {
    if (sq < 64) {
        buf[0] = static_cast<char>('a' + sq_file(sq));
        buf[1] = static_cast<char>('1' + sq_rank(sq));
        buf[2] = '\0';
    } else {
        buf[0] = sq == 64 ? '-' : '?';
        buf[1] = '\0';
    }
    return buf;
}

u64 bb_setbiton(u64* bb, u32 sq) {
    *bb |= sq_bit(sq);
    return sq_bit(sq);
}

void bb_setbitoff(u64* bb, u32 sq) { *bb &= ~sq_bit(sq); }

}  // namespace dravona
