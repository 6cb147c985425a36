// Text read into squares and moves: coordinate text (e2e4, e7e8q) and SAN.
#pragma once

#include "base/types.h"
#include "board/position_text.h"   // FEN/EPD export and the text board

namespace dravona {

struct position_record;

// Reads a square name ("a1".."h8"): stores its number and returns the text
// after it; stores 128 and returns the text unchanged when it names none.
const char* parse_sq(const char* text, u32* sq);
// 1 and the square when the text, after leading blanks, is one square name;
// else 0 and 64.
int st2sq(const char* text, u32* sq);
// 1 and 0..7 for '1'..'8' (rows) or 'a'..'h' (columns); else 0 and 8.
int char2row(char c, u32* row);
int char2column(char c, u32* column);

// Whether the text has the shape of a coordinate move.
int is_xboard_movetype(const char* text);
// Only the two squares of the text, packed as in a move word.
u32 str_to_maskmove(const char* text);
// The legal move named by coordinate text, else 0.
u32 findmove_fromstr(position_record* pos, const char* text);

// One SAN text taken apart.
struct san_parse {
    u32 piece;       // 0 until known
    u32 from_file;   // 64 when not given
    u32 from_rank;   // 64 when not given
    u32 to;          // 64 until known
    u32 capture;
    u32 promotion;
    u32 castle;      // 0 none, 1 short, 2 long
    u32 suffix;      // '+', '#' or 0
};

// Parses text[0..last]; 1 on success.
int parseSAN(const char* text, int last, san_parse* out);
u32 san_pawn2move(const position_record* pos, const san_parse* p);
u32 san_king2move(const position_record* pos, const san_parse* p);
// The legal move whose SAN equals the text exactly, else 0.
u32 SAN2move(position_record* pos, const char* text);
// A fast lookup for replaying games; the move it gives may be illegal.
u32 SAN2move_quick(position_record* pos, const char* text);

// Cuts the text at the next ';' outside quotes: 1 and the rest after it, or
// 0 with the rest at the end of the text.
int parse_EPDfield(char* text, char** rest);

}  // namespace dravona
