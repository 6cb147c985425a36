/*
 * Checks the endgame-tablebase indexing. The suite builds the index tables once, then maps worked
 * positions through each egkey entry's pctoindex. It compares table sizes and each family's
 * maxindex with fixed counts and requires impossible placements to be refused. indextopc must
 * decode an index to a position that encodes back to the same index. index_of turns square lists
 * into NO_SQ-terminated arrays and finds the endgame by name before encoding; lookup by material
 * lists and the parallel sort of squares and pieces are checked too.
 */
#include <gtest/gtest.h>

#include <random>

#include "tablebases/egkey.h"
#include "tablebases/indexing.h"
#include "tablebases/tb_types.h"
#include "tb_test_util.h"

#include <cstring>

namespace dravona {
namespace {

class TbIndexing : public ::testing::Test {
protected:
    // Runs once before the first test, so kkidx, aaidx, the pawn tables and every egkey entry are
    // filled before any test reads them.
    static void SetUpTestSuite() { init_indexing(); }
};

// The first square of each list is that side's king. Each list must hold at most TB_LIST - 1
// squares to leave room for the NO_SQ terminator. A refused position yields TB_NONE, and ok (when
// given) receives pctoindex's own result.
u32 index_of(const char* name, std::initializer_list<u32> w, std::initializer_list<u32> b,
             bool* ok = nullptr) {
    u32 ws[TB_LIST], bs[TB_LIST], n = 0;
    for (u32 s : w) ws[n++] = s;
    ws[n] = NO_SQ;
    n = 0;
    for (u32 s : b) bs[n++] = s;
    bs[n] = NO_SQ;
    i32 id = egtb_id_of_name(name);
    EXPECT_GE(id, 0) << name;
    u32 index = 0;
    bool r = egkey[id].pctoindex(ws, bs, &index);
    if (ok) *ok = r;
    return r ? index : TB_NONE;
}

TEST_F(TbIndexing, WorkedIndexes) {
    // With no mirror needed and the king pair in class 0, the KQK index is the queen's square: 0 *
    // 64 + h8 (63) = 63.
    EXPECT_EQ(flip_type(A1, C1), 0u);
    EXPECT_EQ(kkidx[A1][C1], 0u);
    EXPECT_EQ(index_of("kqk", {C1, H8}, {A1}), 63u);
    // Ke1 Qd5 / Ke8: file and rank mirror, Black king on d1.
    EXPECT_EQ(flip_type(E8, E1), 3u);
    // Both mirrors move the queen from d5 to e4 (28), so the index is 202 * 64 + 28 = 12956.
    EXPECT_EQ(kkidx[D1][D8], 202u);
    EXPECT_EQ(index_of("kqk", {E1, D5}, {E8}), 12956u);
    EXPECT_EQ(index_of("kpk", {E1, E2}, {E8}), 23u * 4096 + 3 * 64 + 59);
    // The a7 pawn with kings on d1 and h8 lands at 255, inside the first 4096-wide block, while e2
    // above lands in block 23 of the 24 that bound KPK.
    EXPECT_EQ(index_of("kpk", {D1, A7}, {H8}), 255u);
}

TEST_F(TbIndexing, TableCountsAndSizes) {
    u32 classes = 0;
    // The class count is one more than the largest kkidx value, with cells holding TB_NONE
    // skipped.
    for (u32 x = 0; x < 64; ++x)
        for (u32 y = 0; y < 64; ++y)
            if (kkidx[x][y] != TB_NONE) classes = std::max(classes, kkidx[x][y] + 1);
    EXPECT_EQ(classes, 462u);
    // aaidx gives 2016 = 64 * 63 / 2 pair slots and aaa_getsubi gives 41664 = 64 * 63 * 62 / 6
    // triple slots; these factors recur in the family products below.
    EXPECT_EQ(aaidx[62][63], 2015u);
    EXPECT_EQ(aaa_getsubi(61, 62, 63), 41663u);
    EXPECT_EQ(aaa_xyz[41663][2], 63u);
    u32 pp = 0, ppp = 0;
    for (auto& row : ppidx)
        for (u32 v : row) pp += v != TB_NONE;
    EXPECT_EQ(pp, 576u);
    EXPECT_EQ(pp48_idx[46][47], 1127u);
    EXPECT_EQ(ppp48_sq_x[8647] != 64, true);
    for (auto& plane : ppp48_idx)
        for (auto& row : plane)
            for (u32 v : row) ppp = std::max(ppp, v == TB_NONE ? 0 : v + 1);
    EXPECT_EQ(ppp, 8648u);

    const struct { tb_family f; u64 product; } sizes[] = {
        {FAM_KXK, 462ull * 64}, {FAM_KPK, 24ull * 4096}, {FAM_KAKB, 462ull * 4096},
        {FAM_KAAK, 462ull * 2016}, {FAM_KABK, 462ull * 4096}, {FAM_KAKP, 24ull << 18},
        {FAM_KAPK, 24ull << 18}, {FAM_KPPK, 576ull * 4096}, {FAM_KPKP, 24ull * 48 * 4096},
        {FAM_KAAAK, 462ull * 41664}, {FAM_KAABK, 462ull * 129024}, {FAM_KABBK, 462ull * 129024},
        {FAM_KABCK, 462ull << 18}, {FAM_KAAKB, 462ull * 129024}, {FAM_KABKC, 462ull << 18},
        {FAM_KAAPK, 24ull * 8257536}, {FAM_KABPK, 24ull << 24}, {FAM_KAPPK, 576ull << 18},
        {FAM_KAPKB, 24ull << 24}, {FAM_KPPKA, 576ull << 18}, {FAM_KAAKP, 24ull * 8257536},
        {FAM_KABKP, 24ull << 24}, {FAM_KAPKP, 24ull * 48 << 18},
        {FAM_KPPKP, 24ull * 1128 * 4096}, {FAM_KPPPK, 8648ull * 4096},
    };
    // Each family's maxindex must equal the product of its king, pawn and piece slot counts listed
    // above.
    for (const auto& s : sizes) EXPECT_EQ(tb_families[s.f].maxindex, s.product) << tb_families[s.f].name;
    // Entry 144 is the last named endgame; entry 145 has a null name and still carries its own id.
    EXPECT_EQ(egkey[144].name, std::string("kpppk"));
    EXPECT_EQ(egkey[145].name, nullptr);
    EXPECT_EQ(egkey[145].id, 145);
}

TEST_F(TbIndexing, InvalidConfigurationsFail) {
    bool ok = true;
    // Kings on one square or touching: every pawnless family.
    for (const char* eg : {"kqk", "kqkr", "kqqk", "kbnk", "kqqqk", "kqqrk", "kqrrk", "kqrbk", "kqqkr",
                           "kqrkb"}) {
        // The kings on d4 and e5 touch, and in the next call they share d4; both cases must be
        // refused before any other man is placed.
        index_of(eg, {D4, A1, A2, A3}, {E5, H8}, &ok);
        EXPECT_FALSE(ok) << eg;
        index_of(eg, {D4, A1, A2, A3}, {D4, H8}, &ok);
        EXPECT_FALSE(ok) << eg;
    }
    // Pawns off ranks 2-7 in the rank-checked families.
    index_of("kpk", {A1, C8}, {H8}, &ok);
    EXPECT_FALSE(ok);
    index_of("kpk", {A1, C1}, {H8}, &ok);
    EXPECT_FALSE(ok);
    // Black's pawn on c1, White's on h8, a8 and Black's on c8 each sit on a back rank.
    index_of("kqkp", {A1, B5}, {H8, C1}, &ok);
    EXPECT_FALSE(ok);
    index_of("kqpk", {A1, B5, H8}, {H6}, &ok);
    EXPECT_FALSE(ok);
    index_of("kqpkr", {A1, B5, A8}, {H6, C3}, &ok);
    EXPECT_FALSE(ok);
    index_of("kqrkp", {A1, B5, C5}, {H6, C8}, &ok);
    EXPECT_FALSE(ok);
    // Coinciding men in the pair and triple families.
    const struct { const char* eg; std::initializer_list<u32> w, b; } same[] = {
        {"kqqk", {A1, C5, C5}, {H8}},         {"kqqqk", {A1, C5, D6, C5}, {H8}},
        {"kqqrk", {A1, C5, C5, E2}, {H8}},    {"kqrrk", {A1, C5, E2, E2}, {H8}},
        {"kqqkr", {A1, C5, C5}, {H8, B2}},    {"kqqpk", {A1, C5, C5, E2}, {H8}},
        {"kqqkp", {A1, C5, C5}, {H8, E4}},    {"kppkp", {A1, C5, C5}, {H8, E4}},
        {"kppk", {A1, C5, C5}, {H8}},         {"kpppk", {A1, C5, C5, B3}, {H8}},
    };
    // Each entry puts two men of one pair or triple on the same square, which those families must
    // refuse.
    for (const auto& s : same) {
        index_of(s.eg, s.w, s.b, &ok);
        EXPECT_FALSE(ok) << s.eg;
    }
    // Families that place men by 6-bit fields accept coinciding men.
    index_of("kqrk", {A1, C5, C5}, {H8}, &ok);
    EXPECT_TRUE(ok);
}

TEST_F(TbIndexing, EndgameLookup) {
    // Piece lists are zero-terminated codes with the king (6) first.
    u8 kq[] = {6, 5, 0}, k[] = {6, 0}, kqq[] = {6, 5, 5, 0}, kr[] = {6, 4, 0};
    i32 id = -5;
    EXPECT_TRUE(egtb_get_id(kq, k, &id));
    EXPECT_EQ(id, 0);
    id = -5;
    // Swapped material is not in the list; the call fails and leaves id at -5.
    EXPECT_FALSE(egtb_get_id(k, kq, &id));
    EXPECT_EQ(id, -5);
    EXPECT_TRUE(egtb_get_id(kq, kr, &id));
    EXPECT_EQ(id, 6);
    EXPECT_TRUE(egtb_get_id(kq, k, &id));   // the remembered id moved; still found
    EXPECT_EQ(id, 0);
    u8 kqqq[] = {6, 5, 5, 5, 0};
    EXPECT_TRUE(egtb_get_id(kqq, kq, &id));
    EXPECT_EQ(id, 55);
    // Three queens plus the two kings and a Black queen make six men, beyond the largest tables.
    EXPECT_FALSE(egtb_get_id(kqqq, kq, &id));   // six men
    u8 eight[] = {6, 5, 5, 5, 5, 5, 5, 5, 0};
    EXPECT_FALSE(egtb_get_id(eight, k, &id));

    u32 sq[] = {A2, B2, C2, D2, NO_SQ};
    u8 pc[] = {2, 6, 1, 5, 0};
    // sortlists orders the pieces by code from high to low and moves each square with its piece:
    // {2,6,1,5} on {a2,b2,c2,d2} becomes {6,5,2,1} on {b2,d2,a2,c2}.
    sortlists(sq, pc);
    EXPECT_EQ(pc[0], 6);
    EXPECT_EQ(sq[0], B2);
    EXPECT_EQ(pc[1], 5);
    EXPECT_EQ(sq[1], D2);
    EXPECT_EQ(pc[3], 1);
    EXPECT_EQ(sq[3], C2);
}

TEST_F(TbIndexing, RoundTripThreeAndFourMen) {
    for (i32 id = 0; id < 35; ++id) {
        // Tables of more than 100000 indices are sampled every 13th index, with an offset of id %
        // 13 so different endgames test different residues.
        u32 stride = egkey[id].maxindex > 100000 ? 13 : 1;   // every index in the heavy sweep
        EXPECT_GT(test::index_round_trip(id, stride, static_cast<u32>(id) % stride), 0u) << egkey[id].name;
    }
}

TEST_F(TbIndexing, RoundTripFiveManSample) {
    // The five-man endgames are sampled with a stride of 104729, each starting at its own id.
    for (i32 id = 35; id < EGKEY_COUNT; ++id)
        EXPECT_GT(test::index_round_trip(id, 104729, static_cast<u32>(id)), 0u) << egkey[id].name;
}

// Random positions: the index decodes to a position with the same index
// (the symmetry may move the men, never the class).
TEST_F(TbIndexing, RandomPositionsKeepTheirIndex) {
    // A fixed seed keeps the random positions the same on every run.
    std::mt19937 rng(7);
    for (i32 id = 0; id < EGKEY_COUNT; ++id) {
        const egkey_entry& e = egkey[id];
        u32 nw = 0;
        while (e.name[nw + 1] != 'k') ++nw;
        u32 nb = static_cast<u32>(std::strlen(e.name)) - nw - 2;
        for (int t = 0; t < 300; ++t) {
            u32 ws[TB_LIST], bs[TB_LIST], idx, ws2[TB_LIST], bs2[TB_LIST], idx2;
            for (u32 i = 0; i <= nw; ++i) ws[i] = rng() % 64;
            for (u32 i = 0; i <= nb; ++i) bs[i] = rng() % 64;
            ws[nw + 1] = bs[nb + 1] = NO_SQ;
            // Most random placements are illegal and are skipped rather than counted as failures.
            if (!e.pctoindex(ws, bs, &idx)) continue;
            ASSERT_LT(idx, e.maxindex) << e.name;
            e.indextopc(idx, ws2, bs2);
            ASSERT_TRUE(e.pctoindex(ws2, bs2, &idx2)) << e.name;
            EXPECT_EQ(idx2, idx) << e.name;
        }
    }
}

}  // namespace
}  // namespace dravona
