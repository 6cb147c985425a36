// History, killers, reductions, variations, the transposition and learning
// tables, and the sizing of the hash tables.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "board/makemove.h"
#include "board/notation.h"
#include "base/settings.h"
#include "search/history.h"
#include "search/table_memory.h"
#include "search/transposition.h"
#include "search/variation.h"
#include "tablebases/tb_settings.h"
#include "test_util.h"

namespace dravona {
namespace {

using test::load;
using test::Record;

struct Tables : ::testing::Test {
    static void SetUpTestSuite() {
        histheur_table_init();
        redukt_init();
        variation_manager_init();
    }
    void SetUp() override {
        killer_table_clear_all();
        histheur_table_clear();
    }
};

constexpr u32 W = WHITE_BIT;
const u32 Nf3 = make_move(G1, F3, MV_NORMAL, W, KNIGHT);
const u32 e4 = make_move(E2, E4, MV_NORMAL, W, PAWN);
const u32 d4 = make_move(D2, D4, MV_NORMAL, W, PAWN);

TEST_F(Tables, KillerUpdatesByTheWorkedScores) {
    killer_table_addmove(0, 5, Nf3);
    const killer_entry& k = kt[0].entry[5];
    EXPECT_EQ(k.move1.load(), Nf3);
    EXPECT_EQ(k.score1.load(), 32);
    killer_table_addmove(0, 5, Nf3);
    EXPECT_EQ(k.score1.load(), 51);   // 32 * 19 / 32 + 32

    killer_table_addmove(0, 5, Nf3);   // 51 * 19 / 32 + 32 = 62
    // A new move goes second while the decayed first stays above 32; confirmed
    // often enough it overtakes the first (a tie swaps).
    killer_table_addmove(0, 5, e4);
    EXPECT_EQ(k.move1.load(), Nf3);
    EXPECT_EQ(k.move2.load(), e4);
    EXPECT_EQ(k.score1.load(), 36);   // 62 * 19 / 32
    EXPECT_EQ(k.score2.load(), 32);
    killer_table_addmove(0, 5, e4);   // 21 against 19 + 32 = 51
    EXPECT_EQ(k.move1.load(), e4);
    EXPECT_EQ(k.score1.load(), 51);
    EXPECT_EQ(k.move2.load(), Nf3);
    EXPECT_EQ(k.score2.load(), 21);

    // Another thread's block is untouched.
    EXPECT_EQ(kt[1].entry[5].move1.load(), 0u);
}

TEST_F(Tables, NewKillerBelowWeakFirstTakesTheLead) {
    killer_table_addmove(0, 7, Nf3);   // 32
    killer_table_addmove(0, 7, e4);    // first decays to 19 <= 32: the new move leads
    const killer_entry& k = kt[0].entry[7];
    EXPECT_EQ(k.move1.load(), e4);
    EXPECT_EQ(k.score1.load(), 32);
    EXPECT_EQ(k.move2.load(), Nf3);
    EXPECT_EQ(k.score2.load(), 19);
}

TEST_F(Tables, KillerShiftMovesEntriesDownAndFadesThem) {
    killer_table_addmove(0, 3, Nf3);
    killer_table_addmove(0, 3, Nf3);
    killer_table_addmove(0, 63, d4);
    killer_table_addmove(0, 0, e4);
    killer_table_shift(0);
    EXPECT_EQ(kt[0].entry[2].move1.load(), Nf3);
    EXPECT_EQ(kt[0].entry[2].score1.load(), 1);
    EXPECT_EQ(kt[0].entry[3].move1.load(), 0u);
    EXPECT_EQ(kt[0].entry[62].move1.load(), d4);
    EXPECT_EQ(kt[0].entry[63].move1.load(), 0u);
    EXPECT_EQ(kt[0].entry[0].move1.load(), e4);   // ply 0 stays
    // The faded killer gives way to the next new one at once.
    killer_table_addmove(0, 2, d4);
    EXPECT_EQ(kt[0].entry[2].move1.load(), d4);
    EXPECT_EQ(kt[0].entry[2].move2.load(), 0u);   // the faded first is simply replaced
}

TEST_F(Tables, ReductionTableCorners) {
    struct Case { draft d; i32 k; u32 r; } cases[] = {
        {4096, 100, 128}, {200, 1, 16}, {63, 5, 64}, {0, 0, 0}, {0, 1, 32},
        {192, 3, 48}, {192, 4, 64}, {256, 20, 64}, {256, 21, 128}, {64 * 63, 63, 128}, {128, 63, 64},
    };
    for (const Case& c : cases) EXPECT_EQ(get_redukt(c.d, c.k), c.r) << c.d << "," << c.k;
}

TEST_F(Tables, HistoryRewardAndPenalty) {
    const u32 expected[] = {0, 20, 79, 170, 283, 406, 529, 643, 743, 825, 888, 935, 968, 990, 1004, 1013, 1018,
                            1021, 1023, 1023, 1024};
    for (u32 d = 0; d <= 20; ++d) EXPECT_EQ(omegafactor_age[d], expected[d]) << d;
    EXPECT_EQ(omegafactor_age[63], 1024u);

    histheur_table_addmove(Nf3, 10);
    EXPECT_EQ(histheur_table_frequency(Nf3), 100u);
    const u32 capture = make_move(E4, D5, MV_NORMAL, W, PAWN, 0, PAWN);
    histheur_table_addmove(capture, 10);
    EXPECT_EQ(histheur_table_frequency(capture), 0u);
    // Black's move with the same squares lives in the other table.
    EXPECT_EQ(histheur_table_frequency(make_move(G1, F3, MV_NORMAL, BLACK_BIT, KNIGHT)), 0u);

    histheur_table_addmove(e4, 1);   // 1
    const u32 losers[] = {Nf3, e4};
    histheur_storelosers(losers, 2, 0);   // 100 -> 99; 1 stays 1
    EXPECT_EQ(histheur_table_frequency(Nf3), 99u);
    EXPECT_EQ(histheur_table_frequency(e4), 1u);
    histheur_storelosers(losers, 2, 4);   // 98 - 98 * 283 / 1024 = 71
    EXPECT_EQ(histheur_table_frequency(Nf3), 71u);
    histheur_storelosers(losers, 2, 20);
    EXPECT_EQ(histheur_table_frequency(Nf3), 0u);
    EXPECT_EQ(histheur_table_frequency(e4), 0u);

    histheur_table_addmove(Nf3, 63);   // 3969
    histheur_table_reduce();
    EXPECT_EQ(histheur_table_frequency(Nf3), 992u);
}

TEST_F(Tables, VariationsStoreTheFirstMoveLast) {
    variation* v = variation_calloc(3);
    EXPECT_EQ(variation_level(3), 1u);
    EXPECT_EQ(variation_firstmove(v), 0u);
    EXPECT_EQ(variation_popfirst(v), 0u);
    EXPECT_EQ(variation_nomoves(v), 1);
    EXPECT_EQ(variation_nomoves(nullptr), 1);
    variation_append(v, e4);
    variation_append(v, Nf3);   // Nf3 now leads the line
    EXPECT_EQ(variation_firstmove(v), Nf3);
    EXPECT_EQ(variation_nomoves(v), 0);
    variation_append(v, LINE_END_PRUNED);
    EXPECT_EQ(variation_nomoves(v), 0);   // "[p]" counts as a move here
    variation_append(v, LINE_END_TT);
    EXPECT_EQ(variation_nomoves(v), 1);
    EXPECT_EQ(variation_popfirst(v), LINE_END_TT);
    EXPECT_EQ(v->n, 3u);
    // A line longer than its array keeps its leading moves.
    for (u32 i = 0; i < 100; ++i) variation_append(v, d4);
    EXPECT_EQ(v->n, VARIATION_MOVES);
    variation_free(3, v);
    EXPECT_EQ(variation_level(3), 0u);
}

// --- Transposition entries -------------------------------------------------

TEST(TranspositionEntry, ExtremeFieldsRoundTrip) {
    const u64 key = 0x123456789ABCDEF0ULL;
    struct Case { i32 score; u32 draft; u32 bound; u32 move; u32 age; u32 bonus; } cases[] = {
        {-32767, 0, 1, 0, 0, 0}, {32768, 65535, 3, 0x7FFFFFF, 7, 7}, {0, 640, 2, Nf3, 3, 1},
    };
    for (const Case& c : cases) {
        const pea_words e = pea_build(key, c.score, c.draft, c.bound, c.move, c.age, c.bonus);
        EXPECT_TRUE(pea_sigmatch(e, key));
        EXPECT_FALSE(pea_sigmatch(e, key ^ (u64{1} << 40)));
        EXPECT_TRUE(pea_sigmatch(e, key ^ 0xFFFF));   // only bits 16-63 are checked
        i32 s;
        u32 d, b, m, a, bo;
        pea_examine(e, &s, &d, &b, &m, &a, &bo);
        EXPECT_EQ(s, c.score);
        EXPECT_EQ(d, c.draft);
        EXPECT_EQ(b, c.bound);
        EXPECT_EQ(m, c.move);
        EXPECT_EQ(a, c.age);
        EXPECT_EQ(bo, c.bonus);
    }
    EXPECT_EQ(pea_build(key, 0, 0, 1, 0, 0, 12).data >> 56 & 7, 7u);   // bonus capped
    // A torn entry (check word of one entry, data of another) is a miss.
    const pea_words a = pea_build(key, 100, 5, 1, Nf3, 0, 0);
    const pea_words b = pea_build(key, -100, 5, 2, e4, 0, 0);
    EXPECT_FALSE(pea_sigmatch({a.check, b.data}, key));
}

struct Transposition : ::testing::Test {
    Record r;
    void SetUp() override {
        ASSERT_TRUE(tra_init(10));
        tr_srch_id = 0;
    }
    void TearDown() override { tra_done(); }
    pea_words slot(int i) { return pea_load(TR_point2firstpea(key_of(r.pos))[i]); }
    static u64 key_of(const position_record& p) { return tr_normalizable(&p) ? sig_flipped(&p) : p.key; }
    // Positions whose keys share a bucket: same low bits, the bit above the
    // mask equal, different upper bits.
    void set_key(u64 key) { r.pos.key = key; }
};

TEST_F(Transposition, ReplacementRules) {
    ASSERT_TRUE(load(&r.pos, test::START_FEN));
    const u64 k1 = 0x1111000000000005ULL, k2 = 0x2222000000000005ULL, k3 = 0x3333000000000005ULL;
    i32 score, draft;
    u32 bound, move;

    set_key(k1);
    transref_store(&r.pos, 10, 640, PEA_EXACT, Nf3);
    EXPECT_EQ(Pea_try_get(), 1u);
    EXPECT_TRUE(pea_sigmatch(slot(0), k1));

    // A deeper first entry of this search keeps its place; the new key goes second.
    set_key(k2);
    transref_store(&r.pos, 20, 320, PEA_LOWER, e4);
    EXPECT_TRUE(pea_sigmatch(slot(0), k1));
    EXPECT_TRUE(pea_sigmatch(slot(1), k2));

    // A third key with the first deeper overwrites the second: one overfilled store.
    set_key(k3);
    transref_store(&r.pos, 30, 320, PEA_UPPER, d4);
    EXPECT_EQ(Pea_overfilled_get(), 1u);
    EXPECT_TRUE(pea_sigmatch(slot(1), k3));

    // The first entry's own key rewrites it with bonus 1; the second stays.
    set_key(k1);
    transref_store(&r.pos, 11, 64, PEA_EXACT, Nf3);
    EXPECT_EQ(Pea_same_get(), 1u);
    EXPECT_EQ(slot(0).data >> 56 & 7, 1u);
    EXPECT_TRUE(pea_sigmatch(slot(1), k3));

    // Equal draft plus bonus takes the first place and pushes the old one down.
    set_key(k2);
    transref_store(&r.pos, 21, 65, PEA_LOWER, e4);   // 65 + 0 >= 64 + 1
    EXPECT_TRUE(pea_sigmatch(slot(0), k2));
    EXPECT_TRUE(pea_sigmatch(slot(1), k1));

    // A match in the second entry either moves up or is replaced in place;
    // the key is never held twice.
    set_key(k1);
    transref_store(&r.pos, 12, 0, PEA_UPPER, 0);
    EXPECT_TRUE(pea_sigmatch(slot(0), k2));
    EXPECT_TRUE(pea_sigmatch(slot(1), k1));
    ASSERT_TRUE(tra_retrieve(&r.pos, &score, &draft, &bound, &move));
    EXPECT_EQ(score, 12);
    EXPECT_EQ(bound, PEA_UPPER);

    // An entry of an earlier search is always pushed down.
    tr_srch_id = 1;
    set_key(k3);
    transref_store(&r.pos, 33, 0, PEA_EXACT, d4);
    EXPECT_TRUE(pea_sigmatch(slot(0), k3));
    EXPECT_TRUE(pea_sigmatch(slot(1), k2));

    // The key bit above the mask picks the other pair of the pod.
    set_key(k1 | (u64{1} << 10));
    EXPECT_EQ(TR_point2firstpea(r.pos.key), TR_point2firstpea(k1) + 2);

    transref_clear();
    set_key(k3);
    EXPECT_FALSE(tra_retrieve(&r.pos, &score, &draft, &bound, &move));
    EXPECT_EQ(Pea_try_get(), 0u);
    EXPECT_EQ(hashfull(), 0.0);
}

TEST_F(Transposition, RefreshRenewsTheAgeAndKeepsTheBonus) {
    ASSERT_TRUE(load(&r.pos, test::START_FEN));
    const u64 k1 = 0x1111000000000009ULL, k2 = 0x2222000000000009ULL;
    set_key(k1);
    transref_store(&r.pos, 1, 100, PEA_EXACT, Nf3);
    transref_store(&r.pos, 1, 100, PEA_EXACT, Nf3);   // bonus 1
    set_key(k2);
    transref_store(&r.pos, 2, 50, PEA_EXACT, e4);   // second
    tr_srch_id = 2;
    // Only the second matches, the first is from another search: the
    // refreshed entry moves up with the first entry's bonus.
    EXPECT_EQ(transref_refresh(&r.pos, 3, 50, PEA_EXACT, e4), 1u);
    EXPECT_TRUE(pea_sigmatch(slot(0), k2));
    EXPECT_EQ(slot(0).data >> 61, 2u);
    EXPECT_TRUE(pea_sigmatch(slot(1), k1));
    // No match: nothing is written.
    set_key(0x7777000000000009ULL);
    transref_refresh(&r.pos, 3, 50, PEA_EXACT, e4);
    EXPECT_TRUE(pea_sigmatch(slot(0), 0x7777000000000009ULL) == false);
}

// The eight symmetric copies of a pawnless position share one entry, and a
// stored move comes back in the probing position's own squares.
TEST_F(Transposition, PawnlessSymmetriesShareOneEntry) {
    // Black king on h2 (transform 5 takes it to b1).
    const char* base = "8/8/8/8/3N4/2K5/7k/1R6 w - - 0 1";
    Record other;
    ASSERT_TRUE(load(&r.pos, base));
    EXPECT_EQ(octadrant_of(H2), 5u);
    EXPECT_EQ(octadrant_normalize(5, H2), B1);
    const u32 move = make_move(D4, F3, MV_NORMAL, W, KNIGHT);
    transref_store(&r.pos, 77, 128, PEA_EXACT, move);
    for (u32 t = 0; t < 8; ++t) {
        // Build the transformed board by hand and probe it.
        std::string fen;
        u8 board[64] = {};
        for (u32 s = 0; s < 64; ++s)
            if (r.pos.board[s]) board[octadrant_inverse(t, octadrant_normalize(5, s))] = r.pos.board[s];
        for (int rank = 7; rank >= 0; --rank) {
            int empty = 0;
            for (int file = 0; file < 8; ++file) {
                const u8 p = board[rank * 8 + file];
                if (!p) { ++empty; continue; }
                if (empty) { fen += char('0' + empty); empty = 0; }
                const char c = " pnbrqk"[p & 7];
                fen += (p & BLACK_BIT) ? c : char(c - 32);
            }
            if (empty) fen += char('0' + empty);
            if (rank) fen += '/';
        }
        fen += " w - - 0 1";
        ASSERT_TRUE(load(&other.pos, fen)) << fen;
        i32 score, draft;
        u32 bound, got;
        ASSERT_TRUE(tra_retrieve(&other.pos, &score, &draft, &bound, &got)) << fen;
        EXPECT_EQ(score, 77);
        const u32 from = octadrant_inverse(t, octadrant_normalize(5, D4));
        const u32 to = octadrant_inverse(t, octadrant_normalize(5, F3));
        EXPECT_EQ(mv_from(got), from) << t;
        EXPECT_EQ(mv_to(got), to) << t;
        EXPECT_EQ(got & ~u32{0x3F3F}, move & ~u32{0x3F3F});
    }
    // With pawns or a castling right the position keeps its own key.
    ASSERT_TRUE(load(&other.pos, "8/8/8/8/3N4/2K5/P6k/1R6 w - - 0 1"));
    EXPECT_FALSE(tr_normalizable(&other.pos));
    ASSERT_TRUE(load(&other.pos, "4k3/8/8/8/8/8/8/R3K3 w Q - 0 1"));
    EXPECT_FALSE(tr_normalizable(&other.pos));
    ASSERT_TRUE(load(&other.pos, "1k6/8/8/8/8/8/8/R3K3 w - - 0 1"));
    EXPECT_EQ(octadrant_of(B8), 2u);
    ASSERT_TRUE(load(&other.pos, "8/8/8/8/8/8/1R6/K2k4 w - - 0 1"));
    EXPECT_EQ(sig_flipped(&other.pos), other.pos.key);   // transform 0: the own key
}

TEST(TranspositionTable, NoTableMeansNoEntries) {
    tra_done();
    lrn_done();
    EXPECT_EQ(hashfull(), 0.0);
    EXPECT_EQ(lrnfull(), 0.0);
    Record r;
    ASSERT_TRUE(load(&r.pos, test::START_FEN));
    transref_store(&r.pos, 1, 1, 1, 0);
    i32 s, d;
    u32 b, m;
    EXPECT_FALSE(tra_retrieve(&r.pos, &s, &d, &b, &m));
    EXPECT_EQ(cachetable_init(32, 64, &TR), 0);
    EXPECT_EQ(TR.pods, nullptr);
}

// --- Learning table and file -------------------------------------------------

struct Learning : ::testing::Test {
    void SetUp() override { ASSERT_TRUE(lrn_init(4)); }
    void TearDown() override { lrn_done(); }
};

TEST_F(Learning, SlotsSlideAndTheKeyIsNeverHeldTwice) {
    Record r;
    ASSERT_TRUE(load(&r.pos, test::START_FEN));
    const u64 base = 0x0000000000000003ULL;
    auto key = [&](u64 hi) { return base | (hi << 32); };
    pea* s = LRN_point2firstpea(base);
    for (u64 i = 1; i <= 4; ++i) {
        r.pos.key = key(i);
        lrn_store(&r.pos, static_cast<i32>(i), 10, 0);   // equal depths: each new one leads
    }
    // Newest first: 4, 3, 2, 1.
    EXPECT_TRUE(pea_sigmatch(pea_load(s[0]), key(4)));
    EXPECT_TRUE(pea_sigmatch(pea_load(s[3]), key(1)));
    // Learning the key in slot 2 (key 2) slides slot 1 down into slot 2.
    r.pos.key = key(2);
    lrn_store(&r.pos, 99, 12, 0);
    int held = 0;
    for (int i = 0; i < 4; ++i) held += pea_sigmatch(pea_load(s[i]), key(2));
    EXPECT_EQ(held, 1);
    EXPECT_TRUE(pea_sigmatch(pea_load(s[0]), key(2)));
    EXPECT_TRUE(pea_sigmatch(pea_load(s[1]), key(4)));
    EXPECT_TRUE(pea_sigmatch(pea_load(s[2]), key(3)));
    EXPECT_TRUE(pea_sigmatch(pea_load(s[3]), key(1)));
    // A fifth key drops the last entry.
    r.pos.key = key(5);
    lrn_store(&r.pos, 5, 1, 0);   // shallower than slot 0: goes to slot 1
    EXPECT_TRUE(pea_sigmatch(pea_load(s[0]), key(2)));
    EXPECT_TRUE(pea_sigmatch(pea_load(s[1]), key(5)));
    EXPECT_TRUE(pea_sigmatch(pea_load(s[3]), key(3)));
    i32 score, draft;
    u32 bound, move;
    r.pos.key = key(2);
    ASSERT_TRUE(lrn_retrieve(&r.pos, &score, &draft, &bound, &move));
    EXPECT_EQ(score, 99);
    EXPECT_EQ(draft, 12);
    EXPECT_EQ(bound, PEA_EXACT);
}

TEST_F(Learning, LearnFileLines) {
    {
        Record probe;
        ASSERT_TRUE(load(&probe.pos, test::START_FEN));
        if (!findmove_fromstr(&probe.pos, "e2e4")) GTEST_SKIP() << "move text reader not built yet";
    }
    const std::string path = ::testing::TempDir() + "dravona_learn_test.epd";
    {
        std::ofstream f(path);
        f << "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - acd 7 ; bm e2e4 ; ce 50;\n"
          << "\n"
          << "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - acd 3 ; ce -21;\n"
          << "rnbqkbnr/pppppppp/8/8/8/5N2/PPPPPPPP/RNBQKB1R b KQkq - acd 3 ; bm e7e5;\n"
          << "not a position at all acd 9 ; ce 100;\n";
    }
    EXPECT_EQ(learn_fromfile(path.c_str()), 0);   // two lines fail
    Record r;
    i32 score, draft;
    u32 bound, move;
    ASSERT_TRUE(load(&r.pos, test::START_FEN));
    ASSERT_TRUE(lrn_retrieve(&r.pos, &score, &draft, &bound, &move));
    EXPECT_EQ(score, 128);   // 50 * 256 / 100
    EXPECT_EQ(draft, 7);
    EXPECT_EQ(move, make_move(E2, E4, MV_NORMAL, W, PAWN));
    ASSERT_TRUE(load(&r.pos, "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1"));
    ASSERT_TRUE(lrn_retrieve(&r.pos, &score, &draft, &bound, &move));
    EXPECT_EQ(score, -53);   // truncated toward zero
    EXPECT_EQ(move, 0u);
    ASSERT_TRUE(load(&r.pos, "rnbqkbnr/pppppppp/8/8/8/5N2/PPPPPPPP/RNBQKB1R b KQkq - 0 1"));
    EXPECT_FALSE(lrn_retrieve(&r.pos, &score, &draft, &bound, &move));
    // Only the two good lines were stored.
    u64 stored = 0;
    for (u64 i = 0; i < LRN.count; ++i)
        for (const pea& p : LRN.pods[i].slot) stored += !pea_isempty(pea_load(p));
    EXPECT_EQ(stored, 2u);
    std::remove(path.c_str());
    EXPECT_EQ(learn_fromfile((path + ".missing").c_str()), 0);
}

// --- Table memory ----------------------------------------------------------

TEST(TableMemory, PowersOfTwo) {
    EXPECT_EQ(entries_2n(8u << 20 >> 6), 17u);
    EXPECT_EQ(entries_2n(0), 0u);
    EXPECT_EQ(entries_2n(1), 0u);
    EXPECT_EQ(entries_2n(3), 1u);
    EXPECT_EQ(bitpos(0), 0u);
    EXPECT_EQ(bitpos(u64{1} << 63), 63u);
    EXPECT_EQ(topbit_size(0), 0);
    EXPECT_EQ(topbit_size(768 * 1024), 512 * 1024);
}

TEST(TableMemory, CachesHoldTheirExtremes) {
    u64 bytes = 0;
    ASSERT_TRUE(eval_tab_init(4, &bytes));
    ASSERT_TRUE(mat_tab_init(4, &bytes));
    i32 v = 1;
    EXPECT_TRUE(mat_tab_probe(0, &v));   // {0, 0} is valid for signature 0
    EXPECT_EQ(v, 0);
    EXPECT_FALSE(mat_tab_probe(5, &v));
    mat_tab_store(0xABCDEF05u, -1234);
    EXPECT_TRUE(mat_tab_probe(0xABCDEF05u, &v));
    EXPECT_EQ(v, -1234);
    EXPECT_FALSE(mat_tab_probe(0xABCDEF15u, &v));
    EXPECT_TRUE(eval_tab_probe(0x3, &v));   // a cleared cache hits keys with no upper bits
    EXPECT_FALSE(eval_tab_probe(0x10003, &v));
    for (i32 s : {32768, -32767, 0}) {
        eval_tab_store(0xFEDCBA9876540003ULL, s);
        ASSERT_TRUE(eval_tab_probe(0xFEDCBA9876540003ULL, &v));
        EXPECT_EQ(v, s);
    }
    eval_tab_clear();
    EXPECT_FALSE(eval_tab_probe(0xFEDCBA9876540003ULL, &v));
    EXPECT_EQ(pawntab_init(32, &bytes), 0);
    EXPECT_EQ(bytes, 0u);
    eval_tab_done();
    mat_tab_done();
}

TEST(TableMemory, BudgetDivision) {
    // The tablebase cache is left alone here; only its share is computed.
    const i32 tb_cache = TB_cache_on;
    TB_cache_on = 0;
    ASSERT_TRUE(NC_tab_init(20, &RAM_NC_mem));
    EXPECT_EQ(RAM_NC_mem, 8u << 20);
    ASSERT_TRUE(total_allocation(16));
    EXPECT_EQ(RAM.tr, 16u);
    EXPECT_EQ(RAM.learn, 12u);
    EXPECT_EQ(RAM.pawn, 12u);
    EXPECT_EQ(RAM.material, 15u);
    EXPECT_EQ(RAM.eval, 17u);
    EXPECT_EQ(RAM_size, (4u << 20) + (256u << 10) * 3 + (1u << 20));
    ASSERT_TRUE(total_allocation(128));
    EXPECT_EQ(RAM_pawn, 16u << 20);
    EXPECT_EQ(RAM_material, 4u << 20);
    // Budgets too small for the fixed part still allocate every table.
    for (i64 mb : {0, 1, 9, 10}) {
        ASSERT_TRUE(total_allocation(mb)) << mb;
        EXPECT_NE(TR.pods, nullptr);
        EXPECT_NE(Ev_tab, nullptr);
        EXPECT_NE(Mat_tab, nullptr);
        EXPECT_NE(pawntab, nullptr);
    }
    // A wanted exponent of 32 falls back to the previous sizes.
    const ram_sizes before = RAM;
    ram_sizes wanted = RAM;
    wanted.eval = 32;
    EXPECT_EQ(RAM_realloc(&RAM, &RAM_size, wanted), 0);
    EXPECT_EQ(RAM.eval, before.eval);
    EXPECT_NE(Ev_tab, nullptr);
    RAM_free();
    NC_tab_done();
    RAM_NC_mem = 0;
    TB_cache_on = tb_cache;
}

TEST(TableMemory, ReportLines) {
    const int mode = GUI_mode;
    GUI_mode = MODE_CONSOLE;
    testing::internal::CaptureStdout();
    RAM_report_indiv(stdout, 8u << 20, 17, "  Hash A");
    RAM_report_indiv(stdout, 768u << 10, 0, "  DTB cache");
    RAM_report_indiv(stdout, 0, 0, "  DTB indexes memory");
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "  Hash A = 131072 entries, 8 Mbytes.\n  DTB cache = 768 kbytes.\n  DTB indexes memory = 0 kbytes.\n");
    GUI_mode = mode;
}

}  // namespace
}  // namespace dravona
