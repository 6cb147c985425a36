// The console commands that build books and split PGN files: "bookpgn",
// "bookpgnwb" and "enddups" (rows of the xboard table).
#pragma once

#include "interface/command_loop.h"

namespace dravona {

int cmd_bookpgn(command_args a);
int cmd_bookpgnwb(command_args a);
int cmd_enddups(command_args a);

}  // namespace dravona
