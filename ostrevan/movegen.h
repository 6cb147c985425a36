// The move list and the six move generators: captures, quiets, evasions,
// quiet checks, quiets filtered by their gain, and the full legal list.
#pragma once

#include "position.h"

namespace ostrevan {

constexpr int MAX_MOVES = 256;

struct move_entry {
    packed_move move;
    i32 score;
};

struct move_list {
    i32 stage;
    packed_move hash_move, killer1, killer2;
    i32 bound;
    i32 ply, depth, side;
    i32 next, count;
    i32 deferred;
    u64 pinned;
    move_entry moves[MAX_MOVES];
};

inline void list_push(move_list& l, packed_move m) {
    if (l.count < MAX_MOVES) l.moves[l.count++].move = m;
}

// Gain of a quiet move by side, kind and target square: side*512 + kind*64 + to.
extern i32 gain_table[1024];
inline int side_kind_to(int side, packed_move m) { return side * 512 + ((m >> 6) & 511); }

// Castling by right (0 White short, 1 White long, 2 Black short, 3 Black long):
// whether the side to move may castle so now, and the king's move.
bool castle_allowed(const position& p, int right);
packed_move castle_move(int right);

void generate_captures(const position& p, move_list& l);
void generate_quiets(move_list& l, const position& p);
void generate_evasions(const position& p, move_list& l);
void generate_quiet_checks(const position& p, move_list& l);
void generate_gain_quiets(const position& p, i32 margin, move_list& l);
void generate_legal_moves(const position& p, move_list& l, bool underpromotions);
// The move of the list whose text matches (a bare promotion reads as the queen).
packed_move move_from_text(const move_list& l, const char* text);

}  // namespace ostrevan
