/*
 * Fills the constant board tables: step attacks, rays, between-sets, king file zones, and per-line
 * slider lists with their bitboards, indexed by a multiplied occupancy. Both builders use the
 * shared slide helper. attack_tables_init must run before any lookup, because line_index reads
 * line_mask.
 */
#include "geometry.h"

namespace tavrel {

u64 knight_attacks[64];
u64 king_attacks[64];
u64 diagonal_rays[64];
u64 orthogonal_rays[64];
u64 queen_rays[64];
u64 between[64][64];
u64 line_mask[4][64];
const u64 line_multiplier[4][64] = {
#include "line_multipliers.inc"
};
u8 line_lists[4][64][64][8];
u64 line_attacks[4][64][64];
u64 king_file_zone[64];

namespace {

// (file, rank) step of each line, in line order.
const int LINE_STEP[4][2] = {{1, 1}, {1, -1}, {0, 1}, {1, 0}};

bool on_board(int f, int r) { return f >= 0 && f < 8 && r >= 0 && r < 8; }

// The squares a slider on `sq` reaches along one line under `occ`, both ways,
// up to and including the first occupied square.
u64 slide(int sq, int line, u64 occ) {
    // Each direction walks outward from sq and stops after adding the first occupied square, so
    // blockers are included; with occ 0 the mask runs to the board edge.
    u64 m = 0;
    for (int dir = -1; dir <= 1; dir += 2) {
        int df = dir * LINE_STEP[line][0], dr = dir * LINE_STEP[line][1];
        for (int f = sq % 8 + df, r = sq / 8 + dr; on_board(f, r); f += df, r += dr) {
            m |= bit(r * 8 + f);
            if (occ & bit(r * 8 + f)) break;
        }
    }
    return m;
}

void build_line_tables() {
    for (int line = 0; line < 4; ++line) {
        for (int sq = 0; sq < 64; ++sq) {
            u64 mask = slide(sq, line, 0);
            line_mask[line][sq] = mask;
            u64 sub = 0;
            do {  // every occupancy of the mask
                u64 reach = slide(sq, line, sub);
                int idx = line_index(line, sq, sub);
                u8* list = line_lists[line][sq][idx];
                list[0] = 0;
                // Squares come out in ascending order because each step takes the lowest set bit;
                // list[0] ends as the count.
                for (u64 b = reach; b; b &= b - 1) list[1 + list[0]++] = static_cast<u8>(bit_scan_forward(b));
                line_attacks[line][sq][idx] = reach;
                // Carry-rippler step: from 0, sub = (sub - mask) & mask visits every subset of
                // mask and wraps back to 0 after the last, which ends the loop.
                sub = (sub - mask) & mask;
            } while (sub);
        }
    }
}

void build_step_tables() {
    const int knight[8][2] = {{1, 2}, {2, 1}, {2, -1}, {1, -2}, {-1, -2}, {-2, -1}, {-2, 1}, {-1, 2}};
    for (int sq = 0; sq < 64; ++sq) {
        int f = sq % 8, r = sq / 8;
        knight_attacks[sq] = king_attacks[sq] = 0;
        for (auto& d : knight)
            if (on_board(f + d[0], r + d[1])) knight_attacks[sq] |= bit((r + d[1]) * 8 + f + d[0]);
        for (int df = -1; df <= 1; ++df)
            for (int dr = -1; dr <= 1; ++dr)
                if ((df || dr) && on_board(f + df, r + dr)) king_attacks[sq] |= bit((r + dr) * 8 + f + df);
        diagonal_rays[sq] = slide(sq, LINE_DIAG_A1H8, 0) | slide(sq, LINE_DIAG_A8H1, 0) | bit(sq);
        orthogonal_rays[sq] = slide(sq, LINE_FILE, 0) | slide(sq, LINE_RANK, 0) | bit(sq);
        queen_rays[sq] = diagonal_rays[sq] | orthogonal_rays[sq];
        // Always three files: a king on a rook file keeps the c- or f-file in its zone.
        const int centre = f < 1 ? 1 : f > 6 ? 6 : f;
        // Shifting the a-file mask by n moves it n files toward h; e.g. f = 7 clamps centre to 6,
        // giving files f, g and h.
        king_file_zone[sq] = (FILE_A << (centre - 1)) | (FILE_A << centre) | (FILE_A << (centre + 1));
    }
    for (int a = 0; a < 64; ++a) {
        for (int b = 0; b < 64; ++b) {
            between[a][b] = 0;
            int df = b % 8 - a % 8, dr = b / 8 - a / 8;
            // Only pairs on a shared rank, file or diagonal get a between-set; the same square and
            // unaligned pairs stay empty.
            if (a == b || !(df == 0 || dr == 0 || df == dr || df == -dr)) continue;
            int sf = (df > 0) - (df < 0), sr = (dr > 0) - (dr < 0);
            // Steps from a toward b, leaving out both ends; e.g. a=0, b=18 gives df=dr=2, sf=sr=1,
            // one step onto square 9, so the set holds only that square.
            for (int f = a % 8 + sf, r = a / 8 + sr; r * 8 + f != b; f += sf, r += sr) between[a][b] |= bit(r * 8 + f);
        }
    }
}

}  // namespace

void attack_tables_init() {
    build_step_tables();
    build_line_tables();
}

}  // namespace tavrel
