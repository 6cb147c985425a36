// Text read into moves and squares, positions written as FEN/EPD text and
// as a text board.
#pragma once

#include <cstdio>

#include "board/types.h"

namespace dravona {

struct position_record;
struct minipos;

// Reads a square name ("a1".."h8"): stores its number and returns the text
// after it; stores 128 and returns the text unchanged when it names none.
const char* parse_sq(const char* text, u32* sq);
// 1 and the square when the text, after leading blanks, is one square name.
int st2sq(const char* text, u32* sq);

// The legal move named by coordinate text (e2e4, e7e8q), else 0.
u32 findmove_fromstr(position_record* pos, const char* text);
int is_xboard_movetype(const char* text);
// The legal move whose SAN equals the text, else 0.
u32 SAN2move(position_record* pos, const char* text);
// A fast lookup for PGN replay; the result may be illegal.
u32 SAN2move_quick(position_record* pos, const char* text);

// Cuts the text at the next ';' outside quotes: 1 and the rest after it, or
// 0 with the rest at the end of the text.
int parse_EPDfield(char* text, char** rest);

constexpr std::size_t FEN_TEXT_SIZE = 128;
void position_export_mini(const position_record* pos, minipos* mini);
char* minipos_export_EPD(const minipos* mini, char* buf);
char* position_export_EPD(const position_record* pos, char* buf);
char* position_export_FEN(const position_record* pos, char* buf);

void minipos_fshow(std::FILE* f, const minipos* mini);
void position_fdisplay(std::FILE* f, const position_record* pos);

}  // namespace dravona
