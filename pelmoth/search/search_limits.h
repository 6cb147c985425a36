// The limits of one search, written by "go" (or the EPD runner) and copied by
// the search thread when it starts.
#pragma once

#include "base/types.h"

namespace pelmoth {

struct SearchLimits {
    i32 fixed;      // 1: limited by movetime, depth, nodes or infinite, not by the clocks
    i32 time[2];    // remaining time per colour (wtime, btime), ms
    i32 inc[2];     // increment per colour (winc, binc), ms
    i32 movestogo;  // 0: not given
    i32 movetime;
    i32 depth;      // "infinite" stores 64
    i32 nodes;
    i32 infinite;   // 1: "go infinite"; the result waits for "stop" like a ponder search
};

}  // namespace pelmoth
