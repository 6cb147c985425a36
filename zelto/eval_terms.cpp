// The evaluation terms: pawn structure, passed pawns, king shelter and safety,
// fixed patterns and the piece term. Tables are indexed by the side's own view
// of the square (row 0 is the side's eighth rank).
#include "eval.h"

namespace zelto {

namespace {

// Square in the side's own view: rank 8 on row 0.
inline int rel(int side, int sq) { return side == WHITE ? sq ^ 56 : sq; }
// Rank 1..8 in the side's own view.
inline int relRank(int side, int sq) { return side == WHITE ? rankOf(sq) + 1 : 8 - rankOf(sq); }

// Mixes a midgame and an endgame value by the phase m, where 32 gives the pure midgame value and 0
// the pure endgame value; e.g. mg=40, eg=80, m=16 gives 40*16/32 + 80*16/32 = 20 + 40 = 60.
inline int blend(int mg, int eg, int m) { return mg * m / 32 + eg * (32 - m) / 32; }

// Read through rel(), so the top row is the side's eighth rank and the bottom row its first; both
// of those rows are zero because no pawn stands there.
const int pawnMg[64] = {
    0, 0, 0, 0, 0, 0, 0, 0,
    -12, 4, 20, 24, 24, 20, 4, -12,
    -12, 4, 20, 24, 24, 20, 4, -12,
    -12, 4, 18, 24, 24, 18, 4, -12,
    -12, 0, 12, 24, 24, 12, 0, -12,
    -12, -4, 7, 20, 20, 7, -4, -12,
    -12, -4, 0, 12, 12, 0, -4, -12,
    0, 0, 0, 0, 0, 0, 0, 0};
const int pawnEg[64] = {
    0, 0, 0, 0, 0, 0, 0, 0,
    24, 20, 14, 5, 5, 14, 20, 24,
    24, 20, 14, 4, 4, 14, 20, 24,
    16, 12, 8, 3, 3, 8, 12, 16,
    8, 8, 2, 2, 2, 2, 8, 8,
    4, 4, 0, 1, 1, 0, 4, 4,
    4, 4, 0, 0, 0, 0, 4, 4,
    0, 0, 0, 0, 0, 0, 0, 0};
// By rank 1..8 (index 0 unused).
const int passedMgBase[9] = {0, 0, 0, 0, 4, 20, 60, 90, 0};
// The passed tables are indexed by relRank(); the mg and eg base values are added whole in
// pawnStructure, and a candidate pawn gets three quarters of passedMgBase in both phases.
const int passedEgBase[9] = {0, 0, 8, 8, 20, 40, 72, 120, 0};
// Multipliers over 64 applied in passedPawns to the per-pawn score; e.g. a rank-7 pawn with c=40
// adds 64*40/64 = 40 midgame.
const int passedScaleMg[9] = {0, 0, 0, 0, 16, 32, 48, 64, 0};
const int passedScaleEg[9] = {0, 0, 20, 20, 40, 64, 72, 96, 0};

// Grows toward the side's far ranks. kingSafety subtracts it from the shelter, and pieces() adds
// four times the enemy king's value to the attack total, so an advanced king is costed in both
// places.
const int kingMg[64] = {
    10, 10, 10, 10, 10, 10, 10, 10,
    10, 10, 10, 10, 10, 10, 10, 10,
    10, 10, 10, 10, 10, 10, 10, 10,
    8, 8, 9, 10, 10, 9, 8, 8,
    6, 6, 7, 8, 8, 7, 6, 6,
    4, 4, 5, 6, 6, 5, 4, 4,
    2, 1, 2, 4, 4, 2, 1, 2,
    1, 0, 2, 3, 3, 2, 0, 1};
// King centralisation, used only in the low-material branch of kingSafety and scaled there by
// kingActivity.
const int kingEg[64] = {
    -28, -24, -22, -20, -20, -22, -24, -28,
    -18, -8, -2, 2, 2, -2, -8, -18,
    -6, 2, 16, 24, 24, 16, 2, -6,
    -4, 16, 24, 40, 40, 24, 16, -4,
    -4, 8, 20, 32, 32, 20, 8, -4,
    -6, 2, 8, 12, 12, 8, 2, -6,
    -18, -8, -2, 2, 2, -2, -8, -18,
    -28, -24, -22, -20, -20, -22, -24, -28};
// Indexed by the opponent's material, which is at most 15 where it is used; 32 gives kingEg full
// weight, and e.g. material 12 halves it (16/32).
const int kingActivity[16] = {32, 32, 32, 32, 32, 32, 32, 32, 32, 32, 24, 24, 16, 16, 12, 8};

const int knightMg[64] = {
    -64, -32, -32, -32, -32, -32, -32, -64,
    -32, -20, -12, -8, -8, -12, -20, -32,
    -24, 12, 20, 28, 28, 20, 12, -24,
    -8, -4, 16, 24, 24, 16, -4, -8,
    -16, 8, 10, 20, 20, 10, 8, -16,
    -24, -16, -4, 8, 8, -4, -16, -24,
    -28, -24, -18, -12, -12, -18, -24, -28,
    -64, -32, -44, -32, -32, -44, -32, -64};
const int knightEg[64] = {
    -64, -52, -44, -32, -32, -44, -52, -64,
    -40, -32, -28, -24, -24, -28, -32, -40,
    -32, -12, 4, 12, 12, 4, -12, -32,
    -8, 4, 16, 16, 16, 16, 4, -8,
    -12, 4, 16, 16, 16, 16, 4, -12,
    -40, -12, -4, 8, 8, -4, -12, -40,
    -56, -32, -28, -24, -24, -28, -32, -56,
    -64, -52, -44, -32, -32, -44, -52, -64};
const int bishopMg[64] = {
    0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 2, 2, 0, 0, 0,
    0, 0, 2, 4, 4, 2, 0, 0,
    0, 0, 2, 4, 4, 2, 0, 0,
    0, 0, 2, 1, 1, 2, 0, 0,
    0, 1, 0, 0, 0, 0, 1, 0,
    -12, -12, -12, -12, -12, -12, -12, -12};
const int queenEg[64] = {
    -2, 0, 1, 2, 2, 1, 0, -2,
    0, 1, 2, 3, 3, 2, 1, 0,
    1, 2, 3, 4, 4, 3, 2, 1,
    1, 2, 5, 6, 6, 5, 2, 1,
    1, 2, 5, 6, 6, 5, 2, 1,
    1, 2, 3, 4, 4, 3, 2, 1,
    0, 1, 2, 3, 3, 2, 1, 0,
    -2, 0, 1, 2, 2, 1, 0, -2};

// Mobility tables are indexed by the count of reachable squares: a knight has at most 8, so there
// are 9 entries. Bishop and rook counts are capped at 15 and queen counts at 31 by cap() in
// pieces().
const int knightMobMg[9] = {-32, -20, -12, -8, -4, -2, 0, 2, 4};
const int knightMobEg[9] = {-75, -50, -40, -30, -20, -10, -5, 0, 5};
const int bishopMobMg[16] = {-32, -24, -18, -12, -6, -2, 2, 5, 8, 11, 14, 16, 18, 20, 21, 22};
const int bishopMobEg[16] = {-84, -68, -54, -40, -26, -12, -4, 2, 8, 12, 16, 18, 20, 22, 23, 24};
const int rookMobMg[16] = {-20, -16, -12, -8, -4, 0, 4, 8, 12, 16, 20, 24, 28, 32, 32, 32};
const int rookMobEg[16] = {-64, -48, -40, -36, -32, -24, -16, -8, 0, 4, 8, 10, 12, 14, 14, 14};
const int queenMobMg[32] = {-32, -24, -16, -8, 0, 4, 6, 8, 10, 12, 13, 14, 15, 16, 16, 16,
                            17, 17, 17, 18, 18, 18, 19, 19, 19, 19, 20, 20, 20, 20, 20, 20};
const int queenMobEg[32] = {-50, -40, -30, -20, -12, -6, -2, 2, 4, 6, 8, 10, 12, 14, 16, 18,
                            20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35};

// Union of the files left and right of the square; an a- or h-file square gets only one file.
inline Bitboard neighbourFiles(int sq) {
    const int f = fileOf(sq);
    return (f > 0 ? fileMask[f - 1] : 0) | (f < 7 ? fileMask[f + 1] : 0);
}
// Ranks from the square's rank back to the side's first rank.
inline Bitboard ranksBehindInclusive(int side, int sq) {
    // For White, the shift keeps the low 8*(rank+1) bits; e.g. rank index 3 shifts by 32, leaving
    // ranks 1 to 4. For Black, it keeps the square's rank and every rank above it.
    return side == WHITE ? (~0ULL >> (56 - 8 * rankOf(sq))) : (~0ULL << (8 * rankOf(sq)));
}
inline int cap(int n, int max) { return n > max ? max : n; }

}  // namespace

// Scores one side's pawns into the entry's mg and eg fields and ORs each passed pawn into
// entry.passed. That field is only ever added to here, so the caller must clear it before scoring
// the first side.
void Eval::pawnStructure(int s, PawnHash::Entry& entry) const {
    const Board& b = *board_;
    const int o = s ^ 1;
    const Bitboard own = b.sides[s].pieces[PAWN], opp = b.sides[o].pieces[PAWN];
    int mg = 0, eg = 0;
    for (Bitboard bb = own; bb;) {
        const int p = popLowest(bb);
        const int r = rel(s, p), R = relRank(s, p);
        mg += pawnMg[r];
        eg += pawnEg[r];
        // The span is taken toward the side's own back rank, so only a pawn with a friend behind
        // it on the file is hit. A pair of doubled pawns therefore costs 8/24 once, charged to the
        // front pawn.
        const bool doubled = (forwardSpan[o][p] & own & ~squareMask[p]) != 0;
        if (doubled) {
            mg -= 8;
            eg -= 24;
        }
        // Enemy pawns in the passed mask stop the pawn from being passed; with none, the else
        // branch scores it as passed.
        const Bitboard ahead = passedMask[s][p] & opp;
        if (ahead) {
            const bool blockedFile = (forwardSpan[s][p] & opp & ~squareMask[p]) != 0;
            // Candidate: a friendly pawn on one of the eight neighbouring squares, no enemy pawn
            // ahead on the file, the fourth rank or beyond, not doubled, and exactly one enemy
            // pawn in the way. E.g. at R=5 the bonus is 20*3/4 = 15 in both phases.
            if ((kingAttacks[p] & own) && !blockedFile && R >= 4 && !doubled && popCount(ahead) == 1) {
                const int bonus = passedMgBase[R] * 3 / 4;
                mg += bonus;
                eg += bonus;
            }
            // No own pawn guards this pawn, and none stands on a neighbouring file level with or
            // behind it, so it can never be supported. The extra penalty applies when the file
            // ahead holds no enemy pawn.
            if (!(pawnAttacks[o][p] & own) && !(neighbourFiles(p) & ranksBehindInclusive(s, p) & own)) {
                mg -= 8;
                eg -= 8;
                if (!blockedFile) {
                    mg -= 12;
                    eg -= 8;
                }
                const int front = p + pawnPush[s];
                // pawnAttacks[s][front] holds the squares from which an enemy pawn hits the stop
                // square, so the advance is covered. Otherwise the pawn at least earns a little
                // for guarding a pawn of its own.
                if (pawnAttacks[s][front] & opp) {
                    mg -= 8;
                    eg -= 8;
                } else if (pawnAttacks[s][p] & own) {
                    mg += 4;
                    eg += 4;
                }
            }
        } else {
            // A passed pawn receives the full rank bonus in both phases.
            mg += passedMgBase[R];
            eg += passedEgBase[R];
            entry.passed |= squareMask[p];
        }
    }
    if (s == WHITE) {
        entry.whiteMg = static_cast<i16>(mg);
        entry.whiteEg = static_cast<i16>(eg);
    } else {
        entry.blackMg = static_cast<i16>(mg);
        entry.blackEg = static_cast<i16>(eg);
    }
}

// Scores a pawn shield for a king on square k, which may be a square the king does not stand on.
// It starts at -16. An own pawn straight ahead is worth 6/4/3/2 by distance, one on the edge-side
// file 6/5/3/2, and one on the centre-side file 3/2/1. Each storming enemy pawn costs 1. E.g. a
// king on g1 with pawns on f2, g2 and h2 scores -16+3+6+6 = -1, the highest result possible.
int Eval::kingShelter(int s, int k) const {
    const Board& b = *board_;
    const int o = s ^ 1;
    const Bitboard own = b.sides[s].pieces[PAWN], opp = b.sides[o].pieces[PAWN];
    int v = -16;
    // Storm pawns are counted only on ranks 2 to 5 for White and ranks 4 to 7 for Black.
    const Bitboard limit = s == WHITE ? (rankMask[1] | rankMask[2] | rankMask[3] | rankMask[4])
                                      : (rankMask[3] | rankMask[4] | rankMask[5] | rankMask[6]);
    const Bitboard files = fileMaskOf[k] | neighbourFiles(k);
    // Ranks strictly in front of the king; none when the king is already on the far rank.
    const Bitboard aheadRanks = s == WHITE ? (rankOf(k) < 7 ? ~0ULL << (8 * (rankOf(k) + 1)) : 0)
                                           : (rankOf(k) > 0 ? ~0ULL >> (64 - 8 * rankOf(k)) : 0);
    for (Bitboard storm = opp & files & aheadRanks & limit; storm;) {
        const int sq = popLowest(storm);
        --v;
        const int front = sq + pawnPush[o];
        // The storm point is handed back when the enemy pawn is blocked head-on by an own pawn and
        // cannot capture any own pawn.
        if (!(pawnAttacks[o][sq] & own) && front >= 0 && front < 64 && (own & squareMask[front])) ++v;
    }
    auto ownAhead = [&](int file, int steps) {
        const int r = rankOf(k) + (s == WHITE ? steps : -steps);
        return r >= 0 && r < 8 && (own & squareMask[r * 8 + file]);
    };
    const int f = fileOf(k);
    // The centre-side neighbour is to the right for a king on files a to d and to the left
    // otherwise. The edge-side file falls off the board for a king on a or h, which the range
    // check below skips.
    const int centre = f <= 3 ? f + 1 : f - 1;
    const int edge = f <= 3 ? f - 1 : f + 1;
    if (ownAhead(centre, 1)) v += 3;
    else if (ownAhead(centre, 2)) v += 2;
    else if (ownAhead(centre, 3)) v += 1;
    if (ownAhead(f, 1)) v += 6;
    else if (ownAhead(f, 2)) v += 4;
    else if (ownAhead(f, 3)) v += 3;
    else if (ownAhead(f, 4)) v += 2;
    if (edge >= 0 && edge <= 7) {
        if (ownAhead(edge, 1)) v += 6;
        else if (ownAhead(edge, 2)) v += 5;
        else if (ownAhead(edge, 3)) v += 3;
        else if (ownAhead(edge, 4)) v += 2;
    }
    return v;
}

// The result is meant to be added for side s. Above 15 units of opponent material it scores the
// shelter from the pawn entry, weighted by d; at or below that it scores king activity against
// loose enemy pawns. shelter_[s] is reset on each call and read later by pieces(), so kingSafety
// for a side must run before pieces() for the opponent.
int Eval::kingSafety(int s) {
    const Board& b = *board_;
    const int o = s ^ 1;
    const int k = b.sides[s].kingSquare;
    const int m = materialOf(b.sides[o].material);
    const int q = queensOf(b.sides[o].material);
    shelter_[s] = 0;
    if (m > 15) {
        // The enemy queen counts heavily: m=20 with a queen gives d=20, while m=20 without one
        // gives d=4, which returns 0. A queenless opponent needs m of at least 26 for any shelter
        // term.
        const int d = m + 16 * q - 16;
        if (d <= 9) return 0;
        const i8* cached = s == WHITE ? current_->whiteShelter : current_->blackShelter;
        const int f = fileOf(k);
        int shelter;
        // Shelters cached for the b, e and g back-rank squares are used for the a/b, e and g/h
        // files. Kings on c, d or f are scored live on their back-rank square, whatever rank the
        // king stands on.
        if (f <= 1) shelter = cached[0];
        else if (f == 4) shelter = cached[1];
        else if (f >= 6) shelter = cached[2];
        else shelter = kingShelter(s, (s == WHITE ? 0 : 56) + f);
        const int base = shelter - kingMg[rel(s, k)];
        shelter_[s] = base;
        int qside = base, kside = base;
        // While a castling right remains, each wing takes the better of staying put or the shelter
        // after castling, minus a fixed cost and plus the empty squares between king and rook.
        // Both wings are summed, so with no rights the base counts twice; e.g. base -5 and d=20
        // give 20*4*(-10)/32 = -25.
        if ((b.castling & (4 << s)) && fileOf(k) >= 3) {
            int empties = 0;
            for (int i = 1; i <= 3; ++i) empties += b.mailbox[k - i] == 0;
            const int alt = kingShelter(s, k - 2) - 3 + empties;
            if (alt > qside) qside = alt;
        }
        if ((b.castling & (1 << s)) && fileOf(k) <= 5) {
            const int empties = (b.mailbox[k + 1] == 0) + (b.mailbox[k + 2] == 0);
            const int alt = cached[2] - 2 + empties;
            if (alt > kside) kside = alt;
        }
        return (d * 4 * (qside + kside)) / 32;
    }
    const Bitboard opp = b.sides[o].pieces[PAWN];
    const Bitboard oppCover = pawnAttackSet(o, opp);
    // Enemy pawns that no enemy pawn guards.
    const Bitboard loose = opp & ~oppCover;
    const Bitboard near = opp & kingAttacks[k];
    // Loose pawns touching the king count 12 each; the loose pawns in each of the next two rings
    // built with grow() count 8 and then 4.
    int a = 12 * popCount(loose & near);
    const Bitboard z = grow(near & loose);
    a += 8 * popCount(z & loose);
    const Bitboard z2 = grow(z & ~oppCover);
    a += 4 * popCount(z2 & loose);
    // E.g. with m=12, kingActivity gives 16, so the sum is halved.
    return (a + kingEg[rel(s, k)]) * kingActivity[m] / 32;
}

// Fixed piece-placement penalties, returned from White's view. at() compares the whole mailbox
// code, with the colour bit 8<<colour ORed onto the type, and sq() writes coordinates from White's
// side, so for White sq(0,7) is a8.
int Eval::patterns() const {
    const Board& b = *board_;
    auto at = [&](int sq, int colour, int type) { return b.mailbox[sq] == ((8 << colour) | type); };
    auto fileHas = [&](int colour, int file) { return (b.sides[colour].pieces[PAWN] & fileMask[file]) != 0; };
    int total = 0;
    for (int s = 0; s < 2; ++s) {
        const int o = s ^ 1;
        const int flip = s == WHITE ? 0 : 56;  // mirror ranks for Black
        auto sq = [&](int file, int rank) { return (rank * 8 + file) ^ flip; };
        int v = 0;
        // Trapped knights in the far corners.
        if (at(sq(0, 7), s, KNIGHT) && at(sq(2, 6), o, PAWN)) v -= 250;
        if (at(sq(7, 7), s, KNIGHT) && at(sq(5, 6), o, PAWN)) v -= 250;
        if (at(sq(1, 7), s, KNIGHT) && at(sq(1, 6), o, PAWN)) v -= 250;
        if (at(sq(6, 7), s, KNIGHT) && at(sq(6, 6), o, PAWN)) v -= 250;
        // Bishops trapped behind a pawn.
        if (at(sq(0, 6), s, BISHOP) && at(sq(1, 5), o, PAWN)) v -= 150;
        if (at(sq(0, 5), s, BISHOP) && at(sq(1, 4), o, PAWN)) v -= 150;
        if (at(sq(7, 6), s, BISHOP) && at(sq(6, 5), o, PAWN)) v -= 150;
        if (at(sq(7, 5), s, BISHOP) && at(sq(6, 4), o, PAWN)) v -= 150;
        // Bishops blocked by their own centre pawns.
        if (at(sq(2, 0), s, BISHOP) && at(sq(3, 1), s, PAWN) && b.mailbox[sq(3, 2)]) v -= 35;
        if (at(sq(5, 0), s, BISHOP) && at(sq(4, 1), s, PAWN) && b.mailbox[sq(4, 2)]) v -= 35;
        // Rooks shut in by their own king.
        if (at(sq(1, 0), s, KING) || at(sq(2, 0), s, KING)) {
            // With the king on b1 or c1, a rook on a1 or a2 is costed only while an own pawn
            // remains on the a-file; a b1 rook is costed only while one remains on the b-file.
            if ((at(sq(0, 0), s, ROOK) || at(sq(0, 1), s, ROOK)) && fileHas(s, 0)) v -= 25;
            else if (at(sq(1, 0), s, ROOK) && fileHas(s, 1)) v -= 25;
        }
        if (at(sq(5, 0), s, KING) || at(sq(6, 0), s, KING)) {
            if ((at(sq(7, 0), s, ROOK) || at(sq(7, 1), s, ROOK)) && fileHas(s, 7)) v -= 25;
            else if (at(sq(6, 0), s, ROOK) && fileHas(s, 6)) v -= 25;
        }
        total += s == WHITE ? v : -v;
    }
    return total;
}

// Piece-square, mobility and attack terms for side s, blended by the opponent's material. Mobility
// and attacks ignore squares covered by enemy pawns other than those in kingBlockers[o]. In attack
// mode each piece reaching the enemy king zone adds to weight and attackers, and these feed a
// quadratic bonus.
int Eval::pieces(int s) const {
    const Board& b = *board_;
    const int o = s ^ 1;
    const Board::Side& me = b.sides[s];
    const Board::Side& them = b.sides[o];
    const bool attackMode = materialOf(me.material) > 12;
    const int ok = them.kingSquare;
    int zf = fileOf(ok), zr = rankOf(ok);
    // Clamping the king square to files b to g and ranks 2 to 7 keeps the 3x3 zone wholly on the
    // board; e.g. a king on h8 gets the zone centred on g7.
    zf = zf < 1 ? 1 : zf > 6 ? 6 : zf;
    zr = zr < 1 ? 1 : zr > 6 ? 6 : zr;
    const int zc = zr * 8 + zf;
    const Bitboard zone = kingAttacks[zc] | squareMask[zc];
    const Bitboard P = pawnAttackSet(o, them.pieces[PAWN] & ~b.kingBlockers[o]);
    const Bitboard own = me.pieces[0];
    const Bitboard enemy = them.pieces[0];
    int extra = 0;
    for (Bitboard bb = me.pieces[PAWN]; bb;) {
        const int p = popLowest(bb);
        // Codes hold the colour bit at 8 or 16, so f>>4 is 1 for Black and 0 for White. Each own
        // pawn blocked by an enemy knight or bishop costs 8.
        const PieceCode f = b.mailbox[p + pawnPush[s]];
        if ((f >> 4) == o && ((f & 7) == KNIGHT || (f & 7) == BISHOP)) extra -= 8;
    }
    int mg = 0, eg = 0, weight = 0, attackers = 0;
    for (Bitboard bb = me.pieces[KNIGHT]; bb;) {
        const int sq = popLowest(bb);
        mg += knightMg[rel(s, sq)];
        eg += knightEg[rel(s, sq)];
        const Bitboard A = knightAttacks[sq];
        if (attackMode) {
            const int hits = popCount(A & zone & ~P);
            if (hits) {
                ++attackers;
                weight += 3 * hits;
            }
        }
        const int n = popCount(A & ~P & ~own);
        mg += knightMobMg[n];
        eg += knightMobEg[n];
        eg += 20 * popCount(A & enemy & ~P);
    }
    for (Bitboard bb = me.pieces[BISHOP]; bb;) {
        const int sq = popLowest(bb);
        // The bishop sees through enemy rooks and queens, so it scores pressure behind them. Its
        // mobility also counts squares held by its own pieces.
        const Bitboard A = bishopAttacks(sq, b.occupied & ~(them.pieces[ROOK] | them.pieces[QUEEN])) & ~P;
        mg += bishopMg[rel(s, sq)];
        if (attackMode) {
            const int hits = popCount(A & zone);
            if (hits) {
                ++attackers;
                // The extra 3 applies when no enemy bishop lies on the attack lines.
                weight += 3 * hits + ((A & them.pieces[BISHOP]) ? 0 : 3);
            }
        }
        const int n = cap(popCount(A), 15);
        mg += bishopMobMg[n];
        eg += bishopMobEg[n];
        eg += 32 * popCount(A & enemy);
        // The rank check keeps sq+pawnPush on the board. The bonus applies when an own pawn stands
        // directly in front of the bishop.
        if (rankOf(sq) != 0 && rankOf(sq) != 7 && (me.pieces[PAWN] & squareMask[sq + pawnPush[s]])) extra += 4;
    }
    const Bitboard oppSeventh = seventhRank[s];
    // A rook or queen on the seventh is rewarded only when enemy pawns stand on that rank or the
    // enemy king sits on its back rank.
    const bool seventhTarget = (them.pieces[PAWN] & oppSeventh) || (eighthRank[s] & squareMask[ok]);
    for (Bitboard bb = me.pieces[ROOK]; bb;) {
        const int sq = popLowest(bb);
        const Bitboard A =
            rookAttacks(sq, b.occupied & ~(me.pieces[ROOK] | me.pieces[QUEEN] | them.pieces[QUEEN])) & ~P;
        if (attackMode) {
            const int hits = popCount(A & zone);
            if (hits) {
                ++attackers;
                weight += 1 + 4 * hits + ((A & them.pieces[ROOK]) ? 0 : 4);
            }
        }
        const int n = cap(popCount(A & ~own), 15);
        mg += rookMobMg[n];
        eg += rookMobEg[n];
        eg += 20 * popCount(A & ~own & enemy);
        if (!(me.pieces[PAWN] & fileMaskOf[sq])) {
            // On a file without own pawns: 12 when it is open, 4 when it is half-open. The extra 8
            // follows when no enemy pawn on that file is guarded by another enemy pawn, which
            // includes the fully open file.
            mg += (them.pieces[PAWN] & fileMaskOf[sq]) ? 4 : 12;
            if (!(them.pieces[PAWN] & fileMaskOf[sq] & pawnAttackSet(o, them.pieces[PAWN]))) extra += 8;
        }
        if ((squareMask[sq] & oppSeventh) && seventhTarget) extra += 20;
    }
    for (Bitboard bb = me.pieces[QUEEN]; bb;) {
        const int sq = popLowest(bb);
        const Bitboard occ = b.occupied & ~me.pieces[ROOK];
        const Bitboard A = (bishopAttacks(sq, occ) | rookAttacks(sq, occ)) & ~P;
        eg += queenEg[rel(s, sq)];
        if (attackMode) {
            const int hits = popCount(A & zone);
            if (hits) {
                ++attackers;
                weight += 4 + 4 * hits + ((A & (them.pieces[QUEEN] | them.pieces[ROOK])) ? 0 : 4);
            }
        }
        const int n = cap(popCount(A & ~own), 31);
        mg += queenMobMg[n];
        eg += queenMobEg[n];
        eg += 8 * popCount(A & ~own & enemy);
        if ((squareMask[sq] & oppSeventh) && seventhTarget) extra += 12;
    }
    int result = blend(mg, eg, materialOf(them.material)) + extra;
    if (attackMode) {
        const int pawnHits = popCount(pawnAttackSet(s, me.pieces[PAWN]) & zone);
        int pw = 0;
        if (pawnHits) {
            ++attackers;
            pw = pawnHits == 1 ? 2 : 4;
        }
        // Attack total: enemy king placement, minus that king's shelter from kingSafety, plus
        // piece weights, the pawn weight, 8 per attacker and 4 on the move. E.g. t=100 gives w=25,
        // and 25*25*6/64 = 58.
        const int t = 4 * kingMg[rel(o, ok)] - shelter_[o] + 2 * weight + pw + 8 * attackers +
                      (b.sideToMove == s ? 4 : 0);
        const int w = t / 4 > 0 ? t / 4 : 0;
        result += (w * w * 6) / 64;
    }
    return result;
}

// Adds to mg and eg for each pawn in passed_[s]. Each pawn gets a score c from the enemy pieces,
// support and the path ahead; in the endgame, king distances to the stop squares are added. Both
// are then scaled by the rank tables.
void Eval::passedPawns(int s, int& mg, int& eg) const {
    const Board& b = *board_;
    const int o = s ^ 1;
    const Board::Side& me = b.sides[s];
    const Board::Side& them = b.sides[o];
    const MaterialSignature om = them.material;
    const bool minorOnly = !bishopsOf(om) && !queensOf(om) && (knightsOf(om) || rooksOf(om));
    for (Bitboard bb = passed_[s]; bb;) {
        const int p = popLowest(bb);
        const int R = relRank(s, p);
        const int f = p + pawnPush[s];
        // On the seventh rank, one step ahead is already the queening square, so f2 stays on f
        // rather than leaving the board.
        const int f2 = (R >= 7) ? f : f + pawnPush[s];
        int base;
        // The first matching test wins: any enemy bishop gives 0, rook plus knight gives 0, a rook
        // or a knight alone gives 8, and otherwise 16.
        if (bishopsOf(om)) base = 0;
        else if (rooksOf(om) && knightsOf(om)) base = 0;
        else if (rooksOf(om) || knightsOf(om)) base = 8;
        else base = 16;
        if (pawnAttacks[o][p] & me.pieces[PAWN]) {
            base += 4;
            if (minorOnly) base += 8;
        }
        // Squares directly left and right on the same rank. Masking FILE_A after a left shift and
        // FILE_H after a right shift drops bits that wrapped around to the other edge.
        const Bitboard beside = ((squareMask[p] << 1) & ~FILE_A) | ((squareMask[p] >> 1) & ~FILE_H);
        const bool hasNeighbour = (beside & me.pieces[PAWN]) != 0;
        if (!hasNeighbour) {
            if (!(them.pieces[0] & squareMask[f])) {
                // A lone pawn gains 8 when its stop square is empty and the push does not lose
                // material by SEE. It loses 12 when an enemy piece stands there.
                if (!b.mailbox[f] && b.see(makeMoveCode(p, f)) >= 0) base += 8;
            } else {
                base -= 12;
            }
        } else {
            base += 32;
            if (minorOnly) base += 8;
        }
        const Bitboard aheadOnFile = forwardSpan[s][p] & ~squareMask[p];
        const Bitboard behindOnFile = forwardSpan[o][p] & ~squareMask[p];
        int c = base + ((aheadOnFile & them.pieces[0]) ? 0 : 8);
        if (!hasNeighbour && (aheadOnFile & me.pieces[ROOK])) c -= 8;
        mg += passedScaleMg[R] * c / 64;
        const int dOpp = distance(them.kingSquare, f);
        const int dOwn = distance(me.kingSquare, f2);
        // Each step of the enemy king from the stop square beyond 2 adds 16, and each step of the
        // own king to f2 below 4 adds 8. E.g. dOpp=5, dOwn=1 and c=16 give 48+24+16 = 88, and at
        // R=6 that adds 72*88/64 = 99.
        const int e = 16 * (dOpp - 2) + 8 * (4 - dOwn) + c - ((behindOnFile & them.pieces[ROOK]) ? 8 : 0) +
                      ((behindOnFile & (me.pieces[ROOK] | me.pieces[QUEEN])) ? 8 : 0) + (queensOf(me.material) ? 8 : 0);
        eg += passedScaleEg[R] * e / 64;
    }
}

}  // namespace zelto
