// The statistics counters the evaluation counts in, by number in a thread's block.
#pragma once

#include "base/types.h"

namespace dravona {

enum : u32 {
    CNT_EVAL_BB_CACHED = 12,
    CNT_EVAL_BB_MISSED = 13,
    CNT_PAWN_HITS = 26,
    CNT_PAWN_MISSES = 27,
    CNT_MAT_MISSES = 30,
    CNT_MAT_PROBES = 31,
    CNT_EV_MISSES = 32,
    CNT_EV_PROBES = 33,
};

}  // namespace dravona
