// The engine's own console words, rows of the xboard table after the xboard
// commands.
#pragma once

#include "interface/command_loop.h"

namespace dravona {

extern const command_entry console_rows[];

// Leaf counts from the position for every depth up to depth; by first move.
void perft(position_record* pos, int depth);
void perftdiv(position_record* pos, int depth);

}  // namespace dravona
