// Legal move generation: pins through kingBlockers, king moves through the
// attacked map, so no move is made to test it.
#include "board.h"
#include "movesort.h"

namespace zelto {

namespace {

// Expands a pawn move that reaches the first or last rank into four moves, with the promoted type
// stored from bit 24 up and the queen first; any other move is written once. Like the other
// helpers, it returns the advanced cursor so that calls chain on one list.
inline Move* addPromotions(Move* cursor, Move move) {
    const int to = moveTo(move);
    if (rankOf(to) == 0 || rankOf(to) == 7) {
        *cursor++ = move | (QUEEN << 24);
        *cursor++ = move | (KNIGHT << 24);
        *cursor++ = move | (BISHOP << 24);
        *cursor++ = move | (ROOK << 24);
    } else {
        *cursor++ = move;
    }
    return cursor;
}

// Passes mailbox[to] as the captured piece, so callers must already have removed their own pieces
// from `targets`. Squares are taken lowest first.
inline Move* addTargets(const Board& b, Move* cursor, int from, Bitboard targets) {
    while (targets) {
        const int to = popLowest(targets);
        *cursor++ = makeMoveCode(from, to, b.mailbox[to]);
    }
    return cursor;
}

// Squares the pawns attack towards the a-file and towards the h-file, with the
// steps that lead there.
struct PawnCaptures {
    // The target squares; the steps are the differences from pawn to target, so the pawn's square
    // is to - step.
    Bitboard towardsA, towardsH;
    int stepA, stepH;
};
inline PawnCaptures pawnCaptures(Bitboard pawns, int us) {
    // For white, a capture towards the a-file adds 7: a pawn on e4 (28) taking on d5 (35) comes
    // from 35 - 7 = 28. For black, the same direction subtracts 9.
    return {pawnAttacksTowardsA(us, pawns), pawnAttacksTowardsH(us, pawns), us == WHITE ? 7 : -9, us == WHITE ? 9 : -7};
}

// Pawns shifted one step towards the opponent.
inline Bitboard pushed(Bitboard pawns, int us) { return us == WHITE ? pawns << 8 : pawns >> 8; }

// True when the en-passant capture from `from` leaves the king unattacked.
bool epLeavesKingSafe(const Board& b, int from) {
    const int us = b.sideToMove;
    // epSquare holds the pawn that has just pushed twice, not the square behind it; the capture
    // lands one push beyond it.
    const int e = b.epSquare;
    const int to = e + pawnPush[us];
    const int k = b.sides[us].kingSquare;
    const Board::Side& opp = b.sides[us ^ 1];
    // The occupancy after the capture: the taken pawn and the capturing pawn leave, and the
    // destination fills. Clearing both at once catches two pawns that together shielded the king
    // on its rank from a rook or queen.
    const Bitboard occ = (b.occupied & ~squareMask[e] & ~squareMask[from]) | squareMask[to];
    // Only slider rays from the king are tested here.
    if (rookAttacks(k, occ) & (opp.pieces[ROOK] | opp.pieces[QUEEN])) return false;
    if (bishopAttacks(k, occ) & (opp.pieces[BISHOP] | opp.pieces[QUEEN])) return false;
    return true;
}

Move* addEnPassant(const Board& b, Move* cursor, Bitboard allowedPawns) {
    const int us = b.sideToMove;
    const int e = b.epSquare;
    const Bitboard pawns = b.sides[us].pieces[PAWN] & allowedPawns;
    const int to = e + pawnPush[us];
    // The file tests keep e - 1 and e + 1 from wrapping to the other edge. Only pawns also in
    // `allowedPawns` may capture.
    if (fileOf(e) > 0 && (pawns & squareMask[e - 1]) && epLeavesKingSafe(b, e - 1))
        *cursor++ = makeMoveCode(e - 1, to, b.mailbox[e]) | MOVE_EP;
    if (fileOf(e) < 7 && (pawns & squareMask[e + 1]) && epLeavesKingSafe(b, e + 1))
        *cursor++ = makeMoveCode(e + 1, to, b.mailbox[e]) | MOVE_EP;
    return cursor;
}

}  // namespace

// Both generators read `attacked` and `kingBlockers`, and evasions also read checkers(), so the
// attack data must be refreshed first. generateMoves never looks at the king's own square, so it
// must not run in check.
Move* Board::generateLegal(Move* list) {
    updateAttacks();
    return inCheck() ? generateEvasions(list) : generateMoves(list);
}

// Moves for a side not in check: pinned pieces stay on their pin line, the king avoids attacked
// squares and squares next to the enemy king, and the enemy king is never a target.
Move* Board::generateMoves(Move* list) const {
    const int us = sideToMove, them = us ^ 1;
    const Side& own = sides[us];
    const Bitboard ownAll = own.pieces[0];
    const Bitboard enemy = sides[them].pieces[0] & ~sides[them].pieces[KING];
    // kingBlockers[us] is used as the set of own pieces pinned to the king.
    const Bitboard pinned = kingBlockers[us];
    const int K = own.kingSquare;
    const int dir = pawnPush[us];
    const Bitboard empty = ~occupied;
    const Bitboard lastRank = eighthRank[us];

    // 1. Pinned pawns.
    for (Bitboard b = own.pieces[PAWN] & pinned; b;) {
        const int sq = popLowest(b);
        // A pawn on the king's file can only push along it; a pawn on the king's rank has no move;
        // any other pinned pawn is on a diagonal and may take only along that diagonal.
        if (fileOf(sq) == fileOf(K)) {
            const int one = sq + dir;
            if (!(occupied & squareMask[one])) {
                list = addPromotions(list, makeMoveCode(sq, one));
                // A double push needs the start rank (1 for white, 6 for black) and both squares
                // ahead empty.
                if (rankOf(sq) == (us ? 6 : 1) && !(occupied & squareMask[one + dir]))
                    *list++ = makeMoveCode(sq, one + dir) | MOVE_DOUBLE;
            }
        } else if (rankOf(sq) != rankOf(K)) {
            const Bitboard t = pawnAttacks[us][sq] & line[K][sq] & enemy;
            if (t) {
                const int to = lowestSquare(t);
                list = addPromotions(list, makeMoveCode(sq, to, mailbox[to]));
            }
        }
    }
    // 2. En passant.
    if (epSquare) list = addEnPassant(*this, list, ~0ULL);
    // 3. Castling, king side first.
    if ((castling & (1 << us)) && !((occupied | attacked) & (0x60ULL << (56 * us))))
        *list++ = makeMoveCode(K, K + 2) | MOVE_CASTLE;
    // Castling rights use bit 1 << us for the king side and 4 << us for the queen side. The queen
    // side tests emptiness and attacks with different masks, so one square that must be empty need
    // not be safe.
    if ((castling & (4 << us)) && !(occupied & (0x0EULL << (56 * us))) && !(attacked & (0x0CULL << (56 * us))))
        *list++ = makeMoveCode(K, K - 2) | MOVE_CASTLE;
    // 4. Unpinned pawn captures, towards the a-file first.
    const Bitboard pawns = own.pieces[PAWN] & ~pinned;
    // Only unpinned pawns here, since step 1 handled the pinned ones; captures onto the last rank
    // become four promotions.
    const PawnCaptures pc = pawnCaptures(pawns, us);
    for (Bitboard b = pc.towardsA & enemy; b;) {
        const int to = popLowest(b);
        list = addPromotions(list, makeMoveCode(to - pc.stepA, to, mailbox[to]));
    }
    for (Bitboard b = pc.towardsH & enemy; b;) {
        const int to = popLowest(b);
        list = addPromotions(list, makeMoveCode(to - pc.stepH, to, mailbox[to]));
    }
    // 5. Pushes: promotions first, then the rest (a double push before its single push).
    const Bitboard single = pushed(pawns, us) & empty;
    for (Bitboard b = single & lastRank; b;) {
        const int to = popLowest(b);
        list = addPromotions(list, makeMoveCode(to - dir, to));
    }
    const Bitboard thirdRank = us == WHITE ? rankMask[2] : rankMask[5];
    for (Bitboard b = single & ~lastRank; b;) {
        const int to = popLowest(b);
        // A single push that lands on the third rank, seen from our side, with the next square
        // empty also yields the double push: white e2 to e3 (20) with e4 (28) empty adds e2 to e4.
        if ((squareMask[to] & thirdRank) && (empty & squareMask[to + dir]))
            *list++ = makeMoveCode(to - dir, to + dir) | MOVE_DOUBLE;
        *list++ = makeMoveCode(to - dir, to);
    }
    // 6.-8. Pieces.
    for (Bitboard b = own.pieces[KNIGHT] & ~pinned; b;) {
        // Pinned knights are skipped, since no knight move stays on a line.
        const int sq = popLowest(b);
        list = addTargets(*this, list, sq, knightAttacks[sq] & ~ownAll);
    }
    // Queens come through this loop and the rook loop below, once for their diagonal moves and
    // once for their straight ones.
    for (Bitboard b = own.pieces[BISHOP] | own.pieces[QUEEN]; b;) {
        const int sq = popLowest(b);
        Bitboard t = bishopAttacks(sq, occupied) & ~ownAll;
        // A pinned slider keeps only targets on the line through its king, which includes taking
        // the pinner.
        if (pinned & squareMask[sq]) t &= line[K][sq];
        list = addTargets(*this, list, sq, t);
    }
    for (Bitboard b = own.pieces[ROOK] | own.pieces[QUEEN]; b;) {
        const int sq = popLowest(b);
        Bitboard t = rookAttacks(sq, occupied) & ~ownAll;
        if (pinned & squareMask[sq]) t &= line[K][sq];
        list = addTargets(*this, list, sq, t);
    }
    // 9. King.
    return addTargets(*this, list, K, kingAttacks[K] & ~ownAll & ~attacked & ~kingAttacks[sides[them].kingSquare]);
}

// Moves out of check: king steps come first; then, against a single checker only, moves that take
// it or block between it and the king. Pinned pieces are left out, since a piece pinned to the
// king can neither block nor take the checker and stay on its pin line.
Move* Board::generateEvasions(Move* list) const {
    const int us = sideToMove, them = us ^ 1;
    const Side& own = sides[us];
    const Side& opp = sides[them];
    const Bitboard ownAll = own.pieces[0];
    const int K = own.kingSquare;
    const int dir = pawnPush[us];
    list = addTargets(*this, list, K, kingAttacks[K] & ~ownAll & ~attacked);
    const Bitboard chk = checkers();
    // chk & (chk - 1) clears the lowest bit, so a non-zero result means two checkers; then, as
    // with no checker, only king moves remain.
    if (!chk || (chk & (chk - 1))) return list;
    const int c = lowestSquare(chk);
    const Bitboard blocks = between[K][c];
    // Adding the checker's square to the blocking squares lets the same masks also take the
    // checker.
    const Bitboard targets = blocks | squareMask[c];
    const Bitboard free = ~kingBlockers[us];
    for (Bitboard b = own.pieces[KNIGHT] & free; b;) {
        const int sq = popLowest(b);
        list = addTargets(*this, list, sq, knightAttacks[sq] & targets);
    }
    for (Bitboard b = (own.pieces[BISHOP] | own.pieces[QUEEN]) & free; b;) {
        const int sq = popLowest(b);
        list = addTargets(*this, list, sq, bishopAttacks(sq, occupied) & targets);
    }
    for (Bitboard b = (own.pieces[ROOK] | own.pieces[QUEEN]) & free; b;) {
        const int sq = popLowest(b);
        list = addTargets(*this, list, sq, rookAttacks(sq, occupied) & targets);
    }
    const Bitboard pawns = own.pieces[PAWN] & free;
    // Single pushes are kept only onto blocking squares; those squares are empty, so no occupancy
    // test is needed.
    for (Bitboard b = pushed(pawns, us) & blocks; b;) {
        const int to = popLowest(b);
        list = addPromotions(list, makeMoveCode(to - dir, to));
    }
    const Bitboard startRank = us == WHITE ? rankMask[1] : rankMask[6];
    // Double pushes: a start-rank pawn whose first step lands on an empty square and whose second
    // lands on a blocking square.
    for (Bitboard b = pushed(pushed(pawns & startRank, us) & ~occupied, us) & blocks; b;) {
        const int to = popLowest(b);
        *list++ = makeMoveCode(to - 2 * dir, to) | MOVE_DOUBLE;
    }
    // pawnAttacks[them] from the checker's square gives the squares from which a pawn of ours
    // attacks c, so this selects the pawns that can take the checker.
    for (Bitboard b = pawnAttacks[them][c] & pawns; b;) {
        const int from = popLowest(b);
        const Move m = makeMoveCode(from, c, mailbox[c]);
        if (rankOf(c) == 0 || rankOf(c) == 7) {
            *list++ = m | (QUEEN << 24);
            *list++ = m | (KNIGHT << 24);
            *list++ = m | (ROOK << 24);
            *list++ = m | (BISHOP << 24);
        } else {
            *list++ = m;
        }
    }
    // En passant also removes a checking pawn, but only when the checker is the pawn that has just
    // pushed twice, and only by unpinned pawns.
    if (epSquare && epSquare == c && (opp.pieces[PAWN] & squareMask[c])) list = addEnPassant(*this, list, free);
    return list;
}

// A reduced list of mostly captures, whose victims depend on `threshold`; pinned pieces keep to
// their lines, as in generateMoves.
Move* Board::generateCaptures(Move* list, int threshold) const {
    const int us = sideToMove, them = us ^ 1;
    const Side& own = sides[us];
    const Side& opp = sides[them];
    const int K = own.kingSquare;
    const int dir = pawnPush[us];
    const Bitboard pinned = kingBlockers[us];
    const Bitboard enemy = opp.pieces[0] & ~opp.pieces[KING];
    Bitboard targets = 0;
    // A lower threshold gives more victims: at 4 the targets are queens, enemy pawns on
    // seventhRank[them] and rooks; at 1 or below, every non-king enemy piece.
    if (threshold <= 10) targets |= opp.pieces[QUEEN] | (opp.pieces[PAWN] & seventhRank[them]);
    if (threshold <= 5) targets |= opp.pieces[ROOK];
    if (threshold <= 3) targets |= opp.pieces[KNIGHT] | opp.pieces[BISHOP];
    if (threshold <= 1) targets |= opp.pieces[PAWN];
    const Bitboard pawns = own.pieces[PAWN] & ~pinned;
    const Bitboard sixth = us == WHITE ? rankMask[5] : rankMask[2];
    // 1. Pushes to the seventh rank with the square beyond free.
    for (Bitboard b = pawns & sixth; b;) {
        const int sq = popLowest(b);
        // A quiet push to the seventh rank is kept only when the promotion square beyond is also
        // empty.
        if (!(occupied & (squareMask[sq + dir] | squareMask[sq + 2 * dir]))) *list++ = makeMoveCode(sq, sq + dir);
    }
    // 2. Pawns pinned on a diagonal take along it.
    for (Bitboard b = own.pieces[PAWN] & pinned; b;) {
        const int sq = popLowest(b);
        // A pawn pinned on the king's file or rank has no capture.
        if (fileOf(sq) == fileOf(K) || rankOf(sq) == rankOf(K)) continue;
        // Takes an enemy piece on the pin diagonal regardless of threshold, and promotes to a
        // queen only.
        const Bitboard t = pawnAttacks[us][sq] & line[K][sq] & enemy;
        if (t) {
            const int to = lowestSquare(t);
            Move m = makeMoveCode(sq, to, mailbox[to]);
            if (rankOf(to) == 0 || rankOf(to) == 7) m |= QUEEN << 24;
            *list++ = m;
        }
    }
    // 3. Pawns on the seventh rank: captures and the push, as queens.
    for (Bitboard b = pawns & seventhRank[us]; b;) {
        const int sq = popLowest(b);
        // a and h are the capture squares towards the a-file and the h-file; the file tests stop a
        // capture wrapping across the board edge.
        const int a = us == WHITE ? sq + 7 : sq - 9;
        const int h = us == WHITE ? sq + 9 : sq - 7;
        if (fileOf(sq) > 0 && (enemy & squareMask[a])) *list++ = makeMoveCode(sq, a, mailbox[a]) | (QUEEN << 24);
        if (fileOf(sq) < 7 && (enemy & squareMask[h])) *list++ = makeMoveCode(sq, h, mailbox[h]) | (QUEEN << 24);
        // All three moves of this step ignore threshold and promote to a queen only.
        if (!(occupied & squareMask[sq + dir])) *list++ = makeMoveCode(sq, sq + dir) | (QUEEN << 24);
    }
    // 4. Other pawn captures.
    const PawnCaptures pc = pawnCaptures(pawns & ~seventhRank[us], us);
    for (Bitboard b = pc.towardsA & targets; b;) {
        const int to = popLowest(b);
        *list++ = makeMoveCode(to - pc.stepA, to, mailbox[to]);
    }
    for (Bitboard b = pc.towardsH & targets; b;) {
        const int to = popLowest(b);
        *list++ = makeMoveCode(to - pc.stepH, to, mailbox[to]);
    }
    // 5. Pieces, then the king.
    for (Bitboard b = own.pieces[KNIGHT] & ~pinned; b;) {
        const int sq = popLowest(b);
        list = addTargets(*this, list, sq, knightAttacks[sq] & targets);
    }
    // Walks each type from BISHOP up to QUEEN; a type that is neither BISHOP nor ROOK gets queen
    // attacks.
    for (int type = BISHOP; type <= QUEEN; ++type) {
        for (Bitboard b = own.pieces[type]; b;) {
            const int sq = popLowest(b);
            Bitboard t = (type == BISHOP ? bishopAttacks(sq, occupied)
                          : type == ROOK ? rookAttacks(sq, occupied)
                                         : queenAttacks(sq, occupied)) & targets;
            if (pinned & squareMask[sq]) t &= line[K][sq];
            list = addTargets(*this, list, sq, t);
        }
    }
    // The king takes only targets that are not attacked and not next to the enemy king.
    return addTargets(*this, list, K, kingAttacks[K] & targets & ~attacked & ~kingAttacks[opp.kingSquare]);
}

// Checking moves, scored and sorted. Here `threshold` works the other way from generateCaptures: a
// higher value lets more enemy pieces be landing squares.
Move* Board::generateChecks(Move* list, int threshold) const {
    const int us = sideToMove, them = us ^ 1;
    const Side& own = sides[us];
    const Side& opp = sides[them];
    const int K = own.kingSquare, k = opp.kingSquare;
    const int dir = pawnPush[us];
    const Bitboard pinned = kingBlockers[us];
    const Bitboard ownAll = own.pieces[0];
    const Bitboard enemy = opp.pieces[0] & ~opp.pieces[KING];
    // Landing squares are the empty ones plus enemy pieces by value band: threshold 6 adds rooks,
    // knights, bishops and pawns, but not queens.
    Bitboard allowed = ~occupied;
    if (threshold >= 11) allowed |= opp.pieces[QUEEN];
    if (threshold >= 6) allowed |= opp.pieces[ROOK];
    if (threshold >= 4) allowed |= opp.pieces[KNIGHT] | opp.pieces[BISHOP];
    if (threshold >= 2) allowed |= opp.pieces[PAWN];
    Move* const begin = list;
    int scores[MAX_MOVES];
    // With needSee, a move whose see() is negative is dropped before it takes a slot; scores stays
    // aligned with the list by the move's offset from begin.
    auto add = [&](Move m, int score, bool needSee) {
        if (needSee && see(m) < 0) return;
        scores[list - begin] = score;
        *list++ = m;
    };
    // With byValue, the captured piece's seeValue is added to the score, so a discovered check
    // that also captures sorts higher.
    auto addAll = [&](int from, Bitboard t, int score, bool needSee, bool byValue) {
        while (t) {
            const int to = popLowest(t);
            add(makeMoveCode(from, to, mailbox[to]), score + (byValue ? seeValue[mailbox[to] & 7] : 0), needSee);
        }
    };
    const Bitboard edgeRanks = rankMask[0] | rankMask[7];
    // 1. Discovered checks.
    for (Bitboard b = kingBlockers[them] & ownAll & ~pinned; b;) {
        const int sq = popLowest(b);
        const int type = mailbox[sq] & 7;
        // Our pieces among kingBlockers[them] are treated as screens for a check on k: any move
        // off line[sq][k] uncovers it. Pieces pinned to our own king are skipped.
        const Bitboard off = ~line[sq][k];
        if (type == PAWN) {
            // Pawn moves here are captures or a single push onto an empty square, never onto the
            // edge ranks, so no promotions are produced.
            Bitboard t = (pawnAttacks[us][sq] & enemy) | (squareMask[sq + dir] & ~occupied);
            addAll(sq, t & off & ~edgeRanks, 256, false, true);
            // A double push uncovers the check only when the pawn is not on k's file; on that
            // file, the pawn would stay on the line.
            if (rankOf(sq) == (us ? 6 : 1) && fileOf(sq) != fileOf(k) &&
                !(occupied & (squareMask[sq + dir] | squareMask[sq + 2 * dir])))
                add(makeMoveCode(sq, sq + 2 * dir) | MOVE_DOUBLE, 0, false);
        } else if (type == KNIGHT) {
            addAll(sq, knightAttacks[sq] & ~ownAll & off, 256, false, true);
        } else if (type == BISHOP) {
            addAll(sq, bishopAttacks(sq, occupied) & ~ownAll & off, 256, false, true);
        } else if (type == ROOK) {
            addAll(sq, rookAttacks(sq, occupied) & ~ownAll & off, 256, false, true);
        } else if (type == KING) {
            // A king that uncovers a check must still avoid attacked squares and the squares next
            // to the enemy king.
            addAll(sq, kingAttacks[sq] & ~ownAll & off & ~attacked & ~kingAttacks[k], 256, false, true);
        }
    }
    // 2. Direct pawn checks from two ranks behind the king.
    const int behind = k - 2 * dir;
    // behind is k two ranks back towards our side, and the bounds keep it on the board: a black
    // king on e6 (44) against white gives 28, on the fourth rank.
    if (behind >= 8 && behind < 56) {
        for (Bitboard b = own.pieces[PAWN] & rankMaskOf[behind]; b;) {
            const int sq = popLowest(b);
            const int df = fileOf(sq) - fileOf(k);
            // Only pawns within two files of k can reach a square that attacks it.
            if (df < -2 || df > 2) continue;
            const int front = sq + dir;
            const bool pin = (pinned & squareMask[sq]) != 0;
            // A push from one file aside lands diagonally in front of k and checks; a pinned pawn
            // may push only along its pin line. For example, white d4 (27) to d5 (35) checks a
            // king on e6.
            if ((df == 1 || df == -1) && !(occupied & squareMask[front]) && (!pin || (line[K][sq] & squareMask[front])))
                add(makeMoveCode(sq, front), -3, true);
            for (Bitboard t = pawnAttacks[us][sq] & allowed & enemy; t;) {
                const int to = popLowest(t);
                // A capture checks only when the pawn attacks k from its new square.
                if (!(pawnAttacks[us][to] & squareMask[k])) continue;
                if (pin && !(line[K][sq] & squareMask[to])) continue;
                add(makeMoveCode(sq, to, mailbox[to]), 0, false);
            }
        }
    }
    // 3. Double pushes that land diagonally in front of the king.
    if (rankOf(k) == (us == WHITE ? 4 : 3)) {
        // A king on the fifth rank from our side can be checked by a double push landing
        // diagonally in front of it: for a black king on e5 (36), the pawn comes from 36 - 24 - 1
        // = 11 (d2) and lands on d4.
        for (int df = -1; df <= 1; df += 2) {
            const int f = fileOf(k) + df;
            if (f < 0 || f > 7) continue;
            const int from = k - 3 * dir + df;
            if ((own.pieces[PAWN] & ~pinned & squareMask[from]) &&
                !(occupied & (squareMask[from + dir] | squareMask[from + 2 * dir])))
                add(makeMoveCode(from, from + 2 * dir) | MOVE_DOUBLE, 0, false);
        }
    }
    // 4. Knights.
    for (Bitboard b = own.pieces[KNIGHT] & ~pinned; b;) {
        const int sq = popLowest(b);
        // Squares one knight move from both sq and k; each move is kept only when see() is not
        // negative.
        addAll(sq, allowed & knightAttacks[k] & knightAttacks[sq], -1, true, false);
    }
    // 5.-7. Sliders.
    const Bitboard enemyQueens = opp.pieces[QUEEN];
    for (int type = BISHOP; type <= QUEEN; ++type) {
        for (Bitboard b = own.pieces[type]; b;) {
            const int sq = popLowest(b);
            // lines[k] narrows reach to squares on a line of this piece's kind through k; the gap
            // test below then requires a clear path to k.
            const Bitboard* lines = type == BISHOP ? bishopLines : type == ROOK ? rookLines : queenLines;
            const Bitboard reach = type == BISHOP ? bishopAttacks(sq, occupied)
                                   : type == ROOK ? rookAttacks(sq, occupied)
                                                  : queenAttacks(sq, occupied);
            Bitboard t = reach & allowed & lines[k];
            if (pinned & squareMask[sq]) t &= line[K][sq];
            while (t) {
                const int to = popLowest(t);
                const Bitboard gap = between[to][k] & occupied;
                // Any occupied square between `to` and k stops a queen, but enemy queens in
                // between do not stop a bishop or rook move from being kept.
                if (type == QUEEN ? gap != 0 : (gap & ~enemyQueens) != 0) continue;
                if (type == QUEEN) {
                    const int fd = fileOf(to) > fileOf(k) ? fileOf(to) - fileOf(k) : fileOf(k) - fileOf(to);
                    const int rd = rankOf(to) > rankOf(k) ? rankOf(to) - rankOf(k) : rankOf(k) - rankOf(to);
                    // Queen checks nearer the king score higher: a diagonal neighbour (fd 1, rd 1)
                    // gives 4, one square away on the file gives 8, and three away on a rank gives
                    // 0.
                    add(makeMoveCode(sq, to, mailbox[to]), (3 - fd - rd) * 4, true);
                } else {
                    add(makeMoveCode(sq, to, mailbox[to]), type == BISHOP ? -2 : 0, true);
                }
            }
        }
    }
    // 8. Highest check score first.
    const int n = static_cast<int>(list - begin);
    // Every move is sorted by its score; begin and scores line up because add wrote each move and
    // its score at the same offset.
    selectSort(begin, scores, n, n);
    return list;
}

}  // namespace zelto
