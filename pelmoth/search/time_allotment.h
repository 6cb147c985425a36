// How long one search may think, from the limits of "go" and the clock of the
// side to move.
#pragma once

#include "search/search_limits.h"
#include "base/types.h"

namespace pelmoth {

// Milliseconds; all 0 for a search without a clock (depth, nodes, infinite).
struct TimeAllotment {
    i32 hard;      // never passed
    i32 extended;  // the budget raised on the first search out of the book
    i32 target;    // the normal thinking time
    i32 quick;     // an easy move is played after this
};

// Sets limits.fixed when depth, nodes or movetime limit the search.
TimeAllotment allot_time(SearchLimits& limits, u32 side, bool ponder);

}  // namespace pelmoth
