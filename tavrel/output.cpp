/*
 * Writes engine replies to standard output and keeps the optional log file: log_open opens it
 * unbuffered for appending, and log_printf writes to it only once it is open.
 */
#include "output.h"

#include <cstdarg>
#include <cstdio>

namespace tavrel {

char log_file_name[LOG_NAME_CAPACITY];

namespace {

FILE* log_file = nullptr;

}  // namespace

void say(const char* text) {
    std::fputs(text, stdout);
    std::fflush(stdout);
}

bool log_open(const char* name) {
    log_file = std::fopen(name, "a+");
    if (log_file) setvbuf(log_file, nullptr, _IONBF, 0);
    return log_file != nullptr;
}

bool log_is_open() { return log_file != nullptr; }

void log_printf(const char* format, ...) {
    if (!log_file) return;
    char buffer[8192];
    va_list args;
    va_start(args, format);
    // Messages past 8191 characters are cut there.
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    std::fputs(buffer, log_file);
    std::fflush(log_file);
}

}  // namespace tavrel
