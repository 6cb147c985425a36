// Reads PGN files game by game for the book maker: the result from the
// "Result" tag and the move text, handed out one legal move at a time.
#pragma once

#include <cstdio>
#include <string>

#include "board/position.h"

namespace pelmoth {

constexpr int PGN_TEXT_SIZE = 32768;  // move text of one game, terminator included
constexpr int PGN_TOKEN_SIZE = 256;   // longer move tokens are cut

struct PgnReader {
    std::FILE* file = nullptr;
    int lineCount = 0;
    char moveText[PGN_TEXT_SIZE] = {};
    int cursor = 0;
    // The tag line that ended the last game's move text: it opens the next game.
    std::string heldLine;
    bool holding = false;
};

// Reads the next game; false at the end of the file (also inside a tag section).
// `result` becomes 1, -1 or 0 when the game has a quoted "Result" tag.
bool read_pgn_game(PgnReader& reader, int& result);
// The next move of the game, legal in `pos`; false (with `move` 0 at the end of
// the text, or the move that does not fit the position) when there is none.
bool next_pgn_move(PgnReader& reader, const Position& pos, Move& move);

}  // namespace pelmoth
