/*
 * Pins the tables that post_loading_init derives from the default parameters: material values,
 * synergies, pawn-trade factors, mobility curves, king unsafety, piece-square tables, knight
 * domes, passed, candidate and helper tables, king-endgame centres and fixed tropisms. Some tests
 * change parameters and rebuild to check the curves at their edges. The last test checks that a
 * second rebuild gives the same tables.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "eval/material.h"
#include "eval_test_util.h"

namespace dravona {
namespace {

using DerivedTables = test::EvalTest;

// Copies a whole fixed array into a vector so one EXPECT_EQ compares every entry. N comes from the
// array's type.
template <std::size_t N>
std::vector<i32> row(const i32 (&t)[N]) {
    return std::vector<i32>(t, t + N);
}

TEST_F(DerivedTables, MaterialSynergyAndTradeFactors) {
    // The entries at 1, 4 and 5 match the default PAWN_VALUE 260, ROOK_VALUE 1211 and QUEEN_VALUE
    // 2347.
    EXPECT_EQ(row(mat_value), (std::vector<i32>{0, 260, 732, 762, 1211, 2347, 32100, 0}));
    EXPECT_EQ(row(pawn_trade_factor), (std::vector<i32>{580, 791, 845, 883, 914, 939, 962, 982, 1000}));
    EXPECT_EQ(synergy[KNIGHT][KNIGHT], -15);
    EXPECT_EQ(synergy[BISHOP][BISHOP], 81);
    EXPECT_EQ(synergy[ROOK][ROOK], -26);
    EXPECT_EQ(synergy[QUEEN][QUEEN], -423);
    EXPECT_EQ(synergy[KNIGHT][BISHOP], 83);
    // Synergy is stored only with the lower kind first, so the swapped pair reads 0.
    EXPECT_EQ(synergy[BISHOP][KNIGHT], 0);   // the lower triangle stays empty
    EXPECT_EQ(synergy[ROOK][QUEEN], 39);
    EXPECT_EQ(B_pair_extrabonus, 25);
    EXPECT_EQ(R_Q_syn, 39);

    // With a zero maximum drop, every trade factor rebuilds to 1000.
    EV_PTRADE_MAXDROP = 0;
    post_loading_init();
    for (i32 f : pawn_trade_factor) EXPECT_EQ(f, 1000);
}

TEST_F(DerivedTables, MobilityCurves) {
    EXPECT_EQ(row(B_mobility_score), (std::vector<i32>{-114, -92, -73, -56, -42, -31, -22, -14, -9, -4, -2, 0, 0, 0}));
    EXPECT_EQ(row(R_mobility_score),
              (std::vector<i32>{-100, -75, -63, -54, -48, -43, -39, -36, -33, -31, -29, -27, -26, -24, -23}));
    EXPECT_EQ(row(N_mobility_score), (std::vector<i32>{-95, -53, -28, -17, -11, -8, -6, -5, -4}));
    const i32* opp = Q_mobility_score_oppside_ope;
    const i32* own = Q_mobility_score_ownside_ope;
    EXPECT_EQ((std::vector<i32>{opp[0], opp[1], opp[2], opp[25], opp[26], opp[27]}),
              (std::vector<i32>{-1253, -959, -845, 99, 125, 150}));
    EXPECT_EQ((std::vector<i32>{own[0], own[1], own[2], own[25], own[26], own[27]}),
              (std::vector<i32>{-669, -659, -644, 69, 109, 150}));
    for (i32 v : Q_mobility_score_end) EXPECT_EQ(v, 0);
    EXPECT_EQ(row(N_location_key), (std::vector<i32>{0, 41, 16, 21, 0, 0, 0, 0}));
    EXPECT_EQ(row(B_location_key), (std::vector<i32>{0, 15, 11, 0, 0, 0, 0, 0}));
    EXPECT_EQ(Byte_popcount[0], 0);
    EXPECT_EQ(Byte_popcount[0xFF], 8);
    EXPECT_EQ(Byte_popcount[0xA5], 4);
}

TEST_F(DerivedTables, CurveEdgesUnderChangedParameters) {
    EV_B_MOB_CURVATURE = 1000;   // linear: -114 * (1 - m/13), truncated
    // An extreme rook constant of 1 and knight constant of 99999 still leave both curves starting
    // at -100 and -95.
    EV_RM_K = 1;
    EV_NM_K = 99999;
    EV_Q_MOB_DROP_end = 5000;
    EV_Q_MOB_CURVATURE_end = 3000;
    post_loading_init();
    // With the linear curve, entry m is -114*(13-m)/13 truncated toward zero. For example, m 1
    // gives -105.2, stored as -105, and m 5 gives -70.2, stored as -70.
    EXPECT_EQ(row(B_mobility_score), (std::vector<i32>{-114, -105, -96, -87, -78, -70, -61, -52, -43, -35, -26, -17, -8, 0}));
    EXPECT_EQ(R_mobility_score[0], -100);
    EXPECT_EQ(N_mobility_score[0], -95);
    for (i32 v : Q_mobility_score_end) EXPECT_EQ(v, 0);
}

// Each row is checked on file f and on 7-f, so the table must be symmetric left to right. Ranks 5
// to 8 hold the same values.
TEST_F(DerivedTables, KingSquareUnsafety) {
    const i32 files_a_to_d[8][4] = {{20, -7, 29, 54},   {-25, -12, 38, 69}, {12, 9, 85, 134},
                                    {24, 36, 96, 170},  {70, 94, 170, 170}, {70, 94, 170, 170},
                                    {70, 94, 170, 170}, {70, 94, 170, 170}};
    for (u32 r = 0; r < 8; ++r)
        for (u32 f = 0; f < 4; ++f) {
            EXPECT_EQ(unsafety[8 * r + f], files_a_to_d[r][f]) << r << f;
            EXPECT_EQ(unsafety[8 * r + 7 - f], files_a_to_d[r][f]) << r << f;
        }
}

// Several rows must stay empty: knight and king in Psq, rows 0 and 7 in Psq_end, and pawns on the
// first and last rank.
TEST_F(DerivedTables, PieceSquareValues) {
    EXPECT_EQ(Psq[BISHOP][A1], -39);
    EXPECT_EQ(Psq[BISHOP][H1], -39);
    EXPECT_EQ(Psq[BISHOP][A2], -6);
    EXPECT_EQ(Psq[BISHOP][E2], 6);      // mirrors d2
    EXPECT_EQ(Psq_end[BISHOP][H8], 30);
    EXPECT_EQ(Psq[QUEEN][D8], 77);
    EXPECT_EQ(Psq_end[QUEEN][E7], 229);
    EXPECT_EQ(Psq[ROOK][A8], 65);
    EXPECT_EQ(Psq_end[ROOK][G3], 20);
    EXPECT_EQ(Psq[PAWN][A2], -62);
    EXPECT_EQ(Psq[PAWN][H2], -62);
    EXPECT_EQ(Psq_end[PAWN][D2], 102);
    EXPECT_EQ(Psq[PAWN][C6], 46);
    EXPECT_EQ(Psq[PAWN][A7], 0);
    for (u32 sq : {A1, H1, A8, H8, D1, E8}) {
        EXPECT_EQ(Psq[PAWN][sq], 0);
        EXPECT_EQ(Psq_end[PAWN][sq], 0);
    }
    for (u32 sq = 0; sq < 64; ++sq) {
        EXPECT_EQ(Psq[KNIGHT][sq], 0);
        EXPECT_EQ(Psq[KING][sq], 0);
        EXPECT_EQ(Psq_end[0][sq], 0);
        EXPECT_EQ(Psq_end[7][sq], 0);
    }
}

// Table 7 is checked at ranks r and 7-r, so it is symmetric top to bottom as well as left to
// right.
TEST_F(DerivedTables, KnightDomes) {
    const i32 ranks_1_to_4[4][8] = {{-82, -59, -44, -36, -36, -44, -59, -82},
                                    {-59, -36, -22, -14, -14, -22, -36, -59},
                                    {-44, -22, -7, 0, 0, -7, -22, -44},
                                    {-36, -14, 0, 7, 7, 0, -14, -36}};
    for (u32 r = 0; r < 4; ++r)
        for (u32 f = 0; f < 8; ++f) {
            EXPECT_EQ(Knight_PST[7][8 * r + f], ranks_1_to_4[r][f]);
            EXPECT_EQ(Knight_PST[7][8 * (7 - r) + f], ranks_1_to_4[r][f]);
        }
    // Table 0 peaks at 8 on a4 and a5. The loop below checks that no square of tables 0 and 15
    // goes above their peaks.
    EXPECT_EQ(Knight_PST[0][A4], 8);
    EXPECT_EQ(Knight_PST[0][A5], 8);
    // Table 15 is centred half a file beyond h, so its peak on h4 is lower.
    EXPECT_EQ(Knight_PST[15][H4], 7);
    EXPECT_EQ(Knight_PST[15][G4], 0);
    for (u32 sq = 0; sq < 64; ++sq) {
        EXPECT_LE(Knight_PST[0][sq], 8);
        EXPECT_LE(Knight_PST[15][sq], 7);
    }
}

// For each table, the a- and h-file value equals a rank value plus a per-table file-a term.
// Passed_pst_e on a7 is 372+23 = 395.
TEST_F(DerivedTables, PassedCandidateAndHelperRanks) {
    const struct {
        const i32* table;
        i32 ranks[8];
        i32 file_a;
    } cases[] = {
        {Passed_pst_e, {0, 0, 8, 43, 112, 220, 372, 709}, 23},
        {Passed_pst_o, {0, 0, 9, 48, 124, 244, 412, 956}, -12},
        {Candid_pst_e, {0, 0, 5, 23, 60, 119, 201, 709}, 23},
        {Candid_pst_o, {0, 0, 4, 19, 48, 95, 160, 956}, -12},
        {Helper_pst_e, {0, 0, 7, 34, 87, 172, 290, 709}, 23},
        {Helper_pst_o, {0, 0, 9, 47, 121, 238, 403, 956}, -12},
    };
    for (const auto& c : cases)
        for (u32 r = 0; r < 8; ++r) {
            EXPECT_EQ(c.table[8 * r], c.ranks[r] + c.file_a);
            EXPECT_EQ(c.table[8 * r + 7], c.ranks[r] + c.file_a);
        }
    EXPECT_EQ(Passed_pst_e[A7], 395);
    // Files away from the edge get a different file term: d7 is 372-15 instead of 372+23.
    EXPECT_EQ(Passed_pst_e[D7], 372 - 15);
    EXPECT_EQ(Passed_pst_o[B3], 9 - 2);
    EXPECT_EQ(Passed_pst_o[F5], 124 + 2);
}

// Both centres are indexed by a byte of files. No files, or files a and h only, give 7; a alone
// gives 0 and h alone gives 14 for weighted_center; a and b together give 1.
TEST_F(DerivedTables, KingEndgameCentres) {
    EXPECT_EQ(wingspan_center[0], 7);
    EXPECT_EQ(weighted_center[0], 7);
    EXPECT_EQ(wingspan_center[0x81], 7);
    EXPECT_EQ(weighted_center[0x81], 7);
    EXPECT_EQ(weighted_center[0x01], 0);
    EXPECT_EQ(weighted_center[0x80], 14);
    EXPECT_EQ(weighted_center[0x03], 1);
    EXPECT_EQ(wingspan_center[0x03], 1);
    EXPECT_EQ(wingspan_center[0xFF], 7);
    const i32 expected[8][8] = {{108, 126, 145, 162, 175, 179, 173, 160}, {104, 121, 139, 155, 166, 170, 165, 153},
                                {98, 113, 128, 141, 151, 154, 150, 140},  {90, 103, 115, 125, 133, 135, 132, 124},
                                {81, 91, 101, 109, 114, 116, 114, 108},   {72, 80, 87, 93, 97, 99, 97, 93},
                                {64, 70, 75, 80, 83, 84, 83, 79},         {56, 61, 65, 68, 70, 71, 70, 68}};
    for (u32 d = 0; d < 8; ++d)
        for (u32 r = 0; r < 8; ++r) EXPECT_EQ(K_centertropism[d][r], expected[d][r]) << d << r;
    EXPECT_EQ(row(Distance_passer_score), (std::vector<i32>{110, 110, 87, 66, 48, 33, 21, 12, 5, 1, 0}));
    EXPECT_EQ(row(Distance_weaker_score), (std::vector<i32>{87, 87, 69, 52, 38, 26, 17, 9, 4, 1, 0}));
}

TEST_F(DerivedTables, FixedTropisms) {
    EXPECT_EQ(center_tropic[A1], 0);
    EXPECT_EQ(center_tropic[H8], 0);
    EXPECT_EQ(center_tropic[D4], 30);
    EXPECT_EQ(center_tropic[E5], 30);
    EXPECT_EQ(center_tropic[B1], 7);
    EXPECT_EQ(center_tropic[C3], 24);
    EXPECT_EQ(h1a8_tropic[A8], 0);
    EXPECT_EQ(h1a8_tropic[H1], 0);
    EXPECT_EQ(h1a8_tropic[D5], 0);
    EXPECT_EQ(h1a8_tropic[A1], -9);
    EXPECT_EQ(h1a8_tropic[H8], -9);
    EXPECT_EQ(h1a8_tropic[C3], -5);   // -3 less 2 inside the corner block
    EXPECT_EQ(h1a8_tropic[D3], -2);
}

// Copies Psq, Knight_PST and Passed_pst_e, rebuilds, and compares, so a rebuild must recompute
// from the parameters rather than add to the old values. std::begin of the first row to std::end
// of the last spans each whole two-dimensional array.
TEST_F(DerivedTables, SecondRebuildChangesNothing) {
    std::vector<i32> before(std::begin(Psq[0]), std::end(Psq[7]));
    const std::vector<i32> kt(std::begin(Knight_PST[0]), std::end(Knight_PST[15]));
    const std::vector<i32> ps(Passed_pst_e, Passed_pst_e + 64);
    post_loading_init();
    EXPECT_EQ(before, std::vector<i32>(std::begin(Psq[0]), std::end(Psq[7])));
    EXPECT_EQ(kt, std::vector<i32>(std::begin(Knight_PST[0]), std::end(Knight_PST[15])));
    EXPECT_EQ(ps, std::vector<i32>(Passed_pst_e, Passed_pst_e + 64));
}

}  // namespace
}  // namespace dravona
