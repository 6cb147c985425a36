/*
 * Fills the phase-indexed quiescence margin table, which init_qsearch_margins must do before any
 * read, and computes the depth after a null move and the node-poll masks, each mask rounded down
 * to one less than a power of two.
 */
#include "search/search_tables.h"

#include <cmath>

namespace pelmoth {

i32 qsearch_margins[33][6];

namespace {

// 2^floor(log2 x) - 1 for x >= 1.
u32 mask_below(u64 x) {
    u32 bits = 0;
    while (bits < 31 && (u64{2} << bits) <= x) ++bits;
    return (1u << bits) - 1;
}

}  // namespace

void init_qsearch_margins() {
    for (int r = 0; r <= 32; ++r) {
        const int w = 4 * r;
        // w runs from 0 to 128 with r: at r = 0 only the second value counts (m = 280), at r = 32
        // only the first (m = 202).
        const int m = (202 * w + 280 * (128 - w)) >> 7;
        const int n = (727 * w + 866 * (128 - w)) >> 7;
        const int q = (1075 * w + 1458 * (128 - w)) >> 7;
        const i32 row[6] = {m + 128, m + 64, n + 256, n + 128, q + 205, q + 102};
        for (int c = 0; c < 6; ++c) qsearch_margins[r][c] = row[c];
    }
}

int null_move_depth(int x, int depth) {
    const int y = x > 600 ? x : 600;
    const int s = static_cast<int>(180.0 * std::sqrt(static_cast<double>(y)));
    // Gains under 600 count as 600. At depth 40 that gives s = 4409 and a reduction of (1600 + 768
    // + 551) >> 8 = 11, so the result is 29.
    return depth - ((40 * depth + 768 + (s >> 3)) >> 8);
}

u32 poll_mask_for_nodes(u64 remaining) { return remaining == 0 ? 0 : mask_below(remaining); }

u32 poll_mask_for_time(int leftMs) {
    // The clamp keeps the mask between mask_below(5) = 3 and mask_below(2053) = 2047.
    const int left = leftMs < 0 ? 0 : leftMs > 2048 ? 2048 : leftMs;
    return mask_below(static_cast<u64>(left) + 5);
}

}  // namespace pelmoth
