#include <gtest/gtest.h>

#include "base/counters.h"

namespace dravona {
namespace {

TEST(Counters, ResetAccumulateAndBlend) {
    global_counters_reset_all();
    EXPECT_EQ(nodes_searched(), 0u);
    counter_inc(0, CNT_NODES);
    counter_inc(5, CNT_NODES);
    counter_inc(32, CNT_NODES);
    counter_inc(5, 100);   // a per-ply counter
    EXPECT_EQ(nodes_searched(), 3u);

    // Fold the live blocks into the accumulated ones, as every pass does.
    for (u32 t = 0; t < THREAD_SLOTS; ++t) {
        global_counters_accumulate(&globc_accum[t], &globc[t]);
        for (u32 k = 0; k < COUNTERS_ACCUMULATED; ++k) globc[t].c[k] = 0;
    }
    EXPECT_EQ(nodes_searched(), 3u);
    EXPECT_EQ(globc_accum[5].c[100].load(), 0u);   // counters past 33 are not folded
    EXPECT_EQ(globc[5].c[100].load(), 1u);

    global_counters_accumulate_blend_to_zero();
    EXPECT_EQ(globc_accum[0].c[CNT_NODES].load(), 3u);
    for (u32 t = 1; t < THREAD_SLOTS; ++t)
        for (u32 k = 0; k < COUNTERS_PER_BLOCK; ++k) ASSERT_EQ(globc_accum[t].c[k].load(), 0u);
    EXPECT_EQ(nodes_searched(), 3u);

    global_counters_reset_all();
    EXPECT_EQ(nodes_searched(), 0u);
    EXPECT_EQ(globc[5].c[100].load(), 0u);
}

}  // namespace
}  // namespace dravona
