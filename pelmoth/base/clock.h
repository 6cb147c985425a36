// The millisecond clock of the search's time rules.
#pragma once

#include <chrono>

#include "base/types.h"

namespace pelmoth {

// Milliseconds of a monotonic clock, kept in 32 bits; it wraps after about 24
// days, so compare two readings only through ms_since.
inline i32 now_ms() {
    const auto t = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<i32>(static_cast<u32>(std::chrono::duration_cast<std::chrono::milliseconds>(t).count()));
}

// Milliseconds from `start` to now, by unsigned difference (no signed overflow
// across the wrap).
inline i32 ms_since(i32 start) { return static_cast<i32>(static_cast<u32>(now_ms()) - static_cast<u32>(start)); }

}  // namespace pelmoth
