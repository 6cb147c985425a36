// The game the front end keeps: the root position that "position", typed
// moves and "setboard" change and every search starts from, and the states of
// the moves played since the last capture or pawn move.
#pragma once

#include "board/position.h"

namespace pelmoth {

constexpr int GAME_RECORD_SIZE = 512;

struct Game {
    Position root;
    PositionState base;
    PositionState record[GAME_RECORD_SIZE];
    int ply = 0;  // records in use
};

// Written by the main thread only while no search runs; the search thread
// reads it while it searches.
extern Game game;

void game_init();
void game_set_start();
// False (the previous position kept, the record emptied) when the FEN is refused.
bool game_set_fen(const char* fen);
// The move the text names when it is possible and legal in the root position, else 0.
Move game_legal_move(const char* text);
// Plays a legal move on the root position. A capture or pawn move empties the
// record; so does a full record, which keeps the repetition history, since the
// key history is a ring of the same size.
void game_play(Move m);

}  // namespace pelmoth
