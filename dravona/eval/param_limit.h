// The range every evaluation parameter is kept in, and the arithmetic that
// keeps the derived tables and the terms inside int for any parameters in it.
//
// Why 100,000: the largest default is 48,254 (EV_Rmob1), so the limit leaves
// room to tune beyond twice that. Parameters that multiply each other (a
// weight times a table entry, a factor per 1024 times a score) meet in the
// helpers below, which work in 64 bits and hold the product within the limit;
// every other use multiplies a parameter by a count of men or squares or by
// the phase (0..64). With every table entry within two limits and every such
// product within one, the largest intermediate of the evaluation is the phase
// blend of the pawn-structure score: at most 136 limit-sized values times 64,
// about 8,700 limits or 8.7e8, well below 2^31. The whole evaluation stays
// below about 900 limits before it is held below the mate band.
#pragma once

#include <algorithm>
#include <cmath>

#include "base/types.h"

namespace dravona {

constexpr i32 PARAM_LIMIT = 100000;

inline bool param_in_range(i64 v) { return v >= -PARAM_LIMIT && v <= PARAM_LIMIT; }

// A value held within the limit.
inline i32 held(i64 v) { return static_cast<i32>(std::clamp<i64>(v, -PARAM_LIMIT, PARAM_LIMIT)); }

// a * b / d (rounded toward zero, as in int arithmetic), held within the
// limit; a and b may each be a few limits large.
inline i32 scaled(i64 a, i64 b, i64 d) { return held(a * b / d); }

// A table value computed in double precision: rounded toward zero and held
// within the limit; a curve that has no value there (0^-c, the root of a
// negative number) gives 0.
inline i32 held_trunc(double x) {
    if (std::isnan(x)) return 0;
    return static_cast<i32>(std::clamp(std::trunc(x), static_cast<double>(-PARAM_LIMIT), static_cast<double>(PARAM_LIMIT)));
}

}  // namespace dravona
