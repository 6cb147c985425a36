// The position record: bitboards, board, keys, incremental piece-square sums
// and material indices, make and unmake, FEN text, move text, the dump and the
// draw tests by repetition and the fifty-move rule.
#pragma once

#include <string>

#include "tables.h"
#include "types.h"

namespace ostrevan {

// Room for the positions since the last irreversible move plus a full search
// line; older entries are dropped when it fills (see make_move).
constexpr int KEY_HISTORY_SIZE = 512;
constexpr int KEY_HISTORY_KEEP = 256;

struct position {
    u64 pieces[7];        // by kind (index 0 unused), both colours together
    u64 occ[3];           // White, Black, both
    i32 board[64];        // kind on each square
    i16 king_sq[2];
    packed_move last_move;
    i32 castle;           // rights: bit 0 K, bit 1 Q, bit 2 k, bit 3 q (FEN letters)
    i32 fifty;
    i32 ep;               // -1 when none
    i32 psq_mid[2];
    i32 psq_end[2];
    i32 material[2];      // P + 9N + 27B + 81R + 243Q
    u64 pawn_key;
    i16 side;
    i16 ply;
    u64 key;
    i32 hist_index;
    u64 history[KEY_HISTORY_SIZE];
};

struct undo_record {
    packed_move last_move;
    i32 castle;
    i32 fifty;
    i32 ep;
    i32 psq_mid[2];
    i32 psq_end[2];
    i32 material[2];
    u64 pawn_key;
};

extern const int material_weight[7];

// Polyglot key words.
u64 piece_key(int colour, int kind, int sq);
u64 castle_key(int rights);   // XOR of the keys of the rights held
u64 ep_key(int file);
u64 turn_key();

inline u64 pieces_of(const position& p, int colour, int kind) { return p.pieces[kind] & p.occ[colour]; }
// Knights, bishops, rooks and queens of a side.
inline u64 pieces_but_pawns_and_king(const position& p, int colour) {
    return (p.pieces[KNIGHT] | p.pieces[BISHOP] | p.pieces[ROOK] | p.pieces[QUEEN]) & p.occ[colour];
}
inline bool has_piece(const position& p, int colour) { return pieces_but_pawns_and_king(p, colour) != 0; }
inline int piece_count(const position& p, int colour) { return popcount(pieces_but_pawns_and_king(p, colour)); }
inline int colour_on(const position& p, int sq) { return (p.occ[BLACK] >> sq) & 1; }
inline bool square_is_black(int sq, const position& p) { return (p.occ[BLACK] >> sq) & 1; }

// Whether `side` attacks `sq`, sliders seen over `occ`.
inline bool square_attacked(int side, const position& p, int sq, u64 occ) {
    const u64 them = p.occ[side];
    if (pawn_attacks[sq][side ^ 1] & p.pieces[PAWN] & them) return true;
    if (knight_steps[sq] & p.pieces[KNIGHT] & them) return true;
    if (king_steps[sq] & p.pieces[KING] & them) return true;
    if (bishop_attacks(sq, occ) & (p.pieces[BISHOP] | p.pieces[QUEEN]) & them) return true;
    return (rook_attacks(sq, occ) & (p.pieces[ROOK] | p.pieces[QUEEN]) & them) != 0;
}
inline bool in_check(const position& p) {
    return square_attacked(p.side ^ 1, p, p.king_sq[p.side], p.occ[2]);
}

void make_move(position& p, undo_record& u, packed_move m);
void unmake_move(position& p, const undo_record& u);
void make_null_move(position& p, undo_record& u);
void unmake_null_move(position& p, const undo_record& u);

// Sets the position from FEN text; false (after the error message) when the
// text cannot be a position: the record is then left cleared, not half built.
bool parse_fen(position& p, const char* text);
void set_start_position(position& p);
const char* write_fen(const position& p);
const char* move_to_text(packed_move m);
const char* key_to_hex(u64 key);
void restart_key_history(position& p);

bool position_is_repetition(const position& p);
bool move_is_draw(packed_move m, const position& p);
// Whether the key reached by a quiet non-pawn move repeats within the fifty-move window.
bool key_repeats(const position& p, u64 key_after);

// The evaluation shown by the dump; set by the evaluation at start-up.
extern i32 (*dump_evaluator)(position& p);
void dump_position(position& p);

}  // namespace ostrevan
