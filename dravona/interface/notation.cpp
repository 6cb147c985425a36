/*
 * Only square names are really parsed here. The other readers answer 0 or leave their outputs
 * empty, and the display calls write nothing.
 */
#include "interface/notation.h"

#include "board/position.h"

namespace dravona {

const char* parse_sq(const char* text, u32* sq) {
    if (text && text[0] >= 'a' && text[0] <= 'h' && text[1] >= '1' && text[1] <= '8') {
        *sq = static_cast<u32>(text[0] - 'a') + 8 * static_cast<u32>(text[1] - '1');
        return text + 2;
    }
    *sq = 128;
    return text;
}

// Stores 64, one past the last square number, and reports failure.
int st2sq(const char*, u32* sq) { *sq = 64; return 0; }
u32 findmove_fromstr(position_record*, const char*) { return 0; }
int is_xboard_movetype(const char*) { return 0; }
u32 SAN2move(position_record*, const char*) { return 0; }
u32 SAN2move_quick(position_record*, const char*) { return 0; }
int parse_EPDfield(char* text, char** rest) { *rest = text; return 0; }
void position_export_mini(const position_record*, minipos*) {}
char* minipos_export_EPD(const minipos*, char* buf) { buf[0] = 0; return buf; }
char* position_export_EPD(const position_record*, char* buf) { buf[0] = 0; return buf; }
char* position_export_FEN(const position_record*, char* buf) { buf[0] = 0; return buf; }
void minipos_fshow(std::FILE*, const minipos*) {}
void position_fdisplay(std::FILE*, const position_record*) {}

}  // namespace dravona
