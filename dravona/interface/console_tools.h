// Console words that run the EPD tools, the evaluation views and the
// parameter fitting: handlers for rows of the xboard table.
#pragma once

#include "interface/command_loop.h"

namespace dravona {

int cmd_epdtest(command_args a);
int cmd_evaltest(command_args a);
int cmd_items(command_args a);
int cmd_hidden(command_args a);
int cmd_parfit(command_args a);
int cmd_evalfens(command_args a);
int cmd_hiddenepd(command_args a);
int cmd_parsave(command_args a);
int cmd_parload(command_args a);
int cmd_pardev(command_args a);
int cmd_damping(command_args a);

}  // namespace dravona
