#include "search/time_allotment.h"

#include <algorithm>
#include <climits>

namespace pelmoth {

namespace {

using i64 = long long;

i32 to_i32(i64 v) { return static_cast<i32>(std::clamp<i64>(v, INT_MIN, INT_MAX)); }

// What a clock search may never use up: a fiftieth of the clock, at least 50 ms
// (half the clock when less than 100 ms are left), so that the move still
// reaches the GUI in time on a busy machine.
i64 clock_reserve(i64 t) { return std::max(t / 50, std::min(t / 2, i64{50})); }

}  // namespace

TimeAllotment allot_time(SearchLimits& L, u32 side, bool ponder) {
    if (L.depth != 0 || L.nodes != 0) L.fixed = 1;
    i64 target = 0, hard = 0;
    if (L.movetime != 0) {
        L.fixed = 1;
        target = hard = std::max(L.movetime, 1);  // a time below 1 ms counts as 1 ms
    } else if (!L.fixed) {
        const i64 m = L.movestogo <= 0 || L.movestogo > 32 ? 32 : L.movestogo;
        const i64 t = L.time[side & 1], inc = L.inc[side & 1];
        target = t / m + inc;
        if (ponder) target = std::min(target * 5 / 4, t - 100);
        if (t < inc && inc != 0) target -= target / 2;
        // The hard limit shrinks with the clock as the target does: a short
        // clock keeps room to finish an iteration instead of stopping at the
        // target's first poll. Below 32 ms the target rounds to 0 (the search
        // ends as soon as its first iterations are done), and the hard limit
        // is worked from a millisecond of target, so that they keep room.
        hard = std::min(t / 5, 4 * std::max<i64>(target, 1));
        if (target > hard) {
            hard = target;
            if (target > 200) target = hard = target - 100;
        }
        // Never plan past the clock, and never an empty hard limit, which the
        // search would read as no limit at all.
        // The clock counts whole milliseconds, so a hard limit of 1 ms can be
        // over a few microseconds after the start, before the first iteration
        // has a move: 2 ms, where the clock has them, give it a millisecond.
        const i64 cap = std::max<i64>(t - clock_reserve(t), 1);
        target = std::clamp<i64>(target, 0, cap);
        hard = std::clamp<i64>(hard, std::min<i64>(2, cap), cap);
    }
    TimeAllotment a;
    a.hard = to_i32(hard);
    a.target = to_i32(target);
    a.extended = to_i32(std::min(target * 125 / 100, hard));
    a.quick = to_i32(target * (ponder ? 33 : 25) / 100);
    return a;
}

}  // namespace pelmoth
