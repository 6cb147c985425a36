// Moves as text: the special words that share the move slot, the structural
// check, coordinate text (e2e4), long algebraic text (Ng1-f3) and SAN (Nf3).
#pragma once

#include "base/types.h"

namespace dravona {

struct position_record;

constexpr std::size_t MOVE_TEXT_SIZE = 8;   // the longest text is seven characters

struct san_flags {
    u32 legal;
    u32 same_rank;
    u32 same_file;
    u32 ambiguous;
    u32 check;
    u32 mate;
};

int valid_MOVE(u32 move);
// 0 for no move, the null move and every line-end mark; 1 otherwise.
int is_regular_move(u32 move);
int is_nonmove_code(u32 word);
const char* nonmove_code(u32 word);
char* move_strcoor(char* buf, u32 move);
char* move_convert(char* buf, u32 move);
char* st_pc(char* buf, u32 piece);
char piece2char(u32 code);
void get_SAN_flags(position_record* pos, u32 move, san_flags* flags);
char* move2SAN(position_record* pos, char* buf, u32 move);

}  // namespace dravona
