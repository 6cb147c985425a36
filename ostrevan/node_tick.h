// Per-node bookkeeping of a running search: node counts, input polling, the
// periodic status line and the time checks made inside an iteration.
#pragma once

#include "types.h"

namespace ostrevan {

struct pv_line {
    packed_move moves[MAX_PLY + 1];
    i32 length;
};

inline void pv_update(const pv_line& child, packed_move m, pv_line& out) {
    out.moves[0] = m;
    int n = child.length;
    if (n > MAX_PLY) n = MAX_PLY;
    for (int i = 0; i < n; ++i) out.moves[i + 1] = child.moves[i];
    out.length = n + 1;
}

void node_tick();

}  // namespace ostrevan
