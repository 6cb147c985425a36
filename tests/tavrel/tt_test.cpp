// The transposition table's sizing, replacement and mate-score conversion, and
// the late-move-reduction tables.
#include <gtest/gtest.h>

#include <climits>

#include "lmr.h"
#include "tt.h"
#include "uci.h"

using namespace tavrel;

namespace {

// The fixture owns one table per test, and TearDown frees whatever table the test leaves
// allocated.
class TranspositionTable : public ::testing::Test {
protected:
    tt_table table;
    void TearDown() override { tt_free(table); }

    // Keys that share bucket 5 of a 1 MB table (16384 buckets).
    static u64 key(int i) { return 5 + (static_cast<u64>(i + 1) << 20); }
    // Slot i of bucket 5, where every key(i) lands. Reading slots directly shows which slot a
    // store chose, which tt_probe alone cannot.
    const tt_entry& slot(int i) const { return table.buckets[5].slot[i]; }

    // Stores key(0) to key(3) in turn, each under its own generation, with score 10·i and move
    // 100+i. On a cleared table key(i) ends in slot i, and table.generation is left at
    // generations[3], which VictimIsTheShallowestOfTheCurrentSearch relies on.
    void fill_bucket(const int depths[4], const int generations[4]) {
        for (int i = 0; i < 4; ++i) {
            table.generation = generations[i];
            tt_store(table, key(i), depths[i], 10 * i, BOUND_EXACT, 100 + i, 0);
        }
    }
};

// Each case pairs the megabytes asked with a bucket count: 1 MB gives 16384 buckets, 33, 40 and 48
// all give 524288, and 63 and 100 give twice that. INT_MAX is only sized here, never allocated.
TEST_F(TranspositionTable, SizesArePowersOfTwoNearTheAskedMegabytes) {
    const struct {
        int megabytes;
        u64 buckets;
    } cases[] = {
        {1, 16384}, {3, 32768}, {32, 524288}, {33, 524288}, {40, 524288}, {48, 524288}, {63, 1048576},
        {100, 1048576}, {2048, 33554432}, {4096, 67108864},   // byte counts beyond 32 bits
        {INT_MAX, u64{1} << 45},
    };
    for (const auto& c : cases) EXPECT_EQ(tt_bucket_count(c.megabytes), c.buckets) << c.megabytes;
    for (int megabytes : {1, 3, 100}) {
        tt_alloc(table, megabytes);
        EXPECT_EQ(table.count, tt_bucket_count(megabytes));
        EXPECT_EQ(table.mask, table.count - 1);
        EXPECT_EQ(table.generation, 0);
        ASSERT_NE(table.buckets, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(table.buckets) % 64, 0u);
    }
}

TEST_F(TranspositionTable, NoTableFindsAndStoresNothing) {
    // Zero and negative sizes, down to INT_MIN, leave no table, and store, clear and probe must
    // then do nothing.
    for (int megabytes : {0, -1, INT_MIN}) {
        tt_alloc(table, megabytes);
        EXPECT_EQ(table.buckets, nullptr);
        EXPECT_EQ(table.count, 0u);
        tt_store(table, 42, 4, 100, BOUND_EXACT, 77, 0);
        tt_clear(table);
        EXPECT_EQ(tt_probe(table, 42), nullptr);
    }
}

TEST_F(TranspositionTable, MoreMemoryThanTheMachineHasEndsTheProcess) {
    // This is a death test: tt_alloc runs in a child process, which must exit with code 1 and
    // write exactly this one line to stderr.
    EXPECT_EXIT(tt_alloc(table, INT_MAX), ::testing::ExitedWithCode(1), "^Hash table too big\n$");
}

TEST_F(TranspositionTable, StoreAndProbe) {
    tt_alloc(table, 1);
    tt_clear(table);
    table.generation = 7;
    // Squares 12 and 28 are e2 and e4 in square()'s numbering. The last argument, 1, is the flag
    // that the check below shows a fresh slot does not take.
    tt_store(table, key(0), 12, -300, BOUND_LOWER, make_move_word(12, 28, MK_DOUBLE_PUSH), 1);
    const tt_entry* e = tt_probe(table, key(0));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e, &slot(0));
    EXPECT_EQ(e->depth, 12);
    EXPECT_EQ(e->score, -300);
    EXPECT_EQ(+e->bound, BOUND_LOWER);
    EXPECT_EQ(e->move, make_move_word(12, 28, MK_DOUBLE_PUSH));
    EXPECT_EQ(+e->flag, 0);   // an empty slot keeps its old flag
    EXPECT_EQ(e->generation, 7);
    EXPECT_EQ(tt_probe(table, key(1)), nullptr);
    tt_clear(table);
    EXPECT_EQ(tt_probe(table, key(0)), nullptr);
    EXPECT_EQ(table.generation, 0);
}

