// The log: the switch, the open stream and the numbered log files
// "log%04u.txt" whose last number "lastlog.txt" keeps.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdio>

namespace dravona {

// Nonzero while logging is on and stdlog is open.
extern std::atomic<int> LOG_ON;
extern std::FILE* stdlog;
extern int log_initialized;

constexpr std::size_t LOGPATH_SIZE = 256;
extern char LOGPATH[LOGPATH_SIZE];   // directory of the log files, "" by default
extern int Max_logs;                 // numbered files kept, 10

// Opens the next numbered log file under `path` and deletes the oldest one
// beyond `keep`; 1 on success.
int log_open(const char* path, int keep);
// Opens `name` as the log unless one is open; 1 on success.
int log_init(const char* name);
void log_done();
// Writes the text to the log and flushes, while logging is on.
void log_string(const char* text);
// The same for printf-style text.
void log_printf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// True while log lines are written.
bool log_active();

}  // namespace dravona
