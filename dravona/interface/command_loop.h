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

// A table row. The table ends with a row whose word is null; that row
// handles every word the others do not match.
struct command_entry {
    const char* word;
    command_handler handler;
    const char* error_text;
    const char* help;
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
void processor_help(const command_entry* table);

}  // namespace dravona
