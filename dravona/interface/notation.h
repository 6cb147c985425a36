// Square and move text.
#pragma once

#include "board/types.h"

namespace dravona {

// Reads a square name ("a1".."h8"): stores its number and returns the text
// after it; stores 128 and returns the text unchanged when it names none.
const char* parse_sq(const char* text, u32* sq);

}  // namespace dravona
