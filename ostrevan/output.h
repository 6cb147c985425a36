// Text output through channel flags: 1 standard output, 2 the log file,
// 4 the error file, 8 the dump file. Every write is flushed at once.
#pragma once

namespace ostrevan {

enum : int { TO_STDOUT = 1, TO_LOG = 2, TO_ERR = 4, TO_DUMP = 8, TO_GUI = TO_STDOUT | TO_LOG };

void open_output_files();
void close_output_files();
void send_message(int flags, const char* format, ...) __attribute__((format(printf, 2, 3)));

}  // namespace ostrevan
