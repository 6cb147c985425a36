// The top-level command loops of the two GUI protocols and the game set-up
// they share.
#pragma once

#include "board/types.h"
#include "interface/command_loop.h"

namespace dravona {

extern const command_entry xboard_list[];
extern const command_entry uci_list[];

// Runs the loop on the xboard table, respectively the UCI table.
int xboard(position_record* pos, score_sheet* sheet);
int uci(position_record* pos, score_sheet* sheet);
// Runs the UCI loop from within the xboard loop, with the caller's limits.
int uci_loop(position_record* pos, score_sheet* sheet, const search_param* limits);

// A new game: tables cleared, clocks and limits reset, start position.
void xb_new(position_record* pos, score_sheet* sheet);
// The start position on the game and its record, with the game clock reset.
void light_new(position_record* pos, score_sheet* sheet);
// Empties the transposition, history, killer and pawn tables.
void clearbrain();

// Withholds the UCI bestmove of a ponder or infinite search, and lets it go.
void uci_doblockbestmove();
void uci_unblockbestmove();

// Whether the word is a regular move that is legal here; rep tells whether
// the position after it already occurs in the game.
int legalmove(score_sheet* sheet, position_record* pos, u32 move, int* rep);

}  // namespace dravona
