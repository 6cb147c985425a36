/*
 * Holds the storage for the game history and its position count.
 */
#include "game.h"

namespace tavrel {

position game_history[GAME_HISTORY_SIZE];
int game_count;

}  // namespace tavrel
