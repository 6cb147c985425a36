/*
 * Keeps a position as per-colour bitboards, a square-to-piece mailbox and incremental hash keys,
 * and plays moves forwards and back. makeMove saves the key in keys[ply] and the move in moves[ply
 * + 1]. unmakeMove and unmakeNullMove restore the key from that history and take the rest from a
 * State the caller keeps, so moves must be undone in reverse order. updateAttacks fills attacked
 * and kingBlockers, which isPseudoLegal reads.
 */
#include "board.h"

#include <cstring>

#include "tables_data.h"

namespace zelto {

const u32 materialIncrement[8] = {0, 0x100, 0x10001003, 0x10010003, 0x10100005, 0x1100000A, 0, 0};
const int seeValue[8] = {0, 1, 3, 3, 5, 10, 99, 0};
const int pawnPush[2] = {8, -8};

const u8 castlingMask[64] = {
    0xFB, 0xFF, 0xFF, 0xFF, 0xFA, 0xFF, 0xFF, 0xFE,
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
    0xF7, 0xFF, 0xFF, 0xFF, 0xF5, 0xFF, 0xFF, 0xFD};

u64 pieceKeys[16][64];
u64 castlingKeys[16];

// Piece rows follow piece code & 15: White codes (8 | type) land in rows 8-15 and Black codes (16
// | type) in rows 0-7, while makeMove uses row 0, indexed by file, for en passant. Each
// castlingKeys[i] XORs one word per set right bit, so XORing the keys of the old and new rights
// changes only the bits that differ.
void initCastlingKeys() {
    for (int r = 0; r < 16; ++r)
        for (int s = 0; s < 64; ++s) pieceKeys[r][s] = zobristWords[r * 64 + s];
    for (int i = 0; i < 16; ++i) {
        castlingKeys[i] = 0;
        for (int b = 0; b < 4; ++b)
            if (i & (1 << b)) castlingKeys[i] ^= zobristWords[16 * 64 + b];
    }
}

void Board::clear() { std::memset(static_cast<void*>(this), 0, sizeof(Board)); }

// The code is (8 << colour) | type, so code >> 4 gives the colour, which isPseudoLegal relies on.
void Board::putPiece(int colour, int type, int square) {
    const PieceCode code = static_cast<PieceCode>((8 << colour) | type);
    Side& s = sides[colour];
    s.pieces[0] |= squareMask[square];
    s.pieces[type] |= squareMask[square];
    mailbox[square] = code;
    occupied |= squareMask[square];
    key ^= pieceKeys[code & 15][square];
    if (type == PAWN) pawnKey ^= pieceKeys[code & 15][square];
    if (type == KING) s.kingSquare = square;
    s.material += materialIncrement[type];
}

Move Board::makeMove(Move move) {
    const int from = moveFrom(move), to = moveTo(move);
    const PieceCode c = moveCaptured(move);
    const int ct = c & 7;
    const int us = sideToMove, them = us ^ 1;
    Side& own = sides[us];
    Side& opp = sides[them];
    const Bitboard fromTo = squareMask[from] | squareMask[to];

    // With the key saved before any change, unmake restores it with one read instead of reversing
    // each XOR. The old rights and en-passant file leave the key here, and the new rights go back
    // in at the end.
    keys[ply] = key;
    key ^= castlingKeys[castling];
    if (epSquare) key ^= pieceKeys[0][epSquare & 7];
    epSquare = 0;
    ++ply;
    moves[ply] = move;

    const PieceCode p = mailbox[from];
    // castling is ANDed with the mask of each square a piece leaves from or is captured on.
    if ((move & MOVE_SPECIAL) == 0) {
        castling &= castlingMask[from];
        if (c) {
            opp.pieces[0] ^= squareMask[to];
            opp.pieces[ct] ^= squareMask[to];
            opp.material -= materialIncrement[ct];
            irreversiblePly = static_cast<u16>(ply);
            castling &= castlingMask[to];
            key ^= pieceKeys[c & 15][to];
            if (ct == PAWN) pawnKey ^= pieceKeys[c & 15][to];
        }
        const int pt = p & 7;
        key ^= pieceKeys[p & 15][from] ^ pieceKeys[p & 15][to];
        if (pt == PAWN) {
            pawnKey ^= pieceKeys[p & 15][from] ^ pieceKeys[p & 15][to];
            irreversiblePly = static_cast<u16>(ply);
            // The en-passant square is set only when an enemy pawn stands beside the landing
            // square, since pawnAttacks[us] of the passed square are exactly those squares.
            // Otherwise the key gets no file and matches the same position reached without the
            // double step. Example: e2e4 with a black pawn on d4 sets epSquare to e4.
            if ((move & MOVE_DOUBLE) && (pawnAttacks[us][(from + to) / 2] & opp.pieces[PAWN])) {
                epSquare = static_cast<u8>(to);
                key ^= pieceKeys[0][to & 7];
            }
        }
        mailbox[to] = p;
        mailbox[from] = 0;
        own.pieces[0] ^= fromTo;
        own.pieces[pt] ^= fromTo;
        if (own.kingSquare == from) own.kingSquare = to;
    } else if (move & MOVE_EP) {
        // to ^ 8 is the square behind the target (e6 gives e5, e3 gives e4). The changes for both
        // pawns go into key and pawnKey at once.
        const int capSq = to ^ 8;
        const u64 k = pieceKeys[p & 15][from] ^ pieceKeys[p & 15][to] ^ pieceKeys[c & 15][capSq];
        key ^= k;
        pawnKey ^= k;
        mailbox[capSq] = 0;
        opp.pieces[0] ^= squareMask[capSq];
        opp.pieces[PAWN] ^= squareMask[capSq];
        opp.material -= materialIncrement[PAWN];
        own.pieces[0] ^= fromTo;
        own.pieces[PAWN] ^= fromTo;
        mailbox[to] = p;
        mailbox[from] = 0;
        irreversiblePly = static_cast<u16>(ply);
    } else if (move & MOVE_CASTLE) {
        castling &= castlingMask[from];
        own.kingSquare = to;
        own.pieces[0] ^= fromTo;
        own.pieces[KING] ^= fromTo;
        key ^= pieceKeys[p & 15][from] ^ pieceKeys[p & 15][to];
        mailbox[to] = p;
        mailbox[from] = 0;
        // mid is the square the king passes, where the rook lands, and flipping bits finds the
        // rook's corner: for e1-g1, mid 5 gives 7 (h1); for e1-c1, mid 3 gives 0 (a1).
        const int mid = (from + to) / 2;
        const int rookFrom = mid ^ 2 ^ ((mid & 2) >> 1);
        const PieceCode r = mailbox[rookFrom];
        const Bitboard rookMove = squareMask[rookFrom] | squareMask[mid];
        own.pieces[0] ^= rookMove;
        own.pieces[ROOK] ^= rookMove;
        key ^= pieceKeys[r & 15][rookFrom] ^ pieceKeys[r & 15][mid];
        mailbox[mid] = r;
        mailbox[rookFrom] = 0;
    } else {  // promotion
        if (c) {
            opp.pieces[0] ^= squareMask[to];
            opp.pieces[ct] ^= squareMask[to];
            opp.material -= materialIncrement[ct];
            key ^= pieceKeys[c & 15][to];
            castling &= castlingMask[to];
        }
        key ^= pieceKeys[p & 15][from];
        pawnKey ^= pieceKeys[p & 15][from];
        own.pieces[0] ^= squareMask[from];
        own.pieces[PAWN] ^= squareMask[from];
        mailbox[from] = 0;
        const int nt = movePromotion(move);
        const PieceCode n = static_cast<PieceCode>(nt | (8 << us));
        key ^= pieceKeys[n & 15][to];
        mailbox[to] = n;
        own.pieces[0] |= squareMask[to];
        own.pieces[nt] |= squareMask[to];
        own.material += materialIncrement[nt] - materialIncrement[PAWN];
        irreversiblePly = static_cast<u16>(ply);
    }
    // makeMove adds no side-to-move word to key, so the side to move alone does not change it.
    sideToMove ^= 1;
    key ^= castlingKeys[castling];
    occupied = sides[0].pieces[0] | sides[1].pieces[0];
    return move;
}

// Reverses makeMove: the key comes back from keys[ply]. Nothing below undoes castling, epSquare,
// irreversiblePly or pawnKey; those are left to restoreState with the caller's State. The move
// must be the last one made.
void Board::unmakeMove(Move move, const State& state) {
    --ply;
    key = keys[ply];
    restoreState(state);
    sideToMove ^= 1;
    const int from = moveFrom(move), to = moveTo(move);
    Side& own = sides[sideToMove];
    const Bitboard fromTo = squareMask[from] | squareMask[to];

    if ((move & MOVE_SPECIAL) == 0) {
        if (own.kingSquare == to) own.kingSquare = from;
        const PieceCode p = mailbox[to];
        mailbox[from] = p;
        own.pieces[0] ^= fromTo;
        own.pieces[p & 7] ^= fromTo;
        mailbox[to] = 0;
        restoreCaptured(move, to);
    } else if (move & MOVE_EP) {
        mailbox[from] = mailbox[to];
        mailbox[to] = 0;
        restoreCaptured(move, to ^ 8);
        own.pieces[0] ^= fromTo;
        own.pieces[PAWN] ^= fromTo;
    } else if (move & MOVE_CASTLE) {
        own.kingSquare = from;
        own.pieces[0] ^= fromTo;
        own.pieces[KING] ^= fromTo;
        mailbox[from] = mailbox[to];
        mailbox[to] = 0;
        const int mid = (from + to) / 2;
        const int rookFrom = mid ^ 2 ^ ((mid & 2) >> 1);
        const Bitboard rookMove = squareMask[rookFrom] | squareMask[mid];
        own.pieces[0] ^= rookMove;
        own.pieces[ROOK] ^= rookMove;
        mailbox[rookFrom] = mailbox[mid];
        mailbox[mid] = 0;
    } else {
        const int nt = movePromotion(move);
        own.material += materialIncrement[PAWN] - materialIncrement[nt];
        own.pieces[0] ^= fromTo;
        own.pieces[nt] ^= squareMask[to];
        own.pieces[PAWN] ^= squareMask[from];
        mailbox[from] = static_cast<PieceCode>(PAWN | (8 << sideToMove));
        mailbox[to] = 0;
        restoreCaptured(move, to);
    }
    occupied = sides[0].pieces[0] | sides[1].pieces[0];
}

// Puts a captured piece back on its square (the target, or the square behind
// it for en passant), on the side of the player who is not to move.
void Board::restoreCaptured(Move move, int square) {
    const PieceCode c = moveCaptured(move);
    if (!c) return;
    Side& opp = sides[sideToMove ^ 1];
    mailbox[square] = c;
    opp.pieces[0] |= squareMask[square];
    opp.pieces[c & 7] |= squareMask[square];
    opp.material += materialIncrement[c & 7];
}

// A pass: only the en-passant file leaves the key and sideToMove flips. moves[ply] = 0 marks the
// null move, which is how unmakeMoves tells it apart.
void Board::makeNullMove() {
    keys[ply] = key;
    if (epSquare) {
        key ^= pieceKeys[0][epSquare & 7];
        epSquare = 0;
    }
    ++ply;
    irreversiblePly = static_cast<u16>(ply);
    moves[ply] = 0;
    sideToMove ^= 1;
}

void Board::unmakeNullMove(const State& state) {
    sideToMove ^= 1;
    --ply;
    key = keys[ply];
    restoreState(state);
}

void Board::unmakeMoves(int n, const State& state) {
    for (int i = 0; i < n; ++i) {
        const Move m = moves[ply];
        if (m == 0) {
            --ply;
            key = keys[ply];
            restoreState(state);
            sideToMove ^= 1;
        } else {
            unmakeMove(m, state);
        }
    }
}

// Keeps the last keep plies, shifting moves and keys down so the current position becomes ply
// keep. Example: ply 100 with keep 10 drops 90 and moves entries 90-100 to 0-10; irreversiblePly
// 95 becomes 5 and 50 becomes 0.
void Board::trimHistory(int keep) {
    if (ply <= keep) return;
    const int drop = ply - keep;
    std::memmove(moves, moves + drop, sizeof(moves[0]) * (keep + 1));
    std::memmove(keys, keys + drop, sizeof(keys[0]) * (keep + 1));
    moves[0] = 0;
    ply = keep;
    irreversiblePly = static_cast<u16>(irreversiblePly > drop ? irreversiblePly - drop : 0);
}

// With the other king removed from occ, sliders see through it, so a square behind the king on a
// checking line counts as attacked and the king cannot step away along that ray.
Bitboard Board::attackMap(int colour) const {
    const int other = colour ^ 1;
    const Side& o = sides[colour];
    const Bitboard occ = occupied & ~squareMask[sides[other].kingSquare];
    const Bitboard pawns = o.pieces[PAWN];
    Bitboard a = kingAttacks[o.kingSquare];
    a |= pawnAttackSet(colour, pawns);
    for (Bitboard b = o.pieces[KNIGHT]; b;) a |= knightAttacks[popLowest(b)];
    for (Bitboard b = o.pieces[BISHOP] | o.pieces[QUEEN]; b;) a |= bishopAttacks(popLowest(b), occ);
    for (Bitboard b = o.pieces[ROOK] | o.pieces[QUEEN]; b;) a |= rookAttacks(popLowest(b), occ);
    return a;
}

// Takes enemy sliders on open lines through the king, ignoring what stands between, and keeps a
// blocker of either colour only when exactly one piece stands between; b & (b - 1) is 0 only for a
// single bit.
Bitboard Board::computeKingBlockers(int colour) const {
    const int q = sides[colour].kingSquare;
    const Side& e = sides[colour ^ 1];
    Bitboard result = 0;
    Bitboard snipers = ((e.pieces[ROOK] | e.pieces[QUEEN]) & rookLines[q]) |
                       ((e.pieces[BISHOP] | e.pieces[QUEEN]) & bishopLines[q]);
    while (snipers) {
        const Bitboard b = between[q][popLowest(snipers)] & occupied;
        if (b && !(b & (b - 1))) result |= b;
    }
    return result;
}

void Board::updateAttacks() {
    // attacked is the opponent's map, which isPseudoLegal uses for king steps, castling and check.
    attacked = attackMap(sideToMove ^ 1);
    kingBlockers[0] = computeKingBlockers(0);
    kingBlockers[1] = computeKingBlockers(1);
}

// A pawn of colour attacks square from exactly the squares that a pawn of the other colour on
// square would attack, so the other colour's table finds them. Kings are left out.
Bitboard Board::attackers(int colour, int square) const {
    const Side& s = sides[colour];
    return (pawnAttacks[colour ^ 1][square] & s.pieces[PAWN]) | (knightAttacks[square] & s.pieces[KNIGHT]) |
           (bishopAttacks(square, occupied) & (s.pieces[BISHOP] | s.pieces[QUEEN])) |
           (rookAttacks(square, occupied) & (s.pieces[ROOK] | s.pieces[QUEEN]));
}

Bitboard Board::checkers() const { return attackers(sideToMove ^ 1, sides[sideToMove].kingSquare); }

// Checks a move value against this position without generating moves: range and ownership, the
// rules of each flag, the piece's reach, then check, pins and the en-passant lines. attacked and
// kingBlockers must be current.
bool Board::isPseudoLegal(Move move) const {
    const int from = moveFrom(move), to = moveTo(move);
    if (from > 63 || to > 63) return false;
    const int us = sideToMove;
    const PieceCode p = mailbox[from];
    if (!p || (p >> 4) != us) return false;
    int type = p & 7;
    const PieceCode c = moveCaptured(move);
    const Side& opp = sides[us ^ 1];
    if (move & MOVE_SPECIAL) {
        if (move & MOVE_EP) {
            // epSquare holds the square of the pawn that double-stepped, one push behind to, and
            // the move's captured piece must be that pawn.
            if (type != PAWN || epSquare != to - pawnPush[us]) return false;
            if (mailbox[epSquare] != (PAWN | (8 << (us ^ 1))) || c != mailbox[epSquare]) return false;
            if (mailbox[to]) return false;
        } else if (move & MOVE_CASTLE) {
            if (type != KING || sides[us].kingSquare != from || c) return false;
            // The generator's conditions: the right, the rook, a free path.
            const bool kingSide = to == from + 2;
            if (!kingSide && to != from - 2) return false;
            // Rights bits: 1 << us for kingside, 4 << us for queenside.
            const int right = (kingSide ? 1 : 4) << us;
            if (!(castling & right)) return false;
            if (from != (us ? 60 : 4)) return false;
            const Bitboard empty = kingSide ? (0x60ULL << (56 * us)) : (0x0EULL << (56 * us));
            const Bitboard safe = kingSide ? (0x60ULL << (56 * us)) : (0x0CULL << (56 * us));
            if (occupied & empty) return false;
            if ((attacked & (safe | squareMask[from]))) return false;
            if (mailbox[kingSide ? from + 3 : from - 4] != (ROOK | (8 << us))) return false;
        } else {
            if (type != PAWN || mailbox[to] != c) return false;
            if (rankOf(to) != (us ? 0 : 7)) return false;
            if (move & MOVE_DOUBLE) return false;
            if (c && ((c >> 4) != (us ^ 1) || (c & 7) == KING)) return false;
        }
    } else {
        if (mailbox[to] != c) return false;
        if (c && (c >> 4) != (us ^ 1)) return false;
        if ((c & 7) == KING) return false;
        if (type == PAWN && rankOf(to) == (us ? 0 : 7)) return false;
    }
    if (type == PAWN) {
        if (c || (move & MOVE_EP)) {
            if (!(pawnAttacks[us][from] & squareMask[to])) return false;
        } else {
            if (mailbox[to]) return false;
            // A single push must not carry MOVE_DOUBLE; a double push needs that flag, the start
            // rank and an empty middle square.
            if (to == from + pawnPush[us]) {
                if (move & MOVE_DOUBLE) return false;
            } else if (to == from + 2 * pawnPush[us] && (move & MOVE_DOUBLE)) {
                if (rankOf(from) != (us ? 6 : 1)) return false;
                if (mailbox[from + pawnPush[us]]) return false;
            } else {
                return false;
            }
        }
    } else {
        if (move & MOVE_DOUBLE) return false;
        Bitboard reach = 0;
        switch (type) {
            case KNIGHT: reach = knightAttacks[from]; break;
            case BISHOP: reach = bishopAttacks(from, occupied); break;
            case ROOK: reach = rookAttacks(from, occupied); break;
            case QUEEN: reach = queenAttacks(from, occupied); break;
            default: reach = (move & MOVE_CASTLE) ? squareMask[to] : kingAttacks[from]; break;
        }
        if (!(reach & squareMask[to])) return false;
        // A king move is legal if its target is not attacked. Because attacked already sees
        // through this king, the check, pin and en-passant tests below are not needed.
        if (type == KING) return !(attacked & squareMask[to]);
    }
    const int k = sides[us].kingSquare;
    if (attacked & squareMask[k]) {
        // In check the generators' evasions are the only legal moves; refuse
        // anything that neither captures the single checker nor blocks it.
        const Bitboard chk = checkers();
        if (chk & (chk - 1)) return false;
        const int checker = lowestSquare(chk);
        // An en-passant capture removes the piece on to ^ 8, so that square is the one that must
        // match the checker.
        const int target = (move & MOVE_EP) ? (to ^ 8) : to;
        if (target != checker && !(between[k][checker] & squareMask[to])) return false;
    }
    // A pinned piece may move only along the line through it and its king.
    if ((kingBlockers[us] & squareMask[from]) && !(line[from][k] & squareMask[to])) return false;
    if ((move & MOVE_EP)) {
        // The two pawns leave the rank together; test the king's lines after it.
        const Bitboard occ = (occupied ^ squareMask[from] ^ squareMask[to ^ 8]) | squareMask[to];
        if (rookAttacks(k, occ) & (opp.pieces[ROOK] | opp.pieces[QUEEN])) return false;
        if (bishopAttacks(k, occ) & (opp.pieces[BISHOP] | opp.pieces[QUEEN])) return false;
    }
    return true;
}

}  // namespace zelto
