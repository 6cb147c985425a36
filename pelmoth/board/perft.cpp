/*
 * Counts move paths to a depth to check the generators, and prints that count under each root
 * move. Each step makes a move, refreshes check info, recurses, then undoes the move.
 */
#include "board/perft.h"

#include <cstdio>

#include "board/check_info.h"
#include "board/move_text.h"
#include "board/movegen.h"

namespace pelmoth {

u64 perft(Position& pos, int depth) {
    if (depth < 1) return depth == 0 ? 1 : 0;
    MoveEntry list[MAX_MOVES];
    // The last ply is counted from the legal list, so no move is made there.
    if (depth == 1) return static_cast<u64>(generate_legal(pos, list));
    const int n = generate_pseudo_legal(pos, list);
    u64 total = 0;
    for (int i = 0; i < n; ++i) {
        const Move m = list[i].move;
        // Pseudo-legal moves that would leave the king exposed are dropped here.
        if (!legal_here(pos, m)) continue;
        PositionState st;
        do_move(pos, m, st);
        update_check_info(pos);
        total += perft(pos, depth - 1);
        undo_move(pos, m);
    }
    return total;
}

u64 divide(Position& pos, int depth) {
    MoveEntry list[MAX_MOVES];
    const int n = generate_legal(pos, list);
    if (n == 0) return 0;
    u64 total = 0;
    for (int i = 0; i < n; ++i) {
        const Move m = list[i].move;
        char san[MOVE_TEXT_SIZE];
        // SAN is formatted before the move is made, from the position it is played in.
        format_san(m, pos, san);
        // At depth 1 or below each legal move counts as one path.
        u64 count = 1;
        if (depth >= 2) {
            PositionState st;
            do_move(pos, m, st);
            update_check_info(pos);
            count = perft(pos, depth - 1);
            undo_move(pos, m);
        }
        total += count;
        std::printf("%s = %llu\n", san, static_cast<unsigned long long>(count));
    }
    return total;
}

}  // namespace pelmoth
