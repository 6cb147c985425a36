// The log switch and the open log file, read by every subsystem that writes
// log lines.
#pragma once

#include <atomic>
#include <cstdio>

namespace dravona {

// Nonzero while logging is on and stdlog is open.
extern std::atomic<int> LOG_ON;
extern std::FILE* stdlog;
extern int log_initialized;

}  // namespace dravona
