/*
 * Writes a move as coordinate text.
 */
#include "move.h"

#include <cstring>

namespace tavrel {

void move_to_text(move m, char out[6]) {
    if (m == 0) {
        std::memcpy(out, "null", 5);
        return;
    }
    const int from = move_from(m), to = move_to(m);
    out[0] = static_cast<char>('a' + from % 8);
    out[1] = static_cast<char>('1' + from / 8);
    out[2] = static_cast<char>('a' + to % 8);
    out[3] = static_cast<char>('1' + to / 8);
    // Kinds 0-3 map to '\0', so a non-promotion ends after four characters; e.g. kind 4 appends
    // 'q'.
    static const char PROMO[8] = {0, 0, 0, 0, 'q', 'n', 'r', 'b'};
    const char p = PROMO[move_kind(m)];
    out[4] = p;
    out[5] = '\0';
}

}  // namespace tavrel
