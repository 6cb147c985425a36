// Transposition table sizing, buckets, replacement and the bound depths.
#include <gtest/gtest.h>

#include <unistd.h>

#include "ostrevan_session.h"
#include "tt.h"
#include "types.h"

namespace {

using namespace ostrevan;
using ostrevan_test::resident_kb;

// Keys that share one bucket: same low word, different locks.
u64 key_in_bucket(u32 lock) { return (u64(lock) << 32) | 0x1234u; }

class Table : public ::testing::Test {
protected:
    // Each test starts from a 16 MB table, and TearDown frees it so no table outlives its test.
    void SetUp() override { ASSERT_TRUE(alloc_hash_table(16)); }
    void TearDown() override { free_hash_table(); }
};

TEST_F(Table, SizesFollowTheHashOption) {
    // The entry count is a power of two in every case: 1, 5 and 16 MB all give 2^20, 33 and 48 MB
    // give 2^21, and 64 MB gives 2^22.
    const std::pair<u64, u64> cases[] = {{48, u64{1} << 21}, {5, u64{1} << 20}, {16, u64{1} << 20}, {1, u64{1} << 20},
                                         {33, u64{1} << 21}, {64, u64{1} << 22},
                                         // 256 to 511 MB all give 2^24 entries; with the spares just above 256 MB.
                                         {256, u64{1} << 24}, {511, u64{1} << 24}, {512, u64{1} << 25}};
    for (const auto& [mb, entries] : cases) {
        ASSERT_TRUE(alloc_hash_table(mb));
        EXPECT_EQ(tt_entry_count(), entries) << mb << " MB";
    }
}

// Sizing takes address space only; the pages come when the table is
// committed, and a second commit has nothing left to do.
TEST_F(Table, PagesAreTakenWhenCommitted) {
    ASSERT_TRUE(commit_hash_table());
    const long start_kb = resident_kb(getpid());
    ASSERT_TRUE(alloc_hash_table(128));
    const long sized_kb = resident_kb(getpid());
    // Sizing 128 MB must add under 16 MB of resident memory, committing it must add at least 120
    // MB, and committing again must add under 1 MB.
    EXPECT_LT(sized_kb - start_kb, 16 * 1024);
    ASSERT_TRUE(commit_hash_table());
    const long committed_kb = resident_kb(getpid());
    EXPECT_GE(committed_kb - sized_kb, 120 * 1024);
    ASSERT_TRUE(commit_hash_table());
    EXPECT_LT(resident_kb(getpid()) - committed_kb, 1024);
}

TEST_F(Table, BucketAtTheLastIndexStaysInside) {
    // The low word picks the bucket, so count - 1 selects the last index; eight locks stored there
    // overflow that bucket, and the later depth-9 store of lock 7 must still be found.
    const u64 key = (u64(7) << 32) | u32(tt_entry_count() - 1);
    for (u32 lock = 1; lock <= 8; ++lock) tt_store((u64(lock) << 32) | u32(tt_entry_count() - 1), 5, 3, 10, 20);
    tt_store(key, 5, 9, 10, 20);
    ASSERT_NE(tt_probe(key), nullptr);
}

TEST_F(Table, FullBucketReplacesTheShallowestCurrentEntry) {
    tt_new_search(tt_current_age());
    const int depths[4] = {5, 3, 7, 3};
    // Depths 5, 3, 7 and 3 fill the bucket with keys 1 to 4; key 9 at depth 6 then evicts key 2,
    // the first of the two depth-3 entries, while key 4 stays.
    for (u32 i = 0; i < 4; ++i) tt_store(key_in_bucket(i + 1), 0, depths[i], -INF, 100);
    tt_store(key_in_bucket(9), 0, 6, -INF, 100);
    EXPECT_NE(tt_probe(key_in_bucket(1)), nullptr);
    EXPECT_EQ(tt_probe(key_in_bucket(2)), nullptr);   // the first of the two shallowest
    EXPECT_NE(tt_probe(key_in_bucket(4)), nullptr);
    EXPECT_NE(tt_probe(key_in_bucket(9)), nullptr);
}

TEST_F(Table, OlderEntriesGoFirst) {
    tt_new_search(tt_current_age());
    tt_store(key_in_bucket(1), 0, 4, -INF, 100);
    tt_store(key_in_bucket(2), 0, 4, -INF, 100);
    tt_new_search(tt_current_age());
    tt_store(key_in_bucket(3), 0, 4, -INF, 100);
    tt_store(key_in_bucket(4), 0, 4, -INF, 100);
    // Keys 1 and 2 come from the previous search and keys 3 and 4 from the current one; key 9,
    // though only depth 1, takes the slot of key 1, the first older entry, ahead of the deeper
    // current ones.
    tt_store(key_in_bucket(9), 0, 1, -INF, 100);
    EXPECT_EQ(tt_probe(key_in_bucket(1)), nullptr);
    EXPECT_NE(tt_probe(key_in_bucket(2)), nullptr);
    EXPECT_NE(tt_probe(key_in_bucket(3)), nullptr);
}

TEST_F(Table, BoundsKeepTheirDepths) {
    const u64 key = key_in_bucket(42);
    // In these calls the arguments are key, move, depth, lower bound and upper bound, with -INF or
    // INF marking the side that carries no bound.
    tt_store(key, 111, 5, 50, INF);
    // A shallower store leaves the depth-5 lower bound and move 111 in place, as the next checks
    // show.
    tt_store(key, 222, 4, 70, INF);
    tt_entry* e = tt_probe(key);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->lower, 50);
    EXPECT_EQ(e->lower_depth, 5);
    EXPECT_EQ(tt_move(*e), 111u);
    // An upper bound at depth 6 fills only the upper side and raises the entry's depth to 6, and
    // the zero move does not erase 111.
    tt_store(key, 0, 6, -INF, 40);
    EXPECT_EQ(e->upper, 40);
    EXPECT_EQ(e->upper_depth, 6);
    EXPECT_EQ(e->lower, 50);
    EXPECT_EQ(tt_move(*e), 111u);
    EXPECT_EQ(e->depth, 6);
    // With no bound on either side the store still replaces the move and records depth 7 as
    // move_depth.
    tt_store(key, 333, 7, -INF, INF);
    EXPECT_EQ(tt_move(*e), 333u);
    EXPECT_EQ(e->move_depth, 7);
    // Quiescence keeps the move and takes a bound only where its depth is 0.
    tt_store_quiescence(key, 444, 10, 20);
    EXPECT_EQ(e->lower, 50);
    EXPECT_EQ(tt_move(*e), 333u);
    tt_store_quiescence(key_in_bucket(43), 555, 10, INF);
    tt_entry* q = tt_probe(key_in_bucket(43));
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->depth, 0);
    EXPECT_EQ(tt_move(*q), 555u);
    // With a lower bound of -INF only the upper bound changes, and the earlier lower bound of 10
    // stays.
    tt_store_quiescence(key_in_bucket(43), 0, -INF, 30);
    EXPECT_EQ(q->upper, 30);
    EXPECT_EQ(q->lower, 10);
}

TEST_F(Table, ClearHashRestartsTheAge) {
    tt_new_search(tt_current_age());
    tt_new_search(tt_current_age());
    // Each tt_new_search call advances the age by one from the fresh table's 0.
    EXPECT_EQ(tt_current_age(), 2);
    clear_hash();
    EXPECT_EQ(tt_current_age(), 0);
    tt_store(key_in_bucket(1), 9, 3, 1, INF);
    EXPECT_EQ(tt_age(*tt_probe(key_in_bucket(1))), 0);
    EXPECT_EQ(tt_hashfull(), 0);
}

}  // namespace
