/*
 * Makes each move in turn and keeps it only if it is possible, legal and leads to a key not yet
 * seen on the line (the root's included). It then follows the PV table, and finally undoes every
 * kept move in reverse order.
 */
#include "search/pv_line.h"

#include "board/check_info.h"
#include "search/tt.h"

namespace pelmoth {

void extract_pv(Position& pos, Move* out, Move first, bool tablebases) {
    (void)tablebases;  // no tablebase back end: the root probe never adds a move
    PositionState states[MAX_PV_MOVES];
    u64 seen[MAX_PV_MOVES + 1];
    int n = 0;
    seen[0] = pos.state->key;
    Move m = first;
    while (m && n < MAX_PV_MOVES) {
        if (!move_is_possible(pos, m) || !legal_here(pos, m)) break;
        do_move(pos, m, states[n]);
        update_check_info(pos);
        bool repeated = false;
        for (int i = 0; i <= n; ++i) repeated = repeated || seen[i] == pos.state->key;
        if (repeated) {
            undo_move(pos, m);
            break;
        }
        out[n++] = m;
        seen[n] = pos.state->key;
        m = pv_probe_move(pos.state->key);
    }
    out[n] = 0;
    while (n > 0) undo_move(pos, out[--n]);
}

}  // namespace pelmoth
