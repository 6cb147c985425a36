/*
 * Answers attack questions on bitboards, where occ[2] holds the men of both colours. A shared
 * x-ray helper finds lone blockers between a king and an enemy slider. It serves both as pinned
 * pieces of the king's own side and as discovered-check candidates of the slider's side.
 * move_gives_check takes those candidates for the side to move and combines them with direct
 * attacks read back from the enemy king's square.
 */
#include "attacks.h"

namespace ostrevan {

namespace {

// Pieces of `owner` standing alone between the king on `k` and a slider of
// `slider_side` that would attack the king along that line.
u64 lone_blockers(const position& p, int k, int slider_side, int owner) {
    const u64 occ = p.occ[2];
    const u64 them = p.occ[slider_side];
    u64 result = 0;
    const u64 straight = (p.pieces[ROOK] | p.pieces[QUEEN]) & them;
    const u64 diagonal = (p.pieces[BISHOP] | p.pieces[QUEEN]) & them;
    const u64 r1 = rook_attacks(k, occ);
    // The first blockers on every ray are removed and the rays are cast again, so a slider found
    // now stands behind exactly one man. With the king on e1, a knight on e4 and a rook on e8, the
    // knight is the only man between e1 and e8.
    u64 pinners = rook_attacks(k, occ & ~r1) & straight;
    while (pinners) result |= between[k][pop_lsb(pinners)] & p.occ[owner];
    const u64 b1 = bishop_attacks(k, occ);
    pinners = bishop_attacks(k, occ & ~b1) & diagonal;
    while (pinners) result |= between[k][pop_lsb(pinners)] & p.occ[owner];
    return result;
}

// The direction towards the king is the same from both squares only when the move stays on the
// line it blocked.
bool leaves_line(int from, int to, int k) { return direction_of[from][k] != direction_of[to][k]; }

}  // namespace

// True when `side` attacks any square of `set`. A pawn of `side` attacks sq exactly where a pawn
// of the other colour on sq would attack.
bool any_square_attacked(const position& p, int side, u64 set) {
    const u64 them = p.occ[side];
    while (set) {
        const int sq = pop_lsb(set);
        if (rook_attacks(sq, p.occ[2]) & (p.pieces[ROOK] | p.pieces[QUEEN]) & them) return true;
        if (bishop_attacks(sq, p.occ[2]) & (p.pieces[BISHOP] | p.pieces[QUEEN]) & them) return true;
        if (knight_steps[sq] & p.pieces[KNIGHT] & them) return true;
        if (king_steps[sq] & p.pieces[KING] & them) return true;
        if (pawn_attacks[sq][side ^ 1] & p.pieces[PAWN] & them) return true;
    }
    return false;
}

u64 pinned_pieces(const position& p, int side) { return lone_blockers(p, p.king_sq[side], side ^ 1, side); }

u64 discovered_check_candidates(int side, const position& p) {
    return lone_blockers(p, p.king_sq[side ^ 1], side, side);
}

// Returns attackers of both colours. A caller may pass an occupancy with men removed, so sliders
// behind them count.
u64 attackers_of(const position& p, int sq, u64 occ) {
    return (pawn_attacks[sq][BLACK] & p.pieces[PAWN] & p.occ[WHITE]) |
           (pawn_attacks[sq][WHITE] & p.pieces[PAWN] & p.occ[BLACK]) | (knight_steps[sq] & p.pieces[KNIGHT]) |
           (king_steps[sq] & p.pieces[KING]) |
           (bishop_attacks(sq, occ) & (p.pieces[BISHOP] | p.pieces[QUEEN])) |
           (rook_attacks(sq, occ) & (p.pieces[ROOK] | p.pieces[QUEEN]));
}

// Direct checks are found from the king's square: a piece of the moved kind on `to` checks exactly
// when that kind attacks `to` from K.
bool move_gives_check(const position& p, packed_move m, u64 candidates) {
    const int us = p.side, them = us ^ 1;
    const int K = p.king_sq[them];
    const int from = move_from(m), to = move_to(m), kind = move_kind(m);
    const u64 occ = p.occ[2];
    switch (kind) {
        case KNIGHT:
            if (candidates & bit(from)) return true;
            return knight_steps[K] & bit(to);
        case BISHOP:
            if (candidates & bit(from)) return true;
            return bishop_attacks(K, occ) & bit(to);
        case ROOK:
            if (candidates & bit(from)) return true;
            return rook_attacks(K, occ) & bit(to);
        case QUEEN:
            return queen_attacks(K, occ) & bit(to);
        case PAWN: {
            if (pawn_attacks[K][them] & bit(to)) return true;
            if ((candidates & bit(from)) && leaves_line(from, to, K)) return true;
            // `from` is emptied and `to` toggled, so a promoted piece is seen along lines the pawn
            // just opened.
            u64 o = occ ^ bit(from) ^ bit(to);
            if (move_is_promo(m)) {
                switch (move_promo(m)) {
                    case KNIGHT: return knight_steps[K] & bit(to);
                    case BISHOP: return bishop_attacks(K, o) & bit(to);
                    case ROOK: return rook_attacks(K, o) & bit(to);
                    default: return queen_attacks(K, o) & bit(to);
                }
            }
            if (!move_is_ep(m)) return false;
            // Removing the captured pawn can open a line, so only the mover's sliders are tested
            // against the new occupancy.
            o ^= bit(make_square(file_of(to), rank_of(from)));
            // The target square was empty: toggling it adds the capturing pawn.
            const u64 mine = p.occ[us];
            return (rook_attacks(K, o) & (p.pieces[ROOK] | p.pieces[QUEEN]) & mine) ||
                   (bishop_attacks(K, o) & (p.pieces[BISHOP] | p.pieces[QUEEN]) & mine);
        }
        case KING: {
            if ((candidates & bit(from)) && leaves_line(from, to, K)) return true;
            const u64 o = occ ^ bit(from) ^ bit(to);
            // A king move of two squares is castling. The rook lands beside `from`: with from e1
            // and to c1 it lands on d1, one square below.
            if (from - to == 2) return rook_attacks(K, o) & bit(from - 1);
            if (to - from == 2) return rook_attacks(K, o) & bit(from + 1);
            return false;
        }
        default:
            return false;
    }
}

}  // namespace ostrevan
