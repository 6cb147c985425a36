// Where the engine writes: replies on standard output, and the trace in the
// log file that the "log" switch opens.
#pragma once

namespace tavrel {

// Writes `text` to standard output and flushes it, so the GUI sees it at once.
void say(const char* text);

constexpr int LOG_NAME_CAPACITY = 512;   // 511 characters and the terminator
extern char log_file_name[LOG_NAME_CAPACITY];

void log_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
bool log_is_open();
// Opens `name` for appending as the log; false when it cannot be opened.
bool log_open(const char* name);

}  // namespace tavrel
