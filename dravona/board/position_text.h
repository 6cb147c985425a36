// Positions written as text: EPD and FEN fields and the text board.
#pragma once

#include <cstddef>
#include <cstdio>

#include "base/types.h"

namespace dravona {

struct position_record;
struct minipos;

constexpr std::size_t FEN_TEXT_SIZE = 128;   // the longest FEN fits with room to spare

void position_export_mini(const position_record* pos, minipos* mini);
char* minipos_export_EPD(const minipos* mini, char* buf);
char* position_export_EPD(const position_record* pos, char* buf);
char* position_export_FEN(const position_record* pos, char* buf);

// Loads a FEN for a game: as position_load_FEN, with the move counter turned
// into plies from the game's start (full-move number n with White to move is
// 2(n - 1), with Black 2(n - 1) + 1), so that FEN and PGN move numbers read
// the counter alike.
int game_load_FEN(const char* text, position_record* pos, int* error);
// Turns a counter holding a FEN's full-move number into plies from the
// game's start.
void counter_from_full_move(position_record* pos);
// The full-move number the counter stands for.
u32 full_move_number(const position_record* pos);

void minipos_fshow(std::FILE* f, const minipos* mini);
void position_fdisplay(std::FILE* f, const position_record* pos);
// The same board on standard output, whole, under the output lock.
void position_display(const position_record* pos);

}  // namespace dravona
