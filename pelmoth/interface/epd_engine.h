// The "epdtest" command and what its runner asks of the engine: clean tables
// before each test position, a search of fixed time on the search thread, and
// a new game when the file is done.
#pragma once

#include "base/tokenizer.h"

namespace pelmoth {

// "epdtest <file> [ms] [!]" on the game's root position; `new_game` is the
// front end's own, run at the end of the file.
void command_epdtest(Tokenizer& t, void (*new_game)());

}  // namespace pelmoth
