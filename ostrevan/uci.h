// The UCI front end: start-up, the command loop, the replies, the options,
// "position", "go" with its time limits, and the input poll during a search.
#pragma once

#include "position.h"

namespace ostrevan {

void engine_startup();
// Runs the command loop until "quit" or the end of input; then ends the process.
[[noreturn]] void command_loop();

void uci_identify();
void uci_setoption(const char* text);
void uci_position(position& p, const char* text);
void uci_go(const char* text, position& p);
[[noreturn]] void uci_quit();
void check_input();
void parse_searchmoves(const struct move_list& legal, const char* text, packed_move* out);

}  // namespace ostrevan
