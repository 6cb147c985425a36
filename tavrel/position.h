// The board: the copy-make position record, setting it up from FEN text,
// making a move, and the tests of whether a king is attacked.
#pragma once

#include "bitboard.h"
#include "move.h"
#include "packed.h"

namespace tavrel {

struct position {
    i32 ply;              // bit 0 is the side to move
    i32 in_check;
    u64 pieces[2][7];     // [colour][0] all pieces, [colour][kind] one kind
    u64 moved;            // castling mask: set bit = that home square's piece moved or no right
    u64 ep;               // the square an en-passant capture would land on (one bit), or 0
    u64 key;
    u64 pawn_key;
    u64 material_key;
    packed_score pst_sum;
    i32 phase;
    move last_move;
    i32 moving_kind;
    i32 captured_kind;
    i32 static_eval;
    const position* parent;
    u8 search_state[3];   // per-node flags the searches hand from a node to its child
};

constexpr int side_to_move(const position& pos) { return pos.ply & 1; }

constexpr u64 INITIAL_MOVED = 0xff000000000000ffULL;
constexpr const char* START_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
// Phase weight by kind: 1 per bishop, 2 per rook, 6 per queen.
constexpr int PHASE_WEIGHT[8] = {0, 0, 0, 1, 2, 6, 0, 0};

// Sets up `pos` from the first four FEN fields (empty text: the start position).
// Returns 1, or 0 when the placement cannot be played safely (not exactly one king
// of each colour, a pawn on the first or last rank, more than 64 squares, the side
// not to move in check); `pos` then holds the start position. A side letter that
// is neither "w" nor "b" ends the process. Castling rights whose king or rook is not
// on its home square, and an en-passant target that is occupied, are dropped.
int position_set_fen(position& pos, const char* fen);

int make_move(const position& parent, position& child, move m);
int king_attacked(const position& pos, int side);
int attack_map_in_check(const position& pos, int side);
// Every square the pieces of `side` attack (pawn captures, knight and king targets
// off own pieces, slider line lists under the present occupancy).
u64 attack_map(const position& pos, int side);
// Writes the position to the log (when one is open).
void log_board(const position& pos);

packed_score compute_pst_sum(const position& pos);
int compute_phase(const position& pos);

// The kind (1-6) of `colour`'s piece on `sq`, 0 when there is none.
int kind_on(const position& pos, int colour, int sq);

}  // namespace tavrel