TEST_F(TranspositionTable, SameKeyIsOverwrittenWhateverItsDepth) {
    tt_alloc(table, 1);
    tt_clear(table);
    tt_store(table, key(0), 3, 1, BOUND_EXACT, 11, 0);
    tt_store(table, key(1), 20, 2, BOUND_EXACT, 22, 0);
    // This store uses the same key as slot 1 and is shallower than its depth 20. It still replaces
    // depth, score and bound, but its move of 0 and flag 1 leave move 22 and flag 0 in place.
    tt_store(table, key(1), 2, 3, BOUND_UPPER, 0, 1);
    EXPECT_EQ(slot(0).key, key(0));
    EXPECT_EQ(slot(1).key, key(1));
    EXPECT_EQ(slot(1).depth, 2);
    EXPECT_EQ(slot(1).score, 3);
    EXPECT_EQ(+slot(1).bound, BOUND_UPPER);
    EXPECT_EQ(slot(1).move, 22);   // a move of 0 keeps the old one
    EXPECT_EQ(+slot(1).flag, 0);   // and the flag stays
    EXPECT_EQ(slot(2).key, 0u);
}

TEST_F(TranspositionTable, OnlyAVictimSlotTakesTheFlag) {
    tt_alloc(table, 1);
    tt_clear(table);
    const int depths[4] = {8, 4, 4, 6}, generations[4] = {0, 0, 0, 0};
    fill_bucket(depths, generations);
    // All entries share the table's generation 0. The shallowest depth, 4, is in slots 1 and 2, so
    // the earlier slot 1 is the victim and takes flag -1 and move 99.
    tt_store(table, key(9), 1, 0, BOUND_LOWER, 99, -1);
    EXPECT_EQ(slot(1).key, key(9));
    EXPECT_EQ(+slot(1).flag, -1);
    // A later store to the same key keeps the flag, and its move of 0 keeps move 99.
    tt_store(table, key(9), 5, 0, BOUND_LOWER, 0, 0);
    EXPECT_EQ(+slot(1).flag, -1);
    EXPECT_EQ(slot(1).move, 99);
}

TEST_F(TranspositionTable, VictimIsTheShallowestOfTheCurrentSearch) {
    tt_alloc(table, 1);
    tt_clear(table);
    const int depths[4] = {8, 4, 4, 6}, generations[4] = {3, 3, 3, 3};
    fill_bucket(depths, generations);
    tt_store(table, key(9), 1, 0, BOUND_UPPER, 0, 0);
    EXPECT_EQ(slot(1).key, key(9));
    EXPECT_EQ(slot(1).move, 0);   // a victim takes a move of 0 too
    EXPECT_EQ(slot(2).key, key(2));
}

TEST_F(TranspositionTable, VictimIsAnOlderEntryEvenTheDeepest) {
    tt_alloc(table, 1);
    tt_clear(table);
    const int depths[4] = {8, 4, 30, 6}, generations[4] = {3, 3, 2, 3};
    fill_bucket(depths, generations);
    table.generation = 3;
    tt_store(table, key(9), 1, 0, BOUND_UPPER, 0, 0);
    // Slot 2 is the only entry from an older generation, so its depth of 30 does not save it.
    EXPECT_EQ(slot(2).key, key(9));
    // Among older entries the shallower goes; on equal depth the earlier slot.
    const int old_depths[4] = {9, 5, 5, 7}, old_generations[4] = {1, 1, 1, 1};
    tt_clear(table);
    fill_bucket(old_depths, old_generations);
    table.generation = 2;
    tt_store(table, key(9), 1, 0, BOUND_UPPER, 0, 0);
    // All four entries are older than generation 2, so depth decides: 5 in slots 1 and 2, and slot
    // 1 comes first.
    EXPECT_EQ(slot(1).key, key(9));
}

