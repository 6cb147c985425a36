// Table memory committed by several threads at once: every page is taken,
// the contents stay zero, and the threads share nothing unguarded (this
// program also runs in the ThreadSanitizer stage).
#include <gtest/gtest.h>

#include <cstddef>
#include <unistd.h>

#include "memory.h"
#include "ostrevan_session.h"
#include "pinned_processors.h"
#include "tt.h"

namespace {

using namespace ostrevan;
using ostrevan_test::resident_kb;

TEST(TableMemory, CommitSharedByThreadsTakesEveryPage) {
    // More than one thread's share, and not a whole number of pages.
    constexpr std::size_t bytes = (std::size_t{256} << 20) + 48;
    const long before_kb = resident_kb(getpid());
    void* p = reserve_table_memory(bytes);
    ASSERT_NE(p, nullptr);
    EXPECT_LT(resident_kb(getpid()) - before_kb, 16 * 1024) << "reserving took pages";
    ASSERT_TRUE(commit_table_memory(p, bytes));
    EXPECT_GE(resident_kb(getpid()) - before_kb, long(bytes >> 10) - 1024);
    const volatile char* c = static_cast<const char*>(p);
    for (std::size_t i = 0; i < bytes; i += 4096) ASSERT_EQ(c[i], 0) << i;
    EXPECT_EQ(c[bytes - 1], 0);
    free_table_memory(p, bytes);
}

// A table above 128 MB is committed by one thread per 64 MB, at most four, and
// never by more threads than the processors the process may run on: pinned to
// one or two of them it used to start four all the same.
TEST(TableMemory, CommitThreadsFitTheProcessorsItMayRunOn) {
    constexpr std::size_t MB = std::size_t{1} << 20;
    struct Row {
        int processors;
        std::size_t bytes;
        unsigned threads;
    };
    const Row rows[] = {
        // One processor: one thread, however large the table.
        {1, 128 * MB, 1}, {1, 1024 * MB, 1},
        // Two: one up to 128 MB, then two.
        {2, 128 * MB, 1}, {2, 128 * MB + 1, 2}, {2, 1024 * MB, 2},
        // Four: three threads from 3 x 64 MB, four at most.
        {4, 191 * MB, 2}, {4, 192 * MB, 3}, {4, 1024 * MB, 4}, {8, 1024 * MB, 4},
    };
    for (const Row& r : rows) {
        testsupport::PinnedToProcessors pin(r.processors);
        if (!pin.ok()) continue;  // the machine has fewer
        EXPECT_EQ(commit_threads(r.bytes), r.threads) << r.processors << " processors, " << r.bytes << " bytes";
    }
}

// The hash table as the front end commits it, large enough to be shared.
TEST(TableMemory, ResizedHashIsCommittedOnce) {
    ASSERT_TRUE(alloc_hash_table(300));
    EXPECT_EQ(tt_entry_count(), u64{1} << 24);
    const long sized_kb = resident_kb(getpid());
    ASSERT_TRUE(commit_hash_table());
    EXPECT_GE(resident_kb(getpid()) - sized_kb, 255L * 1024);
    tt_store(0x123456789abcdefULL, 77, 4, 10, 20);
    ASSERT_NE(tt_probe(0x123456789abcdefULL), nullptr);
    free_hash_table();
}

}  // namespace
