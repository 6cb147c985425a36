// The program's front end: start-up, the read loop, the "#"-separated
// commands of a line and the table of command words.
#pragma once

namespace pelmoth {

constexpr int INPUT_LINE_SIZE = 4096;  // a line keeps 4095 characters
constexpr int SEARCHMOVES_SIZE = 255;

// The whole program after the constant tables: returns its exit code.
int run_pelmoth(int argc, char** argv);
// Executes one input line (changed in place by the tokenizers).
void dispatch_line(char* line);

}  // namespace pelmoth
