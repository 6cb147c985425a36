// The two log functions and the millisecond clock. The log goes to standard
// output until UCI mode switches it off.
#pragma once

#include <atomic>
#include <cstdio>

#include "bitboard.h"

namespace zelto {

extern std::atomic<FILE*> logStream;
extern std::atomic<int> logLevel;

void logInfo(const char* format, ...) __attribute__((format(printf, 1, 2)));
void logError(const char* format, ...) __attribute__((format(printf, 1, 2)));
void logFlush();

// Milliseconds of the system clock; wraps as a u32, so compare differences.
u32 currentMillis();

}  // namespace zelto
