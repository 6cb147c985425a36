// Pieces the node searches share among themselves (not used outside them).
#pragma once

#include "lmr.h"
#include "search.h"
#include "settings.h"
#include "tt.h"

namespace tavrel {

// A quiet move a node searched, with the gain of the static evaluation it
// brought (measured only when its child was evaluated).
struct quiet_entry {
    u16 m;
    u8 kind;
    u8 measured;
    int gain;
};

struct killer_pair {
    move first;
    move second;
};

// The two killers of a node at `ply`; none beyond the table.
inline killer_pair node_killers(const move (&table)[KILLER_PLIES][2], int ply) {
    if (ply < 0 || ply >= KILLER_PLIES) return {0, 0};
    return {table[ply][0], table[ply][1]};
}

// What a node needs to know of a move before searching it.
struct move_class {
    bool takes;          // the to square holds an opponent piece
    bool quiet;          // takes nothing and is a plain move, a double push or castling
    bool tactical;       // not quiet, or made in check
    bool capture_mark;   // takes, en passant or a promotion
};

inline move_class classify(const position& pos, move m) {
    const int mk = move_kind(m);
    move_class c;
    c.takes = (pos.pieces[side_to_move(pos) ^ 1][0] & bit(move_to(m))) != 0;
    c.quiet = !c.takes && (mk == MK_NORMAL || mk == MK_DOUBLE_PUSH || mk == MK_CASTLING);
    c.tactical = !c.quiet || pos.in_check;
    c.capture_mark = c.takes || mk == MK_EN_PASSANT || mk >= MK_PROMO_QUEEN;
    return c;
}

// Adds a quiet move (moved piece `kind`) to a node's list; its index, or -1
// when the list is full.
inline int remember_quiet(quiet_entry* list, int& count, move m, int kind) {
    if (count >= MAX_MOVES) return -1;
    list[count] = quiet_entry{static_cast<u16>(m), static_cast<u8>(kind), 0, 0};
    return count++;
}

// Makes `m` into `child`. A move that leaves the mover's king attacked is
// dropped (its node taken back off the counter) and gives false; otherwise the
// child's in_check tells whether the move gives check.
bool make_legal(const position& pos, position& child, move m);

// Promotions to knight, rook or bishop are not searched, unless a knight on
// the to square would attack the enemy king.
bool skipped_under_promotion(const position& pos, move m);

// How every node search starts on a move from its picker: the excluded move
// and the under-promotions not worth a search are passed over, the move is
// made into `child`, and an illegal one is dropped. False when the move is not
// searched; otherwise the child is ready, its static evaluation not yet taken.
inline bool enter_move(const position& pos, position& child, move m, move excluded) {
    if (m == excluded || skipped_under_promotion(pos, m)) return false;
    if (!make_legal(pos, child, m)) return false;
    child.static_eval = NO_EVAL;
    return true;
}

// What a node knows of a move it has entered: its class, whether its child
// repeats an earlier position (then it scores a draw unsearched), and its
// place in the node's list of quiet moves (-1 when it has none there).
struct entered_move {
    move_class c;
    bool repeats;
    int quiet_index;
};
inline entered_move look_at_move(const position& pos, const position& child, move m, quiet_entry* quiets,
                                 int& quiet_count) {
    entered_move e{classify(pos, m), repeats_earlier_position(pos, child) != 0, -1};
    if (!e.repeats && !e.c.tactical) e.quiet_index = remember_quiet(quiets, quiet_count, m, child.moving_kind);
    return e;
}

// The late-move reduction from one of the two tables: the column is the count of
// late moves, seven further on for a losing move at more than five plies left.
int late_move_reduction(const u8 (&table)[25][128], int phase_index, int late_moves, int dd, const position& pos,
                        move m);
// The legal moves of `pos`.
int count_legal_replies(const position& pos);
// The move becomes killer 1, the old killer 1 killer 2 (nothing beyond the table).
void update_killers(move (&table)[KILLER_PLIES][2], int ply, move m);
// A move that cut its node off becomes a killer: a quiet one in the plain
// table, one made in check that takes nothing in the table of check nodes.
void reward_cut_killers(bool in_check, const move_class& c, int ply, move m);
// After the search of a child: measures the gain of its quiet move (the one at
// `qi` in the node's list, if it has a place there). False when the search
// was stopped meanwhile.
bool child_searched(quiet_entry* quiets, int qi, int eval, const position& child);
// History and gain updates after the quiet move list[best_index] proved best:
// the quiet moves searched before it were not.
void update_history(int side, const quiet_entry* list, int best_index, int depth);

}  // namespace tavrel
