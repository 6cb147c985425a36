/*
 * Tests moves against a position and scores captures by static exchange. move_is_legal completes
 * moves that a generator made for a side not in check, so it only has to handle pins, king steps
 * and en passant. move_is_pseudo_legal checks a stored move from scratch against the board: kinds,
 * captured piece, flags, and castling under the generator's own rules. static_exchange plays out
 * the captures on one square, with the cheapest attacker moving each turn.
 */
#include "movecheck.h"

#include "attacks.h"
#include "movegen.h"

namespace ostrevan {

// Indexed by piece kind, with 0 meaning no capture. The king's 10000 marks a king capture in
// static_exchange.
const i32 exchange_value[7] = {0, 100, 325, 325, 500, 976, 10000};

namespace {

// En passant empties two squares of one rank at once. The king is therefore tested against enemy
// sliders with both pawns gone and the target square filled, a case a pin mask does not catch.
bool en_passant_is_safe(packed_move m, const position& p) {
    const int us = p.side, them = us ^ 1;
    const int from = move_from(m), to = move_to(m);
    const int captured = make_square(file_of(to), rank_of(from));
    const u64 occ = (p.occ[2] ^ bit(from) ^ bit(captured)) | bit(to);
    const int k = p.king_sq[us];
    const u64 enemy = p.occ[them];
    if (rook_attacks(k, occ) & (p.pieces[ROOK] | p.pieces[QUEEN]) & enemy) return false;
    return !(bishop_attacks(k, occ) & (p.pieces[BISHOP] | p.pieces[QUEEN]) & enemy);
}

bool stays_on_pin_line(packed_move m, const position& p, u64 pinned) {
    const int from = move_from(m);
    if (!(pinned & bit(from))) return true;
    const int k = p.king_sq[p.side];
    // A pinned piece may move only along its line to the king, so from and to must lie in the same
    // direction from the king.
    return direction_of[from][k] == direction_of[move_to(m)][k];
}

// A stored castling move of the side to move, under the generator's own conditions.
bool castle_is_pseudo_legal(const position& p, int from, int to) {
    for (int right = p.side * 2; right < p.side * 2 + 2; ++right) {
        const packed_move m = castle_move(right);
        if (move_from(m) == from && move_to(m) == to) return castle_allowed(p, right);
    }
    return false;
}

// The caller checks that a push lands on an empty square, since it requires the board to hold the
// move's captured kind.
bool pawn_move_is_pseudo_legal(packed_move m, const position& p) {
    const int us = p.side;
    const int from = move_from(m), to = move_to(m);
    if (move_is_ep(m)) {
        if (to != p.ep) return false;
        const int behind = us == WHITE ? to - 8 : to + 8;
        if (!(pieces_of(p, us ^ 1, PAWN) & bit(behind))) return false;
        if (!(pawn_attacks[from][us] & bit(to))) return false;
        return en_passant_is_safe(m, p);
    }
    if (move_promo(m) >= KING) return false;
    const bool last = us == WHITE ? rank_of(to) == 7 : rank_of(to) == 0;
    if (move_is_promo(m) != last) return false;
    if (move_is_promo(m) && move_promo(m) < KNIGHT) return false;
    if (move_captured(m)) return (pawn_attacks[from][us] & bit(to)) != 0;
    const int step = us == WHITE ? 8 : -8;
    // A one-square push must not carry the double flag. A two-square push needs the flag, the home
    // rank and an empty middle square.
    if (to == from + step) return !(m & MF_DOUBLE);
    const bool second_rank = us == WHITE ? rank_of(from) == 1 : rank_of(from) == 6;
    return to == from + 2 * step && second_rank && (m & MF_DOUBLE) && !(p.occ[2] & bit(from + step));
}

}  // namespace

// Assumes the side to move is not in check, because other moves are tested only against pins.
// Castles pass because castle_allowed already tested the king's squares. A king move is tested
// with the king lifted, so a slider's line through its old square still counts.
bool move_is_legal(packed_move m, const position& p, u64 pinned) {
    if (move_is_castle(m)) return true;
    if (move_is_ep(m)) return en_passant_is_safe(m, p);
    if (move_kind(m) == KING)
        return !square_attacked(p.side ^ 1, p, move_to(m), p.occ[2] ^ bit(move_from(m)));
    return stays_on_pin_line(m, p, pinned);
}

bool move_is_pseudo_legal(packed_move m, const position& p, u64 pinned) {
    if (!m) return false;
    const int from = move_from(m), to = move_to(m), kind = move_kind(m);
    // The mover's kind must stand on from and belong to the side to move.
    if (kind == NONE || p.board[from] != kind || !(p.occ[p.side] & bit(from))) return false;
    if (!stays_on_pin_line(m, p, pinned)) return false;
    if (move_is_ep(m)) {
        if (move_captured(m) != PAWN || p.board[to] != NONE) return false;
    } else {
        if (p.board[to] != move_captured(m)) return false;
        if (move_captured(m) && !(p.occ[p.side ^ 1] & bit(to))) return false;
        if (move_captured(m) == KING) return false;
    }
    // Only pawns may promote, capture en passant or double-push, and only kings may castle.
    if (kind != PAWN && (m & (MF_PROMO | MF_EP | MF_DOUBLE))) return false;
    if (kind != KING && move_is_castle(m)) return false;
    switch (kind) {
        case PAWN: return pawn_move_is_pseudo_legal(m, p);
        case KNIGHT: return knight_steps[from] & bit(to);
        case BISHOP: return bishop_attacks(from, p.occ[2]) & bit(to);
        case ROOK: return rook_attacks(from, p.occ[2]) & bit(to);
        case QUEEN: return queen_attacks(from, p.occ[2]) & bit(to);
        default:
            if (move_is_castle(m)) return castle_is_pseudo_legal(p, from, to);
            if (!(king_steps[from] & bit(to))) return false;
            return !square_attacked(p.side ^ 1, p, to, p.occ[2] ^ bit(from));
    }
}

// gain[d] is what the side making the d-th capture has won if the exchange stops there. For
// example, a pawn takes a knight guarded by a pawn: gain[1] = 325, gain[2] = 100 - 325 = -225, and
// the backward pass gives min(325, 225) = 225.
i32 static_exchange(packed_move m, const position& p) {
    const int from = move_from(m), to = move_to(m);
    const bool promotes = move_is_promo(m);
    i32 gain[40];
    int d = 1;
    gain[1] = exchange_value[move_captured(m)] + (promotes ? PROMOTION_GAIN : 0);
    i32 on_square = exchange_value[move_kind(m)] + (promotes ? PROMOTION_GAIN : 0);
    u64 occ = p.occ[2] ^ bit(from);
    if (move_is_ep(m)) occ ^= bit(make_square(file_of(to), rank_of(from)));
    const u64 diagonal = p.pieces[BISHOP] | p.pieces[QUEEN];
    const u64 straight = p.pieces[ROOK] | p.pieces[QUEEN];
    // Masking with occ removes the mover, and any pawn taken en passant, from the attacker set.
    u64 attackers = attackers_of(p, to, occ) & occ;
    int side = p.side ^ 1;
    const bool last_rank_target = rank_of(to) == 0 || rank_of(to) == 7;
    // Keeping d below 38 lets gain[d + 1] fit in the 40 entries.
    while (d < 38) {
        const u64 mine = attackers & p.occ[side];
        if (!mine) break;
        int kind = PAWN;
        while (!(mine & p.pieces[kind])) ++kind;
        const int sq = lsb(mine & p.pieces[kind]);
        gain[d + 1] = on_square - gain[d];
        if (kind == PAWN && last_rank_target) gain[d + 1] += PROMOTION_GAIN;
        // A king on the square means the last capture was made by a king into an attacked square.
        // Taking it ends the sequence with that gain.
        if (on_square == exchange_value[KING]) {
            ++d;
            break;
        }
        on_square = (kind == PAWN && last_rank_target) ? exchange_value[QUEEN] : exchange_value[kind];
        occ ^= bit(sq);
        attackers &= ~bit(sq);
        // Lifting a capturer may uncover a bishop, rook or queen behind it; these are added using
        // the updated occupancy.
        attackers |= ((bishop_attacks(to, occ) & diagonal) | (rook_attacks(to, occ) & straight)) & occ;
        side ^= 1;
        ++d;
    }
    // Backward pass: each side may decline to capture, so gain[i] becomes the lesser of its own
    // value and the negated result of the next capture.
    for (int i = d - 1; i >= 1; --i) gain[i] = gain[i] < -gain[i + 1] ? gain[i] : -gain[i + 1];
    return gain[1];
}

}  // namespace ostrevan
