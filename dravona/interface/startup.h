// Start-up and shut-down of the program.
#pragma once

#include "board/position.h"

namespace dravona {

extern position_record main_pos;          // the game (thread 0)
extern position_record pondering_pos[2];  // threads 0 and 1
extern int DRAVONA_INITIALIZED;

// One-time initialisation: the constant tables in their fixed order, then the
// game and pondering records. A second call does nothing.
void dravona_initialization();
void dravona_done();

}  // namespace dravona
