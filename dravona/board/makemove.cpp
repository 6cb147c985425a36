/*
 * Plays and takes back moves on a position_record. Each make pushes an undo entry holding the
 * fingerprints to restore, updates the keys, then rewrites the board bytes. Normal moves adjust
 * the side bitboards and counts in place, while the other kinds rebuild everything with
 * build_allinfo. The verified makes decide legality after the move and take an illegal one back
 * with the lazy unmake, which leaves the attack sets stale; unmakemove rebuilds them.
 */
#include "board/makemove.h"

#include <cstdio>
#include <cstdlib>

#include "board/attacks.h"
#include "board/geometry.h"
#include "board/zobrist.h"
#include "base/counters.h"

namespace dravona {

[[noreturn]] static void undo_stack_full() {
    std::fprintf(stderr, "fatal error: move made beyond the undo stack\n");
    std::exit(1);
}

// A move from or onto a king or rook home square ends those rights, so a capture on h8 also
// removes CASTLE_BK.
u32 get_lostcastle(u32 from, u32 to) {
    u32 lost = 0;
    if (from == E1) lost |= CASTLE_WK | CASTLE_WQ;
    if (from == E8) lost |= CASTLE_BK | CASTLE_BQ;
    if (from == A1 || to == A1) lost |= CASTLE_WQ;
    if (from == H1 || to == H1) lost |= CASTLE_WK;
    if (from == A8 || to == A8) lost |= CASTLE_BQ;
    if (from == H8 || to == H8) lost |= CASTLE_BK;
    return lost;
}

// After a double pawn step, the skipped square becomes the en-passant square
// only if an enemy pawn next to the arrival square could use it (board
// before the move).
static u32 new_ep_square(const u8* board, u32 move) {
    const u32 from = mv_from(move), to = mv_to(move);
    // from ^ to equals 16 only for a pawn two ranks straight ahead: e2 (12) to e4 (28) gives 16,
    // and the skipped square is (12 + 28) / 2 = 20, e3.
    if (mv_piece(move) != PAWN || (from ^ to) != 16) return NO_SQ;
    // Flipping both colour bits gives the opponent's colour.
    const u32 enemy_pawn = (mv_colour(move) ^ 0xC0) | PAWN;
    if ((sq_file(to) > 0 && board[to - 1] == enemy_pawn) || (sq_file(to) < 7 && board[to + 1] == enemy_pawn))
        return (from + to) / 2;
    return NO_SQ;
}

void lostcastle_and_newep(const u8* board, u32 move, u32* lost, u32* new_ep) {
    // A castle loses both of the mover's rights, and an en-passant capture changes neither.
    switch (mv_kind(move)) {
    case MV_CASTLE:
        *lost = mv_colour(move) == WHITE_BIT ? (CASTLE_WK | CASTLE_WQ) : (CASTLE_BK | CASTLE_BQ);
        *new_ep = NO_SQ;
        break;
    case MV_EP:
        *lost = 0;
        *new_ep = NO_SQ;
        break;
    default:
        *lost = get_lostcastle(mv_from(move), mv_to(move));
        *new_ep = new_ep_square(board, move);
        break;
    }
}

// Rook squares of the four castling moves by the king's to-square.
static void castle_rook_squares(u32 king_to, u32* rook_from, u32* rook_to) {
    switch (king_to) {
    case G1: *rook_from = H1; *rook_to = F1; break;
    case C1: *rook_from = A1; *rook_to = D1; break;
    case G8: *rook_from = H8; *rook_to = F8; break;
    default: *rook_from = A8; *rook_to = D8; break;
    }
}

void chessboard_update_make(position_record* pos, u32 move) {
    u8* b = pos->board;
    const u32 f = mv_from(move), t = mv_to(move), colour = mv_colour(move);
    switch (mv_kind(move)) {
    case MV_NORMAL:
        b[t] = b[f];
        b[f] = 0;
        break;
    case MV_CASTLE: {
        u32 rf, rt;
        castle_rook_squares(t, &rf, &rt);
        // The king and rook bytes are rebuilt from the colour, and the home square comes from the
        // rank of the to-square.
        const u32 home = sq_rank(t) == 0 ? E1 : E8;
        b[home] = 0;
        b[rf] = 0;
        b[t] = static_cast<u8>(colour | KING);
        b[rt] = static_cast<u8>(colour | ROOK);
        break;
    }
    case MV_EP:
        b[t] = b[f];
        b[f] = 0;
        // t ^ 8 is one rank back from the to-square, where the captured pawn stands: e6 (44) gives
        // e5 (36).
        b[t ^ 8] = 0;
        break;
    default:
        b[t] = static_cast<u8>(mv_promo(move) | colour);
        b[f] = 0;
        break;
    }
}

static u8 captured_byte(u32 move) {
    const u32 cap = mv_captured(move);
    return static_cast<u8>(cap ? (cap | (mv_colour(move) ^ 0xC0)) : 0);
}

void chessboard_update_unmake(position_record* pos, u32 move) {
    u8* b = pos->board;
    const u32 f = mv_from(move), t = mv_to(move);
    const u8 X = captured_byte(move);
    switch (mv_kind(move)) {
    case MV_NORMAL:
        b[f] = b[t];
        b[t] = X;
        break;
    case MV_CASTLE: {
        u32 rf, rt;
        castle_rook_squares(t, &rf, &rt);
        const u32 home = sq_rank(t) == 0 ? E1 : E8;
        b[home] = b[t];
        b[rf] = b[rt];
        b[t] = 0;
        b[rt] = 0;
        break;
    }
    case MV_EP:
        b[f] = b[t];
        b[t] = 0;
        b[t ^ 8] = X;
        break;
    default:
        b[t] = X;
        // The pawn's colour comes from the promotion rank: rank 0 means a black pawn.
        b[f] = static_cast<u8>(PAWN | (sq_rank(t) == 0 ? BLACK_BIT : WHITE_BIT));
        break;
    }
}

void updatemake_normal(position_record* pos, u32 move) {
    const u32 f = mv_from(move), t = mv_to(move), kind = mv_piece(move), cap = mv_captured(move);
    // Colour 0x40 or 0x80 shifted right by 7 gives side 0 or 1. The XORs below move the piece in
    // both its kind board and bb[7], the side's all-pieces board.
    const u32 s = mv_colour(move) >> 7;
    side_pieces& me = pos->pieces[s];
    const u64 ft = sq_bit(f) | sq_bit(t);
    me.bb[7] ^= ft;
    me.bb[kind] ^= ft;
    if (kind == KING) me.king_sq = t;
    if (cap) {
        side_pieces& op = pos->pieces[s ^ 1];
        op.bb[7] &= ~sq_bit(t);
        op.bb[cap] &= ~sq_bit(t);
        op.men -= 1;
        op.count[cap] -= 1;
    }
    pos->threat_valid = 0;
}

// Pushes the undo entry and plays a move's keys; returns the castling bits
// that remain and leaves the new en-passant square in *new_ep.
static u32 push_and_hash(position_record* pos, u32 move, u32* new_ep, u32* lost) {
    const i32 t = pos->undo_top;
    undo_entry& cur = pos->undo[t];
    // The current entry keeps the fingerprints from before the move, which pop_undo restores.
    cur.key = pos->key;
    cur.pawn_key = pos->pawn_key;
    cur.material_sig = pos->material_sig;
    const u32 E = cur.ep_sq, C = cur.castling;
    pos->undo_top = t + 1;
    pos->white_to_move ^= 1;
    pos->ply += 1;
    lostcastle_and_newep(pos->board, move, lost, new_ep);
    // The dynamic keys change only when a right is lost or the en-passant square differs from the
    // old one.
    if (*lost || *new_ep != E) hash_update_dynamic(&pos->key, E, *new_ep, C, C & ~*lost);
    hash_update_static(&pos->key, move);
    // Complementing the whole key marks the change of side to move.
    pos->key = ~pos->key;
    hashpawn_update(&pos->pawn_key, move);
    repetinfo_add(&pos->repetinfo, pos->key);
    return C & ~*lost;
}

static void fill_new_entry(position_record* pos, u32 move, u32 in_check, u32 ep, u32 castling) {
    const undo_entry& prev = pos->undo[pos->undo_top - 1];
    undo_entry& e = pos->undo[pos->undo_top];
    e.key = prev.key;
    e.pawn_key = prev.pawn_key;
    e.material_sig = prev.material_sig;
    e.in_check = in_check;
    e.last_move = move;
    e.ep_sq = ep;
    e.castling = castling;
    // The reversible count restarts after any pawn move or capture.
    e.rev_count = (mv_piece(move) == PAWN || mv_captured(move)) ? 0 : prev.rev_count + 1;
}

u32 makemove_full(position_record* pos, u32 move) {
    if (!position_can_make(pos)) undo_stack_full();
    u32 ep, lost;
    const u32 castling = push_and_hash(pos, move, &ep, &lost);
    if (mv_kind(move) == MV_NORMAL) {
        chessboard_update_make(pos, move);
        updatemake_normal(pos, move);
        counter_inc(pos->thread_id, CNT_MAKE_NORMAL);
    } else {
        chessboard_update_make(pos, move);
        // The other kinds move two pieces or change one, so all derived data is rebuilt from the
        // board.
        build_allinfo(pos);
        counter_inc(pos->thread_id, CNT_MAKE_SPECIAL);
    }
    fill_new_entry(pos, move, static_cast<u32>(lastmove_checks(pos, move)), ep, castling);
    pos->material_sig = create_material_signature(*pos);
    return pos->material_sig;
}

// The normal move of the verified makes: as makemove_full, with the material
// signature updated by its two count words.
static void make_normal_verified(position_record* pos, u32 move) {
    u32 ep, lost;
    const u32 castling = push_and_hash(pos, move, &ep, &lost);
    counter_inc(pos->thread_id, CNT_MAKE_NORMAL);
    chessboard_update_make(pos, move);
    updatemake_normal(pos, move);
    fill_new_entry(pos, move, static_cast<u32>(lastmove_checks(pos, move)), ep, castling);
    const u32 cap = mv_captured(move);
    if (cap == BISHOP) {
        pos->material_sig = create_material_signature(*pos);
    } else if (cap) {
        const u32 o = (mv_colour(move) >> 7) ^ 1;
        const u32 k = pos->pieces[o].count[cap];
        // For other captures the signature swaps the term for the old count k + 1 for the term for
        // the new count k. Taking one of two knights XORs out the count-2 term and XORs in the
        // count-1 term.
        pos->material_sig ^= Matsig[matsig_index(k + 1, cap, o)] ^ Matsig[matsig_index(k, cap, o)];
    }
}

// After a normal non-king move of `side`: whether an opponent piece on the
// line through the king and the vacated square now attacks the king.
static bool pin_exposes_king(const position_record* pos, u32 from, u32 side) {
    const u32 K = pos->pieces[side].king_sq;
    const u32 m = attmap[K][from];
    // Only a piece on a queen line from the king, with nothing between them, can open that line by
    // leaving.
    if (!(m & ATT_QUEEN) || obstructed_way(*pos, K, from)) return false;
    const u32 line = (m & ATT_ROOK) ? ROOK : BISHOP;
    // Candidates are opponent pieces on a line of that kind through both the king and the vacated
    // square.
    u64 cand = pos->pieces[side ^ 1].bb[7] & Reach[line][K] & Reach[line][from];
    while (cand) {
        const u32 c = bitpop(cand);
        // attmsk is indexed by the raw board byte, so a candidate counts only if its own kind
        // moves along a line to the king and the way is clear.
        if ((attmsk[pos->board[c]] & attmap[K][c]) && !obstructed_way(*pos, c, K)) return true;
    }
    return false;
}

// Legality of the move just made by the side now not to move, without the
// in-check branch of makemove_verify.
static bool made_move_illegal(position_record* pos, u32 move) {
    const u32 side = side_to_move(*pos) ^ 1;
    if (mv_kind(move) != MV_NORMAL) {
        counter_inc(pos->thread_id, CNT_INCHECK_EXPENSIVE);
        // Castling, en passant and the other special kinds take the full check.
        return left_incheck_expensive(pos);
    }
    if (mv_piece(move) == KING) {
        counter_inc(pos->thread_id, CNT_INCHECK_EXPENSIVE);
        return attacked_at(pos, mv_to(move), side);
    }
    counter_inc(pos->thread_id, CNT_INCHECK_CHEAP);
    return pin_exposes_king(pos, mv_from(move), side);
}

int makemove_verify(position_record* pos, u32 move) {
    if (!position_can_make(pos) || !pseudo_verify(pos, move)) return 0;
    // Read before the make, since the make pushes a new entry.
    const u32 was_in_check = current_undo(*pos).in_check;
    if (mv_kind(move) == MV_NORMAL) make_normal_verified(pos, move);
    else makemove_full(pos, move);
    bool illegal;
    if (was_in_check) {
        update_threat_bb(pos);
        const u32 side = side_to_move(*pos) ^ 1;
        // After update_threat_bb, the opponent's all_att holds every square it attacks; the move
        // is illegal when the mover's king square is among them.
        illegal = (pos->threat_bb[side ^ 1].all_att >> pos->pieces[side].king_sq) & 1;
    } else {
        illegal = made_move_illegal(pos, move);
    }
    if (illegal) {
        // The lazy unmake restores the position and leaves threat_valid at 0 after a normal move.
        lazy_unmakemove(pos, move);
        return 0;
    }
    return 1;
}

int makemovepseudo_verify(position_record* pos, u32 move) {
    if (!position_can_make(pos)) return 0;
    if (mv_kind(move) == MV_NORMAL) make_normal_verified(pos, move);
    else makemove_full(pos, move);
    if (made_move_illegal(pos, move)) {
        lazy_unmakemove(pos, move);
        return 0;
    }
    return 1;
}

u32 makemove_null(position_record* pos) {
    if (!position_can_make(pos)) undo_stack_full();
    const i32 t = pos->undo_top;
    pos->null_flag = 1;
    undo_entry& cur = pos->undo[t];
    cur.key = pos->key;
    cur.pawn_key = pos->pawn_key;
    cur.material_sig = pos->material_sig;
    // The whole entry is copied forward, so castling rights carry over and only the fields set
    // below differ.
    pos->undo[t + 1] = cur;
    pos->white_to_move ^= 1;
    pos->undo_top = t + 1;
    pos->ply += 1;
    undo_entry& e = pos->undo[t + 1];
    e.rev_count += 1;
    e.ep_sq = NO_SQ;
    e.in_check = 0;
    e.last_move = NULL_MOVE;
    // Only a set en-passant square changes the key; castling is passed the same on both sides.
    if (cur.ep_sq != NO_SQ) hash_update_dynamic(&pos->key, cur.ep_sq, NO_SQ, cur.castling, cur.castling);
    pos->key = ~pos->key;
    repetinfo_add(&pos->repetinfo, pos->key);
    // Returns the number of repetition keys now stored.
    return pos->repetinfo.n;
}

// Pops the undo entry and restores the fingerprints; false when there is
// nothing to take back.
static bool pop_undo(position_record* pos) {
    if (pos->undo_top <= 0) return false;
    pos->ply -= 1;
    pos->undo_top -= 1;
    pos->white_to_move ^= 1;
    const undo_entry& u = pos->undo[pos->undo_top];
    pos->key = u.key;
    pos->pawn_key = u.pawn_key;
    pos->material_sig = u.material_sig;
    if (pos->repetinfo.n > 0) pos->repetinfo.n -= 1;
    return true;
}

int unmakemove_null(position_record* pos) {
    pos->null_flag = 0;
    // Returns 1 whether or not an entry was popped.
    pop_undo(pos);
    return 1;
}

// Takes a move back; after a normal move the attack sets are stale.
static bool unmake_board(position_record* pos, u32 move) {
    if (!pop_undo(pos)) return false;
    if (mv_kind(move) != MV_NORMAL) {
        chessboard_update_unmake(pos, move);
        build_allinfo(pos);
        // Returning false here makes unmakemove skip threat_rebuild, as it also does when nothing
        // could be popped; build_allinfo has already rebuilt from the board.
        return false;
    }
    const u32 f = mv_from(move), t = mv_to(move), kind = mv_piece(move), cap = mv_captured(move);
    const u32 s = mv_colour(move) >> 7;
    // Mirrors chessboard_update_make and updatemake_normal for a normal move: the XORs move the
    // piece back, and a captured piece returns to t.
    pos->board[f] = pos->board[t];
    pos->board[t] = captured_byte(move);
    side_pieces& me = pos->pieces[s];
    const u64 ft = sq_bit(f) | sq_bit(t);
    me.bb[7] ^= ft;
    me.bb[kind] ^= ft;
    if (kind == KING) me.king_sq = f;
    if (cap) {
        side_pieces& op = pos->pieces[s ^ 1];
        op.bb[7] |= sq_bit(t);
        op.bb[cap] |= sq_bit(t);
        op.men += 1;
        op.count[cap] += 1;
    }
    pos->threat_valid = 0;
    return true;
}

void lazy_unmakemove(position_record* pos, u32 move) { unmake_board(pos, move); }

void unmakemove(position_record* pos, u32 move) {
    // Only after a normal move are the attack sets rebuilt and marked valid.
    if (!unmake_board(pos, move)) return;
    threat_rebuild(pos);
    counter_inc(pos->thread_id, CNT_ATTACKS_REBUILT);
    pos->threat_valid = 1;
}

}  // namespace dravona
