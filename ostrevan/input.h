// Standard input as the engine reads it: whole lines from a buffer of our own,
// and a poll that never blocks, so that a search can look for pending commands.
#pragma once

#include <cstddef>
#include <string>

namespace ostrevan {

// Characters waiting on standard input (buffered or not yet read); the end of
// input counts as 1 so that the reader meets it. Never blocks.
std::size_t input_available();
// Whether a whole line (or the end of input) is waiting. Never blocks.
bool input_line_ready();
// Reads one line, blocking; keeps at most `cap` characters of it (the rest of
// an over-long line is dropped), strips the line end and a carriage return.
// False at the end of input with nothing read.
bool read_input_line(std::string& line, std::size_t cap);

}  // namespace ostrevan
