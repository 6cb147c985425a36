// The program frame: start-up, the command-line switches and the main loop.
#pragma once

namespace tavrel {

struct command_line_switch {
    const char* name;   // matched without the leading minus, ignoring case
    void* target;
    int type;           // 0 nothing, 1 text, 2 int, 3 double, 4 set to 1
};

extern command_line_switch switch_table[];

int tavrel_main(int argc, char** argv);

int parse_command_line(int argc, char** argv, command_line_switch table[]);
void print_usage(const char* program_name);
void stdin_set_nonblocking();

}  // namespace tavrel
