/*
 * Routes printf-style text to up to four channels: bit i of the flags picks channel i, where
 * channel 0 is standard output and channels 1 to 3 are files opened by open_output_files; a
 * channel whose file is not open is skipped.
 */
#include "output.h"

#include <cstdarg>
#include <cstdio>

namespace ostrevan {

namespace {
FILE* channel_file[4] = {nullptr, nullptr, nullptr, nullptr};   // stdout slot unused
}

void open_output_files() {
    close_output_files();
    channel_file[1] = std::fopen("logfile.txt", "w");
    channel_file[2] = std::fopen("errfile.txt", "a+");
    channel_file[3] = std::fopen("dumpfile.txt", "a+");
}

void close_output_files() {
    for (int i = 1; i < 4; ++i) {
        if (channel_file[i]) std::fclose(channel_file[i]);
        channel_file[i] = nullptr;
    }
}

void send_message(int flags, const char* format, ...) {
    for (int i = 0; i < 4; ++i) {
        if (!(flags & (1 << i))) continue;
        FILE* f = i == 0 ? stdout : channel_file[i];
        if (!f) continue;
        va_list args;
        // The argument list is restarted for each channel because vfprintf consumes it.
        va_start(args, format);
        std::vfprintf(f, format, args);
        va_end(args);
        std::fflush(f);
    }
}

}  // namespace ostrevan
