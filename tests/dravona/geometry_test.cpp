/*
 * Checks the board geometry tables and the ray functions, mostly against a brute-force ray walk.
 * The walk treats square numbers as rank * 8 + file, with a1 = 0 and h8 = 63. Covered are the
 * reach tables, the attack map, direction kinds, the open-path test, sliding-piece fills, the 0x88
 * step table, square lists and names, and the no-blocker masks. A death test shows that attack
 * maps refuse to build before the reach tables. Random occupancies come from fixed seeds, and
 * ANDing two draws sets about a quarter of the bits.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "board/geometry.h"
#include "test_util.h"

namespace dravona {
namespace {

using test::bb_of;

// Brute-force ray walk: every square along (df, dr) up to and including the
// first occupied one.
u64 walk(u32 sq, int df, int dr, u64 occ) {
    // Steps from sq until the board edge, including the first occupied square and stopping there;
    // sq itself is never included.
    u64 out = 0;
    int f = static_cast<int>(sq_file(sq)) + df, r = static_cast<int>(sq_rank(sq)) + dr;
    while (f >= 0 && f < 8 && r >= 0 && r < 8) {
        u32 t = static_cast<u32>(r * 8 + f);
        out |= sq_bit(t);
        if (occ & sq_bit(t)) break;
        f += df;
        r += dr;
    }
    return out;
}
// Both directions of one line.
u64 ref_line(u32 sq, int df, int dr, u64 occ) { return walk(sq, df, dr, occ) | walk(sq, -df, -dr, occ); }
u64 ref_bishop(u32 sq, u64 occ) { return ref_line(sq, 1, 1, occ) | ref_line(sq, 1, -1, occ); }
u64 ref_rook(u32 sq, u64 occ) { return ref_line(sq, 1, 0, occ) | ref_line(sq, 0, 1, occ); }

TEST(Geometry, PawnAndPieceReach) {
    // Rows 0 and 1 hold pawn captures: row 1 reaches a rank up for White, row 0 a rank down for
    // Black.
    EXPECT_EQ(Reach[1][E2], bb_of({D3, F3}));
    EXPECT_EQ(Reach[1][A2], bb_of({B3}));
    EXPECT_EQ(Reach[0][H7], bb_of({G6}));
    for (u32 s = A8; s <= H8; ++s) EXPECT_EQ(Reach[1][s], 0u) << s;
    for (u32 s = A1; s <= H1; ++s) EXPECT_EQ(Reach[0][s], 0u) << s;
    for (u32 s = 0; s < 64; ++s) {
        EXPECT_EQ(Reach[BISHOP][s], ref_bishop(s, 0));
        EXPECT_EQ(Reach[ROOK][s], ref_rook(s, 0));
        EXPECT_EQ(Reach[QUEEN][s], ref_bishop(s, 0) | ref_rook(s, 0));
    }
    EXPECT_EQ(Reach[KNIGHT][G1], bb_of({E2, F3, H3}));
    EXPECT_EQ(Reach[KING][A1], bb_of({B1, A2, B2}));
    EXPECT_EQ(reach_was_initialized(), 1);
}

TEST(Geometry, AttackMapAndPossibleAttack) {
    // attmap[a][b] lists the men that could attack a from b on an empty board. A White pawn on d3
    // reaches e4, and a Black pawn on e4 reaches d3.
    EXPECT_EQ(attmap[E4][D3], ATT_WPAWN | ATT_BISHOP | ATT_QUEEN | ATT_KING);
    EXPECT_EQ(attmap[D3][E4], ATT_BPAWN | ATT_BISHOP | ATT_QUEEN | ATT_KING);
    EXPECT_TRUE(possible_attack(G1, E2, KNIGHT));
    EXPECT_FALSE(possible_attack(G1, E3, KNIGHT));
    EXPECT_TRUE(possible_attack(D3, E4, WHITE_BIT | PAWN));
    EXPECT_FALSE(possible_attack(D3, E4, BLACK_BIT | PAWN));
    EXPECT_TRUE(possible_attack(A1, H8, BLACK_BIT | QUEEN));
    EXPECT_FALSE(possible_attack(A1, H8, ROOK));
    EXPECT_EQ(attmsk[0], 0u);
    EXPECT_EQ(attmsk[0x47], 0u);
    EXPECT_EQ(attmsk[0xC5], 0u);
}

TEST(Geometry, DirectionKinds) {
    EXPECT_EQ(dirkind(A1, H8), DIR_DIAG_A);
    EXPECT_EQ(dirkind(H1, A8), DIR_DIAG_B);
    EXPECT_EQ(dirkind(A1, A8), DIR_FILE);
    EXPECT_EQ(dirkind(A1, H1), DIR_RANK);
    testing::internal::CaptureStderr();
    EXPECT_EQ(dirkind(A1, B3), DIR_NONE);
    // An unaligned pair gives DIR_NONE and prints both square numbers to stderr: a1 = 0 and b3 = 2
    // * 8 + 1 = 17.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "a:0 b:17\n");
}

TEST(Geometry, OpenPathTest) {
    // Only squares strictly between the two ends count, so the full board still leaves e4-e5 open.
    EXPECT_FALSE(isopenpath(bb_of({D4}), A1, H8));
    EXPECT_TRUE(isopenpath(bb_of({D4}), A1, C3));
    EXPECT_FALSE(isopenpath(bb_of({B2}), H8, A1));
    EXPECT_FALSE(isopenpath(bb_of({D5}), H1, A8));
    EXPECT_TRUE(isopenpath(bb_of({D4}), H1, A8));
    EXPECT_TRUE(isopenpath(~u64{0}, E4, E5));
    // Against a brute-force walk for every aligned pair and random blockers.
    std::mt19937_64 rng(7);
    for (int round = 0; round < 20; ++round) {
        const u64 occ = rng() & rng();
        for (u32 a = 0; a < 64; ++a)
            for (u32 b = 0; b < 64; ++b) {
                // Only pairs on a common line are tested, those a queen could join on an empty
                // board.
                if (a == b || !(attmap[b][a] & ATT_QUEEN)) continue;
                const int df = (sq_file(b) > sq_file(a)) - (sq_file(b) < sq_file(a));
                const int dr = (sq_rank(b) > sq_rank(a)) - (sq_rank(b) < sq_rank(a));
                // The empty-board walks from each end toward the other overlap exactly on the
                // squares strictly between.
                const u64 between = walk(a, df, dr, 0) & walk(b, -df, -dr, 0);
                ASSERT_EQ(isopenpath(occ, a, b), (between & occ) == 0) << a << " " << b;
            }
    }
    // A pair on no common line has no open path.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(isopenpath(0, A1, B3));
    testing::internal::GetCapturedStderr();
}

TEST(Geometry, RayFillsMatchWalks) {
    EXPECT_EQ(horizo_attacks(A1, bb_of({C1})), bb_of({B1, C1}));
    // From h1 the a1-h8 direction leaves the board both ways, and so does the a8-h1 direction from
    // a1, so both fills are empty whatever the occupancy.
    EXPECT_EQ(diag_a_attacks(H1, 0x5555AAAA5555AAAAULL), 0u);
    EXPECT_EQ(diag_b_attacks(A1, ~u64{0}), 0u);
    std::mt19937_64 rng(11);
    for (int round = 0; round < 200; ++round) {
        const u64 occ = rng() & rng();
        for (u32 s = 0; s < 64; ++s) {
            ASSERT_EQ(horizo_attacks(s, occ), ref_line(s, 1, 0, occ));
            ASSERT_EQ(vertic_attacks(s, occ), ref_line(s, 0, 1, occ));
            ASSERT_EQ(diag_a_attacks(s, occ), ref_line(s, 1, 1, occ));
            ASSERT_EQ(diag_b_attacks(s, occ), ref_line(s, 1, -1, occ));
            ASSERT_EQ(B_attacks(s, occ), ref_bishop(s, occ));
            ASSERT_EQ(R_attacks(s, occ), ref_rook(s, occ));
            ASSERT_EQ(Q_attacks(s, occ), ref_bishop(s, occ) | ref_rook(s, occ)) << s << " " << occ;
        }
    }
}

TEST(Geometry, QueenFillStopsBehindNeighbours) {
    // Each ray includes its first blocker and stops there: e4 and d5 are in, f4 and d6 are not.
    const u64 q = Q_attacks(D4, bb_of({E4, D5}));
    EXPECT_TRUE(q & sq_bit(E4));
    EXPECT_TRUE(q & sq_bit(D5));
    EXPECT_TRUE(q & sq_bit(E5));
    EXPECT_FALSE(q & sq_bit(F4));
    EXPECT_FALSE(q & sq_bit(D6));
}

TEST(Geometry, StepTable) {
    // Looks up the step by the 0x88 difference a - b, shifted by 128 so the index is never
    // negative. For example, h8 is 0x77 = 119 and a1 is 0, so the difference is 119 and the step
    // is 17. Squares on no common line give 0.
    auto step = [](u32 a, u32 b) { return stepfromdiff[x88(a) - x88(b) + 128]; };
    EXPECT_EQ(step(H8, A1), 17);
    EXPECT_EQ(step(A1, H8), -17);
    EXPECT_EQ(stepfromdiff[33 + 128], 0);
    EXPECT_EQ(step(E1, E8), -16);
    EXPECT_EQ(step(A8, H1), 15);
    EXPECT_EQ(step(H4, A4), 1);
    EXPECT_EQ(step(B3, A1), 0);
}

TEST(Geometry, SquareListsNamesAndScan) {
    // bitscan gives the lowest set bit; h8 is added so the input is never zero.
    for (u32 s = 0; s < 64; ++s) EXPECT_EQ(bitscan(sq_bit(s) | sq_bit(63)), s);
    u32 list[65];
    // Squares come out in ascending order, and 64 ends the list.
    sqlist_frombb(list, bb_of({H8, A1, E4}));
    EXPECT_EQ(list[0], A1);
    EXPECT_EQ(list[1], E4);
    EXPECT_EQ(list[2], H8);
    EXPECT_EQ(list[3], 64u);
    char buf[4];
    // 64 prints as "-" and numbers past it as "?".
    EXPECT_STREQ(st_sq(buf, 64), "-");
    EXPECT_STREQ(st_sq(buf, 200), "?");
    EXPECT_STREQ(st_sq(buf, 0), "a1");
    EXPECT_STREQ(st_sq(buf, E4), "e4");
    u64 b = 0;
    EXPECT_EQ(bb_setbiton(&b, C3), sq_bit(C3));
    bb_setbitoff(&b, C3);
    EXPECT_EQ(b, 0u);
}

TEST(Geometry, ReachListWithBlockers) {
    u32 list[32];
    // Rook squares from d4 stop before the blocker on d6, so d6 itself is not listed.
    tolist_rev(bb_of({D6}), ROOK, D4, list);
    u64 got = 0;
    for (u32* p = list; *p != 64; ++p) got |= sq_bit(*p);
    EXPECT_TRUE(got & sq_bit(D5));
    EXPECT_FALSE(got & sq_bit(D6));
    EXPECT_FALSE(got & sq_bit(D7));
    EXPECT_EQ(got, (ref_rook(D4, bb_of({D6})) & ~sq_bit(D6)));
    // Step-list order: the knight's first step is +18 in 0x88 numbers.
    tolist_rev(0, KNIGHT, D4, list);
    EXPECT_EQ(list[0], F5);
}

TEST(Geometry, NoBlockerMasks) {
    EXPECT_EQ(Sq_noblockers[A1], 0x007F7F7F7F7F7F7FULL);
    EXPECT_EQ(Sq_noblockers[H1], 0x00FEFEFEFEFEFEFEULL);
    EXPECT_EQ(Sq_noblockers[A8], 0x7F7F7F7F7F7F7F00ULL);
    EXPECT_EQ(Sq_noblockers[H8], 0xFEFEFEFEFEFEFE00ULL);
    EXPECT_EQ(Sq_noblockers[C1], 0x007E7E7E7E7E7E7EULL);
    EXPECT_EQ(Sq_noblockers[C8], 0x7E7E7E7E7E7E7E00ULL);
    EXPECT_EQ(Sq_noblockers[A4], 0x007F7F7F7F7F7F00ULL);
    EXPECT_EQ(Sq_noblockers[H4], 0x00FEFEFEFEFEFE00ULL);
    EXPECT_EQ(Sq_noblockers[D4], 0x007E7E7E7E7E7E00ULL);
}

TEST(GeometryDeathTest, AttackMapsNeedReachFirst) {
    // Clearing the reach key makes attack_maps_init exit with code 1. EXPECT_EXIT runs this in a
    // child process, so the test process keeps its own key.
    EXPECT_EXIT(
        {
            reach_initialized_key = 0;
            attack_maps_init();
        },
        testing::ExitedWithCode(1), "");
}

}  // namespace
}  // namespace dravona
