// Shared set-up of the evaluation tests: the start-up tables, positions from FEN
// with their running sums, and the colour-mirrored copy of a position.
#pragma once

#include <gtest/gtest.h>

#include "eval.h"
#include "position.h"

namespace tavrel_test {

using namespace tavrel;

inline void init_tables_once() {
    static const bool done = [] {
        attack_tables_init();
        zobrist_init();
        eval_init();
        return true;
    }();
    (void)done;
}

// The position of `fen` with pst_sum and phase set as the think driver sets them.
// (Named apart from from_fen of tavrel_test_util.h, which leaves them alone: two
// inline functions of one name in one program would silently become one.)
inline position eval_position(const char* fen) {
    init_tables_once();
    position pos{};
    EXPECT_EQ(position_set_fen(pos, fen), 1) << fen;
    pos.pst_sum = compute_pst_sum(pos);
    pos.phase = compute_phase(pos);
    return pos;
}

// Board turned top to bottom with the colours exchanged, the other side to move.
inline position colour_mirror(const position& p) {
    position m = p;
    for (int c = 0; c < 2; ++c)
        for (int k = 0; k < 7; ++k) m.pieces[c ^ 1][k] = __builtin_bswap64(p.pieces[c][k]);
    m.moved = __builtin_bswap64(p.moved);
    m.ep = __builtin_bswap64(p.ep);
    m.ply = p.ply ^ 1;
    m.parent = nullptr;
    m.key = compute_key(m);
    m.pawn_key = compute_pawn_key(m);
    m.material_key = compute_material_key(m);
    m.pst_sum = compute_pst_sum(m);
    m.phase = compute_phase(m);
    return m;
}

}  // namespace tavrel_test
