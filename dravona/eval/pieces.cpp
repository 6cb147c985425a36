/*
 * Computes the evaluation's piece, king, pin, pressure and bishop terms, each as White minus
 * Black. piece_wscore and king_location_wscore refresh the per-side attack sets with
 * update_threat_bb first. The other public terms read pos->threat_bb as it stands, so callers must
 * have made it current. The piece terms build one side_view per side from the opponent's attack
 * sets, then walk that side's threat list and dispatch on piece kind. Midgame and endgame parts
 * are mixed by a phase ph, where 64 gives the opening value and 0 the endgame value.
 */
#include "eval/pieces.h"

#include <algorithm>
#include <cstdlib>

#include "board/attacks.h"
#include "board/geometry.h"
#include "board/see.h"
#include "eval/derived_tables.h"
#include "eval/endgame.h"
#include "eval/evaluation.h"
#include "eval/param_limit.h"
#include "eval/params.h"
#include "eval/pawn_bits.h"
#include "eval/pawn_structure.h"

namespace dravona {

// Shelter value by the 9-bit pattern of the king's own pawns on the three
// ranks in front of it: 61 for no shelter at all, 0 for a full one.
const i32 Shelter_ptrn[512] = {
    61, 43, 32, 12, 50, 32, 19, 0, 47, 40, 18, 9, 36, 29, 5, 0,
    37, 19, 22, 2, 26, 8, 9, 0, 21, 14, 6, 0, 10, 3, 0, 0,
    53, 35, 24, 4, 45, 27, 14, 0, 39, 32, 10, 1, 31, 24, 0, 0,
    27, 9, 12, 0, 19, 1, 2, 0, 11, 4, 0, 0, 3, 0, 0, 0,
    54, 40, 25, 9, 43, 29, 12, 0, 44, 37, 15, 6, 33, 26, 2, 0,
    30, 16, 15, 0, 19, 5, 2, 0, 18, 11, 3, 0, 7, 0, 0, 0,
    46, 32, 17, 1, 38, 24, 7, 0, 36, 29, 7, 0, 28, 21, 0, 0,
    20, 6, 5, 0, 12, 0, 0, 0, 8, 1, 0, 0, 0, 0, 0, 0,
    54, 36, 22, 2, 43, 25, 9, 0, 40, 33, 8, 0, 29, 22, 0, 0,
    27, 9, 12, 0, 16, 0, 0, 0, 11, 4, 0, 0, 0, 0, 0, 0,
    46, 28, 14, 0, 38, 20, 4, 0, 32, 25, 0, 0, 24, 17, 0, 0,
    17, 0, 2, 0, 9, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0,
    45, 31, 13, 0, 34, 20, 0, 0, 35, 28, 3, 0, 24, 17, 0, 0,
    18, 4, 3, 0, 7, 0, 0, 0, 6, 0, 0, 0, 0, 0, 0, 0,
    37, 23, 5, 0, 29, 15, 0, 0, 27, 20, 0, 0, 19, 12, 0, 0,
    8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    57, 39, 28, 8, 45, 27, 14, 0, 43, 36, 14, 5, 31, 24, 0, 0,
    33, 15, 18, 0, 21, 3, 4, 0, 17, 10, 2, 0, 5, 0, 0, 0,
    48, 30, 19, 0, 40, 22, 9, 0, 34, 27, 5, 0, 26, 19, 0, 0,
    22, 4, 7, 0, 14, 0, 0, 0, 6, 0, 0, 0, 0, 0, 0, 0,
    50, 36, 21, 5, 38, 24, 7, 0, 40, 33, 11, 2, 28, 21, 0, 0,
    26, 12, 11, 0, 14, 0, 0, 0, 14, 7, 0, 0, 2, 0, 0, 0,
    41, 27, 12, 0, 33, 19, 2, 0, 31, 24, 2, 0, 23, 16, 0, 0,
    15, 1, 0, 0, 7, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0,
    48, 30, 16, 0, 36, 18, 2, 0, 34, 27, 2, 0, 22, 15, 0, 0,
    21, 3, 6, 0, 9, 0, 0, 0, 5, 0, 0, 0, 0, 0, 0, 0,
    39, 21, 7, 0, 31, 13, 0, 0, 25, 18, 0, 0, 17, 10, 0, 0,
    10, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    39, 25, 7, 0, 27, 13, 0, 0, 29, 22, 0, 0, 17, 10, 0, 0,
    12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    30, 16, 0, 0, 22, 8, 0, 0, 20, 13, 0, 0, 12, 5, 0, 0,
    1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
};

namespace {

// LIGHT_SQUARES is the complement of this mask, so each square lies in exactly one of the two
// colour sets.
constexpr u64 DARK_SQUARES = 0xAA55AA55AA55AA55ULL;
constexpr u64 LIGHT_SQUARES = ~DARK_SQUARES;
// badbishop_wscore uses this mask to split blocked pawns into central ones and wing ones.
constexpr u64 FILES_C_TO_F = 0x3C3C3C3C3C3C3C3CULL;
// rook_term does not count its king-side trap when the rook attacks any square in this set.
constexpr u64 FILES_D_E = 0x1818181818181818ULL;

// Builds a bitboard at compile time by setting bit s for each listed square; a square listed twice
// is simply set twice.
constexpr u64 sqs(std::initializer_list<u32> list) {
    u64 b = 0;
    for (u32 s : list) b |= u64{1} << s;
    return b;
}

// Indexed by side. White's set reaches into the sixth rank and Black's into the third, so each
// side is rewarded for minors in the centre and towards the enemy camp.
const u64 Good_loc[2] = {sqs({C4, D4, E4, F4, C5, D5, E5, F5, D6, E6}), sqs({D3, E3, C4, D4, E4, F4, C5, D5, E5, F5})};
// King squares that rook_term pairs with Rzk of the same side to detect a corner rook shut in by
// its own uncastled king.
const u64 Kzk[2] = {sqs({F1, G1}), sqs({F8, G8})};
const u64 Rzk[2] = {sqs({G1, H1, G2, H2}), sqs({G7, H7, G8, H8})};
// The queen-side counterpart of Kzk, paired with Rzq.
const u64 Kzq[2] = {sqs({B1, C1}), sqs({B8, C8})};
const u64 Rzq[2] = {sqs({A1, B1, A2, B2}), sqs({A7, B7, A8, B8})};

// At ph=64 this returns o, and at ph=0 it returns o-(o-e)=e. For example, o=20, e=10 and ph=32
// give 20+(10*-32)/64=15. The division truncates toward zero.
inline i32 blend(i32 o, i32 e, i32 ph) { return o + ((o - e) * (ph - 64)) / 64; }

// Sets of the opponent o that the piece terms of side s read.
struct side_view {
    // own is every man of side s; the att_ sets are the opponent's attacks by piece kind, and
    // att_all is their union.
    u64 own, att_pawn, att_minor, att_rook, att_queen, att_all;
    // Each of these sets concerns the opponent's men or squares; view_of explains how each is
    // derived.
    u64 loose, undefended, defended, bishop_targets, safe_from_minors;
    // Rook-only inputs used by rook_trapped.
    u64 rook_safe, rook_blockers;
    u32 other_king;
    // ph is the game phase, and pawn_centre is the row of Knight_PST chosen by the pawn spread.
    i32 ph, pawn_centre;
};

// Reads pos->threat_bb[o], the opponent's attacks, which must already be up to date.
side_view view_of(const position_record* pos, u32 s, i32 ph) {
    const u32 o = s ^ 1;
    const side_pieces& me = pos->pieces[s];
    const side_pieces& op = pos->pieces[o];
    const threat_bb& T = pos->threat_bb[o];
    side_view v{};
    v.own = me.bb[7];
    v.att_pawn = T.pawn_att;
    v.att_minor = T.minor_att;
    v.att_rook = T.rook_att;
    v.att_queen = T.queen_att;
    v.att_all = T.all_att;
    // These are the opponent's men other than the king that the opponent's own pawns do not guard.
    // They are then split by whether any opponent attack covers them.
    v.loose = (op.bb[7] & ~op.bb[KING]) & ~T.pawn_att;
    v.undefended = v.loose & ~T.all_att;
    v.defended = v.loose & T.all_att;
    // These are the targets a bishop attack counts as threats: every opponent piece, and any
    // opponent pawn that has no pawn guard.
    v.bishop_targets = (op.bb[7] & ~op.bb[PAWN]) | (op.bb[PAWN] & ~T.pawn_att);
    // This is filled only when the opponent has no knight. A colour is then added when no opponent
    // bishop stands on it. For example, a lone dark-squared bishop makes every light square safe.
    if (!op.bb[KNIGHT]) {
        if (!(op.bb[BISHOP] & LIGHT_SQUARES)) v.safe_from_minors |= LIGHT_SQUARES;
        if (!(op.bb[BISHOP] & DARK_SQUARES)) v.safe_from_minors |= DARK_SQUARES;
    }
    // These are squares off the files bb_files gives for the side's own pawns, and not hit by
    // enemy pawns or minors.
    v.rook_safe = ~bb_files(me.bb[PAWN]) & ~T.pawn_att & ~T.minor_att;
    const u32 rights = current_undo(*pos).castling & (s ? (CASTLE_BK | CASTLE_BQ) : (CASTLE_WK | CASTLE_WQ));
    // While the side keeps any castling right, its king does not count as a rook blocker.
    v.rook_blockers = me.bb[PAWN] | (rights ? 0 : me.bb[KING]);
    v.other_king = op.king_sq;
    v.ph = ph;
    // This uses both sides' pawns, so it is the same for both views.
    v.pawn_centre = wingspan_center[bb_blend_rows(pos->pieces[0].bb[PAWN] | pos->pieces[1].bb[PAWN])];
    return v;
}

// The first square of the set, in increasing order, to which the piece on q
// can go without losing the exchange there.
bool safe_contact(position_record* pos, u32 q, u64 squares, u32 s) {
    // Squares are tried lowest bit first, and the walk stops at the first one whose exchange value
    // is at least 0. An even exchange therefore counts, and an empty set gives false.
    for (; squares; squares &= squares - 1)
        if (see_forced_squares(pos, q, bitscan(squares), s) >= 0) return true;
    return false;
}

i32 knight_term(position_record* pos, const pawntab_entry& e, u32 s, u32 q, u64 a, const side_view& v) {
    const u32 o = s ^ 1;
    // m counts quiet reachable squares: not own men, not hit by enemy pawns, and not loose
    // targets. t counts loose enemy men attacked, and the two are weighted separately, then
    // divided by 1024.
    const i32 m = popcnt(a & ~(v.own | v.att_pawn | v.loose));
    const i32 t = popcnt(a & v.loose);
    const i32 mobility = held((i64{N_mobility_score[m]} * EV_Nmob0 + i64{t} * EV_Nmob1) / 1024);
    const u64 good = Good_loc[s];
    i32 L = 0;
    // Standing on Good_loc earns a bonus only on an outpost of the side (key 2), or else a hole of
    // the opponent (key 1). An outpost wins when a square is both.
    if (good & sq_bit(q)) {
        int key = 0;
        if (pe_outposts(e, s) & sq_bit(q)) key = 2;
        else if (pe_holes(e, o) & sq_bit(q)) key = 1;
        if (key) {
            L = scaled(key == 2 ? EV_Nloc_key2 : EV_Nloc_key1, EV_Nloc0, 1024);
            // Extra reward when no enemy minor can ever attack this square's colour.
            if (v.safe_from_minors & sq_bit(q)) L += EV_Nloc_key3;
        }
    }
    // A knight that only attacks such squares still gets a floor value. std::max keeps any larger
    // standing bonus.
    if (a & good & pe_holes(e, o)) L = std::max(L, scaled(EV_Nfloor, EV_Nloc_key1, 1024));
    if (a & good & pe_outposts(e, s)) L = std::max(L, scaled(EV_Nfloor, EV_Nloc_key2, 1024));
    // These are squares this knight can reach from which a knight gives check, excluding any the
    // enemy pawns or minors cover. The bonus needs one of them to survive the exchange.
    const u64 checks = a & Reach[KNIGHT][v.other_king] & ~v.att_pawn & ~v.att_minor;
    const i32 contact = safe_contact(pos, q, checks, s) ? EV_N_contact : 0;
    return Knight_PST[v.pawn_centre][q] + mobility + L + contact;
}

i32 bishop_term(const pawntab_entry& e, u32 s, u32 q, u64 a, const side_view& v) {
    // r mirrors Black's square vertically (q^56), so the piece-square tables are read from each
    // side's own view.
    const u32 o = s ^ 1, r = s ? q ^ 56 : q;
    const i32 t = popcnt(a & v.bishop_targets);
    // Target squares are left out of m, so a target is counted once, in t.
    const i32 m = popcnt(a & ~(v.own | v.att_pawn | v.bishop_targets));
    const i32 mobility = held((i64{B_mobility_score[m]} * EV_Bmob0 + i64{t} * EV_Bmob2) / 1024);
    const u64 bit = sq_bit(q);
    i32 L = 0;
    // On Good_loc, a hole of the opponent or an outpost of the side earns key1. Off Good_loc, only
    // an opponent hole earns the other key.
    if (Good_loc[s] & bit) {
        if ((pe_holes(e, o) | pe_outposts(e, s)) & bit) L = scaled(EV_Bloc_key1, EV_Bloc0, 1024);
    } else if (pe_holes(e, o) & bit) {
        L = scaled(EV_Bloc_key2, EV_Bloc0, 1024);
    }
    return blend(Psq[BISHOP][r], Psq_end[BISHOP][r], v.ph) + mobility + L;
}

// A rook shut in on its rank by its own pawns (or uncastled king) with no way
// to a file free of its pawns.
bool rook_trapped(u32 q, u64 a, const side_view& v) {
    // If the rook stands on or attacks any rook_safe square, it is free at once.
    if ((a | sq_bit(q)) & v.rook_safe) return false;
    const u64 rank = RANK_1 << (8 * sq_rank(q));
    const u64 blockers = v.rook_blockers & rank & ~sq_bit(q);
    const u64 safe = v.rook_safe & rank & ~blockers;
    const int f = static_cast<int>(sq_file(q));
    // 8 and -1 are sentinels for nothing found on that side. Both loops scan the whole rank, so
    // they find the nearest safe square and the nearest blocker in each direction.
    int safe_right = 8, block_right = 8, safe_left = -1, block_left = -1;
    for (int x = f + 1; x < 8; ++x) {
        const u64 bit = sq_bit(8 * sq_rank(q) + static_cast<u32>(x));
        if (safe_right == 8 && (safe & bit)) safe_right = x;
        if (block_right == 8 && (blockers & bit)) block_right = x;
    }
    for (int x = f - 1; x >= 0; --x) {
        const u64 bit = sq_bit(8 * sq_rank(q) + static_cast<u32>(x));
        if (safe_left < 0 && (safe & bit)) safe_left = x;
        if (block_left < 0 && (blockers & bit)) block_left = x;
    }
    // An escape exists on a side when the nearest safe square there lies closer than the nearest
    // blocker. Take a rook on g1, a king on f1 with no castling rights, and only c1 safe: on the
    // left, 2 > 5 fails, and on the right nothing is safe, so the rook is trapped.
    if (safe_right < 8 && safe_right < block_right) return false;
    if (safe_left >= 0 && safe_left > block_left) return false;
    return true;
}

i32 rook_term(position_record* pos, const pawntab_entry& e, u32 s, u32 q, u64 a, const side_view& v) {
    const u32 r = s ? q ^ 56 : q;
    const side_pieces& me = pos->pieces[s];
    const i32 t = popcnt(a & v.loose);
    // Unlike the knight, a rook does not count squares covered by enemy minors as mobility.
    const i32 m = popcnt(a & ~(v.own | v.att_pawn | v.att_minor | v.loose));
    const i32 mobility = held((i64{R_mobility_score[m]} * EV_Rmob0 + i64{t} * EV_Rmob1) / 1024);
    const u32 own_files = bb_blend_rows(me.bb[PAWN]);
    const u32 all_files = bb_blend_rows(pos->pieces[0].bb[PAWN] | pos->pieces[1].bb[PAWN]);
    // The same amount is added for every rook of the side: EV_LINES_BONUS per clear bit in the
    // side's eight-bit pawn-file mask.
    i32 lines = EV_LINES_BONUS * (8 - popcnt(own_files));
    // This adds a bonus when no pawn of either colour has its bit set for the rook's file.
    if (!((all_files >> sq_file(q)) & 1)) lines += EV_Ropenline_bonus;
    if (pe_outposts(e, s) & sq_bit(q)) lines += EV_rook_outpost;
    const i32 trapped = rook_trapped(q, a, v) ? -EV_Rtrapped_penalty : 0;
    // The rank is taken on the mirrored square, so this is each side's own seventh rank. The
    // inline mix matches blend.
    const i32 seventh = sq_rank(r) == 6 ? EV_R7_ope + ((EV_R7_ope - EV_R7_end) * (v.ph - 64)) / 64 : 0;
    // These are squares next to the enemy king on a rook line from it, and free of enemy pawn,
    // minor and rook cover, so the rook could check there in contact.
    const u64 checks = a & Reach[KING][v.other_king] & Reach[ROOK][v.other_king] & ~v.att_pawn & ~v.att_minor & ~v.att_rook;
    const i32 contact = safe_contact(pos, q, checks, s) ? EV_R_contact : 0;
    const u64 kb = me.bb[KING];
    // The rook is in its corner box with the king beside it on the same wing, and it does not
    // reach the d or e file.
    const bool king_trap = !(a & FILES_D_E) && (((Rzk[s] & sq_bit(q)) && (Kzk[s] & kb)) || ((Rzq[s] & sq_bit(q)) && (Kzq[s] & kb)));
    return mobility + lines + trapped + seventh + contact - (king_trap ? EV_TRAPPED_KF1 : 0) +
           blend(Psq[ROOK][r], Psq_end[ROOK][r], v.ph);
}

i32 queen_term(position_record* pos, const pawntab_entry& e, u32 s, u32 q, u64 a, const side_view& v) {
    const u32 r = s ? q ^ 56 : q;
    // The queen's quiet squares exclude any covered by enemy pawns, minors or rooks.
    const u64 mq = a & ~(v.own | v.att_pawn | v.att_minor | v.att_rook);
    const i32 m = popcnt(mq);
    const i32 t1 = popcnt(a & v.defended), t2 = popcnt(a & v.undefended);
    const i32 ph = v.ph;
    // The own-side and opposite-side opening curves share one endgame curve, and both are mixed by
    // phase.
    const i32 own = (Q_mobility_score_ownside_ope[m] * ph + Q_mobility_score_end[m] * (64 - ph)) / 64;
    const i32 opp = (Q_mobility_score_oppside_ope[m] * ph + Q_mobility_score_end[m] * (64 - ph)) / 64;
    const u64 area = pe_area(e, s);
    i32 value;
    // Outside pe_area the opposite-side value applies, inside it the own-side value. A queen with
    // a move into the other region and a lower current value gets the average. For example,
    // own=30, opp=10, and a queen outside the area that can enter it scores (30+10)/2=20.
    if (!(area & sq_bit(q)))
        value = (mq & area) && opp < own ? (own + opp) / 2 : opp;
    else
        value = (mq & ~area) && own < opp ? (own + opp) / 2 : own;
    const i32 mobility = t1 * EV_Qmob1 + t2 * EV_Qmob2 + scaled(value, EV_Qmob0, 1024);
    const u64 checks = a & Reach[KING][v.other_king] & ~v.att_pawn & ~v.att_minor & ~v.att_rook & ~v.att_queen;
    i32 contact = 0;
    // A safe contact check weighs differently when side s is the one to move.
    if (safe_contact(pos, q, checks, s)) contact = side_to_move(*pos) == s ? EV_Q_contact_turn : EV_Q_contact;
    return mobility + contact + blend(Psq[QUEEN][r], Psq_end[QUEEN][r], ph);
}

i32 side_pieces_score(position_record* pos, const pawntab_entry& e, u32 s, i32 ph) {
    const side_view v = view_of(pos, s, ph);
    const threat_bb& T = pos->threat_bb[s];
    i32 sum = 0;
    // The walk stops at count, or at the first entry whose square is 64 or more. Kings and pawns
    // fall through to default and add nothing.
    for (u32 i = 0; i < T.count && T.sq[i] < 64; ++i) {
        const u32 q = T.sq[i];
        const u64 a = T.att[i];
        switch (piece_kind(pos->board[q])) {
        case KNIGHT: sum += knight_term(pos, e, s, q, a, v); break;
        case BISHOP: sum += bishop_term(e, s, q, a, v); break;
        case ROOK: sum += rook_term(pos, e, s, q, a, v); break;
        case QUEEN: sum += queen_term(pos, e, s, q, a, v); break;
        default: break;
        }
    }
    return sum;
}

i32 rooks_behind_passers(const position_record* pos) {
    const u64 w = pos->pieces[0].bb[PAWN], b = pos->pieces[1].bb[PAWN];
    // The zone is the squares below White's passers and above Black's. Any rook standing there
    // counts for its own colour, whichever side owns the passer.
    const u64 zone = bb_south_shadow(bb_white_passers(w, b)) | bb_north_shadow(bb_black_passers(w, b));
    return (popcnt(pos->pieces[0].bb[ROOK] & zone) - popcnt(pos->pieces[1].bb[ROOK] & zone)) * EV_ROOK_BEHIND;
}

// Index of the king's pawn shelter, with the king turned to stand on files
// a-d of its own first ranks.
u32 shelter_index(u64 pawns, u32 k, u32 s) {
    // Black's pawns and king are mirrored so that the shelter ranks always lie above the king.
    if (s) {
        pawns = bb_turnaround(pawns);
        k ^= 56;
    }
    // A king on files e-h is mirrored across the board (bit ^ 7 flips the file), so only a-d
    // layouts remain.
    if (sq_file(k) >= 4) {
        u64 m = 0;
        for (; pawns; pawns &= pawns - 1) m |= sq_bit(bitscan(pawns) ^ 7);
        pawns = m;
        k ^= 7;
    }
    // The three files start one left of the king, clamped at the a-file. For example, a king on g1
    // mirrors to b1, base 0, and files a-c are read.
    const u32 base = sq_file(k) <= 1 ? 0 : sq_file(k) - 1;
    u32 index = 0;
    // Bit (r-1)*3+j marks a pawn r ranks ahead on file base+j. Ranks off the board stay 0, so a
    // full shelter gives 511 and none gives 0.
    for (u32 r = 1; r <= 3; ++r) {
        const u32 rank = sq_rank(k) + r;
        if (rank > 7) break;
        for (u32 j = 0; j < 3; ++j)
            if (pawns & sq_bit(8 * rank + base + j)) index |= 1u << ((r - 1) * 3 + j);
    }
    return index;
}

u32 king_attackers(const position_record* pos, u32 s) {
    const u32 o = s ^ 1;
    const u32 k = pos->pieces[s].king_sq;
    const u64 Z = sq_bit(k) | Reach[KING][k];
    // Z is the king and its neighbours. Z2 adds one orthogonal step, with edge masks stopping file
    // wrap, giving a 5x5 block without corners in mid-board.
    const u64 Z2 = Z | (Z << 8) | (Z >> 8) | ((Z << 1) & ~FILE_A) | ((Z >> 1) & ~FILE_H);
    const threat_bb& To = pos->threat_bb[o];
    // Returns 0 at once when the opponent attacks nothing near the king.
    if (!(To.all_att & Z2)) return 0;
    const threat_bb& Ts = pos->threat_bb[s];
    // Squares guarded by the defender's pawns, or holding enemy pawns, never count.
    const u64 base = Z2 & ~Ts.pawn_att & ~pos->pieces[o].bb[PAWN];
    u32 n = 0;
    for (u32 i = 0; i < To.count && To.sq[i] < 64; ++i) {
        u64 mask = base;
        const u32 kind = piece_kind(pos->board[To.sq[i]]);
        // A rook ignores squares the defender's minors cover, and a queen also ignores
        // rook-covered squares. Each enemy piece adds at most 1.
        if (kind == ROOK) mask &= ~Ts.minor_att;
        if (kind == QUEEN) mask &= ~Ts.minor_att & ~Ts.rook_att;
        if (To.att[i] & mask) ++n;
    }
    // An enemy king touching the king's neighbourhood counts as one more attacker.
    if (Reach[KING][pos->pieces[o].king_sq] & Z) ++n;
    return n;
}

// King steps from a square to a target set through allowed squares, 0..8.
i32 king_walk(u32 from, u64 targets, u64 allowed) {
    // Grows the reached set one king step at a time through allowed squares and returns the first
    // step count that touches targets. A target not in allowed is never entered, so callers add
    // the targets to allowed.
    u64 reached = sq_bit(from);
    for (i32 d = 0; d < 8; ++d) {
        if (reached & targets) return d;
        reached = grow(reached) & allowed;
    }
    return 8;
}

// Averages and rounds an odd sum up while the half is below 7: (3,4) gives 4, but (7,8) gives 7.
i32 centre_avg(i32 x, i32 y) { return (x + y) / 2 + (((x + y) & 1) && (x + y) / 2 < 7 ? 1 : 0); }

// Men of side s that a cheaper enemy piece attacks.
i32 under_pressure(const position_record* pos, u32 s) {
    const side_pieces& me = pos->pieces[s];
    const threat_bb& T = pos->threat_bb[s ^ 1];
    // Pieces include the king but not pawns. Each man is counted once however many cheaper
    // attackers hit it.
    const u64 pieces = me.bb[7] & ~me.bb[PAWN];
    const u64 heavy = me.bb[ROOK] | me.bb[QUEEN] | me.bb[KING];
    const u64 royal = me.bb[QUEEN] | me.bb[KING];
    return popcnt((pieces & T.pawn_att) | (heavy & T.minor_att) | (royal & T.rook_att));
}

// The first occupied square from sq in the direction (df, dr); 64 at the edge.
u32 first_man(const position_record* pos, u32 sq, int df, int dr) {
    // Steps from sq one square at a time and stops at the board edge.
    int f = static_cast<int>(sq_file(sq)) + df, r = static_cast<int>(sq_rank(sq)) + dr;
    for (; f >= 0 && f < 8 && r >= 0 && r < 8; f += df, r += dr) {
        const u32 x = static_cast<u32>(8 * r + f);
        if (pos->board[x]) return x;
    }
    return NO_SQ;
}

int sign(int x) { return (x > 0) - (x < 0); }

// Whether the man on x stands first between an enemy slider on p and one of
// the given men of its own side behind it on the same line.
bool pinned_between(const position_record* pos, u32 p, u32 x, u64 behind_targets) {
    // The direction is the sign of the file and rank difference. Callers pass only sliders on a
    // line through x, so this is a true line step.
    const int df = sign(static_cast<int>(sq_file(x)) - static_cast<int>(sq_file(p)));
    const int dr = sign(static_cast<int>(sq_rank(x)) - static_cast<int>(sq_rank(p)));
    // x must be the first man the slider meets, and the first man beyond x must be in
    // behind_targets.
    if (first_man(pos, p, df, dr) != x) return false;
    const u32 y = first_man(pos, x, df, dr);
    return y != NO_SQ && (behind_targets & sq_bit(y));
}

bool pinned_by(const position_record* pos, u32 x, u64 sliders, u64 line_reach, u64 behind_targets) {
    // Only sliders standing on a line from x, as given by line_reach, are tested. The first pin
    // found ends the search.
    for (u64 b = sliders & line_reach; b; b &= b - 1)
        if (pinned_between(pos, bitscan(b), x, behind_targets)) return true;
    return false;
}

}  // namespace

i32 piece_wscore(position_record* pos, const pawntab_entry& entry) {
    update_threat_bb(pos);
    const i32 ph = getphase(pos);
    // Black's piece sum is subtracted from White's, and the rook-behind-passer term is already
    // White minus Black.
    return side_pieces_score(pos, entry, 0, ph) - side_pieces_score(pos, entry, 1, ph) + rooks_behind_passers(pos);
}

i32 king_location_wscore(position_record* pos) {
    update_threat_bb(pos);
    // The endgame king terms are used only when consider_kendgame holds for both sides; otherwise
    // each side's midgame terms apply.
    if (consider_kendgame(pos, 0) && consider_kendgame(pos, 1)) return king_location_endgame_wscore(pos);
    const i32 ph = getphase(pos);
    return king_location_midgame(pos, 0, ph) - king_location_midgame(pos, 1, ph);
}

i32 king_location_midgame(const position_record* pos, u32 s, i32 ph) {
    const u32 o = s ^ 1;
    const u32 k = pos->pieces[s].king_sq;
    const u32 rights = current_undo(*pos).castling & (s ? (CASTLE_BK | CASTLE_BQ) : (CASTLE_WK | CASTLE_WQ));
    // Keeping both castling rights earns one bonus, keeping one earns another, and keeping none
    // earns nothing.
    const i32 castling = rights == 0 ? 0 : (popcnt(rights) == 2 ? EV_allcast_bonus : EV_onecast_bonus);
    const i32 sh = Shelter_ptrn[shelter_index(pos->pieces[s].bb[PAWN], k, s)];
    i32 u = 0;
    // Square unsafety and shelter are charged only while the opponent has a queen. The charge
    // shrinks with phase and vanishes at ph=0.
    if (pos->pieces[o].count[QUEEN]) {
        const u32 rel = s ? k ^ 56 : k;
        u = ph * (-scaled(unsafety[rel], EV_Kloc0, 1024) - scaled(EV_Kloc2, sh, 1024)) / 64;
    }
    const i32 n = static_cast<i32>(king_attackers(pos, s));
    // The attacker penalty grows with the square of n; for example, n=3 gives (3*first +
    // 9*second)/1024. A weak shelter (high sh) then adds sh*d more.
    const i32 d = (EV_Katt_1st_order * n + EV_Katt_2nd_order * n * n) / 1024;
    return castling + u - d - scaled(sh * d, EV_Kloc3, 1024);
}

i32 king_location_endgame_wscore(const position_record* pos) {
    const u64 wp = pos->pieces[0].bb[PAWN], bp = pos->pieces[1].bb[PAWN];
    // Passers outside each fixed rank mask are dropped before computing the king targets.
    const u64 wpass = bb_white_passers(wp, bp) & 0xFFFFFFFFFF000000ULL;
    const u64 bpass = bb_black_passers(wp, bp) & 0x000000FFFFFFFFFFULL;
    const u64 A0 = pos->threat_bb[0].all_att, A1 = pos->threat_bb[1].all_att;
    const u32 wk = pos->pieces[0].king_sq, bk = pos->pieces[1].king_sq;

    i32 w = 0, b = 0;
    // Black pawns not covered by any Black attack are White's king targets. The walk avoids
    // White's own pawns and squares Black attacks.
    const u64 black_loose = bp & ~A1;
    // The second target set is the squares White's passers attack, plus the squares beneath
    // Black's passers.
    const u64 tw = wp_attacks(wpass) | bb_south_shadow(bpass >> 8);
    const u64 allowed_w = ~wp & ~A1;
    if (black_loose) w = Distance_passer_score[king_walk(wk, black_loose, allowed_w | black_loose)];
    if (tw) w += Distance_weaker_score[king_walk(wk, tw, allowed_w | tw)];
    const u64 white_loose = wp & ~A0;
    const u64 tb = bp_attacks(bpass) | bb_north_shadow(wpass << 8);
    const u64 allowed_b = ~bp & ~A0;
    if (white_loose) b = Distance_passer_score[king_walk(bk, white_loose, allowed_b | white_loose)];
    if (tb) b += Distance_weaker_score[king_walk(bk, tb, allowed_b | tb)];

    const i32 cw = weighted_center[bb_blend_rows(wp)], cb = weighted_center[bb_blend_rows(bp)];
    const i32 cx = wingspan_center[bb_blend_rows(wp | bp)];
    // With pawns on both sides, the two weighted centres are averaged; otherwise the side that has
    // pawns is used. The result is then averaged with the spread of all pawns.
    const i32 m = (wp && bp) ? centre_avg(cw, cb) : (bp && !wp ? cb : cw);
    const i32 c = centre_avg(m, cx);
    // The king's file is doubled to match the scale of c. For example, file 3 with c=7 gives
    // |6-7|/2=0.
    const i32 wrow = std::abs(2 * static_cast<i32>(sq_file(wk)) - c) / 2;
    const i32 brow = std::abs(2 * static_cast<i32>(sq_file(bk)) - c) / 2;
    const i32 wv = K_centertropism[wrow][sq_rank(wk)];
    // Black's rank is mirrored, so both kings index K_centertropism from their own back rank.
    const i32 bv = K_centertropism[brow][7 - sq_rank(bk)];
    // The centralisation difference is scaled by EV_Kloc7/128 and added to the walk scores.
    return w - b + scaled(wv - bv, EV_Kloc7, 128);
}

i32 pin_wscore(const position_record* pos) {
    i32 total = 0;
    for (u32 s = 0; s < 2; ++s) {
        const u32 o = s ^ 1;
        const side_pieces& me = pos->pieces[s];
        const side_pieces& op = pos->pieces[o];
        // Side s's pinned men are scored, and the result is negated for White so the total stays
        // White minus Black.
        const u64 enemy_pawn_att = pos->threat_bb[o].pawn_att, own_pawn_att = pos->threat_bb[s].pawn_att;
        i32 bl_att = 0, bl_def = 0, bl_neu = 0, bh_att = 0, bh_noa = 0, rl_att = 0, rl_def = 0, rl_neu = 0, rh = 0;
        // A pinned light man is sorted by pawn status: hit by an enemy pawn, otherwise guarded by
        // an own pawn, otherwise neutral.
        auto light_class = [&](u64 bit, i32& att, i32& def, i32& neu) {
            if (bit & enemy_pawn_att) ++att;
            else if (bit & own_pawn_att) ++def;
            else ++neu;
        };
        if (op.bb[BISHOP]) {
            const u64 behind = me.bb[KING] | me.bb[QUEEN] | me.bb[ROOK];
            // Only the side's knights, rooks and queens that enemy bishops already attack are
            // tested. They must be pinned to the king, a queen or a rook.
            for (u64 c = (me.bb[KNIGHT] | me.bb[ROOK] | me.bb[QUEEN]) & pos->threat_bb[o].bishop_att; c; c &= c - 1) {
                const u32 x = bitscan(c);
                if (!pinned_by(pos, x, op.bb[BISHOP], Reach[BISHOP][x], behind)) continue;
                if (piece_kind(pos->board[x]) == KNIGHT) light_class(sq_bit(x), bl_att, bl_def, bl_neu);
                else if (sq_bit(x) & enemy_pawn_att) ++bh_att;
                else ++bh_noa;
            }
        }
        if (op.bb[ROOK]) {
            const u64 behind = me.bb[KING] | me.bb[QUEEN];
            // Against rooks, knights, bishops and queens are tested, but only pins to the king or
            // a queen count.
            for (u64 c = (me.bb[KNIGHT] | me.bb[BISHOP] | me.bb[QUEEN]) & pos->threat_bb[o].rook_att; c; c &= c - 1) {
                const u32 x = bitscan(c);
                if (!pinned_by(pos, x, op.bb[ROOK], Reach[ROOK][x], behind)) continue;
                if (piece_kind(pos->board[x]) == QUEEN) ++rh;
                else light_class(sq_bit(x), rl_att, rl_def, rl_neu);
            }
        }
        const i32 side_sum = bl_att * EV_pinnedBL_att + bl_def * EV_pinnedBL_def + bl_neu * EV_pinnedBL_neu +
                             rl_att * EV_pinnedRL_att + rl_def * EV_pinnedRL_def + rl_neu * EV_pinnedRL_neu +
                             bh_att * EV_pinnedBH_att + bh_noa * EV_pinnedBH_noa + rh * EV_pinnedRH;
        // Side s's pinned-man sum is negated for White (s == 0) and added for Black.
        total += s == 0 ? -side_sum : side_sum;
    }
    return total;
}

i32 pressure_wscore(const position_record* pos) {
    const i32 nw = under_pressure(pos, 0), nb = under_pressure(pos, 1);
    // Scores only when exactly one side has men under pressure. One such man gives EV_pressure1
    // and more give EV_pressure2, negated when the side is Black.
    if ((nw == 0) == (nb == 0)) return 0;
    if (nw) return nw == 1 ? EV_pressure1 : EV_pressure2;
    return nb == 1 ? -EV_pressure1 : -EV_pressure2;
}

i32 badbishop_wscore(const position_record* pos) {
    const u64 wp = pos->pieces[0].bb[PAWN], bp = pos->pieces[1].bb[PAWN];
    // A pawn counts as blocked when an enemy pawn stands directly in front of it from that side's
    // view.
    const u64 blocked[2] = {wp & (bp >> 8), bp & (wp << 8)};
    i32 sums[2] = {0, 0};
    for (u32 s = 0; s < 2; ++s) {
        const u64 bishops = pos->pieces[s].bb[BISHOP];
        const u64 pawns = pos->pieces[s].bb[PAWN];
        // Each square colour with at least one own bishop counts that side's pawns on that colour
        // once, whatever the number of such bishops.
        for (u64 colour : {LIGHT_SQUARES, DARK_SQUARES}) {
            if (!(bishops & colour)) continue;
            const u64 p = pawns & colour;
            sums[s] += popcnt(p & blocked[s] & FILES_C_TO_F) * EV_B_BadCenter +
                       popcnt(p & blocked[s] & ~FILES_C_TO_F) * EV_B_BadWings + popcnt(p & ~blocked[s]) * EV_B_BadFree;
        }
    }
    return sums[0] - sums[1];
}

i32 bishoptrapped_wscore(const position_record* pos, i32 ph) {
    struct corner {
        u64 triangle, closing;
        int step;
        u32 pawn_side;   // the side whose pawns close the corner
    };
    // Each corner pairs its triangle of bishop squares with the squares whose pawns can close it.
    // The step shifts one square diagonally toward the corner.
    static const corner corners[4] = {
        {sqs({H6, G7, H7, F8, G8, H8}), sqs({E7, F7, F6, G6, G5}), 9, 1},
        {sqs({A6, A7, B7, A8, B8, C8}), sqs({C7, D7, B6, C6, B5}), 7, 1},
        {sqs({H3, G2, H2, F1, G1, H1}), sqs({E2, F2, F3, G3, G4}), -7, 0},
        {sqs({A3, A2, B2, A1, B1, C1}), sqs({C2, D2, B3, C3, B4}), -9, 0},
    };
    const u64 bishops = pos->pieces[0].bb[BISHOP] | pos->pieces[1].bb[BISHOP];
    i32 o = 0, e = 0;
    for (const corner& c : corners) {
        if (!(bishops & c.triangle)) continue;
        const u64 pawns = c.closing & pos->pieces[c.pawn_side].bb[PAWN];
        auto step = [&](u64 x) { return c.step > 0 ? x << c.step : x >> -c.step; };
        // The zone is squares one or two diagonal steps from a closing pawn, inside the triangle.
        const u64 zone = (step(pawns) | step(step(pawns))) & c.triangle;
        const u32 trapped_side = c.pawn_side ^ 1;   // a bishop caught behind enemy pawns
        // A trapped White bishop counts against White; a trapped Black bishop counts for White.
        const i32 sign_trapped = trapped_side == 0 ? -1 : 1;
        if (pos->pieces[trapped_side].bb[BISHOP] & zone) {
            o += sign_trapped * EV_BISHOP_TRAPPED_O;
            e += sign_trapped * EV_BISHOP_TRAPPED_E;
        }
        // A bishop of the pawns' own side in the zone takes the opposite sign, so a blocked Black
        // bishop adds to White's score.
        if (pos->pieces[c.pawn_side].bb[BISHOP] & zone) {   // behind its own pawns
            o -= sign_trapped * EV_BISHOP_BLOCKED_O;
            e -= sign_trapped * EV_BISHOP_BLOCKED_E;
        }
    }
    // The opening and endgame sums are mixed by phase in a single step.
    return (o * ph + e * (64 - ph)) / 64;
}

}  // namespace dravona
