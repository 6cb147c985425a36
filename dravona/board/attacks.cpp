/*
 * Keeps, for each side, the list of its queen, rook, bishop and knight squares with each piece's
 * attack set. It also keeps unions by piece kind, pawn attacks and one set of every attacked
 * square, and answers check and attack questions from them. Callers go through update_threat_bb,
 * which rebuilds only when threat_valid is clear. Slider rays come from a per-square, per-line
 * cache that is checked against current occupancy. Beside these sets are direct tests that need
 * none of them: attacked_at and attacked_thru on bitboards, attackedby on a bare board in 0x88
 * steps, a cheap check test for normal moves, and pseudo_verify, which tells whether a move word
 * can be played in the position.
 */
#include "board/attacks.h"

#include "board/geometry.h"
#include "base/counters.h"

namespace dravona {

using ray_fill = u64 (*)(u32, u64);
// The order must match the line numbers passed to cached_ray: one diagonal, the other diagonal,
// rank, file.
static const ray_fill Ray_fills[4] = {diag_a_attacks, diag_b_attacks, horizo_attacks, vertic_attacks};

// The slider ray along one line through sq, reused from the ray cache while
// the occupancy of the squares that can block it is unchanged.
static inline u64 cached_ray(position_record* pos, u32 sq, u32 line, u64 occ) {
    ray_pair& p = pos->ray_cache[sq][line];
    // occ & p.ray is what now stands on the cached ray. XOR with the blockers saved at fill time
    // leaves the squares whose occupancy changed, limited to Sq_noblockers[sq]. A piece landing
    // beyond the first blocker is not on the ray, so it does not force a refill.
    if ((((occ & p.ray) ^ p.blockers) & Sq_noblockers[sq]) == 0) return p.ray;
    u64 r = Ray_fills[line](sq, occ);
    p.ray = r;
    p.blockers = r & occ;
    return r;
}

void threat_rebuild(position_record* pos) {
    const u64 all = occupancy(*pos);
    for (u32 s = 0; s < 2; ++s) {
        const side_pieces& me = pos->pieces[s];
        // Leaving the enemy king out of occupancy lets rays run through it, so a square behind
        // that king on a slider's line counts as attacked.
        const u64 occ = all & ~pos->pieces[s ^ 1].bb[KING];
        threat_bb& T = pos->threat_bb[s];
        u64 unions[6] = {0, 0, 0, 0, 0, 0};
        u32 n = 0;
        // A side has at most 15 such pieces; the bound keeps the lists in
        // their slots even for a board that breaks that rule.
        for (u32 kind : {QUEEN, ROOK, BISHOP, KNIGHT}) {
            // The list ends with a NO_SQ sentinel at index n, so at most THREAT_SLOTS - 1 entries
            // are filled.
            for (u64 b = me.bb[kind]; b && n < THREAT_SLOTS - 1;) {
                u32 sq = bitpop(b);
                u64 att;
                switch (kind) {
                case QUEEN:
                    att = cached_ray(pos, sq, RAY_DIAG_A, occ) | cached_ray(pos, sq, RAY_DIAG_B, occ) |
                          cached_ray(pos, sq, RAY_RANK, occ) | cached_ray(pos, sq, RAY_FILE, occ);
                    break;
                case ROOK:
                    att = cached_ray(pos, sq, RAY_RANK, occ) | cached_ray(pos, sq, RAY_FILE, occ);
                    break;
                case BISHOP:
                    att = cached_ray(pos, sq, RAY_DIAG_A, occ) | cached_ray(pos, sq, RAY_DIAG_B, occ);
                    break;
                default:
                    att = Reach[KNIGHT][sq];
                    break;
                }
                T.sq[n] = sq;
                T.att[n] = att;
                ++n;
                unions[kind] |= att;
            }
        }
        T.count = n;
        T.sq[n] = NO_SQ;
        T.pawn_att = pawn_attacks(me.bb[PAWN], s);
        T.bishop_att = unions[BISHOP];
        T.rook_att = unions[ROOK];
        T.queen_att = unions[QUEEN];
        T.minor_att = unions[BISHOP] | unions[KNIGHT];
        // all_att also holds the king's own reach, so a square next to the king counts as covered.
        T.all_att = unions[QUEEN] | unions[ROOK] | T.minor_att | Reach[KING][me.king_sq] | T.pawn_att;
    }
}

void update_threat_bb(position_record* pos) {
    if (pos->threat_valid) return;
    counter_inc(pos->thread_id, CNT_ATTACKS_REBUILT);
    // The flag is set before the rebuild; nothing in threat_rebuild reads it.
    pos->threat_valid = 1;
    threat_rebuild(pos);
}

void movegen_threat_bb(position_record* pos) {
    // The count is taken before update_threat_bb, so it records whether the generator found the
    // sets already current.
    counter_inc(pos->thread_id, pos->threat_valid ? CNT_GEN_ATTACKS_CACHED : CNT_GEN_ATTACKS_BUILT);
    update_threat_bb(pos);
}

int incheck_expensive(position_record* pos) {
    update_threat_bb(pos);
    const u32 s = side_to_move(*pos);
    // The result is the bit of the mover's king square in the other side's all_att.
    return (pos->threat_bb[s ^ 1].all_att >> pos->pieces[s].king_sq) & 1;
}

int left_incheck_expensive(position_record* pos) {
    update_threat_bb(pos);
    // Here s is the side that just moved, so the test asks whether that move left its own king
    // attacked.
    const u32 s = side_to_move(*pos) ^ 1;
    return (pos->threat_bb[s ^ 1].all_att >> pos->pieces[s].king_sq) & 1;
}

int attackedby(const u8* board, u32 sq, u32 colour) {
    const int x0 = static_cast<int>(x88(sq));
    auto at = [&](int x) { return static_cast<u32>(board[from_x88(static_cast<u32>(x))]); };
    // A 0x88 index is off the board when it is negative or has either 0x88 bit set, so running off
    // an edge ends a ray without wrapping.
    auto on_board = [](int x) { return x >= 0 && (x & 0x88) == 0; };
    for (int step : {17, 15, -15, -17}) {
        for (int x = x0 + step; on_board(x); x += step) {
            u32 p = at(x);
            if (!p) continue;
            // Only the first piece met on a ray matters; any other piece stops the scan.
            if (p == (colour | BISHOP) || p == (colour | QUEEN)) return 1;
            break;
        }
    }
    for (int step : {1, 16, -1, -16}) {
        for (int x = x0 + step; on_board(x); x += step) {
            u32 p = at(x);
            if (!p) continue;
            if (p == (colour | ROOK) || p == (colour | QUEEN)) return 1;
            break;
        }
    }
    for (int step : {18, 33, 31, 14, -18, -33, -31, -14})
        if (on_board(x0 + step) && at(x0 + step) == (colour | KNIGHT)) return 1;
    for (int step : {1, 17, 16, 15, -1, -17, -16, -15})
        if (on_board(x0 + step) && at(x0 + step) == (colour | KING)) return 1;
    // A white pawn attacks sq from one rank below, so for 0x88 index 52 it is sought at 35 and 37.
    const int back = colour == WHITE_BIT ? -1 : 1;   // pawns attack forward, so look backward
    for (int step : {17, 15})
        if (on_board(x0 + back * step) && at(x0 + back * step) == (colour | PAWN)) return 1;
    return 0;
}

}  // namespace dravona

