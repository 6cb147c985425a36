/*
 * Prints printf-style messages to logStream only when logLevel is no higher than the message's
 * level (1 for info, 3 for errors), so level 2 or 3 keeps only errors and a null stream silences
 * both. Also reads the wall clock in milliseconds.
 */
#include "log.h"

#include <cstdarg>
#include <sys/time.h>

namespace zelto {

std::atomic<FILE*> logStream{stdout};
std::atomic<int> logLevel{1};

namespace {
void write(int maxLevel, const char* format, va_list args) {
    FILE* stream = logStream.load(std::memory_order_relaxed);
    if (stream && logLevel.load(std::memory_order_relaxed) <= maxLevel) std::vfprintf(stream, format, args);
}
}  // namespace

void logInfo(const char* format, ...) {
    va_list args;
    va_start(args, format);
    write(1, format, args);
    va_end(args);
}

void logError(const char* format, ...) {
    va_list args;
    va_start(args, format);
    write(3, format, args);
    va_end(args);
}

void logFlush() {
    FILE* stream = logStream.load(std::memory_order_relaxed);
    if (stream) std::fflush(stream);
}

u32 currentMillis() {
    timeval tv;
    gettimeofday(&tv, nullptr);
    return static_cast<u32>(static_cast<u64>(tv.tv_sec) * 1000 + tv.tv_usec / 1000);
}

}  // namespace zelto
