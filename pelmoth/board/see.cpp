/*
 * Decides whether a move comes out even or better in a static exchange on its destination, with
 * values in pawns. Quick answers from the value difference and cheap defenders come first.
 * Otherwise the two sides capture in turn, each with its cheapest attacker, uncovering sliders
 * behind each piece that leaves. This goes on until one side stops or must lose.
 */
#include "board/see.h"

namespace pelmoth {

namespace {

constexpr int kValue[16] = {0, 0, 1, 1, 99, 99, 3, 3, 3, 3, 5, 5, 9, 9, 0, 0};
constexpr u32 kOrder[6] = {PAWN, KNIGHT, BISHOP, ROOK, QUEEN, KING};
// Exchange values by kOrder index; a king counts 198, and a king recapture is charged 297 below,
// so either settles the exchange at the next step.
constexpr int kExchangeValue[6] = {1, 3, 3, 5, 9, 198};

// Opponent pieces pinned by our sliders stay out of the exchange, unless the
// move takes their pinner away or keeps to their line.
Bitboard left_out(const Position& pos, int from, int to) {
    const PositionState& st = *pos.state;
    const u32 us = pos.sideToMove, them = pos.otherSide;
    const int king = static_cast<int>(pos.kingSquare[them]);
    Bitboard out = 0;
    for (Bitboard b = st.blockers[us] & pos.pieces[them]; b; b = pop_lsb(b)) {
        const int x = lsb(b);
        // The pinned piece stays in if its pinner is the moving piece, or if `to` lies on the same
        // line from their king.
        if (st.sliderBehind[us][x] == from) continue;
        if ((line_direction[king][to] & 0xF) == (line_direction[king][x] & 0xF)) continue;
        out |= square_bb(x);
    }
    return out;
}

struct Exchange {
    const Position& pos;
    int to;
    Bitboard occ;
    Bitboard attackers;
    Bitboard excluded;

    Bitboard sliders(bool diagonal) const {
        const Bitboard queens = pos.pieces[WHITE_QUEEN] | pos.pieces[BLACK_QUEEN];
        if (diagonal)
            return bishop_attacks(to, occ) & (pos.pieces[WHITE_BISHOP] | pos.pieces[BLACK_BISHOP] | queens);
        return rook_attacks(to, occ) & (pos.pieces[WHITE_ROOK] | pos.pieces[BLACK_ROOK] | queens);
    }
    void build(u32 us, u32 them) {
        const Bitboard kings = pos.pieces[WHITE_KING] | pos.pieces[BLACK_KING];
        const Bitboard knights = pos.pieces[WHITE_KNIGHT] | pos.pieces[BLACK_KNIGHT];
        attackers = (pawn_attacks_bb[them][to] & pos.pieces[make_piece(PAWN, us)]) |
                    (pawn_attacks_bb[us][to] & pos.pieces[make_piece(PAWN, them)]) | (knight_attacks_bb[to] & knights) |
                    (king_attacks_bb[to] & kings) | sliders(true) | sliders(false);
        // The mover is already out of occ, and their pinned pieces are dropped.
        attackers &= occ & ~excluded;
    }
    // The cheapest attacker of `side`: its index in kOrder, or -1.
    int cheapest(u32 side, int& square) const {
        for (int i = 0; i < 6; ++i)
            if (const Bitboard b = attackers & pos.pieces[make_piece(kOrder[i], side)]) {
                square = lsb(b);
                return i;
            }
        return -1;
    }
    void remove(int kind, int square) {
        const u32 type = kOrder[kind];
        // A king's capture ends the exchange at the next step, so the king is not taken out.
        if (type == KING) return;
        attackers &= ~square_bb(square);
        if (type == KNIGHT) return;
        occ &= ~square_bb(square);
        // Pawns and bishops uncover diagonals, rooks lines, a queen the kind of line it stood on;
        // & occ keeps pieces that already captured out.
        const bool diagonal = type == PAWN || type == BISHOP || (type == QUEEN && is_bishop_line(line_direction[to][square]));
        attackers |= sliders(diagonal) & occ & ~excluded;
    }
};

}  // namespace

bool see(const Position& pos, Move m) {
    const int from = move_from(m), to = move_to(m);
    const u32 piece = move_piece(m), captured = move_captured(m);
    const int d = kValue[piece] - kValue[captured];
    // Taking something worth at least the mover never loses; d is 1 only for a pawn onto an empty
    // square, which skips the pawn-defence test.
    if (d < 1) return true;
    const u32 us = pos.sideToMove, them = pos.otherSide;
    const Bitboard excluded = left_out(pos, from, to);
    const Bitboard occ = occupied(pos) & ~square_bb(from);
    auto theirs = [&](u32 type) { return pos.pieces[make_piece(type, them)] & ~excluded; };
    if (d != 1 && (pawn_attacks_bb[us][to] & theirs(PAWN))) return false;
    // Rook takes pawn gives d 4; a defending knight then wins 5 for 1 + 3.
    if (d >= 4 && (knight_attacks_bb[to] & theirs(KNIGHT))) return false;
    if (d >= 4 && (bishop_attacks(to, occ) & theirs(BISHOP))) return false;
    if (d >= 6 && (rook_attacks(to, occ) & theirs(ROOK))) return false;
    Exchange x{pos, to, occ, 0, excluded};
    x.build(us, them);
    int balance = kValue[captured] - kValue[piece];
    for (;;) {
        int square = 0;
        int kind = x.cheapest(them, square);
        // balance is what we keep if our last piece on `to` is taken, below zero at each loop
        // start; with no attacker of theirs the piece stays.
        if (kind < 0) return true;
        const int t = balance + kExchangeValue[kind];
        // Even winning their attacker back cannot bring the total up to zero.
        if (t < 0) return false;
        x.remove(kind, square);
        kind = x.cheapest(us, square);
        if (kind < 0) return false;
        int value = kExchangeValue[kind];
        if (kOrder[kind] == KING) {
            // t above 99 means their last capture was by their king, which our king's attack makes
            // illegal.
            if (t > 99) return true;
            // A king recapture then holds only if they have no attacker left: any further attacker
            // makes the next t negative.
            value = 297;
        }
        balance = t - value;
        if (balance >= 0) return true;
        x.remove(kind, square);
    }
}

}  // namespace pelmoth
