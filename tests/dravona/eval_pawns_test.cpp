/*
 * Tests the pawn-structure analysis. pawn_structure_compute turns two pawn bitboards into a
 * pawntab_entry, read back through the pe_ accessors as holes, outposts, area and middlegame and
 * endgame scores. Other tests cover the candidate-passer finder, the isolated-pawn penalty, the
 * pawn hash table reached through position_pawn_entry, and the pawn bitboard helpers. Black's
 * results are checked against White's on the board turned around with bb_turnaround.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "board/makemove.h"
#include "board/movegen.h"
#include "eval/pawn_bits.h"
#include "eval/pawn_structure.h"
#include "eval_test_util.h"
#include "base/counters.h"

namespace dravona {
namespace {

using test::bb_of;
using PawnStructure = test::EvalTest;

// The entry is zero-initialised so that words the computation leaves alone compare as 0.
pawntab_entry compute(u64 white, u64 black) {
    pawntab_entry e{};
    pawn_structure_compute(white, black, &e);
    return e;
}

TEST_F(PawnStructure, HolesAndOutposts) {
    const u64 w = bb_of({A2, B2, C4, D3, E4, F2, G2, H2});
    const u64 b = bb_of({A7, B7, C5, D6, E5, F7, G7, H7});
    pawntab_entry e = compute(w, b);
    EXPECT_EQ(pe_holes(e, 0), bb_of({D4}));
    EXPECT_EQ(pe_holes(e, 1), bb_of({D5}));
    EXPECT_EQ(pe_outposts(e, 0), 0u);
    EXPECT_EQ(pe_outposts(e, 1), 0u);

    // With both d-pawns removed, the holes disappear and d5 and d4 show up as outposts for sides 0
    // and 1.
    e = compute(w & ~bb_of({D3}), b & ~bb_of({D6}));
    EXPECT_EQ(pe_holes(e, 0), 0u);
    EXPECT_EQ(pe_holes(e, 1), 0u);
    EXPECT_EQ(pe_outposts(e, 0), bb_of({D5}));
    EXPECT_EQ(pe_outposts(e, 1), bb_of({D4}));
}

TEST_F(PawnStructure, CandidatesHelpersAndTacklers) {
    struct Case {
        std::initializer_list<u32> white, black;
        u64 candidates, helpers, tacklers;
    };
    // Each case lists White's pawns, Black's pawns, then the expected candidates, helpers and
    // tacklers for White.
    const Case cases[] = {
        {{A2, B3, C4}, {A7, B6}, bb_of({C4}), bb_of({B3}), bb_of({B6})},
        {{C4, D3}, {D5}, bb_of({C4}), 0, bb_of({D5})},
        {{B2, C4, D2}, {B6, D6}, 0, 0, 0},
        {{G4, H4}, {H6}, bb_of({G4}), bb_of({H4}), bb_of({H6})},   // helper on the h-file
        {{A4, B4}, {B7}, bb_of({A4}), bb_of({B4}), bb_of({B7})},   // b7 covers a6: not passed
        {{H4}, {G6}, 0, 0, 0},   // g6 covers h5 for good
    };
    for (const Case& c : cases) {
        u64 helpers = 0, tacklers = 0;
        EXPECT_EQ(candidates_w(bb_of(c.white), bb_of(c.black), &helpers, &tacklers), c.candidates);
        EXPECT_EQ(helpers, c.helpers);
        EXPECT_EQ(tacklers, c.tacklers);
        // Black's candidates are White's on the board turned around.
        u64 bh = 0, bt = 0;
        // Black's call takes Black's pawns first. On the turned-around board with colours swapped,
        // every result must be White's result turned around.
        EXPECT_EQ(candidates_b(bb_turnaround(bb_of(c.black)), bb_turnaround(bb_of(c.white)), &bh, &bt),
                  bb_turnaround(c.candidates));
        EXPECT_EQ(bh, bb_turnaround(c.helpers));
        EXPECT_EQ(bt, bb_turnaround(c.tacklers));
    }
}

// pawn_special_score takes one side's pawns and a byte of files holding enemy pawns, where bit 3
// is the d-file. It writes the middlegame penalty to o and the endgame penalty to e.
TEST_F(PawnStructure, IsolatedPawnPenalties) {
    i32 o, e;
    pawn_special_score(bb_of({D2, D4}), 0, &o, &e);   // doubled isolated, open file
    EXPECT_EQ(o, -(2 + 75));
    EXPECT_EQ(e, -(8 + 74));
    // An enemy pawn on the d-file lowers the doubled isolated penalty from 77 to 72 in the
    // middlegame and from 82 to 69 in the endgame.
    pawn_special_score(bb_of({D2, D4}), 1u << 3, &o, &e);   // enemy pawn on the file
    EXPECT_EQ(o, -72);
    EXPECT_EQ(e, -69);
    pawn_special_score(bb_of({D4}), 1u << 3, &o, &e);   // single, closed: free
    EXPECT_EQ(o, 0);
    // The single a-pawn and the tripled h-pawns cost 2*(2+75) together, twice the doubled
    // open-file cost above.
    pawn_special_score(bb_of({A2, H2, H3, H4}), 0, &o, &e);
    EXPECT_EQ(o, -(2 * 2 + 2 * 75));
    pawn_special_score(bb_of({C2, D2}), 0, &o, &e);   // neighbours: not isolated
    EXPECT_EQ(o, 0);
}

TEST_F(PawnStructure, ScoresOfSmallStructures) {
    // Without pawns every set is empty and both scores are 0.
    pawntab_entry e = compute(0, 0);
    // With no pawns, every word of the entry is 0.
    for (u64 w : e.data) EXPECT_EQ(w, 0u);

    // A lone White pawn on a2: open isolated, one island, its square values;
    // the area is its file up to a2 and b1-b2 beside it.
    e = compute(bb_of({A2}), 0);
    EXPECT_EQ(pe_score_o(e), -2 - 36 - 62);
    EXPECT_EQ(pe_score_e(e), -8 - 3 + 8);
    EXPECT_EQ(pe_area(e, 0), bb_of({A1, A2, B1, B2}));
    EXPECT_EQ(pe_area(e, 1), 0u);

    // The mirrored pawn scores the same for Black.
    pawntab_entry m = compute(0, bb_of({A7}));
    // Scores are negated for the mirrored pawn, so Black's pawns count against White in the same
    // amounts.
    EXPECT_EQ(pe_score_o(m), -pe_score_o(e));
    EXPECT_EQ(pe_score_e(m), -pe_score_e(e));
    EXPECT_EQ(pe_area(m, 1), bb_of({A8, A7, B8, B7}));
}

TEST_F(PawnStructure, EntryCopiesSpareTheTable) {
    test::Record r;
    ASSERT_TRUE(test::load(&r.pos, "4k3/pp4pp/8/8/8/8/PP4PP/4K3 w - - 0 1"));
    // Counter 27 is read as lookups that missed the table and counter 26 as lookups that found a
    // stored entry.
    auto misses = [] { return globc[0].c[27].load() ; };
    auto hits = [] { return globc[0].c[26].load(); };
    const u64 m0 = misses(), h0 = hits();
    const pawntab_entry* first = position_pawn_entry(&r.pos);
    EXPECT_EQ(misses(), m0 + 1);
    EXPECT_EQ(first->key, r->pawn_key);
    // A repeated lookup on the same position moves neither counter.
    position_pawn_entry(&r.pos);
    EXPECT_EQ(misses(), m0 + 1);
    EXPECT_EQ(hits(), h0);

    u32 moves[GEN_MOVES_MAX];
    u32* end = generate_all(moves, &r.pos, WHITE_BIT);
    u32 push = 0;
    for (u32* m = moves; m < end; ++m)
        if (mv_piece(*m) == PAWN && mv_from(*m) == A2 && mv_to(*m) == A3) push = *m;
    ASSERT_NE(push, 0u);
    ASSERT_EQ(makemove_verify(&r.pos, push), 1);
    // The pawn push changes the pawn key, so this lookup misses once more.
    position_pawn_entry(&r.pos);
    EXPECT_EQ(misses(), m0 + 2);
    unmakemove(&r.pos, push);
    // After unmaking, the original entry comes back as the same pointer without another lookup
    // counted.
    const pawntab_entry* back = position_pawn_entry(&r.pos);
    EXPECT_EQ(back, first);
    EXPECT_EQ(misses(), m0 + 2);
    EXPECT_EQ(hits(), h0);

    // A fresh record with the same pawns finds the stored entry.
    test::Record other;
    ASSERT_TRUE(test::load(&other.pos, "4k3/pp4pp/8/8/8/8/PP4PP/4K3 w - - 0 1"));
    const pawntab_entry* found = position_pawn_entry(&other.pos);
    // A second record with the same pawns counts one hit, and its entry holds the same data.
    EXPECT_EQ(hits(), h0 + 1);
    EXPECT_EQ(std::memcmp(found->data, first->data, sizeof found->data), 0);
}

TEST(PawnBits, Helpers) {
    EXPECT_EQ(wp_attacks(bb_of({A2, H2})), bb_of({B3, G3}));
    EXPECT_EQ(bp_attacks(bb_of({A7, H7})), bb_of({B6, G6}));
    EXPECT_EQ(bb_south_shadow(bb_of({C3})), bb_of({C1, C2, C3}));
    EXPECT_EQ(bb_north_shadow(bb_of({F6})), bb_of({F6, F7, F8}));
    EXPECT_EQ(bb_wings(bb_of({A4, H5})), bb_of({A4, B4, H5, G5}));
    EXPECT_EQ(bb_white_passers(bb_of({A5, C4, C2, H2}), bb_of({H7})), bb_of({A5, C4}));
    EXPECT_EQ(bb_white_passers(bb_of({A5, C4}), bb_of({B7})), 0u);
    EXPECT_EQ(bb_black_passers(bb_of({H2}), bb_of({A4, C5, C7, H7})), bb_of({A4, C5}));
    EXPECT_EQ(bb_black_passers(bb_of({B2}), bb_of({A4, C5})), 0u);
    EXPECT_EQ(bb_turnaround(bb_of({A1, H2})), bb_of({A8, H7}));
    // All ranks are ORed into one byte by file: a1 sets bit 0, c5 bit 2 and h8 bit 7, giving 0x85.
    EXPECT_EQ(bb_blend_rows(bb_of({A1, C5, H8})), 0x85u);
    // Three squares times -4 gives -12.
    EXPECT_EQ(popcnt_mul(bb_of({A1, B2, C3}), -4), -12);
}

}  // namespace
}  // namespace dravona
