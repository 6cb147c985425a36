// The game the last "position" command set up: its positions from the start
// text on, each linked to the one before (the searches' repetition test walks
// back into them).
#pragma once

#include "position.h"

namespace tavrel {

constexpr int GAME_HISTORY_SIZE = 1025;
extern position game_history[GAME_HISTORY_SIZE];
extern int game_count;

}  // namespace tavrel
