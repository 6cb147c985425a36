/*
 * Static exchange evaluation and small tactical tests. collect_attackers gathers every piece
 * bearing on a target square into a short list. swap_off then plays captures on that square,
 * alternating sides and taking each side's lowest-coded piece; it brings in sliders uncovered
 * behind each capturer and cuts off through a lower and upper bound. see_value starts from a
 * side's chosen capturer with a floor of 0, while see_forced and see_forced_squares force a given
 * first capture with a full window. Pin and discovered-check lines, a quick test for two legal
 * moves and threat tests build on these.
 */
#include "board/see.h"

#include "board/attacks.h"
#include "board/geometry.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "base/counters.h"

namespace dravona {

i32 mat_value[8] = {0, 260, 732, 762, 1211, 2347, 32100, 0};

namespace {

constexpr i32 SEE_INF = 32161;

// Attackers taking part in one exchange: each of the eight rays and eight
// knight jumps around the target adds at most one, hence 16 plus a terminator.
struct attacker_list {
    // The entry after the last one is set to NO_SQ.
    u32 sq[17];
    u32 n;
};

// The queen lines of a square (each ray up to its first occupied square),
// reused from the record's cache while the occupancy on them is unchanged.
u64 queen_lines(position_record* pos, u32 sq, u64 occ) {
    ray_pair& p = pos->queen_ray_cache[sq];
    // The occupied squares now on the cached ray are compared with the blockers stored for it,
    // masked by Sq_noblockers; when they agree there, the cached lines are returned unchanged.
    if ((((occ & p.ray) ^ p.blockers) & Sq_noblockers[sq]) == 0) {
        counter_inc(pos->thread_id, CNT_SEE_CACHE_HITS);
        return p.ray;
    }
    counter_inc(pos->thread_id, CNT_SEE_CACHE_MISSES);
    const u64 r = diag_a_attacks(sq, occ) | diag_b_attacks(sq, occ) | horizo_attacks(sq, occ) |
                  vertic_attacks(sq, occ);
    p.ray = r;
    // The blockers kept are the occupied squares on the new lines, that is, the first piece met in
    // each direction.
    p.blockers = r & occ;
    return r;
}

void collect_attackers(position_record* pos, u32 T, u64 extra, attacker_list* list) {
    const side_pieces& w = pos->pieces[0];
    const side_pieces& b = pos->pieces[1];
    // Sliders are masked to the squares Reach marks for T, so the line lookup runs only when a
    // slider could stand on a line through T.
    const u64 diag = (w.bb[BISHOP] | w.bb[QUEEN] | b.bb[BISHOP] | b.bb[QUEEN]) & Reach[BISHOP][T];
    const u64 orth = (w.bb[ROOK] | w.bb[QUEEN] | b.bb[ROOK] | b.bb[QUEEN]) & Reach[ROOK][T];
    u64 att = 0;
    if (diag | orth) att = (diag | orth) & queen_lines(pos, T, occupancy(*pos));
    // Reach rows 0 and 1 are matched with the white and black pawns respectively.
    att |= Reach[0][T] & w.bb[PAWN];
    att |= Reach[1][T] & b.bb[PAWN];
    att |= Reach[KING][T] & (w.bb[KING] | b.bb[KING]);
    att |= Reach[KNIGHT][T] & (w.bb[KNIGHT] | b.bb[KNIGHT]);
    // The target itself is removed, and extra adds a forced first mover even when none of these
    // patterns reaches T from its square.
    att = (att & ~sq_bit(T)) | extra;
    list->n = 0;
    while (att) list->sq[list->n++] = bitpop(att);
    list->sq[list->n] = NO_SQ;
}

// The first occupied square behind `from`, seen from the target; 64 when the
// board edge comes first or the two squares share no line.
u32 behind(const position_record* pos, u32 T, u32 from) {
    // The x88 difference is offset by 128 to index stepfromdiff, and a step of 0 means the squares
    // share no line; the 0x88 test stops the walk at the board edge.
    const int step = stepfromdiff[x88(from) - x88(T) + 128];
    if (!step) return NO_SQ;
    for (int x = static_cast<int>(x88(from)) + step; x >= 0 && (x & 0x88) == 0; x += step) {
        const u32 sq = from_x88(static_cast<u32>(x));
        if (pos->board[sq]) return sq;
    }
    return NO_SQ;
}

bool reaches(const position_record* pos, u32 sq, u32 T) {
    // The piece's attack mask is matched with the line pattern from sq to T, so only whether the
    // piece can move along that line is checked, not what stands between.
    return (attmsk[pos->board[sq]] & attmap[T][sq]) != 0;
}

// Index of the attacker side S captures with next, or -1 when it has none.
int choose_attacker(const position_record* pos, u32 T, const attacker_list& list, u32 S) {
    // The lowest piece code of side S wins. Between equal pawns or knights the later entry is
    // taken. Between equal sliders, one with no piece behind it that reaches T is preferred. When
    // both have one, the piece whose backer is S's own is taken, and otherwise the one uncovering
    // the higher-coded enemy piece.
    int B = -1;
    for (u32 i = 0; i < list.n; ++i) {
        const u32 pc = pos->board[list.sq[i]];
        if (piece_side(pc) != S) continue;
        if (B < 0) {
            B = static_cast<int>(i);
            continue;
        }
        const u32 pb = pos->board[list.sq[B]];
        if (pc != pb) {
            if (pc < pb) B = static_cast<int>(i);
            continue;
        }
        const u32 kind = piece_kind(pc);
        if (kind == PAWN || kind == KNIGHT) {
            B = static_cast<int>(i);
            continue;
        }
        const u32 X = behind(pos, T, list.sq[i]);
        if (X == NO_SQ || !reaches(pos, X, T)) {
            B = static_cast<int>(i);
            continue;
        }
        u32 Y = list.sq[B];
        // Y is a copy, so the stored list entry is left untouched.
        if (!getnextattacker(pos, T, &Y)) continue;
        if (piece_side(pos->board[X]) == S) B = static_cast<int>(i);
        else if (piece_side(pos->board[Y]) == S) continue;
        else if (pos->board[X] >= pos->board[Y]) B = static_cast<int>(i);
    }
    return B;
}

// The swap engine. F captures first with the entry at index `first`; the
// first capture may promote to `promo`.
i32 swap_off(const position_record* pos, u32 T, attacker_list& list, u32 F, int first, u32 victim,
             i32 lower, i32 upper, u32 promo) {
    // balance is counted from F's side: each capture by F adds the victim's value and each reply
    // subtracts it. When F captures a knight defended by a pawn with a pawn, balance becomes 732
    // and upper 732; after the recapture balance is 472 and lower 472; F has no attacker left, so
    // 472 is returned.
    i32 balance = 0;
    u32 S = F;
    int A = first;
    bool first_capture = true;
    for (;;) {
        const i32 v = mat_value[piece_kind(victim)];
        balance += S == F ? v : -v;
        const u32 asq = list.sq[A];
        u32 next_victim = pos->board[asq];
        if (first_capture && promo) {
            balance += mat_value[promo] - mat_value[PAWN];
            // The promoted kind replaces the capturer's kind, while its colour bits are kept.
            next_victim = promo | (next_victim & 0xC0);
        }
        first_capture = false;
        // A knight never uncovers a piece behind it.
        const u32 X = piece_kind(next_victim) == KNIGHT ? NO_SQ : behind(pos, T, asq);
        if (X != NO_SQ && reaches(pos, X, T)) {
            list.sq[A] = X;
        } else {
            // With nothing behind it, the capturer leaves the list: the last entry fills its slot
            // and the terminator moves up.
            list.n -= 1;
            list.sq[A] = list.sq[list.n];
            list.sq[list.n] = NO_SQ;
        }
        if (S == F) {
            // After F captures, the opponent may stop, so balance caps the result from above; a
            // cap below lower ends the search at lower.
            if (balance < lower) return lower;
            if (balance < upper) upper = balance;
        } else {
            // After a reply, F may stop, so balance raises the floor; a floor above upper ends the
            // search at upper.
            if (balance > upper) return upper;
            if (balance > lower) lower = balance;
        }
        S ^= 1;
        victim = next_victim;
        A = choose_attacker(pos, T, list, S);
        if (A < 0) {
            // When F has no capturer left, its option of stopping is already held in lower; when
            // the opponent has none, balance is clamped into the window.
            if (S == F) return lower;
            const i32 c = balance > lower ? balance : lower;
            return c < upper ? c : upper;
        }
    }
}

int index_of(const attacker_list& list, u32 sq) {
    for (u32 i = 0; i < list.n; ++i)
        if (list.sq[i] == sq) return static_cast<int>(i);
    return -1;
}

i32 forced(position_record* pos, u32 from, u32 to, u32 side, u32 victim, u32 promo) {
    attacker_list list;
    // The forced mover's square is passed as extra, so index_of finds it even if no attack pattern
    // reaches the target from it.
    collect_attackers(pos, to, sq_bit(from), &list);
    const int first = index_of(list, from);
    if (first < 0) return 0;   // from == to: no move
    return swap_off(pos, to, list, side, first, victim, -SEE_INF, SEE_INF, promo);
}

// For one line direction, every square a slider on a seed square would hit:
// the empty run both ways and the blocker that ends it (or the board edge).
using line_fill_fn = u64 (*)(u32, u64);
// The two diagonal functions come first, so index o below 2 pairs with bishops and the rest with
// rooks.
constexpr line_fill_fn Orientations[4] = {diag_a_attacks, diag_b_attacks, vertic_attacks, horizo_attacks};

// For each direction, the squares on the king's line that a slider of that direction also reaches;
// a lone piece between king and slider lies on both lines and is included.
u64 pin_lines(const position_record* pos, u32 king_sq, u32 slider_side) {
    const u64 occ = occupancy(*pos);
    const side_pieces& sp = pos->pieces[slider_side];
    u64 result = 0;
    for (u32 o = 0; o < 4; ++o) {
        const u64 sliders = sp.bb[QUEEN] | (o < 2 ? sp.bb[BISHOP] : sp.bb[ROOK]);
        u64 slider_set = 0;
        for (u64 b = sliders; b;) slider_set |= Orientations[o](bitpop(b), occ);
        // Only the king's line in the same direction is used, so a square counts only when it is
        // reached along one and the same line.
        if (slider_set) result |= Orientations[o](king_sq, occ) & slider_set;
    }
    return result;
}

}  // namespace

int getnextattacker(const position_record* pos, u32 target, u32* attacker) {
    const u32 X = behind(pos, target, *attacker);
    // On success the uncovered square replaces *attacker; otherwise *attacker becomes NO_SQ and 0
    // is returned.
    if (X != NO_SQ && reaches(pos, X, target)) {
        *attacker = X;
        return 1;
    }
    *attacker = NO_SQ;
    return 0;
}

i32 see_value(position_record* pos, u32 target, u32 victim, u32 side) {
    attacker_list list;
    collect_attackers(pos, target, 0, &list);
    const int first = choose_attacker(pos, target, list, side);
    if (first < 0) return 0;
    // The floor of 0 means the side may decline to capture, so the result is never negative.
    return swap_off(pos, target, list, side, first, victim, 0, SEE_INF, 0);
}

i32 see_forced(position_record* pos, u32 move) {
    const u32 from = mv_from(move), to = mv_to(move);
    const u32 side = mv_colour(move) >> 7;
    // For en passant the victim is a pawn of the other colour, while the exchange is played on the
    // square the capture lands on.
    if (mv_kind(move) == MV_EP) return forced(pos, from, to, side, PAWN | (mv_colour(move) ^ 0xC0), 0);
    const u32 promo = mv_kind(move) == MV_PROMO ? mv_promo(move) : 0;
    return forced(pos, from, to, side, pos->board[to], promo);
}

i32 see_forced_squares(position_record* pos, u32 from, u32 to, u32 side) {
    return forced(pos, from, to, side, pos->board[to], 0);
}

u64 kingpinned(const position_record* pos, u32 side) {
    return pin_lines(pos, pos->pieces[side].king_sq, side ^ 1);
}

u64 discovered_check_candidates(const position_record* pos, u32 side) {
    // Lines from the enemy king that the side's sliders reach, restricted to the side's own
    // pieces: moving one of them may uncover a check.
    return pin_lines(pos, pos->pieces[side ^ 1].king_sq, side) & pos->pieces[side].bb[7];
}

int checkev_atleast2(position_record* pos) {
    update_threat_bb(pos);
    const u32 s = side_to_move(*pos);
    const u32 K = pos->pieces[s].king_sq;
    const u64 free_sq = Reach[KING][K] & ~pos->threat_bb[s ^ 1].all_att & ~pos->pieces[s].bb[7];
    // free_sq & (free_sq - 1) is non-zero only with two or more bits: 0b0110 & 0b0101 is 0b0100.
    // Two safe, empty king squares answer at once; otherwise legal moves are counted up to two.
    if (free_sq & (free_sq - 1)) return 1;
    return checkev_atleast2_thorough(pos);
}

int checkev_atleast2_thorough(position_record* pos) { return count_legal_moves(pos, 2, nullptr) >= 2; }

int pawn_threaten(const position_record* pos, u32 side) {
    const side_pieces& me = pos->pieces[side];
    // Enemy pawn attacks on the side's pieces other than pawns, the king included.
    return (pawn_attacks(pos->pieces[side ^ 1].bb[PAWN], side ^ 1) & me.bb[7] & ~me.bb[PAWN]) != 0;
}

i32 material_threat(position_record* pos, u32 side) {
    update_threat_bb(pos);
    const side_pieces& me = pos->pieces[side];
    // Targets are the side's attacked pieces except the king and pawns its own pawns defend; the
    // result is the enemy's best exchange gain on any of them, 0 when there is none.
    u64 targets = me.bb[7] & pos->threat_bb[side ^ 1].all_att & ~me.bb[KING] &
                  ~(me.bb[PAWN] & pos->threat_bb[side].pawn_att);
    i32 best = 0;
    while (targets) {
        const u32 t = bitpop(targets);
        const i32 v = see_value(pos, t, pos->board[t], side ^ 1);
        if (v > best) best = v;
    }
    return best;
}

}  // namespace dravona
