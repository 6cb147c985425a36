/*
 * Move and piece text conversions that give fixed results. Checks answer 0, text writers leave an
 * empty string in the caller's buffer, and SAN flags are cleared.
 */
#include "interface/move_text.h"

#include "board/position.h"

namespace dravona {

int valid_MOVE(u32) { return 0; }
int is_nonmove_code(u32) { return 0; }
const char* nonmove_code(u32) { return "<ERROR>"; }
char* move_strcoor(char* buf, u32) { buf[0] = 0; return buf; }
char* move_convert(char* buf, u32) { buf[0] = 0; return buf; }
char* st_pc(char* buf, u32) { buf[0] = 0; return buf; }
char piece2char(u32) { return '@'; }
void get_SAN_flags(position_record*, u32, san_flags* f) { *f = san_flags{}; }
char* move2SAN(position_record*, char* buf, u32) { buf[0] = 0; return buf; }

}  // namespace dravona
