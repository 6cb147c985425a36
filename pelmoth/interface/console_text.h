// Texts of the console: the board diagram, clock readings and principal
// variations in SAN.
#pragma once

#include "board/position.h"

namespace pelmoth {

constexpr int TIME_TEXT_SIZE = 24;
constexpr int PV_TEXT_MOVES = 100;
constexpr int PV_TEXT_SIZE = PV_TEXT_MOVES * 17 + 1;

// "mm:ss"; minutes are not capped.
char* format_time(int ms, char* buffer);
// The zero-terminated line in SAN, at most PV_TEXT_MOVES moves, separated by
// blanks; a move that is not legal where it stands ends the text. The
// position is left as it was.
char* format_pv(const Move* moves, Position& pos, char* buffer);
// The board with its frame, then the FEN, the keys and the piece-square sums.
void print_board(const Position& pos);

}  // namespace pelmoth
