/*
 * Builds pseudo-legal move lists in a caller array; each generator returns the pointer just past
 * its last move. Each generator first rebuilds the threat tables with movegen_threat_bb, then
 * reads from them the attack set of each listed piece and all squares a side attacks. Pawn moves,
 * king steps, en passant and castling are worked out here from bitboards. generate_plain is the
 * usual entry point: evasions for a side in check, otherwise captures followed by quiet moves. The
 * counting helpers try each move with makemovepseudo_verify and undo it.
 */
#include "board/movegen.h"

#include <initializer_list>

#include "board/attacks.h"
#include "board/geometry.h"
#include "board/makemove.h"

namespace dravona {

namespace {

// Per side (White, Black): pawn capture offsets toward the a-file and the
// h-file, the push, the promotion rank and the home rank.
constexpr int Pawn_L[2] = {7, -9};
constexpr int Pawn_R[2] = {9, -7};
constexpr int Pawn_L_x88[2] = {15, -17};
constexpr int Pawn_R_x88[2] = {17, -15};
constexpr int Pawn_step[2] = {8, -8};
constexpr u64 only7th[2] = {0x00FF000000000000ULL, 0x000000000000FF00ULL};
constexpr u64 not7th[2] = {~only7th[0], ~only7th[1]};
constexpr u64 home_rank[2] = {0x000000000000FF00ULL, 0x00FF000000000000ULL};
// Ray steps on the 0x88 board. pinnertable gives, for the ray at the same index, the slider other
// than the queen that can pin along it: steps of ±1 and ±16 follow ranks and files (rook), while
// ±15 and ±17 follow diagonals (bishop).
constexpr int steptable[8] = {1, 17, 16, 15, -1, -15, -16, -17};
constexpr u32 pinnertable[8] = {ROOK, BISHOP, ROOK, BISHOP, ROOK, BISHOP, ROOK, BISHOP};
constexpr u32 Promotion_order[4] = {QUEEN, ROOK, KNIGHT, BISHOP};

// A positive count shifts toward higher squares and a negative count toward lower ones, so one
// signed offset per side serves both colours.
inline u64 shift(u64 b, int by) { return by > 0 ? b << by : b >> -by; }

inline u32 side_of(u32 colour) { return colour >> 7; }

// One move per target square, ascending.
inline u32* add_targets(u32* list, const u8* board, u32 from, u64 targets, u32 colour, u32 piece) {
    while (targets) {
        const u32 to = bitpop(targets);
        *list++ = make_move(from, to, MV_NORMAL, colour, piece, 0, piece_kind(board[to]));
    }
    return list;
}

inline u32* add_promotions(u32* list, u32 from, u32 to, u32 colour, u32 captured) {
    for (u32 p : Promotion_order) *list++ = make_move(from, to, MV_PROMO, colour, PAWN, p, captured);
    return list;
}

// Pawn moves onto the targets of a fixed offset: from = to - offset.
inline u32* add_pawn_shift(u32* list, const u8* board, u64 targets, int offset, u32 colour) {
    // The origin is recovered as to - offset. For example, a White double push with offset 16
    // landing on e4 (28) comes from e2 (12).
    while (targets) {
        const u32 to = bitpop(targets);
        *list++ = make_move(static_cast<u32>(static_cast<int>(to) - offset), to, MV_NORMAL, colour, PAWN, 0,
                            piece_kind(board[to]));
    }
    return list;
}

// The mask limits the landing squares: plain emptiness for ordinary pushes, the blocking squares
// during an evasion.
inline u32* add_promotion_pushes(u32* list, u64 pawns, u64 empty, int step, u32 colour) {
    for (u64 b = pawns; b;) {
        const u32 from = bitpop(b);
        const u32 to = static_cast<u32>(static_cast<int>(from) + step);
        if (empty & sq_bit(to)) list = add_promotions(list, from, to, colour, 0);
    }
    return list;
}

// Squares of the side's pieces that are pinned against its king.
u64 pinned_pieces(const position_record* pos, u32 s) {
    const u32 K = pos->pieces[s].king_sq;
    const u32 opp = side_colour(s ^ 1);
    u64 pinned = 0;
    for (int i = 0; i < 8; ++i) {
        u32 first = NO_SQ;
        // Each ray is walked until it leaves the board, which shows as a negative value or a set
        // 0x88 bit. The first man met must belong to the side, or the ray ends. If the next man is
        // an enemy queen or the slider matching this ray, that first man is pinned.
        for (int x = static_cast<int>(x88(K)) + steptable[i]; x >= 0 && (x & 0x88) == 0; x += steptable[i]) {
            const u32 sq = from_x88(static_cast<u32>(x));
            const u32 p = pos->board[sq];
            if (!p) continue;
            if (first == NO_SQ) {
                if (piece_side(p) != s) break;
                first = sq;
                continue;
            }
            if (p == (opp | pinnertable[i]) || p == (opp | QUEEN)) pinned |= sq_bit(first);
            break;
        }
    }
    return pinned;
}

}  // namespace

u32* gen_multiprom_captures(u32* list, const u8* board, u64 pawns, u32 colour) {
    const u32 s = side_of(colour);
    const u32 opp = colour ^ 0xC0;
    while (pawns) {
        const u32 from = bitpop(pawns);
        // Diagonal steps are taken in 0x88 form, so a pawn on the a- or h-file cannot wrap to the
        // far edge. Each enemy man other than the king gives four promotions.
        for (int d : {Pawn_R_x88[s], Pawn_L_x88[s]}) {
            const int x = static_cast<int>(x88(from)) + d;
            if (x < 0 || (x & 0x88)) continue;
            const u32 to = from_x88(static_cast<u32>(x));
            if ((board[to] & opp) && piece_kind(board[to]) != KING)
                list = add_promotions(list, from, to, colour, piece_kind(board[to]));
        }
    }
    return list;
}

u32* generate_captures(u32* list, position_record* pos, u32 colour) {
    movegen_threat_bb(pos);
    const u32 s = side_of(colour);
    const side_pieces& me = pos->pieces[s];
    // The enemy king is never a target: only a board that no game reaches
    // could offer it, and taking it would leave a side without a king.
    const u64 opp = pos->pieces[s ^ 1].bb[7] & ~pos->pieces[s ^ 1].bb[KING];
    const threat_bb& T = pos->threat_bb[s];
    const u8* board = pos->board;
    for (u32 i = 0; i < T.count; ++i)
        list = add_targets(list, board, T.sq[i], T.att[i] & opp, colour, piece_kind(board[T.sq[i]]));
    list = add_targets(list, board, me.king_sq,
                       Reach[KING][me.king_sq] & opp & ~pos->threat_bb[s ^ 1].all_att, colour, KING);
    // Promotion-rank pawns are left out here and handled by the promotion code below. The file
    // masks stop the diagonal shifts from wrapping across the board edge.
    const u64 pawns = me.bb[PAWN] & not7th[s];
    list = add_pawn_shift(list, board, shift(pawns & ~FILE_A, Pawn_L[s]) & opp, Pawn_L[s], colour);
    list = add_pawn_shift(list, board, shift(pawns & ~FILE_H, Pawn_R[s]) & opp, Pawn_R[s], colour);
    const u32 ep = current_undo(*pos).ep_sq;
    if (ep < 64) {
        // ep ^ 8 steps one rank back to the pawn that double-pushed. For example, ep square e6
        // (44) gives the victim on e5 (36). Own pawns on the files beside the victim can capture
        // en passant.
        const u32 victim = ep ^ 8;
        const u32 own_pawn = colour | PAWN;
        if (sq_file(victim) < 7 && board[victim + 1] == own_pawn)
            *list++ = make_move(victim + 1, ep, MV_EP, colour, PAWN, 0, PAWN);
        if (sq_file(victim) > 0 && board[victim - 1] == own_pawn)
            *list++ = make_move(victim - 1, ep, MV_EP, colour, PAWN, 0, PAWN);
    }
    const u64 promoting = me.bb[PAWN] & only7th[s];
    list = gen_multiprom_captures(list, board, promoting, colour);
    // Quiet promotions are listed with the captures, and generate_non_captures leaves them out, so
    // generate_all lists each one once.
    return add_promotion_pushes(list, promoting, ~occupancy(*pos), Pawn_step[s], colour);
}

u32* generate_non_captures(u32* list, position_record* pos, u32 colour) {
    movegen_threat_bb(pos);
    const u32 s = side_of(colour);
    const side_pieces& me = pos->pieces[s];
    const threat_bb& T = pos->threat_bb[s];
    const u8* board = pos->board;
    const u64 empty = ~occupancy(*pos);
    const u64 opp_att = pos->threat_bb[s ^ 1].all_att;
    for (u32 i = 0; i < T.count; ++i)
        list = add_targets(list, board, T.sq[i], T.att[i] & empty, colour, piece_kind(board[T.sq[i]]));
    list = add_targets(list, board, me.king_sq, Reach[KING][me.king_sq] & empty & ~opp_att, colour, KING);
    const int step = Pawn_step[s];
    list = add_pawn_shift(list, board, shift(me.bb[PAWN] & not7th[s], step) & empty, step, colour);
    const u64 one = shift(me.bb[PAWN] & home_rank[s], step) & empty;
    // A double push starts from the home rank and needs both the first and the second square
    // empty.
    list = add_pawn_shift(list, board, shift(one, step) & empty, 2 * step, colour);
    const u32 castling = current_undo(*pos).castling;
    const u32 k_right = s ? CASTLE_BK : CASTLE_WK, q_right = s ? CASTLE_BQ : CASTLE_WQ;
    const u32 base = s ? 56 : 0;   // the back rank
    const u64 f_g = sq_bit(base + 5) | sq_bit(base + 6);
    const u64 b_c_d = sq_bit(base + 1) | sq_bit(base + 2) | sq_bit(base + 3);
    const u64 c_d = sq_bit(base + 2) | sq_bit(base + 3);
    // Check is not tested here; generate_plain sends positions in check to the evasion generator
    // instead. Short castling needs f and g empty and unattacked. Long castling needs b, c and d
    // empty, but only c and d unattacked.
    if ((castling & k_right) && (empty & f_g) == f_g && !(opp_att & f_g))
        *list++ = s ? CASTLE_MOVE_BK : CASTLE_MOVE_WK;
    if ((castling & q_right) && (empty & b_c_d) == b_c_d && !(opp_att & c_d))
        *list++ = s ? CASTLE_MOVE_BQ : CASTLE_MOVE_WQ;
    return list;
}

u32* generate_all(u32* list, position_record* pos, u32 colour) {
    return generate_non_captures(generate_captures(list, pos, colour), pos, colour);
}

u32* generate_check_evasion(u32* list, position_record* pos, u32 colour) {
    movegen_threat_bb(pos);
    const u32 s = side_of(colour);
    const side_pieces& me = pos->pieces[s];
    const side_pieces& op = pos->pieces[s ^ 1];
    const threat_bb& T = pos->threat_bb[s];
    const threat_bb& OT = pos->threat_bb[s ^ 1];
    const u8* board = pos->board;
    const u32 K = me.king_sq;

    // The king may go to any square not held by its own men and not attacked, which includes
    // capturing a checker.
    list = add_targets(list, board, K, Reach[KING][K] & ~me.bb[7] & ~OT.all_att, colour, KING);

    // Checkers are counted from the enemy threat entries and from the enemy pawns found through
    // Reach[1 - s][K]. C keeps the last checker found.
    u32 checkers = 0, C = NO_SQ;
    for (u32 i = 0; i < OT.count; ++i)
        if (OT.att[i] & sq_bit(K)) {
            ++checkers;
            C = OT.sq[i];
        }
    for (u64 b = Reach[1 - s][K] & op.bb[PAWN]; b;) {
        ++checkers;
        C = bitpop(b);
    }
    // Unless exactly one checker was found, only the king steps are listed.
    if (checkers != 1) return list;

    for (u32 i = 0; i < T.count; ++i)
        if (T.att[i] & sq_bit(C))
            *list++ = make_move(T.sq[i], C, MV_NORMAL, colour, piece_kind(board[T.sq[i]]), 0, piece_kind(board[C]));
    // Own pawns that attack C, the one on the file to its left first.
    const u64 pawn_capturers = Reach[s][C] & me.bb[PAWN];
    for (u64 b = pawn_capturers; b;) {
        const u32 from = bitpop(b);
        // A pawn on only7th captures onto the last rank, so it gives four promotions.
        if (only7th[s] & sq_bit(from)) list = add_promotions(list, from, C, colour, piece_kind(board[C]));
        else *list++ = make_move(from, C, MV_NORMAL, colour, PAWN, 0, piece_kind(board[C]));
    }

    const u64 pinned = pinned_pieces(pos, s);
    const u32 ep = current_undo(*pos).ep_sq;
    const u32 ckind = piece_kind(board[C]);
    // A checking pawn can be taken en passant only when the ep square lies right behind it, that
    // is, ep == C ^ 8. Pinned pawns are left out.
    if (ckind == PAWN && ep < 64 && ep == (C ^ 8)) {
        const u32 own_pawn = colour | PAWN;
        if (sq_file(C) < 7 && board[C + 1] == own_pawn && !(pinned & sq_bit(C + 1)))
            *list++ = make_move(C + 1, ep, MV_EP, colour, PAWN, 0, PAWN);
        if (sq_file(C) > 0 && board[C - 1] == own_pawn && !(pinned & sq_bit(C - 1)))
            *list++ = make_move(C - 1, ep, MV_EP, colour, PAWN, 0, PAWN);
    }
    // Only a sliding checker can be blocked. Pawns, by single, promoting or double push, and
    // unpinned pieces may move onto the squares between king and checker.
    if (ckind == BISHOP || ckind == ROOK || ckind == QUEEN) {
        const u64 B = squares_between(K, C);
        const u64 empty = ~occupancy(*pos);
        const int step = Pawn_step[s];
        const u64 pawns = me.bb[PAWN] & ~pinned;
        list = add_pawn_shift(list, board, shift(pawns & not7th[s], step) & B, step, colour);
        list = add_promotion_pushes(list, pawns & only7th[s], B, step, colour);
        const u64 one = shift(pawns & home_rank[s], step) & empty;
        list = add_pawn_shift(list, board, shift(one, step) & B, 2 * step, colour);
        for (u32 i = 0; i < T.count; ++i)
            if (!(pinned & sq_bit(T.sq[i])))
                list = add_targets(list, board, T.sq[i], T.att[i] & B, colour, piece_kind(board[T.sq[i]]));
    }
    return list;
}

u32* generate_checks_targeted(u32* list, position_record* pos, u64 excluded) {
    movegen_threat_bb(pos);
    const u32 s = side_to_move(*pos);
    const u32 colour = side_colour(s);
    const u32 E = pos->pieces[s ^ 1].king_sq;
    const u64 occ = occupancy(*pos);
    // Lists only direct checks. Each piece is sent to the squares from which its kind would attack
    // the enemy king; these are found by casting rays and knight jumps from the king's square on
    // the current board. keep drops the king's square, the mover's own men and the excluded
    // squares. Enemy-held squares stay, so checking captures are included. The pawn and king
    // entries stay zero, so those pieces add no moves.
    const u64 keep = ~(sq_bit(E) | pos->pieces[s].bb[7] | excluded);
    u64 check_sq[7] = {};
    check_sq[BISHOP] = (diag_a_attacks(E, occ) | diag_b_attacks(E, occ)) & keep;
    check_sq[ROOK] = (horizo_attacks(E, occ) | vertic_attacks(E, occ)) & keep;
    check_sq[QUEEN] = check_sq[BISHOP] | check_sq[ROOK];
    check_sq[KNIGHT] = Reach[KNIGHT][E] & keep;
    const threat_bb& T = pos->threat_bb[s];
    for (u32 i = 0; i < T.count; ++i) {
        const u32 kind = piece_kind(pos->board[T.sq[i]]);
        list = add_targets(list, pos->board, T.sq[i], T.att[i] & check_sq[kind], colour, kind);
    }
    return list;
}

u32* generate_plain(u32* list, position_record* pos) {
    const u32 colour = side_colour(side_to_move(*pos));
    if (current_undo(*pos).in_check) return generate_check_evasion(list, pos, colour);
    return generate_all(list, pos, colour);
}

u32 count_legal_moves(position_record* pos, u32 enough, u32* last) {
    movegen_threat_bb(pos);
    u32 moves[GEN_MOVES_MAX];
    u32* end = generate_plain(moves, pos);
    u32 count = 0;
    // Counting stops once `enough` legal moves are found. Each passing move is undone with
    // unmakemove before the next is tried.
    for (u32* m = moves; m < end && count < enough; ++m) {
        if (!makemovepseudo_verify(pos, *m)) continue;
        ++count;
        if (last) *last = *m;
        unmakemove(pos, *m);
    }
    movegen_threat_bb(pos);
    return count;
}

u32 legal_avail(position_record* pos, u32* only_move) {
    u32 last = 0;
    const u32 count = count_legal_moves(pos, GEN_MOVES_MAX, &last);
    // *only_move receives the move only when exactly one legal move exists; with none or several
    // it receives 0.
    if (only_move) *only_move = count == 1 ? last : 0;
    return count;
}

int legal_avail_fast(position_record* pos) {
    movegen_threat_bb(pos);
    const u32 s = side_to_move(*pos);
    const side_pieces& me = pos->pieces[s];
    const u32 K = me.king_sq;
    // Answers before any move is made when the king has a step to a square that is neither its own
    // nor attacked. When not in check, it also answers for any piece that has a move off its own
    // men and whose square has no ATT_QUEEN bit in attmap from the king. Otherwise it searches for
    // one legal move.
    if (Reach[KING][K] & ~me.bb[7] & ~pos->threat_bb[s ^ 1].all_att) return 1;
    if (!current_undo(*pos).in_check) {
        const threat_bb& T = pos->threat_bb[s];
        for (u32 i = 0; i < T.count; ++i)
            if ((T.att[i] & ~me.bb[7]) && !(attmap[K][T.sq[i]] & ATT_QUEEN)) return 1;
    }
    return count_legal_moves(pos, 1, nullptr) != 0;
}

int not_checkmated(position_record* pos) {
    // Not being in check is enough on its own, so stalemate also returns 1.
    return !current_undo(*pos).in_check || legal_avail_fast(pos);
}

}  // namespace dravona
