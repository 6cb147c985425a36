// Helpers shared by the Pelmoth unit tests.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "board/check_info.h"
#include "interface/init.h"
#include "board/move_text.h"
#include "board/movegen.h"
#include "board/position.h"
#include "board/setup.h"

namespace pelmoth_test {

using namespace pelmoth;

inline void init_tables() {
    static const bool done = [] {
        init_engine_tables();
        return true;
    }();
    (void)done;
}

inline int sq(const char* name) { return (name[0] - 'a') + 8 * (name[1] - '1'); }

inline Bitboard squares(std::initializer_list<const char*> names) {
    Bitboard b = 0;
    for (const char* n : names) b |= square_bb(sq(n));
    return b;
}

// A heap position set up from `fen` (the test fails when it is refused).
inline std::unique_ptr<Position> board(const char* fen) {
    init_tables();
    auto pos = std::make_unique<Position>();
    EXPECT_TRUE(set_position_from_fen(*pos, fen)) << fen;
    return pos;
}

inline std::vector<Move> legal_moves(const Position& pos) {
    MoveEntry list[MAX_MOVES];
    const int n = generate_legal(pos, list);
    std::vector<Move> out;
    for (int i = 0; i < n; ++i) out.push_back(list[i].move);
    return out;
}

// The legal move whose coordinate text is `text`; fails the test and gives 0 when none is.
inline Move find_move(const Position& pos, const std::string& text) {
    for (Move m : legal_moves(pos))
        if (move_text(m) == text) return m;
    ADD_FAILURE() << "no legal move " << text << " in " << fen_of(pos);
    return 0;
}

// Plays a random legal move (xorshift on `seed`) and computes the check
// information; false when the side to move has no move.
inline bool random_step(Position& pos, std::deque<PositionState>& states, u64& seed) {
    const std::vector<Move> moves = legal_moves(pos);
    if (moves.empty()) return false;
    seed ^= seed << 13, seed ^= seed >> 7, seed ^= seed << 17;
    states.emplace_back();
    do_move(pos, moves[seed % moves.size()], states.back());
    update_check_info(pos);
    return true;
}

// Plays coordinate moves on the position, computing the check information after
// each; `states` must outlive the moves.
inline void play(Position& pos, std::deque<PositionState>& states, std::initializer_list<const char*> moves) {
    for (const char* t : moves) {
        const Move m = find_move(pos, t);
        ASSERT_NE(m, 0u);
        states.emplace_back();
        do_move(pos, m, states.back());
        update_check_info(pos);
    }
}

}  // namespace pelmoth_test
