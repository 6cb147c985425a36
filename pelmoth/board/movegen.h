// Move generators: captures with queen promotions, quiet moves, check evasions,
// the pseudo-legal and legal lists, the capture-order table and the null-move
// guard. Emission orders are part of the behaviour (the picker breaks ties on
// them, perft and divide show them).
#pragma once

#include "board/position.h"

namespace pelmoth {

MoveEntry* generate_captures(const Position& pos, MoveEntry* list, Bitboard target);
MoveEntry* generate_quiets(const Position& pos, MoveEntry* list);
MoveEntry* generate_evasions(const Position& pos, MoveEntry* list, Bitboard target);
inline MoveEntry* generate_captures_stm(const Position& pos, MoveEntry* list, Bitboard target) {
    return generate_captures(pos, list, target);
}
inline MoveEntry* generate_quiets_stm(const Position& pos, MoveEntry* list) { return generate_quiets(pos, list); }
int generate_evasions_stm(const Position& pos, MoveEntry* list, Bitboard target);
int generate_pseudo_legal(const Position& pos, MoveEntry* list);
int generate_legal(const Position& pos, MoveEntry* list);

void init_capture_order();
u32 capture_order_byte(Move m);
u32 capture_order(u32 mover, u32 captured);

bool null_move_unsafe(const Position& pos);

}  // namespace pelmoth
