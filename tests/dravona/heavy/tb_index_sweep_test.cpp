/*
 * Runs the index round trip over every endgame key after init_indexing, passing 1 for ids below 35
 * and 11 for the rest.
 */
#include <gtest/gtest.h>

#include "tablebases/indexing.h"
#include "tb_test_util.h"

namespace dravona {
namespace {

TEST(TbIndexSweep, EveryThreeAndFourManIndexAndDenseFiveManSample) {
    init_indexing();
    for (i32 id = 0; id < EGKEY_COUNT; ++id)
        EXPECT_GT(test::index_round_trip(id, id < 35 ? 1 : 11, 0), 0u) << egkey[id].name;
}

}  // namespace
}  // namespace dravona
