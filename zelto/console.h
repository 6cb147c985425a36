// The console: the line loop with line editing and history, and the commands a
// user types at a terminal (board, perft, divide, a foreground search, moves
// and FEN lines, limits).
#pragma once

#include "board.h"
#include "refstring.h"

namespace zelto {

u64 perft(Board& board, int depth);
void divide(Board& board, int depth);
void consoleMoves(Board& board);

// Runs one line that the protocol front end did not take.
void consoleCommand(const RefString& command, const RefString& arguments);

// The line loop; returns at the end of input.
int lineLoop();

}  // namespace zelto
