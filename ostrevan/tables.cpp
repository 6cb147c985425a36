/*
 * Precomputes the lookup tables for move generation and search: step and pawn sets, rays and
 * between-masks, passed-pawn and castle masks, futility and reduction tables, king-shelter masks
 * and the magic-indexed slider attack table. init_attack_tables fills them in a fixed order and
 * only once. The order matters because relevance_mask reads ray, so init_rays must finish before
 * the slider layout. The slider tables first try the multipliers from slider_multipliers.inc and
 * search for a new multiplier only when one collides. generate_slider_multipliers runs the same
 * search from a fixed seed and then refills the table from the committed set.
 */
#include "tables.h"

#include <cmath>
#include <cstdlib>
#include <initializer_list>

namespace ostrevan {

u64 king_steps[64];
u64 knight_steps[64];
u64 pawn_attacks[64][2];
u64 pawn_push[64][2];
u64 pawn_double_push[64][2];
i32 direction_of[64][64];
u64 ray[8][64];
u64 between[64][64];
u64 passed_mask[2][64];
u64 shelter_front[2][64];
u64 shelter_zone[2][64];
i32 castle_mask[64];
i32 futility_margin[16][64];
i32 lmr_pv[64][64];
i32 lmr_nonpv[64][64];
slider_magic bishop_magic[64];
slider_magic rook_magic[64];
u64 slider_table[SLIDER_TABLE_SIZE];

// Odd indices (-1, +8, +1, -8) are the straight directions and even indices are the diagonals;
// relevance_mask and walk_slider_attacks rely on this parity.
const int direction_step[8] = {-9, -1, 7, 8, 9, 1, -7, -8};

namespace {

const int knight_step[8] = {-17, -10, 6, 15, 17, 10, -6, -15};

u64 step_set(int sq, const int* steps, int count) {
    u64 set = 0;
    for (int i = 0; i < count; ++i) {
        const int t = sq + steps[i];
        // A target is dropped when it falls outside 0..63 or when file_gap from sq exceeds 2.
        if (t >= 0 && t <= 63 && file_gap(sq, t) <= 2) set |= bit(t);
    }
    return set;
}

void init_steps() {
    for (int s = 0; s < 64; ++s) {
        king_steps[s] = step_set(s, direction_step, 8);
        knight_steps[s] = step_set(s, knight_step, 8);
        const int wa[2] = {7, 9}, ba[2] = {-7, -9};
        pawn_attacks[s][WHITE] = step_set(s, wa, 2);
        pawn_attacks[s][BLACK] = step_set(s, ba, 2);
        // Pushes off the board give an empty set rather than a shifted bit.
        pawn_push[s][WHITE] = s + 8 <= 63 ? bit(s + 8) : 0;
        pawn_push[s][BLACK] = s - 8 >= 0 ? bit(s - 8) : 0;
        pawn_double_push[s][WHITE] = s + 16 <= 63 ? bit(s + 16) : 0;
        pawn_double_push[s][BLACK] = s - 16 >= 0 ? bit(s - 16) : 0;
    }
}

void init_rays() {
    for (int a = 0; a < 64; ++a)
        for (int b = 0; b < 64; ++b) direction_of[a][b] = 8;
    for (int s = 0; s < 64; ++s) {
        for (int j = 0; j < 8; ++j) {
            ray[j][s] = 0;
            int t = s;
            for (;;) {
                const int next = t + direction_step[j];
                if (next < 0 || next > 63 || file_gap(t, next) > 1) break;
                t = next;
                direction_of[s][t] = j;
                ray[j][s] |= bit(t);
            }
        }
    }
    for (int a = 0; a < 64; ++a)
        for (int b = 0; b < 64; ++b) {
            between[a][b] = 0;
            if (direction_of[a][b] != 8)
                between[a][b] = ray[direction_of[a][b]][a] & ray[direction_of[b][a]][b];
        }
}

u64 fill_forward(u64 set, int side) {
    // Seven shifts of 8 reach from any rank to the board edge; bits shifted past either end drop
    // off.
    for (int i = 0; i < 7; ++i) set |= side == WHITE ? set << 8 : set >> 8;
    return set;
}

void init_passed_masks() {
    for (int s = 0; s < 64; ++s) {
        passed_mask[WHITE][s] = passed_mask[BLACK][s] = 0;
        // Squares on the first or last rank keep an empty mask; this also keeps s - 8 and s + 8 on
        // the board below.
        if (rank_of(s) == 0 || rank_of(s) == 7) continue;
        u64 w = bit(s + 8), b = bit(s - 8);
        if (file_of(s) != 0) w |= bit(s + 7), b |= bit(s - 9);
        if (file_of(s) != 7) w |= bit(s + 9), b |= bit(s - 7);
        // Covers the square in front and its diagonal neighbours, then every square ahead of them;
        // for s = 12 the mask spans squares 19 to 21 and everything up the board on those three
        // files.
        passed_mask[WHITE][s] = fill_forward(w, WHITE);
        passed_mask[BLACK][s] = fill_forward(b, BLACK);
    }
}

void init_castle_masks() {
    // Six squares get values below 15 with some of the four low bits cleared; every other square
    // keeps all four bits set.
    for (int s = 0; s < 64; ++s) castle_mask[s] = 15;
    castle_mask[0] = 13;
    castle_mask[4] = 12;
    castle_mask[7] = 14;
    castle_mask[56] = 7;
    castle_mask[60] = 3;
    castle_mask[63] = 11;
}

void init_margins() {
    for (int d = 0; d < 16; ++d) {
        const int m = 20 * d * d + 20;
        // The margin shrinks linearly with the move number; at d = 2, m = 100, so n = 32 gives 50
        // and n = 63 gives 2.
        for (int n = 0; n < 64; ++n) futility_margin[d][n] = m - (n * m) / 64;
    }
    for (int d = 0; d < 64; ++d)
        for (int m = 0; m < 64; ++m) {
            lmr_pv[d][m] = lmr_nonpv[d][m] = 0;
            // Row and column 0 stay 0, which also keeps log(0) out of the product.
            if (d == 0 || m == 0) continue;
            const double x = std::log(double(d)) * std::log(double(m));
            const int pv = int(0.13192612137203166 * x + 0.57);
            // Example d = m = 10: x = 5.30, so the pv entry truncates 1.27 to 1 and the non-pv
            // entry truncates 2.94 to 2.
            const int nonpv = int(0.25839793281653745 * x + 1.57);
            lmr_pv[d][m] = pv < 1 ? 0 : pv;
            lmr_nonpv[d][m] = nonpv < 1 ? 0 : nonpv;
        }
}

// Squares whose occupancy changes the slider's attacks: its rays, less the
// final edge square of each (nothing lies behind it).
u64 relevance_mask(int sq, bool rook) {
    u64 mask = 0;
    for (int j = 0; j < 8; ++j) {
        const bool straight = (j & 1) == 1;   // -1, +8, +1, -8 are the odd directions
        if (straight != rook) continue;
        u64 r = ray[j][sq];
        if (!r) continue;
        // The last square is the highest set bit for positive steps and the lowest for negative
        // ones; for a rook on square 0 going +1, square 7 is dropped.
        const int last = direction_step[j] > 0 ? 63 - std::countl_zero(r) : lsb(r);
        mask |= r & ~bit(last);
    }
    return mask;
}

const u64 committed_multipliers[2][64] =
#include "slider_multipliers.inc"
    ;

u64 rng_state = 0x9E3779B97F4A7C15ULL;
u64 rng_next() {
    rng_state ^= rng_state >> 12;
    rng_state ^= rng_state << 25;
    rng_state ^= rng_state >> 27;
    return rng_state * 2685821657736338717ULL;
}

// Fills the square's part of the shared table with `magic`; false when two
// subsets with different attack sets meet at one index.
bool try_magic(int sq, bool rook, const slider_magic& m, u64 magic) {
    // Each slot is stamped with the attempt number, so the table never needs clearing between
    // tries; its 4096 slots fit indices of up to 12 bits.
    static u32 used_at[4096];
    static u32 attempt = 0;
    ++attempt;
    u64* table = slider_table + m.offset;
    u64 sub = 0;
    do {
        const u32 idx = u32((sub * magic) >> m.shift);
        const u64 att = walk_slider_attacks(sq, sub, rook);
        if (used_at[idx] != attempt) {
            used_at[idx] = attempt;
            table[idx] = att;
        } else if (table[idx] != att) {
            return false;
        }
        // This steps through every subset of the mask, starting and ending at 0, so the loop
        // visits each subset exactly once.
        sub = (sub - m.mask) & m.mask;
    } while (sub);
    return true;
}

u64 search_magic(int sq, bool rook, const slider_magic& m) {
    for (;;) {
        // ANDing three draws gives a sparse candidate. The loop has no bound and ends only when a
        // candidate fits.
        const u64 magic = rng_next() & rng_next() & rng_next();
        // Candidates are skipped when the top eight bits of mask * magic have fewer than six set
        // bits.
        if (popcount((m.mask * magic) >> 56) < 6) continue;
        if (try_magic(sq, rook, m, magic)) return magic;
    }
}

void init_slider_layout() {
    u32 offset = 0;
    for (int pass = 0; pass < 2; ++pass) {
        const bool rook = pass == 1;
        slider_magic* tab = rook ? rook_magic : bishop_magic;
        for (int s = 0; s < 64; ++s) {
            tab[s].mask = relevance_mask(s, rook);
            // The index keeps popcount(mask) bits; a rook on square 0 has 12 relevant squares, so
            // its shift is 52 and it owns 4096 consecutive entries.
            tab[s].shift = 64 - popcount(tab[s].mask);
            tab[s].offset = offset;
            // Bishops come first and rooks follow, each square placed right after the previous
            // one; SLIDER_TABLE_SIZE must cover the final offset.
            offset += 1u << (64 - tab[s].shift);
        }
    }
}

// The committed multipliers fill the table; one that does not fit (a damaged
// table) is replaced by a search at start-up.
void init_sliders() {
    init_slider_layout();
    for (int pass = 0; pass < 2; ++pass) {
        const bool rook = pass == 1;
        slider_magic* tab = rook ? rook_magic : bishop_magic;
        for (int s = 0; s < 64; ++s) {
            // pass matches the layout: 0 is bishops and 1 is rooks, as in committed_multipliers.
            tab[s].magic = committed_multipliers[pass][s];
            if (!try_magic(s, rook, tab[s], tab[s].magic)) tab[s].magic = search_magic(s, rook, tab[s]);
        }
    }
}

}  // namespace

u64 walk_slider_attacks(int sq, u64 occ, bool rook) {
    u64 att = 0;
    for (int j = 0; j < 8; ++j) {
        if (((j & 1) == 1) != rook) continue;
        int t = sq;
        for (;;) {
            const int next = t + direction_step[j];
            if (next < 0 || next > 63 || file_gap(t, next) > 1) break;
            t = next;
            att |= bit(t);
            // The first occupied square is included and ends that direction, so occupancy beyond
            // it has no effect.
            if (occ & bit(t)) break;
        }
    }
    return att;
}

void generate_slider_multipliers(u64 out[2][64]) {
    init_steps();
    init_rays();
    init_slider_layout();
    // Resetting the seed makes the generated multipliers the same on every run.
    rng_state = 0x9E3779B97F4A7C15ULL;
    for (int pass = 0; pass < 2; ++pass)
        for (int s = 0; s < 64; ++s) out[pass][s] = search_magic(s, pass == 1, (pass == 1 ? rook_magic : bishop_magic)[s]);
    // The search wrote into the shared table: fill it again for the lookups in use.
    init_sliders();
}

// The white shelter front holds the second-rank squares on the king's file and its neighbours, and
// only for a king on the first two ranks. The zone covers those files one rank ahead and reaches a
// third rank only from the back rank. A king on an edge file also gets the file two away (index 2
// or 5). Black mirrors this.
void init_square_masks() {
    for (int k = 0; k < 64; ++k) {
        const int rk = rank_of(k), fk = file_of(k);
        u64 fw = 0, fb = 0, zw = 0, zb = 0;
        for (int c = 0; c < 64; ++c) {
            const int rc = rank_of(c), fc = file_of(c);
            if (std::abs(fc - fk) > 1) continue;
            if (rc == 1 && std::abs(rc - rk) <= 1 && rc >= rk) fw |= bit(c);
            if (rc == 6 && std::abs(rc - rk) <= 1 && rc <= rk) fb |= bit(c);
            if (rc >= rk && rc - rk <= 2 && (rc - rk <= 1 || rc <= 2)) zw |= bit(c);
            if (rc <= rk && rk - rc <= 2 && (rk - rc <= 1 || rc >= 5)) zb |= bit(c);
        }
        if (fk == 0) {
            if (rk <= 6) zw |= bit(make_square(2, rk)) | bit(make_square(2, rk + 1));
            if (rk >= 1) zb |= bit(make_square(2, rk)) | bit(make_square(2, rk - 1));
        }
        if (fk == 7) {
            if (rk <= 6) zw |= bit(make_square(5, rk)) | bit(make_square(5, rk + 1));
            if (rk >= 1) zb |= bit(make_square(5, rk)) | bit(make_square(5, rk - 1));
        }
        shelter_front[WHITE][k] = fw;
        shelter_front[BLACK][k] = fb;
        shelter_zone[WHITE][k] = zw;
        shelter_zone[BLACK][k] = zb;
    }
    const u64 d2 = bit(11), e2 = bit(12), d7 = bit(51), e7 = bit(52);
    // The shelter front for these king squares loses d2, and the next lines do the same for e2 and
    // for the black squares.
    for (int k : {2, 3, 4}) shelter_front[WHITE][k] &= ~d2;
    for (int k : {3, 4, 5}) shelter_front[WHITE][k] &= ~e2;
    for (int k : {58, 59, 60}) shelter_front[BLACK][k] &= ~d7;
    for (int k : {59, 60, 61}) shelter_front[BLACK][k] &= ~e7;
}

void init_attack_tables() {
    static bool done = false;
    // The static flag makes later calls do nothing, so callers may call this more than once.
    if (done) return;
    done = true;
    init_steps();
    init_rays();
    init_passed_masks();
    init_castle_masks();
    init_margins();
    init_sliders();
    init_square_masks();
}

}  // namespace ostrevan
