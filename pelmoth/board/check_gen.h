// Selective generators: moves that give check, and quiet moves whose learnt
// gain reaches a margin.
#pragma once

#include "board/position.h"

namespace pelmoth {

// Checking moves (no promotions, castling or en passant); captures only onto
// squares outside `excluded`. Scores are not written.
MoveEntry* generate_checks(const Position& pos, MoveEntry* list, Bitboard excluded);
// Quiet moves with gain_scores at least `margin`, scored by that gain.
MoveEntry* generate_qsearch_extras(const Position& pos, MoveEntry* list, int margin);

}  // namespace pelmoth
