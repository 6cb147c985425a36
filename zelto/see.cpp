// Static exchange, the mate-in-one pattern test and the threat estimate: they
// read the board and the attack tables and never make a move.
#include "board.h"

namespace zelto {

namespace {

// Values of the pieces taking part in an exchange.
constexpr int captureValue[8] = {0, 1, 3, 3, 5, 10, 100, 0};

// The state of one exchange on `target`. A piece is removed from `candidates` once it has
// captured. Pinned pieces stay in the occupancy that `leastAttacker` builds, so they still block
// slider rays, but they are never picked.
struct Exchange {
    const Board* board;
    int target;
    Bitboard candidates;  // pieces still able to capture
    Bitboard pinned;      // pinned pieces: they still block rays
};

// Only rank 0 and rank 7 count, so a pawn capturing onto either one is valued 8 in `leastAttacker`
// instead of 1.
bool promotionSquare(int sq) { return rankOf(sq) == 0 || rankOf(sq) == 7; }

// The least valuable attacker of the target for `side`; -1 when none.
int leastAttacker(const Exchange& x, int side, int& value) {
    // Sliding attacks are recomputed on every call from the shrinking candidate set. After a rook
    // is used, a rook or queen behind it on the same line is found on the next call.
    const Board::Side& s = x.board->sides[side];
    const Bitboard occ = x.candidates | x.pinned;
    const int t = x.target;
    // `pawnAttacks[side ^ 1][t]` holds the squares from which a pawn of `side` attacks `t`.
    // Attackers are tried from cheapest to dearest: pawn, knight, bishop, rook, queen, king.
    Bitboard b = pawnAttacks[side ^ 1][t] & s.pieces[PAWN] & x.candidates;
    if (b) {
        value = promotionSquare(t) ? 8 : 1;
        return lowestSquare(b);
    }
    if ((b = knightAttacks[t] & s.pieces[KNIGHT] & x.candidates)) {
        value = 3;
        return lowestSquare(b);
    }
    const Bitboard diag = bishopAttacks(t, occ);
    if ((b = diag & s.pieces[BISHOP] & x.candidates)) {
        value = 3;
        return lowestSquare(b);
    }
    const Bitboard straight = rookAttacks(t, occ);
    if ((b = straight & s.pieces[ROOK] & x.candidates)) {
        value = 5;
        return lowestSquare(b);
    }
    if ((b = (diag | straight) & s.pieces[QUEEN] & x.candidates)) {
        value = 10;
        return lowestSquare(b);
    }
    if ((b = kingAttacks[t] & s.pieces[KING] & x.candidates)) {
        value = 100;
        return lowestSquare(b);
    }
    return -1;
}

// A negamax exchange with bounds. `balance` is the mover's running score before it takes the piece
// worth `value` on the target. The side may decline, so the result is the larger of `balance` and
// the negated reply. Outside (alpha, beta) the result is only a bound.
int seeSwap(Exchange& x, int side, int balance, int value, int alpha, int beta) {
    // Taking cannot even reach alpha, so the upper bound `balance + value` is returned without
    // looking for attackers.
    if (balance + value < alpha) return balance + value;
    int w = 0;
    const int sq = leastAttacker(x, side, w);
    // With no attacker left, the side stops and keeps `balance`.
    if (sq < 0) return balance;
    x.candidates &= ~squareMask[sq];
    const int result = seeSwap(x, side ^ 1, -(balance + value), w, -beta, -alpha);
    return balance > -result ? balance : -result;
}

// Pieces of `colour` that stand alone between its king and a slider of the
// other colour, with the given occupancy.
Bitboard pinnedWith(const Board& b, int colour, Bitboard occ) {
    // Every enemy rook, bishop or queen present in `occ` on a line through the king is a possible
    // pinner. `pieces[0]` is a side's full piece set.
    const int q = b.sides[colour].kingSquare;
    const Board::Side& e = b.sides[colour ^ 1];
    Bitboard snipers = ((e.pieces[ROOK] | e.pieces[QUEEN]) & rookLines[q] & occ) |
                       ((e.pieces[BISHOP] | e.pieces[QUEEN]) & bishopLines[q] & occ);
    Bitboard result = 0;
    while (snipers) {
        const Bitboard between_ = between[q][popLowest(snipers)] & occ;
        // `between_ & (between_ - 1)` is zero only for a single bit. So exactly one piece stands
        // between, and the final mask keeps it only if it is `colour`'s own.
        if (between_ && !(between_ & (between_ - 1))) result |= between_;
    }
    return result & b.sides[colour].pieces[0];
}

}  // namespace

int Board::see(Move move) const {
    const int from = moveFrom(move), to = moveTo(move);
    // When `from` is already empty the mover is read from `to`, so the move may be scored before
    // or after it is made.
    const PieceCode mover = mailbox[from] ? mailbox[from] : mailbox[to];
    const int side = mover >> 4;
    const int opp = side ^ 1;
    int C = seeValue[moveCaptured(move) & 7];
    int A = captureValue[mover & 7];
    // The capture wins at least `C - A` whatever follows, so no exchange is played out.
    if (C > A) return C - A;
    Bitboard occ = (occupied & ~squareMask[from]) | squareMask[to];
    // En passant also clears the captured pawn, which stands on `to ^ 8`.
    if (move & MOVE_EP) occ &= ~squareMask[to ^ 8];
    // The target square is left out of the candidates. The mover stands there and is accounted for
    // by `A`.
    Exchange x{this, to, occ & ~squareMask[to], 0};
    // Is the opponent in check once the mover has left its square?
    const int oppKing = sides[opp].kingSquare;
    const Side& own = sides[side];
    const Bitboard sliders = ((own.pieces[BISHOP] | own.pieces[QUEEN]) & bishopAttacks(oppKing, occ)) |
                             ((own.pieces[ROOK] | own.pieces[QUEEN]) & rookAttacks(oppKing, occ));
    // A discovered check by the mover's other sliders leaves only the opponent's king as a
    // candidate. Otherwise the opponent's pinned pieces are moved into `pinned`. The mover's own
    // pins are never computed.
    if (sliders & ~squareMask[to]) {
        x.candidates &= ~(sides[opp].pieces[0] & ~sides[opp].pieces[KING]);
    } else {
        x.pinned = pinnedWith(*this, opp, occ) & x.candidates;
        x.candidates &= ~x.pinned;
    }
    // A promoting pawn raises both the captured side of the ledger and what the mover puts at risk
    // by 8.
    if ((mover & 7) == PAWN && promotionSquare(to)) {
        C += 8;
        A += 8;
    }
    int w = 0;
    const int sq = leastAttacker(x, opp, w);
    if (sq < 0) return C;
    // When the first recapture is itself a promoting pawn, the mover's balance drops by a further
    // 8.
    if (w == 8) A += 8;
    x.candidates &= ~squareMask[sq];
    // Example: a rook (A = 5) takes a piece with `seeValue` 3, guarded by one pawn (w = 1), and
    // the mover has no other attacker. Then `seeSwap(side, -2, 1, -1, 1)` finds -2 + 1 not below
    // -1, finds no attacker and returns -2. `see` returns min(3, -2) = -2.
    const int r = seeSwap(x, side, C - A, w, -1, 1);
    // The result never exceeds the captured value `C`.
    return C < r ? C : r;
}

// Measures what the owner of `square` loses if the opponent starts capturing there. Only losses
// are reported: any result of zero or more gives 0. Pins come from the cached `kingBlockers`
// rather than from `pinnedWith`.
int Board::seeSquare(int square) const {
    const PieceCode p = mailbox[square];
    if (!p) return 0;
    const int owner = p >> 4, opp = owner ^ 1;
    int V = seeValue[p & 7];
    Exchange x{this, square, occupied & ~squareMask[square], 0};
    x.pinned = kingBlockers[opp] & sides[opp].pieces[0] & x.candidates;
    x.candidates &= ~x.pinned;
    int w = 0;
    const int sq = leastAttacker(x, opp, w);
    if (sq < 0) return 0;
    if (w == 8) V += 8;
    x.candidates &= ~squareMask[sq];
    // The owner starts at `-V`, having lost its piece, and may win back the opponent's attacker
    // worth `w`.
    const int r = seeSwap(x, owner, -V, w, 0, 10);
    return r < 0 ? r : 0;
}

// Adds three penalties for side `s`, summed into `result`. The first is for opponent pawns on
// their seventh rank whose push square is empty, scored by the exchange of a queen promotion. The
// second is for `s`'s queens among its own king blockers that lose material. The third is for two
// or more of `s`'s non-pawn pieces hit by enemy pawns.
int Board::threats(int s) const {
    const int o = s ^ 1;
    const Side& me = sides[s];
    const Side& them = sides[o];
    int result = 0;
    // The promotion part runs only when `me.material` has a bit in this mask.
    if (me.material & 0x0FFFF000u) {
        for (Bitboard b = them.pieces[PAWN] & seventhRank[o]; b;) {
            const int sq = popLowest(b);
            const int ahead = sq + pawnPush[o];
            if (occupied & squareMask[ahead]) continue;
            const int x = see(makeMoveCode(sq, ahead) | (QUEEN << 24));
            if (x > 0) result += (x - 1) * 100;
        }
    }
    for (Bitboard b = me.pieces[QUEEN] & kingBlockers[s]; b;) {
        const int y = seeSquare(popLowest(b));
        // Example: a queen blocker with `seeSquare` -3 adds 300 - 50 = 250.
        if (y < 0) result += -100 * y - 50;
    }
    Bitboard forked = (me.pieces[0] & ~me.pieces[PAWN]) & ~kingBlockers[o];
    const Bitboard pawns = them.pieces[PAWN];
    forked &= pawnAttackSet(o, pawns);
    // Example: a fork of pieces worth 5 and 3 takes the smaller one, adding 100 * 3 - 150 = 150.
    if (forked & (forked - 1)) {
        int first = 0, second = 0;
        while (forked) {
            const int v = seeValue[mailbox[popLowest(forked)] & 7];
            if (v > first) {
                second = first;
                first = v;
            } else if (v > second) {
                second = v;
            }
        }
        result += 100 * second - 150;
    }
    return result;
}

namespace {

// Interposition test of a distant rook check along the squares between the
// checking square and the king.
bool interpositionsFail(const Board& b, int d, int rookFrom, Bitboard squares, bool rankPass) {
    // Returns true when some defender can interpose on a square of `squares`, which makes the
    // caller drop the rook move. Each square gets an allowance of 1 when it is next to the
    // defender's king or a defender pawn attacks it, else 2. A pawn that can step in, a knight or
    // a slider uses it up. A blocker among `aBlockers` or next to the king decides at once.
    const int a = d ^ 1;
    const Board::Side& def = b.sides[d];
    const int dk = def.kingSquare;
    const Bitboard dSliders = def.pieces[BISHOP] | def.pieces[ROOK] | def.pieces[QUEEN];
    // The rook's origin and the defender's own sliders are taken out of the occupancy, so the
    // defender's sliders see through one another.
    const Bitboard occ = b.occupied & ~squareMask[rookFrom] & ~dSliders;
    const Bitboard near = kingAttacks[dk];
    const Bitboard aBlockers = b.computeKingBlockers(a);
    while (squares) {
        const int s = popLowest(squares);
        int allowance = ((near & squareMask[s]) || (pawnAttacks[a][s] & def.pieces[PAWN])) ? 1 : 2;
        if (rankPass) {
            const int from = s - pawnPush[d];
            if (from >= 0 && from < 64 && (def.pieces[PAWN] & squareMask[from])) {
                if (allowance == 1) return true;
                --allowance;
            }
        }
        const Bitboard knights = knightAttacks[s] & def.pieces[KNIGHT];
        if (knights) {
            if ((knights & (aBlockers | near)) || allowance == 1) return true;
            allowance -= popCount(knights);
            if (allowance < 1) return true;
        }
        const Bitboard sliders = (bishopAttacks(s, occ) & (def.pieces[BISHOP] | def.pieces[QUEEN])) |
                                 (rookAttacks(s, occ) & (def.pieces[ROOK] | def.pieces[QUEEN]));
        if (sliders) {
            if (sliders & (aBlockers | near)) return true;
            allowance -= popCount(sliders);
            if (allowance < 1) return true;
        }
    }
    return false;
}

}  // namespace

Move Board::findMateInOne(int d) const {
    const int a = d ^ 1;
    const Side& att = sides[a];
    const Side& def = sides[d];
    const int dk = def.kingSquare;
    // When `d` is to move, the cached attack map and blockers are used; otherwise they are
    // computed. The result is a move code, or 0 when neither pattern matches.
    const Bitboard escape = d == sideToMove ? attacked : attackMap(a);
    const Bitboard aBlockers = d == sideToMove ? kingBlockers[a] : computeKingBlockers(a);
    const Bitboard near = kingAttacks[dk];
    const Bitboard dDiag = def.pieces[BISHOP] | def.pieces[QUEEN];
    const Bitboard dStraight = def.pieces[ROOK] | def.pieces[QUEEN];

    // Queen contact mate.
    for (Bitboard qs = att.pieces[QUEEN] & ~aBlockers; qs;) {
        const int q = popLowest(qs);
        const Bitboard occQ = occupied & ~squareMask[q];
        // Targets are the empty or defender-held squares next to the king on the queen's lines.
        for (Bitboard ts = near & queenLines[q] & ~att.pieces[0]; ts;) {
            const int t = popLowest(ts);
            if (between[q][t] & occupied) continue;
            if (pawnAttacks[a][t] & def.pieces[PAWN]) continue;
            if (knightAttacks[t] & def.pieces[KNIGHT]) continue;
            // Queens are not counted as support. The moving queen is removed from `occQ`, so
            // sliders behind it can guard the target.
            const bool supported = (knightAttacks[t] & att.pieces[KNIGHT]) || (pawnAttacks[d][t] & att.pieces[PAWN]) ||
                                   (kingAttacks[t] & att.pieces[KING]) ||
                                   (bishopAttacks(t, occQ) & att.pieces[BISHOP]) ||
                                   (rookAttacks(t, occQ) & att.pieces[ROOK]);
            if (!supported) continue;
            if ((bishopAttacks(t, occQ) & dDiag) || (rookAttacks(t, occQ) & dStraight)) continue;
            // Attacks along the queen's old lines are dropped. The queen's lines from `t` are
            // covered, with the king removed so it cannot step back along a rook ray.
            const Bitboard covered = (escape & ~queenLines[q]) | bishopLines[t] |
                                     rookAttacks(t, occQ & ~squareMask[dk]);
            if (!(near & ~def.pieces[0] & ~covered)) return makeMoveCode(q, t, mailbox[t]);
        }
    }

    // Rook mate along the king's rank, then along its file.
    if (!att.pieces[ROOK]) return 0;
    for (int pass = 0; pass < 2; ++pass) {
        const bool rankPass = pass == 0;
        const Bitboard kingLine = rankPass ? rankMaskOf[dk] : fileMaskOf[dk];
        // A free, unattacked flight square off the king's line cannot be covered by the rook, so
        // the whole pass is skipped.
        if (near & ~kingLine & ~def.pieces[0] & ~escape) continue;
        for (Bitboard rs = att.pieces[ROOK] & ~aBlockers; rs;) {
            const int r = popLowest(rs);
            int t = rankPass ? rankOf(dk) * 8 + fileOf(r) : rankOf(r) * 8 + fileOf(dk);
            if (t == dk) continue;
            // A rook already on the king's line can only capture the single defender standing
            // between, with no attacker piece in the way.
            if (t == r) {
                const Bitboard gap = between[t][dk];
                if ((gap & att.pieces[0]) || popCount(gap & def.pieces[0]) != 1) continue;
                t = lowestSquare(gap & def.pieces[0]);
                if (def.pieces[KING] & squareMask[t]) continue;
            } else {
                if (att.pieces[0] & squareMask[t]) continue;
                if ((between[r][t] | between[t][dk]) & occupied) continue;
                const Bitboard oldLine = rankPass ? rankMaskOf[r] : fileMaskOf[r];
                // When the rook's old line touches a free square next to the king, another rook or
                // queen must keep that line covered.
                if (oldLine & near & ~def.pieces[0]) {
                    const Bitboard guard = rookAttacks(r, occupied) & oldLine & (att.pieces[ROOK] | att.pieces[QUEEN]) & ~near;
                    if (!guard) continue;
                }
            }
            const Bitboard occR = occupied & ~squareMask[r];
            if ((pawnAttacks[a][t] & def.pieces[PAWN]) || (knightAttacks[t] & def.pieces[KNIGHT])) continue;
            if ((bishopAttacks(t, occR) & dDiag) || (rookAttacks(t, occR) & dStraight)) continue;
            const Bitboard gap = between[t][dk];
            // A distant check mates only if no interposition works.
            if (gap) {
                if (!interpositionsFail(*this, d, r, gap, rankPass)) return makeMoveCode(r, t, mailbox[t]);
                continue;
            }
            // Contact check: the rook needs a guard on its target square.
            const bool edge = rankOf(t) == 0 || rankOf(t) == 7 || fileOf(t) == 0 || fileOf(t) == 7;
            const bool diagGuard = (bishopAttacks(t, occR) & (att.pieces[BISHOP] | att.pieces[QUEEN])) != 0;
            // A rook on an edge square guarded along a diagonal is accepted without the other
            // guard tests.
            if (diagGuard && edge) return makeMoveCode(r, t, mailbox[t]);
            const bool guard = (pawnAttacks[d][t] & att.pieces[PAWN]) || (knightAttacks[t] & att.pieces[KNIGHT]) ||
                               (kingAttacks[t] & att.pieces[KING]) ||
                               (rookAttacks(t, occR) & (att.pieces[ROOK] | att.pieces[QUEEN]) & ~squareMask[r]);
            if (guard) return makeMoveCode(r, t, mailbox[t]);
        }
    }
    return 0;
}

}  // namespace zelto
