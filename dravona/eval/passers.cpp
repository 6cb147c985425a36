/*
 * Scores passed pawns for both sides and applies the final White-view corrections to the
 * evaluation sum. pawn_passed_wscore_stat refreshes the threat sets and sums each side's passers
 * with side_passer_sum, which asks ready_to_advance whether the next square can be entered. It
 * then blends the opening and endgame parts by the count of minors and rooks left.
 * adjust_exceptions_w scales the sum for a wrong-coloured bishop or for opposite bishops, and adds
 * a bonus when two connected passers beat a lone rook. That race is settled by a negamax search
 * (race, pawn_side_moves, defender_moves) over a race_state passed by value, with pair_unstoppable
 * as its static verdict and one node budget shared by the whole search.
 */
#include "eval/passers.h"

#include <algorithm>
#include <cstdlib>

#include "board/attacks.h"
#include "board/geometry.h"
#include "board/see.h"
#include "eval/derived_tables.h"
#include "eval/endgame.h"
#include "eval/param_limit.h"
#include "eval/params.h"
#include "eval/pawn_bits.h"

namespace dravona {

namespace {
// Rank masks in White's frame; the race code applies them after turning Black's sets around, so
// they serve both sides.
constexpr u64 RANK_6_TO_8 = 0xFFFFFF0000000000ULL;
constexpr u64 RANK_7_TO_8 = 0xFFFF000000000000ULL;
constexpr u64 RANK_7 = 0x00FF000000000000ULL;
constexpr u64 RANK_6 = 0x0000FF0000000000ULL;

u64 passers_of(const position_record* pos, u32 s) {
    const u64 w = pos->pieces[0].bb[PAWN], b = pos->pieces[1].bb[PAWN];
    return s == 0 ? bb_white_passers(w, b) : bb_black_passers(w, b);
}

// Mirrors the rank for Black (sq ^ 56), so the passer tables are indexed from the owner's side.
u32 relative(u32 sq, u32 s) { return s ? sq ^ 56 : sq; }

// One side's passer sum (opening, endgame) with its best single advance.
void side_passer_sum(position_record* pos, u32 s, i32* O, i32* E) {
    const u64 passers = passers_of(pos, s);
    const u32 pawn_code = PAWN | side_colour(s);
    const u64 occ = occupancy(*pos);
    i32 sum_o = 0, sum_e = 0, best_o = 0, best_e = 0;
    for (u64 b = passers; b; b &= b - 1) {
        const u32 q = bitscan(b);
        const u32 r = relative(q, s);
        // f is the square the passer would step to, one rank toward its promotion rank.
        const u32 f = s ? q - 8 : q + 8;
        const i32 o = Passed_pst_o[r], e = Passed_pst_e[r];
        i32 o2 = o, e2 = e;
        const bool covered = (pos->threat_bb[s].pawn_att >> f) & 1;
        // The advance counts when the owner's pawns guard f, or when f is empty and
        // ready_to_advance accepts the step; a guarded f is accepted even when occupied.
        if (covered || (!((occ >> f) & 1) && ready_to_advance(pos, f, pawn_code, s))) {
            o2 = scaled(o + Passed_pst_o[r + 8], EV_passer_adv0, 32);
            e2 = scaled(e + Passed_pst_e[r + 8], EV_passer_adv0, 32);
            // Only the largest advance gain over all passers is added, and only once; best starts
            // at 0, so negative gains add nothing.
            best_o = std::max(best_o, scaled(Passed_pst_o[r + 8] - o, EV_passer_adv1, 32) - 2 * EV_side_bonus);
            best_e = std::max(best_e, scaled(Passed_pst_e[r + 8] - e, EV_passer_adv1, 32) - 2 * EV_side_bonus);
        }
        // The neighbouring files of the passer; the masks keep the shifts from wrapping between
        // files a and h.
        const u64 beside = ((FILE_A << sq_file(q)) << 1 & ~FILE_A) | ((FILE_A << sq_file(q)) >> 1 & ~FILE_H);
        // A passer with another passer on a neighbouring file gets the factor
        // (EV_PASSED_TANDEM_BONUS + 1024) / 1024, on top of any advance value.
        if (passers & beside) {
            o2 = scaled(o2, EV_PASSED_TANDEM_BONUS + 1024, 1024);
            e2 = scaled(e2, EV_PASSED_TANDEM_BONUS + 1024, 1024);
        }
        sum_o += o2;
        sum_e += e2;
    }
    *O = sum_o + best_o;
    *E = sum_e + best_e;
}

// Rook-pawn ending with the bishop of the wrong colour: the side s that the
// score favours keeps only a share of it when the defending king is near the
// promotion corner.
i32 wrong_bishop_share(const position_record* pos, i32 w) {
    // The side the score favours; the only caller passes a nonzero w.
    const u32 s = w > 0 ? 0 : 1, o = s ^ 1;
    const side_pieces& me = pos->pieces[s];
    if (me.count[BISHOP] != 1 || pos->pieces[o].count[BISHOP] != 0) return w;
    const u32 files = bb_blend_rows(me.bb[PAWN]);
    if (isgoodBP(files, bitscan(me.bb[BISHOP]), s)) return w;
    i32 moves;
    // With o as the king side, runaway_pawn tests s's passers against o's king; a pawn that
    // outruns it keeps the full score.
    if (runaway_pawn(pos, o, &moves)) return w;
    static const i32 divisors[8] = {32, 32, 16, 8, 4, 2, 1, 1};
    const i32 d_def = BP_distance_to_corner(files, s, pos->pieces[o].king_sq);
    const i32 d_att = BP_distance_to_corner(files, s, me.king_sq);
    // Index 5 (divisor 2) when the attacking king is no farther from the corner than the
    // defender's king; otherwise the defender's distance picks the divisor. With w 320, the
    // defender in the corner and the attacker farther away: 320 / (2 * 32) = 5.
    const i32 index = d_att <= d_def ? 5 : d_def;
    return w / (2 * divisors[index]);
}

u64 colour_squares(u64 b) {
    constexpr u64 DARK = 0xAA55AA55AA55AA55ULL;
    // Bit 1 when some bishop stands on a DARK square, bit 2 when some stands off it; 3 means both
    // colours, 0 means no bishop.
    return (b & DARK ? 1u : 0u) | (b & ~DARK ? 2u : 0u);
}

i32 opposite_bishops_share(const position_record* pos, i32 w) {
    const side_pieces& W = pos->pieces[0];
    const side_pieces& B = pos->pieces[1];
    if (!W.bb[BISHOP] || !B.bb[BISHOP]) return w;
    const u64 cw = colour_squares(W.bb[BISHOP]), cb = colour_squares(B.bb[BISHOP]);
    // Each side's bishops must all be on one colour, and the two colours must differ.
    if ((cw != 1 && cw != 2) || (cb != 1 && cb != 2) || cw == cb) return w;
    const i32 pawn_diff = static_cast<i32>(W.count[PAWN]) - static_cast<i32>(B.count[PAWN]);
    // The share applies only when the favoured side also has more pawns.
    if (!((pawn_diff > 0 && w > 0) || (pawn_diff < 0 && w < 0))) return w;
    const i32 n = std::min<i32>(static_cast<i32>(W.count[ROOK] + W.count[QUEEN] + B.count[ROOK] + B.count[QUEEN]), 6);
    // The factor runs from 1024 with six or more rooks and queens down to EV_BBDIFF_FACTOR with
    // none. With EV_BBDIFF_FACTOR 512, n 0 and w 1000: 500, which the clamp lifts to 744.
    const i64 w2 = ((1024 - ((1024 - EV_BBDIFF_FACTOR) * (6 - n)) / 6) * i64{w}) / 1024;
    return static_cast<i32>(std::clamp<i64>(w2, i64{w} - 256, i64{w} + 256));
}

// Two connected passers deep in the enemy camp against a lone rook: the race
// search decides whether the rook can hold them.
i32 lone_rook_race_bonus(const position_record* pos, u32 d) {
    const side_pieces& D = pos->pieces[d];
    // The defender may keep pawns, but must have exactly one rook and no minor or queen.
    if (D.count[ROOK] != 1 || D.count[KNIGHT] || D.count[BISHOP] || D.count[QUEEN]) return 0;
    const u32 p = d ^ 1;
    const bool flip = p == 1;
    // For Black's pawns every set is turned around, so the race always runs north.
    auto frame = [flip](u64 x) { return flip ? bb_turnaround(x) : x; };
    const u64 mine = frame(pos->pieces[p].bb[PAWN]);
    const u64 deep = frame(passers_of(pos, p)) & RANK_6_TO_8;
    if (popcnt(deep) < 2) return 0;
    u64 keys = 0;
    for (u64 b = deep; b; b &= b - 1) {
        const u64 file = FILE_A << sq_file(bitscan(b));
        // b & (0 - b) is the current square; it becomes a key passer when another deep passer
        // stands on a neighbouring file.
        if (deep & (((file << 1) & ~FILE_A) | ((file >> 1) & ~FILE_H))) keys |= b & (0 - b);
    }
    if (!keys) return 0;
    race_state st;
    st.P = keys;
    // The pawn side's other pawns never move in the search; they only add attacks through OA.
    st.O = mine & ~keys;
    st.OA = wp_attacks(st.O);
    st.DP = st.DP2 = frame(D.bb[PAWN]);
    st.K = frame(D.bb[KING]);
    st.R = frame(D.bb[ROOK]);
    st.pawn_side = p;
    st.side_to_move = side_to_move(*pos);
    const int v = unstoppable_search(st);
    // The search value is from the side to move, so a win for p reads -1 when the defender moves
    // first.
    const bool wins = st.side_to_move == p ? v == 1 : v == -1;
    return wins ? ROOK_VALUE + KNIGHT_VALUE : 0;
}

// Node budget of one race search; a search that runs out counts the race as
// stoppable, which gives no bonus.
constexpr int RACE_NODE_LIMIT = 20000;

u64 defender_control(const race_state& st) {
    // Squares the defender's king or rook reaches, with the defender's own king and rook squares
    // dropped.
    const u64 occ = st.DP2 | st.P | st.K | st.R;
    const u32 r = bitscan(st.R), k = bitscan(st.K);
    return (Reach[KING][k] | R_attacks(r, occ)) & ~st.K & ~st.R;
}

int race(race_state st, int* budget);

int try_child(const race_state& child, int* best, int* budget) {
    // Negamax step: the child's value is from the other side and is negated, and the running best
    // lets callers stop as soon as it reaches 1.
    const int v = -race(child, budget);
    if (v > *best) *best = v;
    return *best;
}

int pawn_side_moves(const race_state& st, u64 C, u64 PA, int* budget) {
    const u64 blocked = st.DP2 | st.P | st.K | st.R | st.O;
    // With no push available, best stays -1, a loss for the pawn side.
    int best = -1;
    u64 targets = 0;
    for (u64 b = st.P; b; b &= b - 1) {
        const u32 q = bitscan(b);
        if (q >= 56) continue;
        const u32 to = q + 8;
        // A push needs an empty square that the defender does not control or that the pawn side's
        // pawns guard.
        if (!((blocked >> to) & 1) && (!((C >> to) & 1) || ((PA >> to) & 1))) targets |= sq_bit(to);
    }
    for (; targets; targets &= targets - 1) {
        const u32 to = bitscan(targets);
        race_state child = st;
        child.P = (st.P & ~sq_bit(to - 8)) | sq_bit(to);
        child.side_to_move ^= 1;
        if (try_child(child, &best, budget) == 1) return 1;
    }
    return best;
}

int defender_moves(const race_state& st, u64 PA, int* budget) {
    const u64 occ = st.DP2 | st.P | st.K | st.R;
    // Every square ahead of some key pawn on its file.
    const u64 front = bb_north_shadow(st.P << 8);
    const u32 k = bitscan(st.K), r = bitscan(st.R);
    int best = -1;
    auto play = [&](bool king, u32 to) {
        race_state child = st;
        (king ? child.K : child.R) = sq_bit(to);
        // A king or rook move onto a pawn captures it, so the pawn leaves P or O.
        child.P &= ~sq_bit(to);
        child.O &= ~sq_bit(to);
        child.side_to_move ^= 1;
        return try_child(child, &best, budget);
    };
    // A king already in front of the pawns gets no king moves. Otherwise it aims at the front
    // squares, or failing those at up to two layers grown out of them, and avoids guarded or
    // occupied squares.
    if (!(st.K & front)) {
        const u64 allowed = ~(st.R | st.K | st.DP) & ~PA;
        u64 ring = front, moves = 0;
        for (int i = 0; i < 3 && ring; ++i) {
            moves = ring & allowed & Reach[KING][k];
            if (moves) break;
            const u64 next = (grow(ring) & allowed) & ~ring;
            ring = next;
        }
        for (; moves; moves &= moves - 1)
            if (play(true, bitscan(moves)) == 1) return 1;
    }
    // Z holds the promotion squares on the key pawns' files.
    const u64 Z = bb_files(st.P) & RANK_8;
    const u64 ratt = R_attacks(r, occ);
    // A rook that already watches a promotion square stays put. Otherwise it may go to a last-rank
    // square whose horizontal attack reaches one, or onto or in front of a key pawn.
    if (!(ratt & Z)) {
        u64 moves = 0;
        for (u64 b = ratt & RANK_8 & ~Z; b; b &= b - 1) {
            const u32 x = bitscan(b);
            if (horizo_attacks(x, occ) & Z) moves |= sq_bit(x);
        }
        moves |= ratt & (st.P | front);
        moves &= ~(st.R | st.K | st.DP) & ~PA;
        for (; moves; moves &= moves - 1)
            if (play(false, bitscan(moves)) == 1) return 1;
    }
    // best stays -1 when the defender has no move generated, a loss for it.
    return best;
}

int race(race_state st, int* budget) {
    if (--*budget < 0) return st.side_to_move == st.pawn_side ? -1 : 1;
    const u64 C = defender_control(st);
    const u64 PA = wp_attacks(st.P) | st.OA;
    // pair_unstoppable returns 0 when the defender is to move, so its verdict counts only for the
    // pawn side.
    const int v = pair_unstoppable(st.pawn_side, st.side_to_move, st, PA, st.DP2 | st.K | st.R, C);
    if (st.side_to_move == st.pawn_side) {
        // 0 means undecided, so the pushes are searched.
        if (v != 0) return v;
        return pawn_side_moves(st, C, PA, budget);
    }
    return defender_moves(st, PA, budget);
}
}  // namespace

i32 pawn_passed_wscore_stat(position_record* pos) {
    // side_passer_sum and ready_to_advance read the threat sets, so these are refreshed first.
    update_threat_bb(pos);
    i32 o0, e0, o1, e1;
    side_passer_sum(pos, 0, &o0, &e0);
    side_passer_sum(pos, 1, &o1, &e1);
    const i32 dO = o0 - o1, dE = e0 - e1;
    const side_pieces& W = pos->pieces[0];
    const side_pieces& B = pos->pieces[1];
    const i32 n = static_cast<i32>(W.count[KNIGHT] + W.count[BISHOP] + W.count[ROOK] + B.count[KNIGHT] +
                                   B.count[BISHOP] + B.count[ROOK]);
    // With no minor or rook left, only the endgame difference counts; it is passed to scaled with
    // the queen ratio when a queen remains, otherwise the pawn ratio, and 100.
    if (n == 0) return scaled((W.count[QUEEN] + B.count[QUEEN]) ? EV_PASSERS_Ratio_Q_endgame : EV_PASSERS_Ratio_P_endgame, dE, 100);
    const i32 m = std::min(n, 12);
    // The blend uses the minor and rook count capped at 12; with n 4 the result is (dO * 4 + dE *
    // 8) / 12.
    return (dO * m + dE * (12 - m)) / 12;
}

bool ready_to_advance(position_record* pos, u32 f, u32 pawn_code, u32 s) {
    const u32 o = s ^ 1;
    // A square the opponent does not attack is taken at once, and one it attacks but we don't
    // guard is refused; only contested squares reach the exchange test.
    if (!((pos->threat_bb[o].all_att >> f) & 1)) return true;
    if (!((pos->threat_bb[s].all_att >> f) & 1)) return false;
    // Play the exchange with the pawn moved onto f, so that men behind it on
    // its file see through its old square; the board is put back after.
    const u32 q = s ? f + 8 : f - 8;
    // The pawn is lifted only when it really stands behind f; otherwise the exchange is judged on
    // the board as it is.
    const bool moved = pos->board[q] == pawn_code;
    const u64 shift = sq_bit(q) | sq_bit(f);
    if (moved) {
        pos->board[q] = 0;
        pos->board[f] = static_cast<u8>(pawn_code);
        pos->pieces[s].bb[PAWN] ^= shift;
        // XOR with the same mask during the undo restores both sets exactly.
        pos->pieces[s].bb[7] ^= shift;
    }
    const i32 gain = see_value(pos, f, pawn_code, o);
    if (moved) {
        pos->board[f] = 0;
        pos->board[q] = static_cast<u8>(pawn_code);
        pos->pieces[s].bb[PAWN] ^= shift;
        pos->pieces[s].bb[7] ^= shift;
    }
    // The step is allowed when the opponent gains nothing by capturing on f.
    return gain <= 0;
}

i32 adjust_exceptions_w(position_record* pos, i32 w) {
    const side_pieces& W = pos->pieces[0];
    const side_pieces& B = pos->pieces[1];
    if (w != 0 && !(W.count[KNIGHT] | B.count[KNIGHT] | W.count[ROOK] | B.count[ROOK] | W.count[QUEEN] | B.count[QUEEN]))
        w = wrong_bishop_share(pos, w);
    if (!(W.count[KNIGHT] | B.count[KNIGHT])) w = opposite_bishops_share(pos, w);
    // The bonus with Black defending favours White, and the one with White defending favours
    // Black.
    return w + lone_rook_race_bonus(pos, 1) - lone_rook_race_bonus(pos, 0);
}

int unstoppable_search(race_state st) {
    // Each search starts with a fresh budget that its whole tree shares.
    int budget = RACE_NODE_LIMIT;
    return race(st, &budget);
}

int pair_unstoppable(u32 pawn_side, u32 stm, const race_state& st, u64 PA, u64 defender_men, u64 C) {
    // Returns 1 for won, -1 for stopped and 0 for undecided, and judges only positions with the
    // pawn side to move.
    if (stm != pawn_side) return 0;
    const u64 P = st.P;
    for (u64 b = P & RANK_7; b; b &= b - 1) {
        // A seventh-rank pawn promotes when its promotion square is neither controlled nor
        // occupied by the defender.
        const u32 to = bitscan(b) + 8;
        if (!((C >> to) & 1) && !((defender_men >> to) & 1)) return 1;
    }
    const u32 f2 = bb_blend_rows(P & RANK_7_TO_8);
    // Two files on ranks 7-8 that each have a neighbour among them form a connected pair on the
    // last ranks.
    if (popcnt(f2 & ((f2 << 1) | (f2 >> 1))) >= 2) return 1;
    const u32 f3 = bb_blend_rows(P & RANK_6_TO_8);
    const int F3 = popcnt(f3), F2 = popcnt(f2);
    // Key pawns on three files of ranks 6-8 count as a win, and pawns on fewer than two files as
    // stopped.
    if (F3 >= 3) return 1;
    if (F3 < 2) return -1;
    const u32 k = bitscan(st.K);
    // One file on ranks 7-8 and two files in all: a win when some pawn can push and the king is
    // not guarding the seventh-rank pawn's promotion square from an unattacked square.
    if (F2 == 1) {
        const u64 occ = st.DP2 | st.P | st.K | st.R;
        const u64 rook_file = vertic_attacks(bitscan(st.R), occ);
        bool can_push = false;
        for (u64 b = P; b; b &= b - 1) {
            const u32 q = bitscan(b);
            if (q >= 56) continue;
            const u64 to = sq_bit(q + 8);
            if ((to & defender_men) || (to & occ)) continue;
            if ((to & C) && !(to & PA)) continue;
            // A pawn on the rook's file may push only onto a guarded square.
            if ((rook_file & sq_bit(q)) && !(to & PA)) continue;
            can_push = true;
        }
        const u64 seventh = P & RANK_7;
        const bool king_guards = seventh && (Reach[KING][bitscan(seventh) + 8] & st.K) && !(st.K & PA);
        return can_push && !king_guards ? 1 : -1;
    }
    // Both pawns on the sixth rank: a king inside region Y stops them, and a king that cannot step
    // into Y onto a free, unguarded square loses.
    if (F2 == 0) {
        const u64 files = bb_files(P & RANK_6);
        const u64 Y = (files | ((files << 1) & ~FILE_A) | ((files >> 1) & ~FILE_H)) & RANK_6_TO_8;
        if (st.K & Y) return -1;
        if (!(Reach[KING][k] & Y & ~defender_men & ~PA)) return 1;
        return 0;
    }
    // Here the two files on ranks 7-8 are not neighbours, so the search decides.
    return 0;
}

bool outtaquadrant(u32 c, u32 pawn, u32 king, u32 stm, i32* moves) {
    const i32 rel_rank = static_cast<i32>(sq_rank(c ? pawn ^ 56 : pawn));
    // Moves to promote; a pawn on its second rank saves one with the double step.
    i32 n = 7 - rel_rank;
    if (rel_rank == 1) n -= 1;
    *moves = n;
    // A defender to move gains a tempo, so its king may stand one square farther. White pawn on
    // e4, White to move: n is 4, a king on h1 (dr 7) is outside, and a king on a8 (dr 0, df 4) is
    // inside.
    const i32 t = stm != c ? n + 1 : n;
    const i32 last_rank = c ? 0 : 7;
    const i32 dr = std::abs(static_cast<i32>(sq_rank(king)) - last_rank);
    const i32 df = std::abs(static_cast<i32>(sq_file(king)) - static_cast<i32>(sq_file(pawn)));
    return dr > t || df > t;
}

bool outofreach(const position_record* pos, u32 king, u32 pawn) {
    const u32 c = piece_side(pos->board[pawn]);
    const side_pieces& me = pos->pieces[c];
    const threat_bb& T = pos->threat_bb[c];
    const u64 others = me.bb[PAWN] & ~sq_bit(pawn);
    // Squares the pawn side covers with pieces, its king and its other pawns, leaving out pawn
    // attacks onto squares directly in front of its own pawns.
    u64 X = T.queen_att | T.rook_att | T.minor_att | Reach[KING][me.king_sq];
    // Work as if the pawn side played north.
    if (c) {
        X = bb_turnaround(X | (bp_attacks(others) & ~(others >> 8)));
        king ^= 56;
        pawn ^= 56;
    } else {
        X |= wp_attacks(others) & ~(others << 8);
    }
    u32 p = pawn;
    // The pawn side to move advances first, and a pawn on its second rank also takes the double
    // step.
    if (side_to_move(*pos) == c) p += 8;
    if (sq_rank(pawn) == 1) p += 8;
    u64 reach = sq_bit(king);
    for (;;) {
        if (p >= 64) return true;
        // Each loop is one king step, then one pawn step; the king's region grows only through
        // squares that are not covered and not attacked by the pawn.
        reach |= grow(reach) & ~X & ~wp_attacks(sq_bit(p));
        p += 8;
        if (p >= 64) return true;
        // The king catches the pawn once its region touches the pawn's square or any square ahead
        // of it on the file.
        if (reach & bb_north_shadow(sq_bit(p))) return false;
    }
}

bool runaway_pawn(const position_record* pos, u32 k, i32* moves) {
    const u32 c = k ^ 1;
    const u32 king = pos->pieces[k].king_sq;
    const u64 occ = occupancy(*pos);
    i32 best = 8;
    for (u64 b = passers_of(pos, c); b; b &= b - 1) {
        const u32 q = bitscan(b);
        // The squares between the passer and its promotion square; a blocked path is skipped.
        const u64 path = c ? bb_south_shadow(sq_bit(q) >> 8) : bb_north_shadow(sq_bit(q) << 8);
        if (path & occ) continue;
        i32 n;
        // The quadrant test is cheap, so the chase runs only for pawns inside the quadrant that
        // would beat the current best.
        if (outtaquadrant(c, q, king, side_to_move(*pos), &n))
            best = std::min(best, n);
        else if (n < best && outofreach(pos, king, q))
            best = n;
    }
    *moves = best;
    // moves holds the fewest moves to promote among runaway pawns, or 8 when there is none.
    return best < 8;
}

i32 BP_distance_to_corner(u32 pawn_files, u32 c, u32 king) {
    // A file byte of exactly 1 (pawns only on file a) picks the a-file corner; any other byte
    // picks the h-file corner.
    const u32 file = pawn_files == 1 ? 0 : 7;
    const u32 corner = (c ? 0 : 56) + file;
    return kingdist(corner, king);
}

}  // namespace dravona
