// Move text: coordinates for the protocol, SAN for the console, and the parser
// that reads either and the castling words.
#pragma once

#include <string>

#include "board/position.h"

namespace pelmoth {

constexpr int MOVE_TEXT_SIZE = 16;

char* format_move(Move m, char* buffer);               // buffer of MOVE_TEXT_SIZE
char* format_san(Move m, Position& pos, char* buffer);  // position before the move
char* format_move_long(Move m, char* buffer);
Move parse_move(const char* text, const Position& pos);
void print_game_moves(const Position& pos);

std::string move_text(Move m);
std::string san_text(Move m, Position& pos);

}  // namespace pelmoth
