// 64-bit square sets and the constant tables built on them: masks, leaper
// and pawn tables, squares between and through two squares, and the
// magic-multiplier lookups for bishops and rooks.
#pragma once

#include <cstdint>

namespace zelto {

using i8 = std::int8_t;
using i16 = std::int16_t;
using u8 = std::uint8_t;
using u16 = std::uint16_t;
using u32 = std::uint32_t;
using u64 = std::uint64_t;
using i32 = std::int32_t;
using i64 = std::int64_t;
using Bitboard = u64;

enum Colour { WHITE = 0, BLACK = 1 };

inline int fileOf(int sq) { return sq & 7; }
inline int rankOf(int sq) { return sq >> 3; }

extern Bitboard squareMask[64];
extern Bitboard fileMask[8], rankMask[8];
extern Bitboard fileMaskOf[64], rankMaskOf[64];
extern Bitboard diagonalMask[15], antiDiagonalMask[15];
extern Bitboard rookLines[64], bishopLines[64], queenLines[64];
extern Bitboard knightAttacks[64], kingAttacks[64];
extern Bitboard pawnAttacks[2][64];
extern Bitboard forwardSpan[2][64];
extern Bitboard passedMask[2][64];
extern Bitboard pawnSquare[2][64];
extern Bitboard between[64][64];
extern Bitboard line[64][64];
extern Bitboard seventhRank[2], eighthRank[2];

constexpr Bitboard FILE_A = 0x0101010101010101ULL;
constexpr Bitboard FILE_H = FILE_A << 7;

// Squares attacked by pawns of `side`: the captures towards the a-file, those
// towards the h-file, and both.
inline Bitboard pawnAttacksTowardsA(int side, Bitboard pawns) {
    return side == WHITE ? (pawns << 7) & ~FILE_H : (pawns >> 9) & ~FILE_H;
}
inline Bitboard pawnAttacksTowardsH(int side, Bitboard pawns) {
    return side == WHITE ? (pawns << 9) & ~FILE_A : (pawns >> 7) & ~FILE_A;
}
inline Bitboard pawnAttackSet(int side, Bitboard pawns) {
    return pawnAttacksTowardsA(side, pawns) | pawnAttacksTowardsH(side, pawns);
}

inline int popCount(Bitboard x) {
    x = x - ((x >> 1) & 0x5555555555555555ULL);
    x = (x & 0x3333333333333333ULL) + ((x >> 2) & 0x3333333333333333ULL);
    x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
    return static_cast<int>((x * 0x0101010101010101ULL) >> 56);
}

int popCountSparse(Bitboard x);

extern const int bitScan[64];

// Square of the lowest set bit; x must not be empty.
inline int lowestSquare(Bitboard x) {
    return bitScan[((x & (0 - x)) * 0x07EDD5E59A4E28C2ULL) >> 58];
}
inline int popLowest(Bitboard& x) {
    const int sq = lowestSquare(x);
    x &= x - 1;
    return sq;
}

struct Magic {
    Bitboard mask;
    u64 multiplier;
    u32 shift;
    Bitboard* slice;
};
extern Magic bishopMagic[64], rookMagic[64];

inline Bitboard bishopAttacks(int sq, Bitboard occ) {
    const Magic& m = bishopMagic[sq];
    return m.slice[((occ & m.mask) * m.multiplier) >> m.shift];
}
inline Bitboard rookAttacks(int sq, Bitboard occ) {
    const Magic& m = rookMagic[sq];
    return m.slice[((occ & m.mask) * m.multiplier) >> m.shift];
}
inline Bitboard queenAttacks(int sq, Bitboard occ) { return bishopAttacks(sq, occ) | rookAttacks(sq, occ); }

// Ray walking, used to fill the magic slices and to check them.
Bitboard rookAttacksSlow(int sq, Bitboard occ);
Bitboard bishopAttacksSlow(int sq, Bitboard occ);
Bitboard rookMaskOf(int sq);
Bitboard bishopMaskOf(int sq);
Bitboard indexToOccupancy(const int* squares, int count, int index);

// King distance.
inline int distance(int a, int b) {
    const int df = fileOf(a) > fileOf(b) ? fileOf(a) - fileOf(b) : fileOf(b) - fileOf(a);
    const int dr = rankOf(a) > rankOf(b) ? rankOf(a) - rankOf(b) : rankOf(b) - rankOf(a);
    return df > dr ? df : dr;
}

// A set widened by one king step in every direction.
inline Bitboard grow(Bitboard b) {
    const Bitboard h = b | ((b << 1) & ~FILE_A) | ((b >> 1) & ~FILE_H);
    return h | (h << 8) | (h >> 8);
}

void printBitboard(Bitboard b, const char* label);
void initMagics();
void initBitboards();

}  // namespace zelto
