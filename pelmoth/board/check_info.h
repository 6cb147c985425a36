// Check, pin and attack information of a state record, and the legality tests
// built on it. Every test needs update_check_info to have run for the record.
#pragma once

#include "board/position.h"

namespace pelmoth {

void update_check_info(Position& pos);
Bitboard attackers_of(const Position& pos, int square, u32 colour);
bool piece_reaches(const Position& pos, u32 piece, int from, int to);
bool move_is_possible(const Position& pos, Move m);
bool move_is_legal(const Position& pos, Move m);
bool evasion_is_legal(const Position& pos, Move m);
bool move_gives_check(const Position& pos, Move m);
bool moves_connected(const Position& pos, Move first, Move second);

inline bool in_check(const Position& pos) { return pos.state->checkers != 0; }
inline bool legal_here(const Position& pos, Move m) {
    return in_check(pos) ? evasion_is_legal(pos, m) : move_is_legal(pos, m);
}

}  // namespace pelmoth
