// The key = value reader of parameter files: one "name = value" or
// "name ~ value" line per parameter against a table of rows.
#pragma once

#include <cstdio>

#include "eval/params.h"

namespace dravona {

// Clears every row's flag, then reads the lines and applies them; '~' flags a
// row. Lines are echoed to the log while logging is on, else to standard
// output. 1 when every line was accepted.
int param_file_process(std::FILE* f, const char* file_name, param_row* table);

}  // namespace dravona
