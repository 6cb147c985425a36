// Quiescence margins, null-move depths and poll masks.
#include "pelmoth_test_util.h"
#include "search/search_tables.h"

namespace pelmoth_test {
namespace {

// Only rows 0, 16 and 32 of qsearch_margins are checked, each against six expected columns;
// init_tables() must run first to fill the table.
TEST(SearchTables, QsearchMarginRows) {
    init_tables();
    const i32 rows[3][6] = {{408, 344, 1122, 994, 1663, 1560}, {369, 305, 1052, 924, 1471, 1368}, {330, 266, 983, 855, 1280, 1177}};
    for (int i = 0; i < 3; ++i)
        for (int c = 0; c < 6; ++c) EXPECT_EQ(qsearch_margins[16 * i][c], rows[i][c]) << i << " " << c;
}

// A larger first argument gives a smaller depth: at 20 it drops from 12 to 8 by 5000, and at 10 it
// falls through 4 and 3 to 0. The values 600 and -300 give the same depth.
TEST(SearchTables, NullMoveDepth) {
    EXPECT_EQ(null_move_depth(600, 20), 12);
    EXPECT_EQ(null_move_depth(-300, 20), 12);
    EXPECT_EQ(null_move_depth(5000, 20), 8);
    EXPECT_EQ(null_move_depth(600, 10), 4);
    EXPECT_EQ(null_move_depth(1000, 10), 3);
    EXPECT_EQ(null_move_depth(5000, 10), 0);
}

// Every expected mask has the form 2^k - 1. Node masks grow with the node count up to 0x7FFFFFFF,
// and time masks stop at 2047. For time, 2043 and 2042 fall on either side of a step.
TEST(SearchTables, PollMasks) {
    EXPECT_EQ(poll_mask_for_nodes(1), 0u);
    EXPECT_EQ(poll_mask_for_nodes(2), 1u);
    EXPECT_EQ(poll_mask_for_nodes(5000), 4095u);
    EXPECT_EQ(poll_mask_for_nodes(u64{1} << 32), 0x7FFFFFFFu);  // a multiple of 2^32 is no zero
    EXPECT_EQ(poll_mask_for_nodes(~u64{0}), 0x7FFFFFFFu);
    EXPECT_EQ(poll_mask_for_time(30), 31u);
    EXPECT_EQ(poll_mask_for_time(2043), 2047u);
    EXPECT_EQ(poll_mask_for_time(2042), 1023u);
    EXPECT_EQ(poll_mask_for_time(100000), 2047u);
}

}  // namespace
}  // namespace pelmoth_test
