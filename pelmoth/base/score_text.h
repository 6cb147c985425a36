// Score texts: the protocol form, the console form and the rows of the
// evaluation and piece-square tables.
#pragma once

#include "base/types.h"

namespace pelmoth {

constexpr int SCORE_TEXT_SIZE = 24;

char* format_score_uci(int score, char* buffer);      // buffer of SCORE_TEXT_SIZE
char* format_score_console(int score, char* buffer);  // buffer of SCORE_TEXT_SIZE
void print_trace_row(int phase, const char* name, PackedScore white, PackedScore black);

}  // namespace pelmoth
