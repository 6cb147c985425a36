// The constant square tables: steps, lines, slider lookups, masks and the
// pruning tables, checked at the board's edges and corners.
#include "ostrevan_test_util.h"

#include "tables.h"

namespace {

using namespace ostrevan_test;

// Builds a square set from algebraic names, taking the file from the letter and the rank from the
// digit; names are not checked, so each must be a letter a-h followed by a digit 1-8.
u64 squares(std::initializer_list<const char*> names) {
    u64 b = 0;
    for (const char* n : names) b |= bit(make_square(n[0] - 'a', n[1] - '1'));
    return b;
}
// Uses the same square arithmetic as squares() for one name, giving the index make_square()
// returns, so table rows can be addressed by name.
int sq(const char* n) { return make_square(n[0] - 'a', n[1] - '1'); }

TEST(Tables, StepSetsAtTheEdges) {
    init_tables();
    EXPECT_EQ(knight_steps[sq("a1")], squares({"b3", "c2"}));
    EXPECT_EQ(knight_steps[sq("h8")], squares({"g6", "f7"}));
    EXPECT_EQ(king_steps[sq("a1")], squares({"a2", "b1", "b2"}));
    EXPECT_EQ(king_steps[sq("h5")], squares({"g4", "g5", "g6", "h4", "h6"}));
    EXPECT_EQ(pawn_attacks[sq("a2")][WHITE], squares({"b3"}));
    EXPECT_EQ(pawn_attacks[sq("h7")][BLACK], squares({"g6"}));
    // A white pawn on the last rank and a black pawn on the first have nowhere to push, so these
    // rows are empty rather than wrapping off the board.
    EXPECT_EQ(pawn_push[sq("h8")][WHITE], 0u);
    EXPECT_EQ(pawn_push[sq("a1")][BLACK], 0u);
    EXPECT_EQ(pawn_double_push[sq("e2")][WHITE], squares({"e4"}));
}

TEST(Tables, BetweenAndDirections) {
    init_tables();
    EXPECT_EQ(between[sq("a1")][sq("h8")], squares({"b2", "c3", "d4", "e5", "f6", "g7"}));
    EXPECT_EQ(between[sq("h1")][sq("a1")], squares({"b1", "c1", "d1", "e1", "f1", "g1"}));
    // Adjacent squares, squares on no common line (a1 and b3 are a knight step apart) and a square
    // paired with itself all give the empty set.
    EXPECT_EQ(between[sq("e4")][sq("e5")], 0u);
    EXPECT_EQ(between[sq("a1")][sq("b3")], 0u);
    EXPECT_EQ(between[sq("d4")][sq("d4")], 0u);
    EXPECT_EQ(direction_of[sq("a1")][sq("h8")], 4);
    EXPECT_EQ(direction_of[sq("e4")][sq("a4")], 1);
    EXPECT_EQ(direction_of[sq("a1")][sq("b3")], 8);
    EXPECT_EQ(direction_of[sq("h1")][sq("a8")], 2);
}

TEST(Tables, SliderLookupsAgreeWithWalkedRays) {
    init_tables();
    rng r(12345);
    for (int s = 0; s < 64; ++s)
        for (int i = 0; i < 200; ++i) {
            // ANDing two random 64-bit words sets each bit with a chance of about one quarter, so
            // the boards are sparse enough that rays often run several squares before meeting a
            // blocker.
            const u64 occ = (u64(r.next()) << 32 | r.next()) & (u64(r.next()) << 32 | r.next());
            ASSERT_EQ(rook_attacks(s, occ), walk_slider_attacks(s, occ, true)) << s;
            ASSERT_EQ(bishop_attacks(s, occ), walk_slider_attacks(s, occ, false)) << s;
        }
}

// The committed multipliers are the ones in use: none needed replacing. (A
// CTest test checks that the generator still makes exactly the committed file.)
TEST(Tables, CommittedMultipliersAreInUse) {
    init_tables();
    static const u64 committed[2][64] =
#include "slider_multipliers.inc"
        ;
    for (int s = 0; s < 64; ++s) {
        EXPECT_EQ(bishop_magic[s].magic, committed[0][s]) << s;
        EXPECT_EQ(rook_magic[s].magic, committed[1][s]) << s;
    }
}

TEST(Tables, SliderShiftsAndOffsets) {
    init_tables();
    // The shift leaves 64 - shift index bits: 52 gives a corner rook 12 bits and 4096 entries, and
    // 54 gives e4 10 bits.
    EXPECT_EQ(rook_magic[sq("a1")].shift, 52u);
    EXPECT_EQ(rook_magic[sq("h8")].shift, 52u);
    EXPECT_EQ(rook_magic[sq("d1")].shift, 53u);
    EXPECT_EQ(rook_magic[sq("a5")].shift, 53u);
    EXPECT_EQ(rook_magic[sq("e4")].shift, 54u);
    EXPECT_EQ(bishop_magic[sq("a1")].shift, 58u);
    EXPECT_EQ(bishop_magic[sq("e5")].shift, 55u);
    EXPECT_EQ(bishop_magic[sq("c6")].shift, 57u);
    EXPECT_EQ(bishop_magic[sq("b2")].shift, 59u);
    // Blocks are laid out back to back: a1's bishop block has 2^(64-58) = 64 entries, so b1 starts
    // at 64, and b1's 2^5 = 32 entries put c1 at 96.
    EXPECT_EQ(bishop_magic[sq("a1")].offset, 0u);
    EXPECT_EQ(bishop_magic[sq("b1")].offset, 64u);
    EXPECT_EQ(bishop_magic[sq("c1")].offset, 96u);
    // The bishop blocks come first, so the rook blocks start at 5248, and a1's 4096 rook entries
    // put b1 at 9344.
    EXPECT_EQ(rook_magic[sq("a1")].offset, 5248u);
    EXPECT_EQ(rook_magic[sq("b1")].offset, 9344u);
    // The last rook block ends exactly at SLIDER_TABLE_SIZE, so the blocks fill the shared table
    // with no gap and no overrun.
    EXPECT_EQ(rook_magic[63].offset + (1u << (64 - rook_magic[63].shift)), u32(SLIDER_TABLE_SIZE));
}

TEST(Tables, CastleMasks) {
    init_tables();
    // Only the corner and king squares in the list expect a value below 15; d4 and b1 stand for
    // squares that keep it at 15.
    const std::pair<const char*, int> cases[] = {{"a1", 13}, {"e1", 12}, {"h1", 14}, {"a8", 7},
                                                 {"e8", 3},  {"h8", 11}, {"d4", 15}, {"b1", 15}};
    for (const auto& [name, mask] : cases) EXPECT_EQ(castle_mask[sq(name)], mask) << name;
}

TEST(Tables, PassedAndShelterMasks) {
    init_tables();
    EXPECT_EQ(passed_mask[WHITE][sq("e4")], squares({"d5", "e5", "f5", "d6", "e6", "f6", "d7", "e7", "f7", "d8", "e8", "f8"}));
    // For Black the mask runs toward rank 1, and from a3 on the edge it covers only the a and b
    // files.
    EXPECT_EQ(passed_mask[BLACK][sq("a3")], squares({"a2", "b2", "a1", "b1"}));
    // Squares on a pawn's own first rank give empty masks in both cases shown.
    EXPECT_EQ(passed_mask[WHITE][sq("h1")], 0u);
    EXPECT_EQ(passed_mask[BLACK][sq("c8")], 0u);
    EXPECT_EQ(shelter_front[WHITE][sq("g1")], squares({"f2", "g2", "h2"}));
    // From e1 the front shelter holds only f2, and from d8 only c7, while g1 takes all three
    // files; g3, off the back rank, gives nothing.
    EXPECT_EQ(shelter_front[WHITE][sq("e1")], squares({"f2"}));
    EXPECT_EQ(shelter_front[BLACK][sq("d8")], squares({"c7"}));
    EXPECT_EQ(shelter_front[WHITE][sq("g3")], 0u);
    EXPECT_EQ(shelter_zone[WHITE][sq("g1")], squares({"f1", "g1", "h1", "f2", "g2", "h2", "f3", "g3", "h3"}));
    // At the corners the zone holds eight squares instead of nine: the a1 zone adds c1 and c2 but
    // not c3.
    EXPECT_EQ(shelter_zone[WHITE][sq("a1")], squares({"a1", "b1", "a2", "b2", "a3", "b3", "c1", "c2"}));
    EXPECT_EQ(shelter_zone[BLACK][sq("h8")], squares({"g8", "h8", "g7", "h7", "g6", "h6", "f8", "f7"}));
}

TEST(Tables, FutilityMarginsAndReductions) {
    init_tables();
    EXPECT_EQ(futility_margin[0][0], 20);
    EXPECT_EQ(futility_margin[0][63], 1);
    EXPECT_EQ(futility_margin[3][32], 100);
    EXPECT_EQ(futility_margin[3][63], 4);
    EXPECT_EQ(futility_margin[15][0], 4520);
    EXPECT_EQ(futility_margin[15][63], 71);
    // Row 0 of lmr_pv and column 0 of lmr_nonpv are zero, and row 1 of lmr_pv stays zero while
    // column 1 of lmr_nonpv is 1; the symmetry check extends each of these to the mirrored row or
    // column.
    for (int i = 0; i < 64; ++i) {
        EXPECT_EQ(lmr_pv[0][i], 0);
        EXPECT_EQ(lmr_nonpv[i][0], 0);
        if (i >= 1) {
            EXPECT_EQ(lmr_pv[1][i], 0);
            EXPECT_EQ(lmr_nonpv[i][1], 1);
        }
        for (int j = 0; j < 64; ++j) {
            EXPECT_EQ(lmr_pv[i][j], lmr_pv[j][i]);
            EXPECT_EQ(lmr_nonpv[i][j], lmr_nonpv[j][i]);
        }
    }
    // ln 63 * ln 63 = 17.165...: 0.1319 * 17.165 + 0.57 = 2.83, 0.2584 * 17.165 + 1.57 = 6.00.
    EXPECT_EQ(lmr_pv[63][63], 2);
    EXPECT_EQ(lmr_nonpv[63][63], 6);
}

}  // namespace
