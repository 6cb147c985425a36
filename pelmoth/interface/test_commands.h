// Console and test commands that act on the root position: exchange, colour
// flip, tablebase and book reports, piece-square report, move-path counts,
// EPD perft runs, book making and merging. Each takes the words that followed
// the command word.
#pragma once

#include <string>
#include <vector>

#include "board/position.h"

namespace pelmoth {

using CommandWords = std::vector<std::string>;

void command_see(Position& root, const CommandWords& words);
void command_flip(Position& root, const CommandWords& words);
void command_probe(Position& root, const CommandWords& words);
void command_book(Position& root, const CommandWords& words);
void command_psq(Position& root, const CommandWords& words);
void command_perft(Position& root, const CommandWords& words);
void command_divide(Position& root, const CommandWords& words);
// Leaves the root position at the start position.
void command_epdperft(Position& root, const CommandWords& words);
// Both read and write files only; they never touch the root position. The book
// maker's own set-up evaluates with thread 0's tables: no search may run.
void command_makebook(Position& root, const CommandWords& words);
void command_mergebook(Position& root, const CommandWords& words);

// The book moves of a position, heaviest first, when a book is open.
void print_book_moves(Position& pos);
void print_psq_table(Position& pos);

}  // namespace pelmoth
