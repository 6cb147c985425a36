/*
 * Builds, once at start-up, every lookup table the board code reads: magic-indexed slider attacks,
 * leaper and pawn masks, lines between squares, flank and shelter files, facts about sets of
 * files, and the bit-scan table. init_bitboards fixes the order. The magic tables come first
 * because the empty-board bishop sets are read through bishop_attacks, and both pseudo-attack sets
 * must exist before init_line_tables cuts rays from them.
 */
#include "board/bitboard.h"

#include <cstdio>
#include <cstdlib>

namespace pelmoth {

namespace {

#include "board/magic_multipliers.inc"

// Each square in turn takes a block of 2^bits entries here, bits being the size of its relevant
// mask, so each array must hold the sum of its blocks.
Bitboard rook_table[102400];
Bitboard bishop_table[5248];

const int kRookDirs[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
const int kBishopDirs[4][2] = {{1, 1}, {-1, 1}, {-1, -1}, {1, -1}};

bool on_board(int f, int r) { return f >= 0 && f <= 7 && r >= 0 && r <= 7; }

// Squares along the rays, leaving out the last square before each edge.
Bitboard relevant_mask(int sq, const int (*dirs)[2]) {
    Bitboard m = 0;
    for (int d = 0; d < 4; ++d) {
        int f = file_of(sq) + dirs[d][0], r = rank_of(sq) + dirs[d][1];
        // An edge square is left out because nothing lies beyond it to block; for a rook on a1
        // this keeps a2..a7 and b1..g1, 12 squares.
        while (on_board(f, r) && on_board(f + dirs[d][0], r + dirs[d][1])) {
            m |= square_bb(make_square(f, r));
            f += dirs[d][0];
            r += dirs[d][1];
        }
    }
    return m;
}

Bitboard walk_attacks(int sq, Bitboard occ, const int (*dirs)[2]) {
    Bitboard a = 0;
    for (int d = 0; d < 4; ++d)
        for (int f = file_of(sq) + dirs[d][0], r = rank_of(sq) + dirs[d][1]; on_board(f, r);
             f += dirs[d][0], r += dirs[d][1]) {
            a |= square_bb(make_square(f, r));
            if (occ & square_bb(make_square(f, r))) break;
        }
    return a;
}

void init_slider(int slot, const u64* multipliers, const int (*dirs)[2], Bitboard* table) {
    Bitboard* block = table;
    for (int sq = 0; sq < 64; ++sq) {
        MagicEntry& e = magic_entries[sq][slot];
        const Bitboard mask = relevant_mask(sq, dirs);
        const int bits = popcount(mask);
        e.attacks = block;
        // magic_index keeps the top bits of a 32-bit product, so a shift of 32 minus bits leaves
        // an index below 2^bits.
        e.shift = static_cast<u32>(32 - bits);
        e.maskHigh = static_cast<u32>(mask >> 32);
        e.maskLow = static_cast<u32>(mask);
        e.multiplierHigh = static_cast<u32>(multipliers[sq] >> 32);
        e.multiplierLow = static_cast<u32>(multipliers[sq]);
        // Every subset of the mask is tried; the block is right only if the included multipliers
        // send subsets with different attacks to different indices.
        for (u32 i = 0; i < (1u << bits); ++i) {
            const Bitboard occ = index_to_occupancy(i, mask);
            block[magic_index(e, occ)] = walk_attacks(sq, occ, dirs);
        }
        block += size_t{1} << bits;
    }
}

// Low bits mark the line: 1 rank, 2 file, 4 the df == -dr diagonal, 8 the df == dr diagonal. 0x10
// is added when direction_step gives a negative step, and 0 means equal squares or no line. For
// example, e4 to g6 gives 8 and h1 to a8 gives 4.
u8 direction_code(int a, int b) {
    if (a == b) return 0;
    const int df = file_of(b) - file_of(a), dr = rank_of(b) - rank_of(a);
    if (dr == 0) return df > 0 ? 1 : 0x11;
    if (df == 0) return dr > 0 ? 2 : 0x12;
    if (df == -dr) return dr > 0 ? 4 : 0x14;
    if (df == dr) return dr > 0 ? 8 : 0x18;
    return 0;
}

int direction_step(u8 code) {
    switch (code) {
        case 1: return 1;
        case 0x11: return -1;
        case 2: return 8;
        case 0x12: return -8;
        case 4: return 7;
        case 0x14: return -7;
        case 8: return 9;
        case 0x18: return -9;
        default: return 0;
    }
}

Bitboard steps(int sq, const int (*offsets)[2], int n) {
    Bitboard b = 0;
    for (int i = 0; i < n; ++i) {
        const int f = file_of(sq) + offsets[i][0], r = rank_of(sq) + offsets[i][1];
        if (on_board(f, r)) b |= square_bb(make_square(f, r));
    }
    return b;
}

// For each 8-bit set of files this stores the lowest and highest file (8 when empty) and the
// number of runs of adjacent files less one. It also stores, per file, 1 when that file is two or
// more files outside the span and 0 otherwise, with 2 for the empty set. Files a, c, d, f, g make
// three runs, stored as 2; for files c to e, files a, g and h get 1.
void init_file_set_tables() {
    for (int set = 0; set < 256; ++set) {
        int lo = 8, hi = 8, runs = 0;
        for (int f = 0; f < 8; ++f)
            if (set & (1 << f)) {
                if (lo == 8) lo = f;
                hi = f;
                if (f == 0 || !(set & (1 << (f - 1)))) ++runs;
            }
        lowest_file[set] = static_cast<u8>(lo);
        highest_file[set] = static_cast<u8>(hi);
        pawn_islands_less_one[set] = static_cast<u8>(runs > 0 ? runs - 1 : 0);
        for (int f = 0; f < 8; ++f)
            outside_span[f][set] = static_cast<u8>(set == 0 ? 2 : (f < lo - 1 || f > hi + 1) ? 1 : 0);
    }
}

void init_pawn_and_leaper_tables() {
    static const int knight[8][2] = {{1, 2}, {2, 1}, {2, -1}, {1, -2}, {-1, -2}, {-2, -1}, {-2, 1}, {-1, 2}};
    static const int king[8][2] = {{1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}};
    static const int white_pawn[2][2] = {{-1, 1}, {1, 1}};
    static const int black_pawn[2][2] = {{-1, -1}, {1, -1}};
    for (int sq = 0; sq < 64; ++sq) {
        const int f = file_of(sq), r = rank_of(sq);
        knight_attacks_bb[sq] = steps(sq, knight, 8);
        king_attacks_bb[sq] = steps(sq, king, 8);
        pawn_attacks_bb[WHITE][sq] = steps(sq, white_pawn, 2);
        pawn_attacks_bb[BLACK][sq] = steps(sq, black_pawn, 2);
        front_span_bb[WHITE][sq] = file_bb(f) & ranks_above_bb(r);
        front_span_bb[BLACK][sq] = file_bb(f) & ranks_below_bb(r);
        passed_pawn_mask_bb[WHITE][sq] = file_and_adjacent_bb(f) & ranks_above_bb(r);
        passed_pawn_mask_bb[BLACK][sq] = file_and_adjacent_bb(f) & ranks_below_bb(r);
        // Only squares on the fourth and fifth ranks get their side neighbours; every other square
        // gets an empty set.
        ep_neighbours_bb[sq] = (r == 3 || r == 4) ? adjacent_files_bb(f) & rank_bb(r) : 0;
        Bitboard near = 0;
        for (int rr = r - 2; rr <= r + 2; ++rr)
            if (rr >= 0 && rr <= 7) near |= rank_bb(rr);
        adjacent_near_ranks_bb[sq] = adjacent_files_bb(f) & near;
    }
}

void init_line_tables() {
    for (int a = 0; a < 64; ++a)
        for (int b = 0; b < 64; ++b) {
            const u8 code = direction_code(a, b);
            line_direction[a][b] = code;
            const int df = std::abs(file_of(a) - file_of(b)), dr = std::abs(rank_of(a) - rank_of(b));
            distance[a][b] = static_cast<u8>(df > dr ? df : dr);
            Bitboard between = 0, ray = 0;
            if (code) {
                const int step = direction_step(code);
                // Squares strictly between a and b; adjacent squares and pairs on no line get an
                // empty set, and e4 to g6 gives f5 alone.
                for (int s = a + step; s != b; s += step) between |= square_bb(s);
                // The ray from next to a through b, up to the edge: the pseudo
                // attacks of a cut to b's side of a.
                Bitboard side = ~0ULL;
                if (file_of(b) > file_of(a)) side &= files_east_bb(file_of(a));
                if (file_of(b) < file_of(a)) side &= files_west_bb(file_of(a));
                if (rank_of(b) > rank_of(a)) side &= ranks_above_bb(rank_of(a));
                if (rank_of(b) < rank_of(a)) side &= ranks_below_bb(rank_of(a));
                // For e4 to g6 the side mask keeps files f-h and ranks 5-8, so the ray is f5, g6,
                // h7.
                ray = (is_rook_line(code) ? rook_pseudo_bb[a] : bishop_pseudo_bb[a]) & side;
                if (is_rook_line(code)) ray &= (code & 1) ? rank_bb(rank_of(a)) : file_bb(file_of(a));
            }
            between_bb[a][b] = between;
            // Stored as a complement, so pairs on no line get every square set.
            off_ray_bb[a][b] = ~ray;
        }
}

void init_flank_tables() {
    for (int f = 0; f < 8; ++f) {
        // Each flank is the two files on that side of f, fewer at an edge; [0] keeps ranks 6 and
        // 7, [1] ranks 2 and 3.
        Bitboard west = file_west_bb(f) | (f > 1 ? file_bb(f - 2) : 0);
        Bitboard east = file_east_bb(f) | (f < 6 ? file_bb(f + 2) : 0);
        flank_west_bb[0][f] = west & (rank_bb(5) | rank_bb(6));
        flank_west_bb[1][f] = west & (rank_bb(1) | rank_bb(2));
        flank_east_bb[0][f] = east & (rank_bb(5) | rank_bb(6));
        flank_east_bb[1][f] = east & (rank_bb(1) | rank_bb(2));
    }
    // Three files around each king file, moved inward at the edges: a king on a or b uses a, b, c,
    // and one on g or h uses h, g, f.
    static const int shelter[8][3] = {{0, 1, 2}, {0, 1, 2}, {1, 2, 3}, {2, 3, 4},
                                      {5, 4, 3}, {6, 5, 4}, {7, 6, 5}, {7, 6, 5}};
    for (int f = 0; f < 8; ++f)
        for (int i = 0; i < 3; ++i) shelter_files_bb[f][i] = file_bb(shelter[f][i]);
}

}  // namespace

MagicEntry magic_entries[64][2];
Bitboard ep_neighbours_bb[64];
Bitboard between_bb[64][64];
Bitboard off_ray_bb[64][64];
u8 line_direction[64][64];
u8 distance[64][64];
Bitboard passed_pawn_mask_bb[2][64];
Bitboard front_span_bb[2][64];
Bitboard pawn_attacks_bb[2][64];
Bitboard knight_attacks_bb[64];
Bitboard king_attacks_bb[64];
Bitboard bishop_pseudo_bb[64];
Bitboard rook_pseudo_bb[64];
Bitboard queen_pseudo_bb[64];
Bitboard adjacent_near_ranks_bb[64];
Bitboard flank_west_bb[2][8];
Bitboard flank_east_bb[2][8];
Bitboard shelter_files_bb[8][3];
u8 lowest_file[256];
u8 highest_file[256];
u8 outside_span[8][256];
u8 pawn_islands_less_one[256];
i32 bit_scan_table[64];

// Bit n of index picks the n-th lowest square of mask, so indices 0 to 2^popcount-1 list every
// subset once; with mask {a2, a3, a4}, index 5 gives {a2, a4}.
Bitboard index_to_occupancy(u32 index, Bitboard mask) {
    Bitboard occ = 0;
    for (int n = 0; mask; ++n, mask = pop_lsb(mask))
        if (index & (1u << n)) occ |= mask & (0 - mask);
    return occ;
}

void init_magics() {
    init_slider(1, bishop_multipliers, kBishopDirs, bishop_table);
    init_slider(0, rook_multipliers, kRookDirs, rook_table);
}

void init_bitboards() {
    for (int n = 0; n < 64; ++n) {
        // Fills the table with the same fold and product that lsb uses, so lsb of square n returns
        // n. x ^ (x - 1) keeps only the bits up to the lowest, so lsb of any set depends on its
        // lowest member alone.
        const Bitboard y = square_bb(n) ^ (square_bb(n) - 1);
        const u32 f = static_cast<u32>(y) ^ static_cast<u32>(y >> 32);
        bit_scan_table[(f * 0x783A9B23u) >> 26] = n;
    }
    init_magics();
    for (int sq = 0; sq < 64; ++sq) {
        bishop_pseudo_bb[sq] = bishop_attacks(sq, 0);
        // The rank and file through sq, with sq itself cancelled by the xor.
        rook_pseudo_bb[sq] = rank_bb(rank_of(sq)) ^ file_bb(file_of(sq));
        queen_pseudo_bb[sq] = bishop_pseudo_bb[sq] | rook_pseudo_bb[sq];
    }
    init_pawn_and_leaper_tables();
    init_line_tables();
    init_flank_tables();
    init_file_set_tables();
}

void print_bitboard(Bitboard bb) {
    // Rank 8 is printed first and file a leftmost, one 0 or 1 per square.
    for (int r = 7; r >= 0; --r) {
        char line[10];
        for (int f = 0; f < 8; ++f) line[f] = (bb & square_bb(make_square(f, r))) ? '1' : '0';
        line[8] = '\n';
        line[9] = 0;
        std::fputs(line, stdout);
    }
}

}  // namespace pelmoth
