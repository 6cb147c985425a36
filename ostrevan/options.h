// Settings chosen through "setoption", read across the engine.
#pragma once

#include "types.h"

namespace ostrevan {

struct uci_options {
    i32 own_book = 0;
    i32 book_move_limit = 128;
    i32 time_buffer = 1000;
    i32 contempt = 0;
};

extern uci_options* options;

}  // namespace ostrevan
