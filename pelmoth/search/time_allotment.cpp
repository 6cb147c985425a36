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
        // The hard limit may reach four targets only while two seconds of
        // the clock stay beyond it. A shorter clock never plans past its
        // target, so that without an increment each answer takes a 32nd of
        // what is left instead of up to an eighth, and a long game does not
        // run the clock down.
        hard = std::min(t / 5, 4 * target);
        if (!(target <= hard && t - hard >= 2000)) {
            hard = target;
            if (target > 200) target = hard = target - 100;
        }
        // Below 32 ms without increment the target rounds to 0: the search
        // answers as soon as its first iterations are done, and a hard limit
        // of 1 ms (0 would read as no limit at all) cuts them short when they
        // are slow. Never plan past the clock.
        const i64 cap = std::max<i64>(t - clock_reserve(t), 1);
        target = std::clamp<i64>(target, 0, cap);
        hard = std::clamp<i64>(hard, 1, cap);
    }
    TimeAllotment a;
    a.hard = to_i32(hard);
    a.target = to_i32(target);
    a.extended = to_i32(std::min(target * 125 / 100, hard));
    a.quick = to_i32(target * (ponder ? 33 : 25) / 100);
    return a;
}

}  // namespace pelmoth
