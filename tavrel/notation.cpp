#include "notation.h"

#include <strings.h>

#include "movegen.h"

namespace tavrel {

int play_move_text(const position& parent, position& child, const char* text) {
    move list[MAX_MOVES];
    const int n = generate_moves(parent, list);
    for (int i = 0; i < n; ++i) {
        char t[6];
        move_to_text(list[i] & 0xffff, t);
        if (strcasecmp(t, text) == 0) {
            // A move that leaves the mover's king attacked is refused like a word
            // that is no move: the game would go on from a position in which the
            // king can be taken. The child stays untouched.
            position next;
            make_move(parent, next, list[i] & 0xffff);
            if (king_attacked(next, side_to_move(parent))) return 0;
            next.in_check = attack_map_in_check(next, side_to_move(next));
            child = next;
            return 1;
        }
    }
    return 0;
}

}  // namespace tavrel
