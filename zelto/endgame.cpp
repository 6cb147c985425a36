// Pawn races when a side has no piece but pawns: unstoppable passers, distant
// passer pairs and king-and-pawn races for the key squares.
#include "eval.h"

#include <utility>

namespace zelto {

namespace {

// Moves every square of b the given number of ranks toward the side's promotion rank; squares
// shifted off the board are lost.
inline Bitboard forward(Bitboard b, int side, int ranks) { return side == WHITE ? b << (8 * ranks) : b >> (8 * ranks); }
inline bool hasPieces(MaterialSignature m) { return piecesOf(m) != 0; }
// The rank seen from the side's own first rank, 0 to 7, so the pawn's start rank is 1 for both
// colours.
inline int relRankIndex(int side, int sq) { return side == WHITE ? rankOf(sq) : 7 - rankOf(sq); }
// The square of a set that lies furthest back for the side (lowest for White,
// highest for Black), so that both colours are judged alike.
inline int rearmost(Bitboard b, int side) { return side == WHITE ? lowestSquare(b) : 63 - __builtin_clzll(b); }

}  // namespace

// count[s] is the number of moves side s needs to queen, with 128 meaning no winning race. The
// first loop covers a single passer against a king without pieces; the second covers a pair of
// passers too far apart for that king.
int Eval::endgame() const {
    const Board& b = *board_;
    int count[2] = {128, 128};
    // Unstoppable passers of side s against the lone king (and pawns) of o.
    for (int s = 0; s < 2; ++s) {
        const int o = s ^ 1;
        if (hasPieces(b.sides[o].material)) continue;
        const int ok = b.sides[o].kingSquare;
        // When the defender moves next, its king already reaches every square next to it;
        // otherwise it covers only its own square.
        const Bitboard reach = b.sideToMove == o ? kingAttacks[ok] : squareMask[ok];
        const Bitboard blocked = kingAttacks[b.sides[s].kingSquare] | b.sides[o].pieces[PAWN];
        const int push = pawnPush[s];
        for (Bitboard pp = passed_[s]; pp;) {
            const int p = popLowest(pp);
            const int q = s == WHITE ? 56 + fileOf(p) : fileOf(p);
            if (pawnSquare[s][p] & reach) {
                // A pawn on its start rank begins its path one square ahead, because it can push
                // two squares at once.
                const int start = relRankIndex(s, p) == 1 ? p + push : p;
                const Bitboard path = squareMask[start] | squareMask[q] | between[start][q];
                Bitboard r = reach & ~blocked;
                bool caught = (r & path) != 0;
                for (int sq = start + push; !caught && sq >= 0 && sq < 64; sq += push) {
                    // The king's reach grows by one step per pawn move. It may not enter squares
                    // next to the attacker's king, squares holding its own pawns, or squares the
                    // advanced pawn attacks; touching the rest of the pawn's path means the pawn
                    // is caught.
                    r = grow(r) & ~blocked & ~pawnAttacks[s][sq];
                    const Bitboard rest = squareMask[sq] | squareMask[q] | between[sq][q];
                    caught = (r & rest) != 0;
                    if (sq == q) break;
                }
                if (caught) continue;
            }
            // For example, a White pawn on e5 (rank index 4) needs 3 moves to reach e8.
            int moves = 7 - relRankIndex(s, p);
            const Bitboard front = between[p][q] | squareMask[q];
            // When the side's own king stands on the pawn's path, the king must step aside, which
            // costs one more move. On a rook file it needs a free square next to it that the
            // defender's king does not cover and that lies off the path, or the pawn is not
            // counted.
            if (front & squareMask[b.sides[s].kingSquare]) {
                if (fileOf(p) == 0 || fileOf(p) == 7) {
                    const Bitboard free = kingAttacks[b.sides[s].kingSquare] & ~grow(reach) & ~b.sides[s].pieces[0] & ~front;
                    if (!free) continue;
                }
                ++moves;
            }
            // When a queen on the promotion square would attack the defending king's square
            // through the current occupancy, the count drops by one.
            if (queenAttacks(q, b.occupied) & squareMask[ok]) --moves;
            if (moves < count[s]) count[s] = moves;
        }
    }
    // Two passers too far apart for the king.
    for (int s = 0; s < 2; ++s) {
        const int o = s ^ 1;
        // This pair test runs only when the single-pawn test found no win.
        if (count[s] != 128 || hasPieces(b.sides[o].material) || !passed_[s]) continue;
        const int ok = b.sides[o].kingSquare;
        int list[8];
        int n = 0;
        // In increasing order from the side's own first rank, and the count as
        // White's mirrored, so that both colours are judged alike.
        for (Bitboard pp = passed_[s]; pp && n < 8;) list[n++] = popLowest(pp);
        if (s == BLACK)
            for (int i = 0; i < n / 2; ++i) std::swap(list[i], list[n - 1 - i]);
        auto advance = [&](int sq, int ranks) {
            if (ranks <= 0) return sq;
            int r = relRankIndex(s, sq) + ranks;
            if (r > 7) r = 7;
            return s == WHITE ? r * 8 + fileOf(sq) : (7 - r) * 8 + fileOf(sq);
        };
        for (int i = 0; i < n; ++i) {
            for (int j = 0; j < i; ++j) {
                const int A = list[i], B = list[j];
                const int dA = distance(ok, A), dB = distance(ok, B);
                int a2 = A, b2 = B;
                // The pawn farther from the defending king is advanced by one rank less than the
                // king's distance to the nearer pawn. The pair wins when neither pawn then lies
                // inside the other's pawn square.
                if (dB < dA) a2 = advance(A, dB - 1);
                else if (dA < dB) b2 = advance(B, dA - 1);
                if (!(pawnSquare[s][b2] & squareMask[a2]) && !(pawnSquare[s][a2] & squareMask[b2]))
                    count[s] = s == WHITE ? 16 - rankOf(A) - rankOf(B) : 2 + rankOf(A) + rankOf(B);
            }
        }
    }
    if (count[WHITE] == 128 && count[BLACK] == 128) {
        // The king-and-pawn key square race is tried only when neither pawn race found a win, and
        // only against a side with no pieces and no passed pawns.
        if (!hasPieces(b.sides[BLACK].material) && !passed_[BLACK]) count[WHITE] = endgameTerms(WHITE);
        if (!hasPieces(b.sides[WHITE].material) && !passed_[WHITE]) count[BLACK] = endgameTerms(BLACK);
        if (count[WHITE] == 128 && count[BLACK] == 128) return 0;
    }
    const int W = count[WHITE], B = count[BLACK];
    // For example, W = 5 gives 450 for White. When both sides can queen, the side to move wins
    // only if its count is strictly lower; equal counts, or a count one higher, give 0.
    const int whiteWins = 500 - 10 * W, blackWins = -(500 - 10 * B);
    if (B == 128) return whiteWins;
    if (W == 128) return blackWins;
    if (b.sideToMove == WHITE) {
        if (W < B) return whiteWins;
        if (W == B || W == B + 1) return 0;
        return blackWins;
    }
    if (B < W) return blackWins;
    if (B == W || B == W + 1) return 0;
    return whiteWins;
}

int Eval::endgameTerms(int s) const {
    const Board& b = *board_;
    const int o = s ^ 1;
    const int push = pawnPush[s];
    // Rook-file passers are left out, and 128 means no key-square win. band holds the files of the
    // passers and their neighbours. F is the band one rank ahead, and K is the band two ranks
    // ahead plus band and F squares on the seventh or eighth rank.
    const Bitboard P = passed_[s] & ~(FILE_A | FILE_H);
    if (!P) return 128;
    const Bitboard band = P | ((P << 1) & ~FILE_A) | ((P >> 1) & ~FILE_H);
    const Bitboard F = forward(band, s, 1);
    const Bitboard K = forward(band, s, 2) | ((band | F) & (seventhRank[s] | eighthRank[s]));
    const int sk = b.sides[s].kingSquare, okSq = b.sides[o].kingSquare;
    Bitboard Zs = grow(squareMask[sk]);
    Bitboard Zo = grow(squareMask[okSq]);
    const Bitboard ownPawns = b.sides[s].pieces[PAWN], oppPawns = b.sides[o].pieces[PAWN];
    const Bitboard ownHits = pawnAttackSet(s, ownPawns);
    const Bitboard oppHits = pawnAttackSet(o, oppPawns);
    // Xs and Xo are the squares each king may not enter: the other side's pawn attacks and its own
    // pawns.
    const Bitboard Xs = oppHits | ownPawns;
    const Bitboard Xo = ownHits | oppPawns;
    const bool toMove = b.sideToMove == s;
    bool oppFirst = !toMove;
    // The king already stands in F. The result turns on whether the defending king holds the
    // opposition two ranks ahead, and on who moves.
    if (F & squareMask[sk]) {
        const int t = sk + 2 * push;
        const bool onBoard = t >= 0 && t < 64;
        const bool opposition = onBoard && okSq == t;
        const int front = (s == WHITE ? 7 - rankOf(sk) : rankOf(sk)) + 4;
        if (!toMove) {
            if (opposition || !onBoard || !(Zo & squareMask[t])) return front;
        } else {
            if (!opposition) return front;
            oppFirst = false;
        }
    }
    // When the defender moves first, its zone grows one step before the attacker's first step,
    // avoiding squares next to the attacking king.
    if (oppFirst) Zo = grow(Zo & ~Xo & ~Zs);
    for (int i = 0; i < 8; ++i) {
        // Each pass is one move for each king. The attacker's zone avoids its forbidden squares
        // and the defender's zone, and once the defender's zone covers every key square, the race
        // is lost.
        Zs &= ~Xs & ~Zo;
        if (Zs & K) {
            const int low = rearmost(Zs & K, s);
            // For example, a White king first reaching a key square on rank index 6 at pass 2
            // gives 2 + 9 - 6 = 5.
            return i + (s == WHITE ? 9 - rankOf(low) : 2 + rankOf(low));
        }
        if (Zs & F) {
            const Bitboard ahead = forward(Zs & F, s, 1);
            if (ahead & ~Zo) {
                const int low = rearmost(Zs & F, s);
                return i + (s == WHITE ? 13 - rankOf(low) : 6 + rankOf(low));
            }
        }
        Zs = grow(Zs);
        Zo &= ~Zs & ~Xo;
        if ((K & Zo) == K) return 128;
        Zo = grow(Zo);
    }
    return 128;
}

}  // namespace zelto
