// The position record, its per-ply state records, make and unmake, null moves,
// the draw test, copying and rewinding.
#pragma once

#include "board/bitboard.h"
#include "base/types.h"

namespace pelmoth {

// One record per ply. The block from `key` to `danger_extension_done` is copied
// from the previous record when a move is made; the rest is written per record.
struct PositionState {
    u64 key;
    u64 pawnKey;
    u32 materialKey;
    PackedScore material[2];
    PackedScore psq;
    u32 castling;
    u32 bishopColours;
    u32 epSquare;
    u32 phaseWeight;
    i32 rule50;
    i32 danger_extension_done;
    PositionState* previous;
    Bitboard checkers;
    Bitboard blockers[2];
    i32 eval;
    i32 positional;
    i32 phase;
    i32 lazyCount;
    u32 flags;
    i32 tempo;
    Move move;
    Bitboard attacked[2];
    u8 sliderBehind[2][64];
    i32 evalAlert[2];
};

constexpr u32 FLAG_DRAW = 0x20;
constexpr u32 FLAG_DECIDED = 0x40;

// One castling of one colour to one side.
struct CastleRecord {
    Bitboard kingMask;
    Bitboard rookMask;
    u64 keyChange;
    PackedScore psqChange;
    i32 rookCode;
    i32 rookTarget;
    i32 kingTarget;
};

// Castling tables of one set-up. They live in the position, so that a set-up of
// another position never changes the castling of a game in progress.
struct CastlingTables {
    u32 rights_mask[64];
    CastleRecord record[4];           // colour x 2 + (1 for queen side)
    Bitboard empty_bb[2][2];          // [side 0 king, 1 queen][colour]
    Bitboard king_path_bb[2][2];
};

constexpr int KEY_HISTORY_SIZE = 512;

struct Position {
    u32 sideToMove;
    u32 otherSide;
    i32 ply;
    i32 searchPly;
    PositionState* state = nullptr;
    Bitboard pieces[16];
    u32 board[64];
    u32 kingSquare[2];
    i32 count[16];
    PositionState* stateBase = nullptr;
    u32 rookFileQueenSide;
    u32 rookFileKingSide;
    u32 kingFile;
    u8 listIndex[64];
    i8 pieceList[96];
    // Indexed by ply modulo its size: the draw test never looks further back
    // than the fifty-move counter, which ends every line long before that.
    u64 keyHistory[KEY_HISTORY_SIZE];
    CastlingTables castle;
    // The state buffer of a position that was set up without one of its owner's.
    PositionState ownState;
};

// Start of the piece-list group of a knight, bishop, rook or queen code.
constexpr int list_base(u32 code) { return 1 + static_cast<int>(code - 6) * 11; }

extern i32 draw_value[2];

inline Bitboard occupied(const Position& pos) { return pos.pieces[14]; }
inline u64& key_history_at(Position& pos, int ply) { return pos.keyHistory[ply & (KEY_HISTORY_SIZE - 1)]; }
inline u64 key_history_at(const Position& pos, int ply) { return pos.keyHistory[ply & (KEY_HISTORY_SIZE - 1)]; }

void position_clear(Position& pos);
void position_init(Position& pos, PositionState* buffer);
void position_rewind(Position& pos);
void position_copy(Position& dst, const Position& src, PositionState* buffer);

void add_piece(Position& pos, u32 piece, int square);
void remove_piece(Position& pos, u32 piece, int square);
void list_add(Position& pos, u32 piece, int square);
void list_remove(Position& pos, int square);

// Told the key of every position a move or null move makes, as soon as the key
// is known: the search's table sets it to start loading the key's bucket while
// the move finishes. Nothing is told before one is set.
using KeyPrefetch = void (*)(u64 key);
void set_key_prefetch(KeyPrefetch prefetch);

void do_move(Position& pos, Move m, PositionState& st);
void undo_move(Position& pos, Move m);
void do_null_move(Position& pos, PositionState& st);
void undo_null_move(Position& pos);
bool is_draw(const Position& pos);

}  // namespace pelmoth
