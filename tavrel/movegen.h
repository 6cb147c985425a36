// Move generation, the staged picker, the static exchange evaluation and the
// test of what the opponent's last move threatens.
//
// Moves come out pseudo-legal: legality (the mover's own king safe) is checked
// after make_move by the caller, which is cheaper with copy-make than before.
#pragma once

#include "position.h"

namespace tavrel {

// Capacity of every move list: the root list, and the picker's list.
constexpr int MAX_MOVES = 256;
// First list entry of the picker's quiet moves; the entries below keep the
// losing captures deferred by the capture stage.
constexpr int QUIET_START = 32;

// How often a quiet move (by side, moving kind and to square) caused a cut-off,
// and how often it was searched without one. The searches keep them and the
// think driver clears them; the picker only reads them to order quiet moves.
extern u64 history_good[2][8][64];
extern u64 history_bad[2][8][64];

// All pseudo-legal moves for the player on move. The order is fixed, since the
// root list starts from it and the search's node counts follow: promotions by
// push (queen, knight, rook, bishop), castling, pawn captures (toward the a-file
// first, en passant included), single pushes, knights, bishops, rooks, queens,
// king, double pushes. Writes at most MAX_MOVES entries (the moves past that,
// which no position of a game reaches, are not listed) and returns the count.
int generate_moves(const position& pos, move* list);

// Picker kinds: the stage sequence a node walks through.
enum picker_kind : int {
    PICK_ALL = 0,                 // hash move, captures, killers, quiet moves, losing captures
    PICK_TACTICAL = 1,            // hash move, captures and checks, losing ones last
    PICK_TACTICAL_WINNING = 2,    // hash move, captures and checks, losing ones dropped
    PICK_CAPTURES = 3,            // hash move, captures, losing ones dropped
    PICK_EVASIONS = 4,            // hash move, check evasions, losing ones last
};

// Stage codes.
enum picker_stage : int {
    STAGE_HASH = 1, STAGE_CAPTURES = 2, STAGE_KILLER1 = 3, STAGE_KILLER2 = 4, STAGE_QUIET = 5,
    STAGE_EVASIONS = 6, STAGE_TACTICAL = 7, STAGE_DEFERRED = 8, STAGE_END = 9,
};

// One search node's picker, held in the node's frame. A list entry holds the
// move in bits 0-15 and its ordering key in bits 16-31 (a signed number).
struct move_picker {
    const position* pos;
    i32 kind;
    i32 stage_index;
    i32 stage;
    i32 count;
    i32 cursor;
    move hash_move;
    move killer1;
    move killer2;
    u32 list[MAX_MOVES];
    i32 deferred_count;
    move tried[4];
    i32 tried_count;
    i32 depth;
};

// Sets up `p` for `pos` (which must outlive the picker) at the first stage.
void picker_init(const position& pos, move_picker& p, int kind, move hash_move, move killer1, move killer2,
                 int depth);
// The next move without its key, or 0 when the stages are exhausted (and from
// then on). Each move comes out at most once, except that a king capture of a
// checker next to the king is listed twice by the evasion stage.
move picker_next(move_picker& p);

// 1 when `m` (a hash move or killer, taken from outside the generators) is one
// the generators would produce in `pos`; 0 for the null move, en-passant captures
// and any word that is not such a move.
int move_is_pseudo_legal(const position& pos, move m);

// Static exchange value of `m`, in pawns, for the side that makes it: the side to
// move when `flip` is 0, the other side when it is 1.
int see(const position& pos, move m, int flip);
// The exchange on `to` that `side` starts with its piece on `from` (valued
// `mover_value`), winning `captured_value`; `from` may equal `to` to value a
// piece standing there against the captures the other side can make. Later
// capturers are valued in pawns: 1, 3, 3, 5, 10 and 999 from pawn to king.
int see_swap(const position& pos, int side, int from, int to, int captured_value, int mover_value);

// How dangerous the opponent's last move is: 2 when the piece it moved now hits
// something worth more than itself, 1 when it hits a piece it would win in the
// exchange, 0 when it threatens nothing.
int last_move_threat(const position& pos);

}  // namespace tavrel
