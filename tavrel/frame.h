// The program frame: start-up, command-line switches, the log and the clocks.
#pragma once

namespace tavrel {

constexpr const char* VERSION = "1.3";

struct command_line_switch {
    const char* name;   // matched without the leading minus, ignoring case
    void* target;
    int type;           // 0 nothing, 1 text, 2 int, 3 double, 4 set to 1
};

constexpr int LOG_NAME_CAPACITY = 512;   // 511 characters and the terminator

extern char log_file_name[LOG_NAME_CAPACITY];
extern int cpu_time_flag;
extern int pgn_flag;
extern int quiet_flag;
extern int help_flag;
extern command_line_switch switch_table[];

int tavrel_main(int argc, char** argv);

int parse_command_line(int argc, char** argv, command_line_switch table[]);
void print_usage(const char* program_name);
void stdin_set_nonblocking();

void log_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
bool log_is_open();
// Opens `name` for appending as the log; false when it cannot be opened.
bool log_open(const char* name);

// Cuts `text` in place into words at runs of blank, tab, line feed and carriage
// return; stores at most `capacity` word pointers and a null after the last.
// `words` must hold capacity + 1 entries. Returns the number of words stored.
int split_words(char* text, char* words[], int capacity);
void str_to_lower(char* text);

double clock_wall();
double clock_cpu();
double clock_now(int use_cpu);

}  // namespace tavrel