TEST_F(TranspositionTable, ScoresBeyondTheStorableRangeAreDropped) {
    tt_alloc(table, 1);
    tt_clear(table);
    // 32500 is the largest magnitude kept. Scores of 32501 and -32501 are not stored at all.
    tt_store(table, key(0), 1, 32501, BOUND_EXACT, 0, 0);
    tt_store(table, key(1), 1, -32501, BOUND_EXACT, 0, 0);
    EXPECT_EQ(tt_probe(table, key(0)), nullptr);
    EXPECT_EQ(tt_probe(table, key(1)), nullptr);
    tt_store(table, key(2), 1, 32500, BOUND_EXACT, 0, 0);
    ASSERT_NE(tt_probe(table, key(2)), nullptr);
    EXPECT_EQ(tt_probe(table, key(2))->score, 32500);
}

TEST(MateScores, AreCountedFromTheStoringNode) {
    // Scores of magnitude 31800 or more are mate scores: adjust adds the ply to the magnitude
    // (31990 at ply 7 becomes 31997) and restore takes it off again, while 31799 passes unchanged
    // both ways.
    EXPECT_EQ(tt_score_adjust(31990, 7), 31997);
    EXPECT_EQ(tt_score_adjust(-31990, 7), -31997);
    // The bound itself is a mate score; one short of it is not.
    EXPECT_EQ(tt_score_adjust(31800, 7), 31807);
    EXPECT_EQ(tt_score_adjust(-31800, 7), -31807);
    EXPECT_EQ(tt_score_adjust(31799, 7), 31799);
    EXPECT_EQ(tt_score_adjust(-31799, 7), -31799);
    EXPECT_EQ(tt_score_restore(31997, 7), 31990);
    EXPECT_EQ(tt_score_restore(-31997, 7), -31990);
    EXPECT_EQ(tt_score_restore(31800, 7), 31793);
    EXPECT_EQ(tt_score_restore(-31800, 7), -31793);
    EXPECT_EQ(tt_score_restore(31799, 7), 31799);
    EXPECT_EQ(tt_score_restore(-31799, 7), -31799);
}

TEST(ReductionTables, SpotValuesWithTheDefaultSettings) {
    lmr_tables_init();
    // The tables are indexed by depth and move number. At every depth from 0 to 24, move numbers 0
    // and 1 hold 0.
    EXPECT_EQ(lmr_pv_table[0][127], 3);
    EXPECT_EQ(lmr_pv_table[24][127], 7);
    EXPECT_EQ(lmr_nonpv_table[24][127], 14);
    EXPECT_EQ(lmr_nonpv_table[24][2], 2);
    for (int d = 0; d <= 24; ++d) {
        for (int m : {0, 1}) {
            EXPECT_EQ(lmr_pv_table[d][m], 0) << d;
            EXPECT_EQ(lmr_nonpv_table[d][m], 0) << d;
        }
    }
}

TEST(ReductionTables, SettingsOutsideAByteAreClamped) {
    // Settings are global, so the test restores them and rebuilds the tables for the tests that
    // follow.
    const settings_block saved = settings;
    settings.lmr_pv_start = -5.0;
    settings.lmr_nonpv_start = 1000.0;
    lmr_tables_init();
    // The start value of -5 clamps to 0, and 1000 clamps to 255.
    EXPECT_EQ(lmr_pv_table[0][1], 0);
    EXPECT_EQ(lmr_nonpv_table[24][127], 255);
    settings = saved;
    lmr_tables_init();
}

}  // namespace
