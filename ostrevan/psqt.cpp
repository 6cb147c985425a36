/*
 * Builds the piece-square tables and the king-danger table once, from small file-and-rank data.
 * Each value is worked out for white from files a to d, folded onto e to h by half_file, then
 * copied to black at sq ^ 56, so both colours read equal values on mirrored squares. Some tables
 * add a file term to a rank term (parts), while others are full rank-by-file grids (full). Both
 * global arrays hold zeros until init_piece_square_tables runs, so it must run before any lookup.
 */
#include "psqt.h"

namespace ostrevan {

psq_value pst[2][8][64];
i32 king_danger[2][64];

namespace {

// Files a to d; e to h mirror them.
struct file_rank_parts {
    int f[4];
    int r[8];
};
const file_rank_parts pawn_end = {{-4, -5, -7, -8}, {0, -2, -3, 1, 4, 7, 1, 0}};
const file_rank_parts knight_mid = {{-37, -20, -9, -6}, {-19, 2, 17, 27, 31, 30, 22, 0}};
const file_rank_parts rook_mid = {{-2, 1, 4, 7}, {0, 0, 0, 0, 0, 0, 0, 0}};
const file_rank_parts king_mid = {{9, 13, -17, -37}, {20, 17, 12, 8, 4, 0, 0, 0}};

// Full tables by rank (1 to 8) and file (a to d).
using full_table = int[8][4];
const full_table pawn_mid = {{-15, -7, -2, 3}, {-19, -9, -4, 1}, {-19, -9, -2, 4}, {-18, -8, 0, 8},
                             {-17, -7, 1, 9},  {-15, -5, 2, 8},  {-16, -6, -1, 4}, {-15, -7, -2, 3}};
const full_table knight_end = {{-25, -17, -13, -10}, {-18, -8, -4, -1}, {-14, -4, 2, 4}, {-10, 0, 5, 9},
                               {-8, 2, 7, 11},       {-7, 3, 9, 11},    {-11, -1, 3, 6}, {-20, -12, -8, -5}};
const full_table bishop_mid = {{-7, -8, -11, -13}, {-1, 5, 2, 0}, {-4, 2, 9, 8}, {-6, 0, 8, 17},
                               {-6, 0, 8, 17},     {-4, 2, 9, 8}, {-1, 5, 2, 0}, {-1, -2, -5, -7}};
const full_table bishop_end = {{0, 0, -1, -1}, {0, 3, 1, 2}, {-1, 1, 6, 4}, {-1, 2, 4, 8},
                               {-1, 2, 4, 8},  {-1, 1, 6, 4}, {0, 3, 1, 2}, {0, 0, -1, -1}};
const full_table queen_mid = {{-15, -11, -10, -7}, {-7, 0, 1, 2}, {-7, 0, 4, 5}, {-5, 0, 4, 10},
                              {-5, 0, 4, 10},      {-7, 0, 4, 5}, {-7, 0, 1, 2}, {-9, -5, -4, -1}};
const full_table queen_end = {{-14, -8, -6, -4}, {-8, -2, 0, 3}, {-6, 0, 4, 7}, {-4, 3, 7, 11},
                              {-4, 3, 7, 11},    {-6, 0, 4, 7},  {-8, -2, 0, 3}, {-14, -8, -6, -4}};
const full_table king_end = {{-74, -53, -36, -30}, {-42, -17, -5, 1},  {-30, -10, 5, 11}, {-24, -4, 11, 20},
                             {-20, 0, 15, 24},     {-25, -5, 10, 16},  {-37, -12, 0, 6},  {-55, -34, -17, -11}};

// Folds files 4 to 7 onto 3 to 0, so file 5 reads index 2 and file 7 reads index 0.
int half_file(int sq) { return file_of(sq) < 4 ? file_of(sq) : 7 - file_of(sq); }
// Example: knight_mid on file 6, rank 4 gives f[1] + r[4] = -20 + 31 = 11.
int parts(const file_rank_parts& p, int sq) { return p.f[half_file(sq)] + p.r[rank_of(sq)]; }
// Rows are ranks and columns are folded files: pawn_mid on file 4, rank 3 reads t[3][3] = 8.
int full(const full_table& t, int sq) { return t[rank_of(sq)][half_file(sq)]; }

}  // namespace

void init_piece_square_tables() {
    for (int sq = 0; sq < 64; ++sq) {
        // Zero-initialised, so any kind slot not assigned below stores {0, 0}.
        psq_value w[8] = {};
        w[PAWN] = {full(pawn_mid, sq), parts(pawn_end, sq)};
        w[KNIGHT] = {parts(knight_mid, sq), full(knight_end, sq)};
        w[BISHOP] = {full(bishop_mid, sq), full(bishop_end, sq)};
        // The rook's endgame term is 0 on every square.
        w[ROOK] = {parts(rook_mid, sq), 0};
        w[QUEEN] = {full(queen_mid, sq), full(queen_end, sq)};
        w[KING] = {parts(king_mid, sq), full(king_end, sq)};
        for (int k = 0; k < 8; ++k) {
            pst[WHITE][k][sq] = w[k];
            // sq ^ 56 keeps the low three bits and flips the high three, so square 8 maps to 48.
            pst[BLACK][k][sq ^ 56] = w[k];
        }
    }
    static const int danger_file[8] = {1, 0, 2, 4, 4, 2, 0, 1};
    static const int danger_rank[8] = {0, 1, 3, 4, 5, 6, 7, 8};
    for (int sq = 0; sq < 64; ++sq) {
        // The sum runs from 0 (file 1, rank 0) to 12 (file 3 or 4, rank 7); for example, file 3,
        // rank 2 gives 4 + 3 = 7.
        king_danger[WHITE][sq] = danger_file[file_of(sq)] + danger_rank[rank_of(sq)];
        king_danger[BLACK][sq ^ 56] = king_danger[WHITE][sq];
    }
}

}  // namespace ostrevan
