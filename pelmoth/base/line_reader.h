// Reading text files line by line with a bound on what a line may hold.
#pragma once

#include <cstdio>

namespace pelmoth {

// Reads one line without its line break (and a carriage return before it)
// into `buf`, keeping at most size - 1 characters and passing over the rest of
// a longer line. NUL bytes read as blanks. False at the end of the file when
// nothing was read.
bool read_bounded_line(std::FILE* f, char* buf, int size);

}  // namespace pelmoth
