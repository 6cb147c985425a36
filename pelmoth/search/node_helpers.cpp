/*
 * Search rules that read a move and the positions around it: killer storage, whether a move leaves
 * a null-move threat unanswered, the passed-pawn rank of a push, and two extension rules, each of
 * which returns the first case that matches, in order.
 */
#include "search/node_helpers.h"

#include "board/bitboard.h"
#include "board/check_info.h"
#include "board/see.h"

namespace pelmoth {
namespace {

// Coarse piece values by type (pawn, king, knight, bishop, rook, queen).
constexpr int THREAT_VALUE[8] = {0, 1, 99, 3, 3, 5, 9, 0};

int threat_value(u32 code) { return THREAT_VALUE[piece_type(code) & 7]; }

bool is_slider(u32 code) { return piece_type(code) >= BISHOP && piece_type(code) <= QUEEN; }

}  // namespace

// Example: with killers {A, B}, storing C gives {C, A}, storing A leaves {A, B}, and storing B
// gives {B, A}.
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
    // A capture whose attacker is worth no more than its victim is answered by guarding the
    // target. A bishop taking a knight counts (3 >= 3); a pawn taking a rook does not (1 < 5).
    if (victim && threat_value(attacker) >= threat_value(victim) &&
        piece_reaches(pos, move_piece(m), move_to(m), threatTo))
        return false;
    if (!is_slider(attacker)) return true;
    if (!(between_bb[move_from(threat)][threatTo] & square_bb(move_to(m)))) return true;
    // The move blocks the slider's line, so it ignores the threat only if the exchange on the
    // blocking square loses.
    return !see(pos, m);
}

int passed_push_rank(const Position& child, Move m) {
    const u32 piece = move_piece(m);
    if (piece_type(piece) != PAWN) return -1;
    const u32 mover = piece_colour(piece);
    const int to = move_to(m);
    if (passed_pawn_mask_bb[mover][to] & child.pieces[make_piece(PAWN, mover ^ 1)]) return -1;
    return mover == WHITE ? rank_of(to) : 7 - rank_of(to);
}

namespace {

// A capture of a piece that leaves only kings and pawns.
bool enters_pawn_ending(const Position& child, Move m) {
    const u32 captured = move_captured(m);
    return captured && piece_type(captured) != PAWN && (child.state->phaseWeight & 0xFF) == 0;
}

}  // namespace

int search_extension(const Position& child, const SearchStackEntry& parent, Move m) {
    const PositionState& st = *child.state;
    if (enters_pawn_ending(child, m)) return 2;
    const int r = passed_push_rank(child, m);
    // Ranks 3 and 4 give 1 and ranks 5 to 7 give 2; passed pushes to lower ranks fall through to
    // the later cases.
    if (r > 2) return r < 5 ? 1 : 2;
    if (move_captured(m)) return 1;
    if (st.checkers) return 1;
    const u32 side = child.sideToMove;
    if (st.evalAlert[side] > parent.king_danger[side]) return 1;
    return parent.in_check && st.phase > 71 ? 1 : 0;
}

int search_extension_nonpv(const Position& child, const SearchStackEntry& parent, Move m) {
    const PositionState& st = *child.state;
    if (enters_pawn_ending(child, m)) return 1;
    if (st.checkers) return 1;
    if (parent.in_check) return st.phase > 71 ? 1 : 0;
    const bool hashMove = m == parent.hash_move;
    const int r = passed_push_rank(child, m);
    if (r >= 0) {
        if (!hashMove) return r > 4 ? 1 : 0;
        if (r >= 3) return 1;
    }
    if (!hashMove) return 0;
    // A recapture: the hash move takes back on the square of the last capture.
    const Move last = (&parent)[-1].move;
    return move_captured(m) && move_captured(last) && move_to(last) == move_to(m) ? 1 : 0;
}

}  // namespace pelmoth
