/*
 * Builds the constant square-set tables that bitboard.h declares and the bishop and rook lookups
 * behind bishopAttacks and rookAttacks. fillSlices runs the slow ray walk over every subset of
 * each square's relevant mask and stores each result in that square's slice of one shared array,
 * found by multiplier and shift. initBitboards must run before any table or attack lookup is read.
 * Later tables such as forwardSpan and passedMask are built from between.
 */
#include "bitboard.h"

#include <cstdio>

#include "tables_data.h"

namespace zelto {

Bitboard squareMask[64];
Bitboard fileMask[8], rankMask[8];
Bitboard fileMaskOf[64], rankMaskOf[64];
Bitboard diagonalMask[15], antiDiagonalMask[15];
Bitboard rookLines[64], bishopLines[64], queenLines[64];
Bitboard knightAttacks[64], kingAttacks[64];
Bitboard pawnAttacks[2][64];
Bitboard forwardSpan[2][64];
Bitboard passedMask[2][64];
Bitboard pawnSquare[2][64];
Bitboard between[64][64];
Bitboard line[64][64];
Bitboard seventhRank[2] = {0x00FF000000000000ULL, 0xFF00ULL};
Bitboard eighthRank[2] = {0xFF00000000000000ULL, 0xFFULL};

Magic bishopMagic[64], rookMagic[64];

namespace {
// fillSlices packs the slices back to back, 1 << n entries for a mask of n squares, so each array
// must hold the sum of those sizes over all 64 squares.
Bitboard bishopTable[5248];
Bitboard rookTable[102400];

bool onBoard(int file, int rank) { return file >= 0 && file < 8 && rank >= 0 && rank < 8; }

// Walks from sq in (df, dr) steps, adding squares until the edge or the first
// occupied square (included).
Bitboard walk(int sq, int df, int dr, Bitboard occ) {
    Bitboard out = 0;
    int f = fileOf(sq) + df, r = rankOf(sq) + dr;
    while (onBoard(f, r)) {
        const Bitboard b = 1ULL << (r * 8 + f);
        out |= b;
        if (occ & b) break;
        f += df;
        r += dr;
    }
    return out;
}

// The relevant squares of one ray: all but the last square before the edge.
Bitboard innerRay(int sq, int df, int dr) {
    Bitboard out = 0;
    int f = fileOf(sq) + df, r = rankOf(sq) + dr;
    // Stops one step short, since a piece on the edge square never shortens the ray. Example: a
    // rook on a1 gets a2-a7 and b1-g1, 12 squares, the most any square has, hence squares[12] in
    // fillSlices.
    while (onBoard(f + df, r + dr)) {
        out |= 1ULL << (r * 8 + f);
        f += df;
        r += dr;
    }
    return out;
}

// For each square, hashes all 2^n occupancies of its n mask squares with shift 64 - n and stores
// the walked attack set. A slot written twice keeps the last value, so each multiplier must send
// occupancies with different attacks to different slots.
void fillSlices(Magic* magics, const u64* multipliers, Bitboard* table, bool bishop) {
    Bitboard* next = table;
    for (int sq = 0; sq < 64; ++sq) {
        Magic& m = magics[sq];
        m.mask = bishop ? bishopMaskOf(sq) : rookMaskOf(sq);
        int squares[12];
        int n = 0;
        for (Bitboard b = m.mask; b;) squares[n++] = popLowest(b);
        m.multiplier = multipliers[sq];
        m.shift = 64 - n;
        m.slice = next;
        for (int i = 0; i < (1 << n); ++i) {
            const Bitboard occ = indexToOccupancy(squares, n, i);
            // The n == 0 branch avoids shifting a 64-bit value by 64.
            const u64 slot = n == 0 ? 0 : (occ * m.multiplier) >> m.shift;
            m.slice[slot] = bishop ? bishopAttacksSlow(sq, occ) : rookAttacksSlow(sq, occ);
        }
        next += 1 << n;
    }
}

}  // namespace

const int bitScan[64] = {
    63, 0,  58, 1,  59, 47, 53, 2,  60, 39, 48, 27, 54, 33, 42, 3,
    61, 51, 37, 40, 49, 18, 28, 20, 55, 30, 34, 11, 43, 14, 22, 4,
    62, 57, 46, 52, 38, 26, 32, 41, 50, 36, 17, 19, 29, 10, 13, 21,
    56, 45, 25, 31, 35, 16, 9,  12, 44, 24, 15, 8,  23, 7,  6,  5};

int popCountSparse(Bitboard x) {
    int n = 0;
    for (; x; x &= x - 1) ++n;
    return n;
}

Bitboard rookAttacksSlow(int sq, Bitboard occ) {
    return walk(sq, 0, 1, occ) | walk(sq, 0, -1, occ) | walk(sq, 1, 0, occ) | walk(sq, -1, 0, occ);
}

Bitboard bishopAttacksSlow(int sq, Bitboard occ) {
    return walk(sq, 1, 1, occ) | walk(sq, -1, 1, occ) | walk(sq, 1, -1, occ) | walk(sq, -1, -1, occ);
}

Bitboard rookMaskOf(int sq) {
    return innerRay(sq, 0, 1) | innerRay(sq, 0, -1) | innerRay(sq, 1, 0) | innerRay(sq, -1, 0);
}

Bitboard bishopMaskOf(int sq) {
    return innerRay(sq, 1, 1) | innerRay(sq, -1, 1) | innerRay(sq, 1, -1) | innerRay(sq, -1, -1);
}

// Bit i of index selects squares[i]: squares {9, 17} with index 2 give square 17 alone.
Bitboard indexToOccupancy(const int* squares, int count, int index) {
    Bitboard occ = 0;
    for (int i = 0; i < count; ++i)
        if (index & (1 << i)) occ |= 1ULL << squares[i];
    return occ;
}

void initMagics() {
    fillSlices(bishopMagic, bishopMultipliers, bishopTable, true);
    fillSlices(rookMagic, rookMultipliers, rookTable, false);
}

void printBitboard(Bitboard b, const char* label) {
    for (int r = 7; r >= 0; --r) {
        for (int f = 0; f < 8; ++f) std::printf(" %c", (b >> (r * 8 + f)) & 1 ? 'x' : '.');
        std::printf("\n");
    }
    std::printf("%08x%08x %s\n", static_cast<unsigned>(b >> 32), static_cast<unsigned>(b), label);
}

void initBitboards() {
    initMagics();
    for (int s = 0; s < 64; ++s) squareMask[s] = 1ULL << s;
    for (int i = 0; i < 8; ++i) {
        fileMask[i] = FILE_A << i;
        rankMask[i] = 0xFFULL << (8 * i);
    }
    for (int s = 0; s < 64; ++s) {
        fileMaskOf[s] = fileMask[fileOf(s)];
        rankMaskOf[s] = rankMask[rankOf(s)];
    }
    // Diagonals are indexed by 7 + rank - file and anti-diagonals by rank + file, both 0 to 14.
    for (int i = 0; i < 15; ++i) {
        diagonalMask[i] = 0;
        antiDiagonalMask[i] = 0;
    }
    for (int s = 0; s < 64; ++s) {
        diagonalMask[7 + rankOf(s) - fileOf(s)] |= squareMask[s];
        antiDiagonalMask[rankOf(s) + fileOf(s)] |= squareMask[s];
    }
    // line[s][t] is the whole rank, file or diagonal through both squares, and 0 when they share
    // none. The file pass runs after the rank pass, so line[s][s] ends as the file.
    for (int s = 0; s < 64; ++s) {
        for (int t = 0; t < 64; ++t) {
            line[s][t] = 0;
            between[s][t] = 0;
        }
        for (int t = 0; t < 64; ++t)
            if (rankOf(t) == rankOf(s)) line[s][t] = rankMaskOf[s];
        for (int t = 0; t < 64; ++t)
            if (fileOf(t) == fileOf(s)) line[s][t] = fileMaskOf[s];
        const Bitboard diag = diagonalMask[7 + rankOf(s) - fileOf(s)];
        const Bitboard anti = antiDiagonalMask[rankOf(s) + fileOf(s)];
        for (Bitboard b = walk(s, 1, 1, 0) | walk(s, -1, -1, 0); b;) line[s][popLowest(b)] = diag;
        for (Bitboard b = walk(s, -1, 1, 0) | walk(s, 1, -1, 0); b;) line[s][popLowest(b)] = anti;
        rookLines[s] = rankMaskOf[s] | fileMaskOf[s];
        bishopLines[s] = diag | anti;
        queenLines[s] = rookLines[s] | bishopLines[s];
        pawnAttacks[WHITE][s] = pawnAttacks[BLACK][s] = 0;
        if (rankOf(s) < 7) {
            if (fileOf(s) > 0) pawnAttacks[WHITE][s] |= squareMask[s + 7];
            if (fileOf(s) < 7) pawnAttacks[WHITE][s] |= squareMask[s + 9];
        }
        if (rankOf(s) > 0) {
            if (fileOf(s) < 7) pawnAttacks[BLACK][s] |= squareMask[s - 7];
            if (fileOf(s) > 0) pawnAttacks[BLACK][s] |= squareMask[s - 9];
        }
        // acc holds the squares already passed in each direction, so between[s][t] excludes both
        // ends; adjacent or unaligned pairs stay 0.
        static const int dirs[8][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}, {-1, 1}, {1, -1}, {-1, -1}};
        for (const auto& d : dirs) {
            Bitboard acc = 0;
            int f = fileOf(s) + d[0], r = rankOf(s) + d[1];
            while (onBoard(f, r)) {
                between[s][r * 8 + f] = acc;
                acc |= squareMask[r * 8 + f];
                f += d[0];
                r += d[1];
            }
        }
    }
    for (int s = 0; s < 64; ++s) {
        // s | 56 is the same file on rank 8 and s & 7 the same file on rank 1, so e2 gives e3 to
        // e8 for White.
        forwardSpan[WHITE][s] = squareMask[s | 56] | between[s][s | 56];
        forwardSpan[BLACK][s] = squareMask[s & 7] | between[s][s & 7];
        passedMask[WHITE][s] = passedMask[BLACK][s] = 0;
        // between excludes the pawn's own rank and the last rank: a white pawn on e4 gets d5-d7,
        // e5-e7 and f5-f7.
        for (int f = fileOf(s) - 1; f <= fileOf(s) + 1; ++f) {
            if (f < 0 || f > 7) continue;
            passedMask[WHITE][s] |= between[rankOf(s) * 8 + f][56 + f];
            passedMask[BLACK][s] |= between[rankOf(s) * 8 + f][f];
        }
    }
    // Runs downward so the entry one rank ahead already exists, and each rank back adds one grow.
    // Rank 7 gets the squares within one king step of the promotion square, rank 6 within two;
    // rank 2 copies rank 3 for the double step.
    for (int s = 63; s >= 0; --s) {
        if (s < 8) pawnSquare[WHITE][s] = 0;
        else if (rankOf(s) == 7) pawnSquare[WHITE][s] = squareMask[s];
        else if (rankOf(s) == 1) pawnSquare[WHITE][s] = pawnSquare[WHITE][s + 8];
        else pawnSquare[WHITE][s] = grow(pawnSquare[WHITE][s + 8]);
    }
    for (int s = 0; s < 64; ++s) {
        if (s >= 56) pawnSquare[BLACK][s] = 0;
        else if (rankOf(s) == 0) pawnSquare[BLACK][s] = squareMask[s];
        else if (rankOf(s) == 6) pawnSquare[BLACK][s] = pawnSquare[BLACK][s - 8];
        else pawnSquare[BLACK][s] = grow(pawnSquare[BLACK][s - 8]);
    }
    static const int king[8][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}, {-1, 1}, {1, -1}, {-1, -1}};
    static const int knight[8][2] = {{1, 2}, {2, 1}, {2, -1}, {1, -2}, {-1, -2}, {-2, -1}, {-2, 1}, {-1, 2}};
    // Offsets are checked on file and rank before becoming a square index, so none wrap across an
    // edge.
    for (int s = 0; s < 64; ++s) {
        kingAttacks[s] = knightAttacks[s] = 0;
        for (int i = 0; i < 8; ++i) {
            if (onBoard(fileOf(s) + king[i][0], rankOf(s) + king[i][1]))
                kingAttacks[s] |= squareMask[s + king[i][0] + 8 * king[i][1]];
            if (onBoard(fileOf(s) + knight[i][0], rankOf(s) + knight[i][1]))
                knightAttacks[s] |= squareMask[s + knight[i][0] + 8 * knight[i][1]];
        }
    }
}

}  // namespace zelto
