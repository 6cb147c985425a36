// Piece terms: mobility, outposts, attacks on the enemy king's surroundings,
// threats and hanging pieces, trapped pieces and king safety.
#include "attacks.h"
#include "eval.h"
#include "psqt.h"

namespace ostrevan {

namespace {

// Indexed by the number of safe squares of a piece in the enemy zone, capped at 4: no safe square
// costs the most, and four or more cost nothing.
const int trapped_penalty[5] = {147, 83, 29, 4, 0};
// Indexed by the count of hanging enemy pieces plus one when side s is to move, capped at 8.
// eval_threats reads it only for a non-empty set, so index 0 is never used.
const int hanging_bonus[9] = {0, 8, 88, 108, 128, 138, 148, 178, 188};

// king_attack packs three counters into one i32: ring squares hit in the low ten bits, summed
// attacker weights in the next ten, and the attacker count from bit 20 up. Example: a knight
// reaching two ring squares adds 2 + 2*WEIGHT_UNIT + ATTACKER_UNIT.
constexpr i32 WEIGHT_UNIT = 1 << 10;
constexpr i32 ATTACKER_UNIT = 1 << 20;
int ring_count(i32 a) { return a & 1023; }
int attack_weight(i32 a) { return (a >> 10) & 1023; }
int attacker_count(i32 a) { return a >> 20; }

u64 outpost_region(int s) { return s == WHITE ? 0x00003C3C00000000ULL : 0x000000003C3C0000ULL; }

// Half (knights) or a third (bishops) of the knight's middle-game square value
// on an outpost, more when an own pawn defends the square.
int outpost_bonus(const eval_info& ei, const position& p, int s, int sq, int divisor) {
    const int e = s ^ 1;
    // No bonus outside the region, or on a square an enemy pawn can still attack.
    if (!(outpost_region(s) & bit(sq)) || (ei.pawn_attack_span[e] & bit(sq))) return 0;
    // The knight table's middle-game value serves bishops too; an entry of zero or less gives
    // nothing.
    int P = pst[s][KNIGHT][sq].mid;
    if (P <= 0) return 0;
    // With an own pawn defending, the value is tripled, or only doubled when the enemy keeps a
    // knight or a bishop on the square's colour. Example: P = 12, defended, no rival piece, knight
    // divisor 2 gives 36 / 2 = 18.
    if (pawn_attacks[sq][e] & ei.pawns[s]) {
        const u64 same_colour = (DARK_SQUARES & bit(sq)) ? DARK_SQUARES : ~DARK_SQUARES;
        const bool rival = pieces_of(p, e, KNIGHT) || (pieces_of(p, e, BISHOP) & same_colour);
        P *= rival ? 2 : 3;
    }
    return P / divisor;
}

// Counts a piece only if it reaches the enemy king zone; it then adds the piece's ring hits, its
// weight and one attacker, in the packed form.
void count_zone_attack(eval_info& ei, int e, u64 attacks, int weight) {
    if (attacks & ei.king_zone[e])
        ei.king_attack[e] += popcount(attacks & ei.king_ring[e]) + weight * WEIGHT_UNIT + ATTACKER_UNIT;
}

// True for a piece on its relative seventh rank when enemy pawns share that rank or the enemy king
// stands on the relative eighth. The shifted RANK_1 is the mask of the piece's own rank.
bool on_seventh_with_targets(const position& p, int s, int sq) {
    const int e = s ^ 1;
    if (relative_rank(s, sq) != 6) return false;
    const u64 rank = RANK_1 << (8 * rank_of(sq));
    return (pieces_of(p, e, PAWN) & rank) || relative_rank(s, p.king_sq[e]) == 7;
}

}  // namespace

// Adds mobility, outpost, king-zone and line terms for side s and fills the by_* attack maps. The
// maps are ORed into, so they must start cleared, and by_pawns must already be set. eval_threats,
// eval_trapped_pieces and eval_king_safety read both sides' maps, so this runs for both colours
// before them.
void eval_pieces(eval_info& ei, int s, const position& p) {
    const int e = s ^ 1;
    const u64 occ = p.occ[2];
    // Mobility counts squares that enemy pawns do not attack and own pieces do not occupy.
    const u64 mobility_area = ~ei.by_pawns[e] & ~p.occ[s];
    // Once s holds no castling right, its king counts as a fixed blocker in the pawn-only reach A
    // below.
    const bool king_blocks = (p.castle & (s == WHITE ? 3 : 12)) == 0;
    const u64 blockers = p.pieces[PAWN] | (king_blocks ? bit(p.king_sq[s]) : 0);
    const u64 own_blockers = ei.pawns[s] | (king_blocks ? bit(p.king_sq[s]) : 0);
    const u64 enemy_queen = pieces_of(p, e, QUEEN), enemy_king = pieces_of(p, e, KING);
    // D gathers points for pawn-only lines that aim at the enemy queen, king or rooks; it is
    // weighted once at the end, 4 middle and 3 end per point.
    int D = 0;
    i32& mid = ei.mid[s];
    i32& end = ei.end[s];

    for (u64 b = pieces_of(p, s, KNIGHT); b;) {
        const int sq = pop_lsb(b);
        const u64 steps = knight_steps[sq];
        ei.by_knights[s] |= steps;
        if (ei.flags & FLAG_ONE_WING) end += 20;
        count_zone_attack(ei, e, steps, 2);
        const int m = popcount(steps & mobility_area);
        mid += 6 * m, end += 8 * m;
        mid += outpost_bonus(ei, p, s, sq, 2);
    }
    for (u64 b = pieces_of(p, s, BISHOP); b;) {
        const int sq = pop_lsb(b);
        // The x-ray map sees through queens of both colours, and this map is the one counted
        // toward the king zone.
        const u64 full = bishop_attacks(sq, occ), xray = bishop_attacks(sq, occ & ~p.pieces[QUEEN]);
        ei.by_bishops[s] |= full;
        ei.by_bishops_xray[s] |= xray;
        count_zone_attack(ei, e, xray, 2);
        const int m = popcount(full & mobility_area);
        mid += 3 * m, end += 3 * m;
        // A is the reach with only pawns (and the fixed king) as blockers, minus own pawn and king
        // squares, which measures how open the lines are. Fewer than three such squares costs 10
        // middle and 50 end.
        const u64 A = bishop_attacks(sq, blockers) & ~own_blockers;
        // When these open lines already touch the zone, the ring squares are counted a second
        // time.
        if (A & ei.king_zone[e]) ei.king_attack[e] += popcount(xray & ei.king_ring[e]);
        const int a = popcount(A);
        mid += 2 * a, end += 2 * a;
        if (A & (enemy_queen | enemy_king)) D += 6;
        if (A & pieces_of(p, e, ROOK)) D += 4;
        if (a < 3) mid -= 10, end -= 50;
        mid += outpost_bonus(ei, p, s, sq, 3);
    }
    for (u64 b = pieces_of(p, s, ROOK); b;) {
        const int sq = pop_lsb(b);
        const u64 full = rook_attacks(sq, occ);
        // Rooks see through rooks and queens, so doubled rooks both count toward the zone.
        const u64 xray = rook_attacks(sq, occ & ~(p.pieces[ROOK] | p.pieces[QUEEN]));
        ei.by_rooks[s] |= full;
        ei.by_rooks_xray[s] |= xray;
        count_zone_attack(ei, e, xray, 3);
        const int m = popcount(full & mobility_area);
        mid += m, end += 2 * m;
        const u64 A = rook_attacks(sq, blockers) & ~own_blockers;
        if (A & (enemy_queen | enemy_king)) D += 4;
        const int a = popcount(A);
        if (a < 3) mid -= 10, end -= 50;
        mid += 3 * a, end += 3 * a;
        if (A & ei.king_zone[e]) ei.king_attack[e] += popcount(xray & ei.king_ring[e]);
        if (on_seventh_with_targets(p, s, sq)) mid += 20, end += 40;
    }
    for (u64 b = pieces_of(p, s, QUEEN); b;) {
        const int sq = pop_lsb(b);
        const u64 full = queen_attacks(sq, occ);
        ei.by_queens[s] |= full;
        // The queen enters the zone count only through direct attacks, and a pawn of s already
        // hitting the ring adds one more attacker unit.
        if (full & ei.king_zone[e]) {
            count_zone_attack(ei, e, full, 5);
            if (ei.by_pawns[s] & ei.king_ring[e]) ei.king_attack[e] += ATTACKER_UNIT;
        }
        const int m = popcount(full & mobility_area);
        mid += m, end += 2 * m;
        const u64 A = queen_attacks(sq, blockers) & ~own_blockers;
        const int a = popcount(A);
        if (a < 3) mid -= 10, end -= 50;
        mid += a, end += 2 * a;
        if (A & ei.king_zone[e]) ei.king_attack[e] += popcount(full & ei.king_ring[e]);
        if (A & enemy_king) D += 2;
        if (on_seventh_with_targets(p, s, sq)) mid += 10, end += 20;
    }
    // ei.attacks[s] is complete only after this union, so the threat and king-safety terms must
    // wait until it exists for both sides.
    ei.by_king[s] = king_steps[p.king_sq[s]];
    ei.attacks[s] = ei.by_queens[s] | ei.by_rooks[s] | ei.by_knights[s] | ei.by_pawns[s] | ei.by_bishops[s] |
                    ei.by_king[s];
    mid += 4 * D, end += 3 * D;
}

// Scores enemy non-pawn pieces attacked by side s. Each attacker kind adds a fixed amount per
// target kind once, however many pieces it hits, and targets of equal or lower value count only
// when no enemy pawn covers them (u). The sum t is weighted 4 middle and 3 end.
void eval_threats(eval_info& ei, const position& p, int s) {
    const int e = s ^ 1;
    const u64 queens = pieces_of(p, e, QUEEN), rooks = pieces_of(p, e, ROOK);
    const u64 bishops = pieces_of(p, e, BISHOP), knights = pieces_of(p, e, KNIGHT);
    const u64 T = queens | rooks | bishops | knights;
    const u64 u = ~ei.by_pawns[e];
    int t = 0;
    const u64 bp = ei.by_pawns[s];
    t += (bp & queens ? 16 : 0) + (bp & rooks ? 12 : 0) + (bp & bishops ? 8 : 0) + (bp & knights ? 8 : 0);
    const u64 bn = ei.by_knights[s];
    t += (bn & queens ? 24 : 0) + (bn & rooks ? 9 : 0) + (bn & bishops & u ? 6 : 0);
    const u64 bb = ei.by_bishops[s];
    t += (bb & queens ? 12 : 0) + (bb & rooks ? 9 : 0) + (bb & knights & u ? 6 : 0);
    const u64 br = ei.by_rooks[s];
    t += (br & queens ? 8 : 0) + (br & bishops & u ? 4 : 0) + (br & knights & u ? 4 : 0);
    const u64 bq = ei.by_queens[s];
    t += (bq & rooks & u ? 3 : 0) + (bq & bishops & u ? 2 : 0) + (bq & knights & u ? 2 : 0);
    ei.mid[s] += 4 * t;
    ei.end[s] += 3 * t;
    // The hanging set holds attacked, undefended pieces, queens hit by rooks, rooks or queens hit
    // by minor pieces, and any piece hit by a pawn. Example: two such pieces with s to move give
    // index 3, so 108 in both phases.
    const u64 H = (T & ei.attacks[s] & ~ei.attacks[e]) | (queens & br) | ((rooks | queens) & (bn | bb)) | (T & bp);
    if (H) {
        int index = popcount(H) + (p.side == s ? 1 : 0);
        if (index > 8) index = 8;
        ei.mid[s] += hanging_bonus[index];
        ei.end[s] += hanging_bonus[index];
    }
}

// Looks only at pieces inside enemy_zone[s] and charges only the middle game.
void eval_trapped_pieces(eval_info& ei, int s, const position& p) {
    const int e = s ^ 1;
    const u64 occ = p.occ[2];
    for (int kind = KNIGHT; kind <= QUEEN; ++kind) {
        for (u64 b = pieces_of(p, s, kind) & enemy_zone[s]; b;) {
            const int sq = pop_lsb(b);
            u64 targets, defence, forbidden = 0;
            switch (kind) {
                case KNIGHT:
                    targets = knight_steps[sq];
                    defence = ei.by_queens[s] | ei.by_pawns[s] | ei.by_king[s] | ei.by_rooks[s] | ei.by_bishops[s];
                    break;
                case BISHOP:
                    targets = bishop_attacks(sq, occ);
                    defence = ei.by_queens[s] | ei.by_pawns[s] | ei.by_knights[s] | ei.by_king[s] | ei.by_rooks[s];
                    break;
                case ROOK:
                    targets = rook_attacks(sq, occ);
                    defence = ei.by_queens[s] | ei.by_pawns[s] | ei.by_knights[s] | ei.by_king[s] | ei.by_bishops[s];
                    forbidden = ei.by_knights[e] | ei.by_bishops[e];
                    break;
                default:
                    targets = queen_attacks(sq, occ);
                    defence = ei.by_rooks[s] | ei.by_knights[s] | ei.by_pawns[s] | ei.by_bishops[s] | ei.by_king[s];
                    forbidden = ei.by_knights[e] | ei.by_bishops[e] | ei.by_rooks[e];
                    break;
            }
            // A safe square must be free of enemy men, of enemy pawn attacks and of the lower
            // enemy pieces in forbidden. It must also be unattacked, or covered by an own piece of
            // another kind, since defence leaves out the piece's own kind.
            const u64 safe = targets & ~p.occ[e] & ~ei.by_pawns[e] & ~forbidden & (~ei.attacks[e] | defence);
            // Any safe retreat into the home half means the piece is not trapped.
            if (safe & home_half[s]) continue;
            const int n = popcount(safe);
            const int penalty = trapped_penalty[n < 4 ? n : 4];
            if (kind == KNIGHT || kind == BISHOP) {
                // A minor piece pays half when it is defended or stands on rank index 3 or 4. A
                // rook always pays half; a queen pays half, and only when it is more than two
                // squares from the enemy king.
                const bool eased = (ei.attacks[s] & bit(sq)) || rank_of(sq) == 3 || rank_of(sq) == 4;
                ei.mid[s] -= eased ? penalty / 2 : penalty;
            } else if (kind == ROOK) {
                ei.mid[s] -= penalty / 2;
            } else if (distance(sq, p.king_sq[e]) > 2) {
                ei.mid[s] -= penalty / 2;
            }
        }
    }
}

namespace {

// Takes the better castled shelter among those whose right is still held and whose listed squares
// the opponent does not attack. When that beats the current shelter, the two are averaged.
// Example: current 10 and best castled 30 give 20.
int shelter(const eval_info& ei, int k, const position& p) {
    const int a = k ^ 1;
    int S = ei.pawn->shelter[k];
    const bool white = k == WHITE;
    int C = 0, C2 = 0;
    if ((p.castle & (white ? 1 : 4)) && !(ei.attacks[a] & (white ? bit(5) | bit(6) : bit(61) | bit(62))))
        C = ei.pawn->shelter_short[k];
    if ((p.castle & (white ? 2 : 8)) && !(ei.attacks[a] & (white ? bit(2) | bit(3) : bit(58) | bit(59))))
        C2 = ei.pawn->shelter_long[k];
    if (C2 > C) C = C2;
    if (S < C) S = C / 2 + S / 2;
    return S;
}

}  // namespace

void eval_king_safety(eval_info& ei, int k, const position& p) {
    const int a = k ^ 1;
    const int q = p.king_sq[k];
    const i32 A = ei.king_attack[k];
    // G grows with the attack and scales the shelter term. Example with no attack: G = 17, shelter
    // 6 gives h = 102, capped to 94, so the term is (94 - 153) / 2 = -29.
    const int G = attacker_count(A) + ring_count(A) + 17;
    int h = shelter(ei, k, p) * G;
    if (h > 5 * G) h -= (h - 5 * G) / 2;
    ei.mid[k] += (h - 9 * G) / 2;
    if (attacker_count(A) < 2 || ring_count(A) == 0) return;

    // Own cover counts every piece except the king.
    const u64 defended = ei.by_pawns[k] | ei.by_knights[k] | ei.by_bishops[k] | ei.by_rooks[k] | ei.by_queens[k];
    const u64 ring = king_steps[q];
    int I = attacker_count(A) * attack_weight(A) / 2 + popcount(ring & ei.attacks[a] & ~defended) +
            king_danger[k][q] + ring_count(A);
    const bool a_to_move = p.side == a;
    const u64 support = ei.by_king[a] | ei.by_rooks_xray[a] | ei.by_bishops_xray[a] | ei.by_knights[a] | ei.by_pawns[a];
    // Contact queen checks: an enemy queen on a ring square that no defender covers but another
    // attacker supports. If every free ring square is covered by that support or by the queen from
    // there, the position scores as mate (-10000 in both phases) with the attacker to move, and
    // otherwise adds 10 danger.
    for (u64 contact = ring & ei.by_queens[a] & ~defended & support; contact;) {
        const int x = pop_lsb(contact);
        I += a_to_move ? 6 : 3;
        const u64 escapes = ring & ~p.occ[k];
        if ((escapes & ~(support | queen_attacks(x, p.occ[2]))) == 0) {
            if (a_to_move) ei.mid[k] -= 10000, ei.end[k] -= 10000;
            else I += 10;
        }
    }
    // Safe checking squares are those k's side does not attack and the attacker does not occupy.
    // Queens score 2 per square; x-ray rooks, x-ray bishops and knights score 1; each non-pawn
    // discovered-check candidate scores 3.
    const u64 safe = ~ei.attacks[k] & ~p.occ[a];
    const u64 rook_lines = rook_attacks(q, p.occ[2]) & safe, bishop_lines = bishop_attacks(q, p.occ[2]) & safe;
    I += 2 * popcount((rook_lines | bishop_lines) & ei.by_queens[a]);
    I += popcount(rook_lines & ei.by_rooks_xray[a]) + popcount(bishop_lines & ei.by_bishops_xray[a]);
    I += popcount(knight_steps[q] & safe & ei.by_knights[a]);
    I += 3 * popcount(discovered_check_candidates(a, p) & ~p.pieces[PAWN]);
    // The penalty grows quadratically: I = 10 costs 18 and I = 20 costs 76.
    ei.mid[k] -= I * (I - 1) / 5;
}

}  // namespace ostrevan
