// The command loop of the main thread: one line at a time, its first word
// looked up in a table of commands, the command script read before standard
// input.
#pragma once

#include <cstddef>
#include <cstdio>

namespace dravona {

struct position_record;
struct score_sheet;
struct search_param;

constexpr std::size_t COMMAND_LINE_SIZE = 4096;   // 4095 characters a line

// What every handler receives.
struct command_args {
    position_record* pos;
    score_sheet* sheet;
    search_param* limits;
    int* side_to_move;        // 1 White, 2 Black
    int* engine_side;         // 0 none, 1 White, 2 Black
    int* last_engine_side;
    const char* rest;         // the line after the word (the whole line for the default row)
    const char* error_text;   // the matched row's error text
};

// 0 keeps the loop running; nonzero ends it.
using command_handler = int (*)(command_args);

// How a command meets the engine thread. The main thread reads commands
// while the engine thread decides (thinks on its own move, ponders on the
// expected reply, analyses) and plays its move on the game, so every command
// of every table (xboard, console, analysis, UCI) belongs to one class:
//
//  any_time  touches nothing the engine thread uses, or only settings kept as
//            atomics that a search is made to read while it runs; it runs at
//            once.
//  waits     stops the search (or ends its thinking) before it acts.
//  refuses   does nothing, or answers that it cannot, while a search runs
//            (some only while the engine thinks on its own move, ending a
//            ponder search first): it uses the tables, the position or the
//            parameters the search uses.
//  game      only reads the game (the position and its record, making and
//            taking back moves on it): it runs at any time under the game
//            lock, under which alone the engine thread writes the game.
//
// The dispatcher does the part each class shares: before a command that
// waits or refuses, a decision that has chosen its move is let finish and
// its thread is joined, so that a command sent right after the move (or
// "bestmove") finds the engine idle rather than being refused or lost; a
// game command runs with the game lock held, so it must never wait for the
// engine thread. A ponder hit makes the ponder search the engine's thinking
// on its own move: from then on the engine counts as thinking.
class command_class {
public:
    enum kind : unsigned char { any_time, waits, refuses, game };
    // No default: a row without a class does not compile.
    constexpr command_class(kind k) : kind_(k) {}
    constexpr kind value() const { return kind_; }

private:
    kind kind_;
};

// A table row. The table ends with a row whose word is null; that row
// handles every word the others do not match.
struct command_entry {
    const char* word;
    command_handler handler;
    const char* error_text;
    const char* help;
    command_class cls;
};

// "quit": stops the engine and ends the loop; the end of input runs it too.
int xbcmd_quit(command_args a);

extern int UCI_blocked;

int command_processor(position_record* pos, score_sheet* sheet, const command_entry* table,
                      const search_param* defaults);
// Reads the next non-empty line into line (COMMAND_LINE_SIZE); 0 at the end
// of input with the line empty.
int xbrcv(char* line);
// Whether the input has ended with no line left to read, without waiting
// (a running command script counts as input).
bool input_ended();
char* xbgets(char* buf, int size, std::FILE* f);
int extinput_init(const char* name);
void extinput_done();
int sidetomove(const position_record* pos);
// The table's words, six a line.
void processor_help(std::FILE* f, const command_entry* table);

}  // namespace dravona
