// The top-level command loops of the two GUI protocols and the game set-up
// they share.
#pragma once

#include "base/types.h"
#include "interface/command_loop.h"

namespace dravona {

const command_entry* xboard_list();
extern const command_entry analysis_list[];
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

// Base time text "m" or "m:s" to seconds: 1, or -1 with 0.
int convert_basestr(const char* text, long* seconds);
// Sets position and game from a FEN or EPD text; a bad text is reported.
void setboard_new(const char* text, position_record* pos, score_sheet* sheet);
int setEPDboard_new(const char* text, position_record* pos, char* rest, std::size_t rest_size);
// Appends the game to "bookholes.pgn".
void append_book_hole_game(score_sheet* sheet, const char* white, const char* black);

// Withholds the UCI bestmove of a ponder or infinite search, and lets it go.
void uci_doblockbestmove();
void uci_unblockbestmove();
// Whether the main thread withholds the bestmove now.
bool uci_bestmove_withheld();
// A "position" line was refused unread: until a "position" is taken, "go"
// answers with no move rather than search a position the GUI never set.
void uci_position_refused();

// Whether the word is a regular move that is legal here; rep tells whether
// the position after it already occurs in the game.
int legalmove(score_sheet* sheet, position_record* pos, u32 move, int* rep);

}  // namespace dravona
