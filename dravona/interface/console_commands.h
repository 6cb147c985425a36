// The engine's own console words, rows of the xboard table after the xboard
// commands.
#pragma once

#include "interface/command_loop.h"

namespace dravona {

extern const command_entry console_rows[];

// No decision is under way (the engine thread may still have to be joined).
bool idle();
// A plain line for the user.
void say(const char* text);

// "d": the board of the game, in every command table.
extern const char* const DISPLAY_HELP;
int cmd_display(command_args a);

// Leaf counts from the position for every depth up to depth; by first move.
void perft(position_record* pos, int depth);
void perftdiv(position_record* pos, int depth);

}  // namespace dravona
