/*
 * Killer bookkeeping and the null-move threat test for the node searches.
 */
#include "node_helpers.h"

#include "check_info.h"
#include "see.h"

namespace pelmoth {
namespace {

// Coarse piece values by type (pawn, king, knight, bishop, rook, queen).
constexpr int THREAT_VALUE[8] = {0, 1, 99, 3, 3, 5, 9, 0};

int threat_value(u32 code) { return THREAT_VALUE[piece_type(code) & 7]; }

bool is_slider(u32 code) { return piece_type(code) >= BISHOP && piece_type(code) <= QUEEN; }

}  // namespace

void store_killer(SearchStackEntry& entry, Move m) {
    if (m == entry.killers[0]) return;
    entry.killers[1] = entry.killers[0];
    entry.killers[0] = m;
}

bool move_ignores_threat(const Position& pos, Move m, Move threat) {
    if (threat == 0) return true;
    const int threatTo = move_to(threat);
    if (move_from(m) == threatTo) return false;
    const u32 attacker = move_piece(threat), victim = move_captured(threat);
    // Guarding the threatened square counts only when the attacker is worth at least its victim,
    // so that a recapture costs it; m's piece must reach the square from m's destination.
    if (victim && threat_value(attacker) >= threat_value(victim) &&
        piece_reaches(pos, move_piece(m), move_to(m), threatTo))
        return false;
    if (!is_slider(attacker)) return true;
    // A block must land between the slider and its target; a block that loses its exchange still
    // counts as ignoring the threat.
    if (!(between_bb[move_from(threat)][threatTo] & square_bb(move_to(m)))) return true;
    return !see(pos, m);
}

}  // namespace pelmoth
