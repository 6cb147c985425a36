// The square tables, the magic lookups and the committed generated tables.
#include <gtest/gtest.h>

#include "bitboard.h"
#include "board.h"
#include "tables_data.h"
#include "tablegen.h"
#include "zelto_test_util.h"

using namespace zelto;

namespace {

// Checks that the committed magic multipliers and hash keys equal what their generator produces,
// that magic slider lookups agree with slow ray walks on repeatable pseudo-random boards, and that
// the line, between, span, passed, pawn-square and attack tables hold their edge cases. sq maps a
// name such as "e4" to file plus eight times rank, so a1 is 0, e4 is 28 and h8 is 63.
int sq(const char* s) { return (s[0] - 'a') + 8 * (s[1] - '1'); }

TEST(Tables, CommittedMultipliersAndKeysMatchTheirGenerator) {
    for (int s = 0; s < 64; ++s) {
        EXPECT_EQ(findMagic(s, true), bishopMultipliers[s]) << s;
        EXPECT_EQ(findMagic(s, false), rookMultipliers[s]) << s;
    }
    // Each committed key word must equal the generator's word for the same index.
    for (int i = 0; i < 16 * 64 + 4; ++i) EXPECT_EQ(randomWord(i), zobristWords[i]) << i;
}

TEST(Tables, MagicLookupsEqualRayWalksForRandomOccupancies) {
    zelto_test::initTables();
    // A fixed seed keeps the xorshift sequence, and so any failing occupancy, the same on every
    // run.
    u64 state = 12345;
    auto next = [&] {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    };
    for (int s = 0; s < 64; ++s)
        for (int i = 0; i < 200; ++i) {
            // Each bit survives the AND of two draws with about one chance in four, giving sparse
            // boards with blockers at varied distances.
            const Bitboard occ = next() & next();
            ASSERT_EQ(rookAttacks(s, occ), rookAttacksSlow(s, occ)) << s;
            ASSERT_EQ(bishopAttacks(s, occ), bishopAttacksSlow(s, occ)) << s;
        }
}

TEST(Tables, LineBetweenAndPawnTablesAtTheEdges) {
    zelto_test::initTables();
    EXPECT_EQ(line[sq("e4")][sq("e4")], fileMask[4]);
    EXPECT_EQ(between[sq("a1")][sq("b2")], 0u);
    EXPECT_EQ(between[sq("a1")][sq("a1")], 0u);
    EXPECT_EQ(between[sq("a1")][sq("b3")], 0u);
    EXPECT_EQ(line[sq("a1")][sq("b3")], 0u);
    // The ends are excluded: the set bits 9, 18, 27, 36, 45 and 54 are b2 to g7.
    EXPECT_EQ(between[sq("a1")][sq("h8")], 0x0040201008040200ULL);
    EXPECT_EQ(line[sq("h1")][sq("a8")], antiDiagonalMask[7]);
    EXPECT_EQ(forwardSpan[WHITE][sq("h8")], squareMask[sq("h8")]);
    EXPECT_EQ(forwardSpan[BLACK][sq("a1")], squareMask[sq("a1")]);
    EXPECT_EQ(passedMask[WHITE][sq("a7")], 0u);
    const Bitboard e5 = squareMask[sq("d6")] | squareMask[sq("e6")] | squareMask[sq("f6")] | squareMask[sq("d7")] |
                        squareMask[sq("e7")] | squareMask[sq("f7")];
    EXPECT_EQ(passedMask[WHITE][sq("e5")], e5);
    EXPECT_EQ(pawnSquare[WHITE][sq("e2")], pawnSquare[WHITE][sq("e3")]);
    EXPECT_EQ(pawnSquare[WHITE][sq("e3")], ~0ULL << 16);  // within 5 king steps of e8: ranks 3..8
    // A white pawn on the first rank has no square.
    for (int f = 0; f < 8; ++f) EXPECT_EQ(pawnSquare[WHITE][f], 0u);
    EXPECT_EQ(pawnAttacks[WHITE][sq("a2")], squareMask[sq("b3")]);
    EXPECT_EQ(pawnAttacks[WHITE][sq("h2")], squareMask[sq("g3")]);
    EXPECT_EQ(pawnAttacks[WHITE][sq("e8")], 0u);
    EXPECT_EQ(pawnAttacks[BLACK][sq("e1")], 0u);
    EXPECT_EQ(popCount(rookAttacks(sq("a1"), 0)), 14);
    // A blocker on a4 stops the rook there, so the a-file holds a2, a3 and a4 (bits 8, 16 and 24).
    EXPECT_EQ(rookAttacks(sq("a1"), squareMask[sq("a4")]) & fileMask[0], 0x01010100ULL);
    EXPECT_EQ(popCount(knightAttacks[sq("a1")]), 2);
    EXPECT_EQ(popCount(kingAttacks[sq("h8")]), 3);
}

}  // namespace