namespace dravona {

int attacked_at(const position_record* pos, u32 sq, u32 side) {
    const side_pieces& o = pos->pieces[side ^ 1];
    // The cheap bitboard tests come first; occupancy is read only when a rook, bishop or queen
    // shares a line with sq.
    if (Reach[1 - side][sq] & o.bb[PAWN]) return 1;
    if (Reach[KING][sq] & o.bb[KING]) return 1;
    if (Reach[KNIGHT][sq] & o.bb[KNIGHT]) return 1;
    u64 cand = (Reach[ROOK][sq] & (o.bb[ROOK] | o.bb[QUEEN])) |
               (Reach[BISHOP][sq] & (o.bb[BISHOP] | o.bb[QUEEN]));
    if (!cand) return 0;
    const u64 occ = occupancy(*pos);
    // A candidate counts only if isopenpath passes for it and sq.
    while (cand)
        if (isopenpath(occ, bitpop(cand), sq)) return 1;
    return 0;
}

int attacked_thru(const position_record* pos, u32 vacated, u32 target, u64 candidates) {
    // Only a rook-type or bishop-type line through both target and vacated can open; any other
    // pair means no discovered attack.
    const u32 m = attmap[target][vacated];
    u64 kept;
    // The two reaches also meet off the line, for example on a square sharing a rank with one and
    // a file with the other. That is why each candidate is tested again with attmap and
    // obstructed_way.
    if (m & ATT_ROOK) kept = candidates & Reach[ROOK][vacated] & Reach[ROOK][target];
    else if (m & ATT_BISHOP) kept = candidates & Reach[BISHOP][vacated] & Reach[BISHOP][target];
    else return 0;
    while (kept) {
        const u32 c = bitpop(kept);
        if ((attmsk[pos->board[c]] & attmap[target][c]) && !obstructed_way(*pos, c, target)) return 1;
    }
    return 0;
}

// Whether a normal move just made gives check: directly from its to-square,
// or by discovery through its from-square.
static int normal_move_checks(const position_record* pos, u32 move) {
    // After the move, the side to move is the opponent, and K is the king that may now be in
    // check.
    const u32 stm = side_to_move(*pos);
    const u32 K = pos->pieces[stm].king_sq;
    const u32 from = mv_from(move), to = mv_to(move), kind = mv_piece(move);
    if (attmsk[kind | mv_colour(move)] & attmap[K][to]) {
        // Knights and pawns attack without crossing squares, so only sliders and the king need the
        // path test.
        if (kind == KNIGHT || kind == PAWN || !obstructed_way(*pos, to, K)) return 1;
    }
    // A discovered check needs from to lie on a queen line to K with nothing between them. A
    // slider of the mover further out on that line must then reach K.
    if (!(attmap[K][from] & ATT_QUEEN)) return 0;
    if (obstructed_way(*pos, from, K)) return 0;
    return attacked_thru(pos, from, K, pos->pieces[stm ^ 1].bb[7]);
}

int lastmove_checks(position_record* pos, u32 move) {
    if (move == NULL_MOVE) return 0;
    // Castling, en passant and promotion move a second piece or change the mover, so they go to
    // the full attack sets.
    if (mv_kind(move) != MV_NORMAL) {
        counter_inc(pos->thread_id, CNT_CHECKS_EXPENSIVE);
        return incheck_expensive(pos);
    }
    counter_inc(pos->thread_id, CNT_CHECKS_CHEAP);
    return normal_move_checks(pos, move);
}

// Geometry of a pawn move of the given colour: a push (single, or double from
// the home rank over an empty square) onto an empty square, or a diagonal
// capture.
static bool pawn_move_shape(const position_record* pos, u32 from, u32 to, u32 colour, bool capture) {
    // Captures are judged by the pawn attack pattern alone; the caller checks what stands on to.
    if (capture) return (attmsk[PAWN | colour] & attmap[to][from]) != 0;
    const int dir = colour == WHITE_BIT ? 8 : -8;
    const int f = static_cast<int>(from), t = static_cast<int>(to);
    if (t == f + dir) return true;
    const u32 home = colour == WHITE_BIT ? 1 : 6;
    // For a white pawn going from 12 to 28: 28 is 12 + 16, the rank of 12 is 1, and square 20 must
    // be empty.
    return sq_rank(from) == home && t == f + 2 * dir && pos->board[f + dir] == 0;
}

// The castling table: right, squares that must be empty, squares that must
// not be attacked, and the king's and rook's home squares.
struct castle_rule {
    u32 move, right;
    u64 empty, safe;
    u32 king_sq, rook_sq;
};
// Each safe set includes the king's home square, so castling out of check is refused. The
// queen-side empty sets hold B1 or B8, which the king does not cross, so those squares are left
// out of safe.
static const castle_rule Castle_rules[4] = {
    {CASTLE_MOVE_WK, CASTLE_WK, sq_bit(F1) | sq_bit(G1), sq_bit(E1) | sq_bit(F1) | sq_bit(G1), E1, H1},
    {CASTLE_MOVE_WQ, CASTLE_WQ, sq_bit(B1) | sq_bit(C1) | sq_bit(D1), sq_bit(C1) | sq_bit(D1) | sq_bit(E1), E1, A1},
    {CASTLE_MOVE_BK, CASTLE_BK, sq_bit(F8) | sq_bit(G8), sq_bit(E8) | sq_bit(F8) | sq_bit(G8), E8, H8},
    {CASTLE_MOVE_BQ, CASTLE_BQ, sq_bit(B8) | sq_bit(C8) | sq_bit(D8), sq_bit(C8) | sq_bit(D8) | sq_bit(E8), E8, A8},
};

int pseudo_verify(position_record* pos, u32 move) {
    const u32 stm = side_to_move(*pos);
    const u32 colour = mv_colour(move);
    // A move word for the other side cannot be played here.
    if (colour != side_colour(stm)) return 0;
    const u32 from = mv_from(move), to = mv_to(move), kind = mv_piece(move), cap = mv_captured(move);
    const u32 mover = kind | colour;
    if (cap == KING) return 0;
    // colour ^ 0xC0 swaps the white and black bits, giving the opponent's piece byte that the
    // board must hold on to.
    const u32 victim = cap ? (cap | (colour ^ 0xC0)) : 0;
    const u8* board = pos->board;
    switch (mv_kind(move)) {
    case MV_PROMO: {
        const u32 promo = mv_promo(move);
        if (promo < KNIGHT || promo > QUEEN || kind != PAWN) return 0;
        if (sq_rank(to) != (colour == WHITE_BIT ? 7u : 0u)) return 0;
        // board[to] must equal victim exactly, so a quiet promotion needs an empty target and a
        // capture needs the named piece.
        if (board[to] != victim || board[from] != mover) return 0;
        return pawn_move_shape(pos, from, to, colour, cap != 0);
    }
    case MV_NORMAL:
        if (board[to] != victim || board[from] != mover) return 0;
        if (kind == PAWN) {
            // A pawn reaching the last rank must promote.
            if (sq_rank(to) == 0 || sq_rank(to) == 7) return 0;
            return pawn_move_shape(pos, from, to, colour, cap != 0);
        }
        // attmsk takes the colourless kind here, since only pawn patterns depend on colour.
        if (!(attmsk[kind] & attmap[to][from])) return 0;
        return kind == KNIGHT || kind == KING || isopenpath(occupancy(*pos), from, to);
    case MV_EP:
        // The captured pawn sits beside the target: to ^ 8 steps one rank back toward the mover,
        // so for target 44 it is 36.
        return kind == PAWN && cap == PAWN && to == current_undo(*pos).ep_sq && board[from] == mover &&
               board[to] == 0 && board[to ^ 8] == victim && pawn_move_shape(pos, from, to, colour, true);
    default: {
        const castle_rule* rule = nullptr;
        // The move must equal one of the four castling words exactly.
        for (const castle_rule& r : Castle_rules)
            if (r.move == move) rule = &r;
        if (!rule) return 0;
        // The castling test reads the opponent's all_att, so the sets must be current.
        update_threat_bb(pos);
        const u64 occ = occupancy(*pos);
        return (current_undo(*pos).castling & rule->right) && !(occ & rule->empty) &&
               !(pos->threat_bb[stm ^ 1].all_att & rule->safe) && board[rule->king_sq] == (colour | KING) &&
               board[rule->rook_sq] == (colour | ROOK);
    }
    }
}

}  // namespace dravona
