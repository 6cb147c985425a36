// Square-set tables, the magic lookup against plain ray walks, and the bit scan.
#include <cstdio>
#include <string>

#include "board/bitboard.h"
#include "pelmoth_test_util.h"

namespace pelmoth_test {
namespace {

// Finds the reference attack set by stepping out from s in four directions, with the file from s %
// 8 and the rank from s / 8, adding each square and stopping after the first occupied one, so a
// blocker is itself attacked.
Bitboard walk(int s, Bitboard occ, bool rook) {
    static const int kRook[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    static const int kBishop[4][2] = {{1, 1}, {-1, 1}, {-1, -1}, {1, -1}};
    const int (*dirs)[2] = rook ? kRook : kBishop;
    Bitboard a = 0;
    for (int d = 0; d < 4; ++d)
        for (int f = s % 8 + dirs[d][0], r = s / 8 + dirs[d][1]; f >= 0 && f < 8 && r >= 0 && r < 8;
             f += dirs[d][0], r += dirs[d][1]) {
            a |= Bitboard{1} << (r * 8 + f);
            if (occ & (Bitboard{1} << (r * 8 + f))) break;
        }
    return a;
}

// Every occupancy of every relevant mask, and random full-board occupancies,
// give the walked attack set: the committed multipliers have no harmful clash.
TEST(Magics, CommittedMultipliersMatchRayWalks) {
    init_tables();
    for (int s = 0; s < 64; ++s)
        for (int slot = 0; slot < 2; ++slot) {
            const MagicEntry& e = magic_entries[s][slot];
            // The mask is stored as two 32-bit halves and joined here into one 64-bit set.
            const Bitboard mask = Bitboard{e.maskHigh} << 32 | e.maskLow;
            const int bits = popcount(mask);
            // Shifts are counted against 32, so 32 - shift is the number of relevant squares and
            // the square's block holds 2^bits entries.
            ASSERT_EQ(e.shift, 32u - static_cast<u32>(bits));
            // Each index from 0 to 2^bits - 1 maps to a different subset of the mask, so the loop
            // tries every blocker arrangement the lookup can see.
            for (u32 i = 0; i < (1u << bits); ++i) {
                const Bitboard occ = index_to_occupancy(i, mask);
                const Bitboard got = slot == 0 ? rook_attacks(s, occ) : bishop_attacks(s, occ);
                ASSERT_EQ(got, walk(s, occ, slot == 0)) << "square " << s << " slot " << slot;
            }
        }
    Bitboard x = 0x9E3779B97F4A7C15ULL;
    for (int n = 0; n < 20000; ++n) {
        x ^= x << 13, x ^= x >> 7, x ^= x << 17;
        // Shifting and ANDing the xorshift state thins the occupancy, and the same state picks the
        // square, so whole-board occupancies with blockers outside the mask are tried too.
        const Bitboard occ = x & (x >> 3);
        const int s = static_cast<int>(x % 64);
        ASSERT_EQ(rook_attacks(s, occ), walk(s, occ, true));
        ASSERT_EQ(bishop_attacks(s, occ), walk(s, occ, false));
    }
}

TEST(Magics, PublishedMultipliersAndBlockSizes) {
    init_tables();
    struct Row {
        int square;
        u64 rook, bishop;
    };
    const Row rows[] = {{0, 0x0402120420080020ULL, 0x3821461001091881ULL},
                        {1, 0x8010200800400050ULL, 0x80C0800A0C2A0808ULL},
                        {27, 0x0088110400033001ULL, 0x2210100200240100ULL},
                        {63, 0x0400408101400027ULL, 0x01310121002220C1ULL}};
    for (const Row& r : rows) {
        const MagicEntry& rook = magic_entries[r.square][0];
        const MagicEntry& bishop = magic_entries[r.square][1];
        // Each multiplier is kept as two 32-bit halves, and joining them must give the 64-bit
        // values in the rows.
        EXPECT_EQ(u64{rook.multiplierHigh} << 32 | rook.multiplierLow, r.rook);
        EXPECT_EQ(u64{bishop.multiplierHigh} << 32 | bishop.multiplierLow, r.bishop);
    }
    // Relevant squares: rook a1 12, d4 10; bishop a1 6, d4 9. The blocks follow
    // each other, summing to 102400 and 5248 entries.
    EXPECT_EQ(magic_entries[0][0].shift, 20u);
    // Rook d4's shift of 22 leaves 10 bits, bishop a1's 26 leaves 6 and bishop d4's 23 leaves 9,
    // matching the counts above.
    EXPECT_EQ(magic_entries[27][0].shift, 22u);
    EXPECT_EQ(magic_entries[0][1].shift, 26u);
    EXPECT_EQ(magic_entries[27][1].shift, 23u);
    size_t rookTotal = 0, bishopTotal = 0;
    for (int s = 0; s < 64; ++s) {
        // Summing 2^(32 - shift) over the squares gives each piece's total block size.
        rookTotal += size_t{1} << (32 - magic_entries[s][0].shift);
        bishopTotal += size_t{1} << (32 - magic_entries[s][1].shift);
    }
    EXPECT_EQ(rookTotal, 102400u);
    EXPECT_EQ(bishopTotal, 5248u);
    // The rook blocks follow one another from square 0 to square 63 in one array, so h8's block, a
    // corner with 4096 entries, starts 4096 before the end of the 102400.
    EXPECT_EQ(magic_entries[63][0].attacks - magic_entries[0][0].attacks, 102400 - 4096);
}

TEST(Bitboards, SliderEdgeCases) {
    init_tables();
    // On an empty board a corner rook sees its whole file and rank, 7 + 7 = 14 squares.
    EXPECT_EQ(popcount(rook_attacks(sq("a1"), 0)), 14);
    EXPECT_EQ(rook_attacks(sq("a1"), squares({"a3", "c1"})), squares({"a2", "a3", "b1", "c1"}));
    // Blockers outside the relevant mask change nothing.
    EXPECT_EQ(bishop_attacks(sq("d4"), squares({"a1", "h8"})), bishop_attacks(sq("d4"), 0));
    // f6 and b2 stop two diagonals and are themselves included, while the other two diagonals run
    // to the edge at a7 and g1.
    EXPECT_EQ(bishop_attacks(sq("d4"), squares({"f6", "b2"})),
              squares({"e5", "f6", "c3", "b2", "c5", "b6", "a7", "e3", "f2", "g1"}));
    EXPECT_EQ(index_to_occupancy(0, squares({"b1", "c1"})), 0u);
    EXPECT_EQ(index_to_occupancy(3, squares({"b1", "c1"})), squares({"b1", "c1"}));
    // Bit 0 of the index goes to the lowest mask square, b1, and bit 1 goes to c1, so index 2
    // gives c1 alone and index 3 gives both.
    EXPECT_EQ(index_to_occupancy(2, squares({"b1", "c1"})), squares({"c1"}));
}

TEST(Bitboards, BitScanCoversEverySquare) {
    init_tables();
    bool seen[64] = {};
    for (int i = 0; i < 64; ++i) {
        // Every entry lies in 0..63 and all 64 values appear, so the table is a permutation of the
        // squares with no repeats.
        ASSERT_GE(bit_scan_table[i], 0);
        ASSERT_LT(bit_scan_table[i], 64);
        seen[bit_scan_table[i]] = true;
    }
    for (bool s : seen) EXPECT_TRUE(s);
    EXPECT_EQ(lsb(square_bb(63)), 63);
    EXPECT_EQ(lsb(square_bb(0)), 0);
    EXPECT_EQ(lsb(squares({"h8", "c5"})), sq("c5"));
    // h1 is square 7 and a8 is square 56, so the lowest set bit gives 7.
    EXPECT_EQ(lsb(squares({"h1", "a8"})), 7);
    // pop_lsb returns the set without its lowest square: dropping a1 leaves h8.
    EXPECT_EQ(pop_lsb(squares({"a1", "h8"})), square_bb(63));
}

TEST(Bitboards, LineTables) {
    init_tables();
    EXPECT_EQ(between_bb[sq("a1")][sq("h8")], squares({"b2", "c3", "d4", "e5", "f6", "g7"}));
    EXPECT_EQ(between_bb[sq("a1")][sq("b3")], 0u);
    EXPECT_EQ(between_bb[sq("a1")][sq("a2")], 0u);
    EXPECT_EQ(between_bb[sq("h1")][sq("a1")], squares({"b1", "c1", "d1", "e1", "f1", "g1"}));
    const Bitboard offRay = off_ray_bb[sq("a1")][sq("c3")];
    // For a1 and c3 the set drops the diagonal beyond a1 from b2 to h8, 7 squares, leaving 57.
    EXPECT_EQ(offRay & squares({"b2", "c3", "d4", "e5", "f6", "g7", "h8"}), 0u);
    EXPECT_EQ(popcount(offRay), 57);
    // Squares on no common line drop nothing, so the result is all ones.
    EXPECT_EQ(off_ray_bb[sq("a1")][sq("b3")], ~0ULL);
    // From e8 toward e2 the dropped squares run from e7 down to the edge at e1, past e2 itself.
    EXPECT_EQ(~off_ray_bb[sq("e8")][sq("e2")], squares({"e7", "e6", "e5", "e4", "e3", "e2", "e1"}));
    EXPECT_EQ(line_direction[sq("e1")][sq("e8")], 2);
    // In the three pairs shown, reversing the pair adds 0x10 to the code, and a square paired with
    // itself or squares on no common line give 0.
    EXPECT_EQ(line_direction[sq("e8")][sq("e1")], 0x12);
    EXPECT_EQ(line_direction[sq("h1")][sq("a8")], 4);
    EXPECT_EQ(line_direction[sq("a8")][sq("h1")], 0x14);
    EXPECT_EQ(line_direction[sq("a1")][sq("h8")], 8);
    EXPECT_EQ(line_direction[sq("h1")][sq("a1")], 0x11);
    EXPECT_EQ(line_direction[sq("a1")][sq("a1")], 0);
    EXPECT_EQ(line_direction[sq("a1")][sq("b3")], 0);
    EXPECT_EQ(distance[sq("a1")][sq("h8")], 7);
    // The distance is the larger of the file and rank differences: e4 to f6 is one file and two
    // ranks, so 2.
    EXPECT_EQ(distance[sq("e4")][sq("f6")], 2);
}

TEST(Bitboards, PawnAndNeighbourTables) {
    init_tables();
    EXPECT_EQ(ep_neighbours_bb[sq("e4")], squares({"d4", "f4"}));
    EXPECT_EQ(ep_neighbours_bb[sq("a5")], squares({"b5"}));
    EXPECT_EQ(ep_neighbours_bb[sq("h4")], squares({"g4"}));
    // Of the squares tested, only those on the fourth and fifth ranks have en passant neighbours;
    // e2 has none, and edge files have only one.
    EXPECT_EQ(ep_neighbours_bb[sq("e2")], 0u);
    EXPECT_EQ(pawn_attacks_bb[WHITE][sq("a2")], squares({"b3"}));
    EXPECT_EQ(pawn_attacks_bb[WHITE][sq("h2")], squares({"g3"}));
    EXPECT_EQ(pawn_attacks_bb[BLACK][sq("e7")], squares({"d6", "f6"}));
    EXPECT_EQ(pawn_attacks_bb[WHITE][sq("e8")], 0u);
    EXPECT_EQ(knight_attacks_bb[sq("a1")], squares({"b3", "c2"}));
    EXPECT_EQ(popcount(knight_attacks_bb[sq("d4")]), 8);
    EXPECT_EQ(king_attacks_bb[sq("h8")], squares({"g8", "g7", "h7"}));
    EXPECT_EQ(passed_pawn_mask_bb[WHITE][sq("a6")], squares({"a7", "a8", "b7", "b8"}));
    EXPECT_EQ(passed_pawn_mask_bb[BLACK][sq("h3")], squares({"h2", "h1", "g2", "g1"}));
    EXPECT_EQ(front_span_bb[WHITE][sq("e8")], 0u);
    EXPECT_EQ(front_span_bb[BLACK][sq("e3")], squares({"e2", "e1"}));
    EXPECT_EQ(adjacent_near_ranks_bb[sq("a1")], squares({"b1", "b2", "b3"}));
    EXPECT_EQ(flank_west_bb[0][1], squares({"a6", "a7"}));
    EXPECT_EQ(flank_east_bb[1][5], squares({"g2", "g3", "h2", "h3"}));
    EXPECT_EQ(flank_west_bb[1][0], 0u);
    EXPECT_EQ(shelter_files_bb[4][0], file_bb(5));
    EXPECT_EQ(shelter_files_bb[7][0], file_bb(7));
    EXPECT_EQ(shelter_files_bb[0][2], file_bb(2));
}

// The attacks of a whole set of pawns at once: edge pawns do not wrap onto the
// other side of the board (an a-pawn attacks only the b-file, an h-pawn only
// the g-file), and pawns on the last rank attack nothing.
TEST(Bitboards, PawnSetAttacks) {
    // d7 attacks onto rank 8, so c8 and e8 are included; only pawns standing on the last rank
    // attack nothing.
    EXPECT_EQ(pawn_attacks_of(WHITE, squares({"a2", "h2", "d7"})), squares({"b3", "g3", "c8", "e8"}));
    EXPECT_EQ(pawn_attacks_of(BLACK, squares({"a7", "h7", "e2"})), squares({"b6", "g6", "d1", "f1"}));
    EXPECT_EQ(pawn_attacks_of(WHITE, squares({"h4", "a5"})), squares({"g5", "b6"}));
    EXPECT_EQ(pawn_attacks_of(BLACK, squares({"a5", "h4"})), squares({"b4", "g3"}));
    // Overlapping attacks merge: c4 and e4 share d5, which gives three squares.
    EXPECT_EQ(pawn_attacks_of(WHITE, squares({"c4", "e4"})), squares({"b5", "d5", "f5"}));
    EXPECT_EQ(pawn_attacks_of(WHITE, rank_bb(7)), 0u);
    EXPECT_EQ(pawn_attacks_of(BLACK, rank_bb(0)), 0u);
}

TEST(Bitboards, FileSetTables) {
    init_tables();
    // File sets are 8-bit masks with bit f standing for file f, and the empty set reports 8 as
    // both its lowest and its highest file.
    EXPECT_EQ(lowest_file[0], 8);
    EXPECT_EQ(highest_file[0], 8);
    // 0x80 holds only file h, giving 7, and 0x81 holds a and h, so its highest file is also 7.
    EXPECT_EQ(lowest_file[0x80], 7);
    EXPECT_EQ(highest_file[0x81], 7);
    // With no files in the set, every file reads 2.
    for (int f = 0; f < 8; ++f) EXPECT_EQ(outside_span[f][0], 2);
    const int cd = 0x0C;  // files c and d
    const int expected[8] = {1, 0, 0, 0, 0, 1, 1, 1};
    for (int f = 0; f < 8; ++f) EXPECT_EQ(outside_span[f][cd], expected[f]) << f;
    // 0x55 holds a, c, e and g, four islands, so 3; a single file and the empty set both give 0.
    EXPECT_EQ(pawn_islands_less_one[0x0B], 1);  // a, b, d
    EXPECT_EQ(pawn_islands_less_one[0x10], 0);
    EXPECT_EQ(pawn_islands_less_one[0x55], 3);
    EXPECT_EQ(pawn_islands_less_one[0], 0);
}

TEST(Bitboards, PrintBitboard) {
    init_tables();
    // Flushing first keeps earlier buffered output out of the capture.
    std::fflush(stdout);
    testing::internal::CaptureStdout();
    print_bitboard(square_bb(0));
    const std::string out = testing::internal::GetCapturedStdout();
    // Rank 8 prints first and file a is at the left of each line, so square 0 is the first
    // character of the last line.
    EXPECT_EQ(out, "00000000\n00000000\n00000000\n00000000\n00000000\n00000000\n00000000\n10000000\n");
}

}  // namespace
}  // namespace pelmoth_test
