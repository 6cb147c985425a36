// Moves given as text by the GUI: finding the generated move a coordinate text
// names and playing it.
#pragma once

#include "position.h"

namespace tavrel {

// Makes the generated move whose text matches `text` (case ignored) into `child`
// and sets its `in_check`; 0, with `child` untouched, when no move matches or the
// move would leave the mover's king attacked.
int play_move_text(const position& parent, position& child, const char* text);

}  // namespace tavrel
