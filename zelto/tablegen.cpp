/*
 * Produces fixed constants from deterministic seeds. randomWord mixes its index through a
 * SplitMix-style step. findMagic starts from a seed fixed by square and piece kind and draws
 * candidates until one is found whose top n product bits send every occupancy subset of the slider
 * mask to a slot without two different attack sets meeting there.
 */
#include "tablegen.h"

#include <vector>

namespace zelto {

namespace {

u64 splitMix(u64& state) {
    u64 z = (state += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

}  // namespace

u64 randomWord(int i) {
    u64 state = 0x5A17E0C0FFEEULL + static_cast<u64>(i) * 0x100000001B3ULL;
    return splitMix(state);
}

u64 findMagic(int sq, bool bishop) {
    const Bitboard mask = bishop ? bishopMaskOf(sq) : rookMaskOf(sq);
    int squares[12];
    int n = 0;
    for (Bitboard m = mask; m;) squares[n++] = popLowest(m);
    const int size = 1 << n;
    std::vector<Bitboard> occ(size), ref(size), slot(size);
    std::vector<int> stamp(size, 0);
    for (int i = 0; i < size; ++i) {
        occ[i] = indexToOccupancy(squares, n, i);
        ref[i] = bishop ? bishopAttacksSlow(sq, occ[i]) : rookAttacksSlow(sq, occ[i]);
    }
    u64 state = 0xC0DE0000ULL + static_cast<u64>(sq) * 131 + (bishop ? 7 : 0);
    for (int attempt = 1;; ++attempt) {
        // ANDing three draws leaves each bit set with about one chance in eight, so candidates are
        // sparse.
        const u64 candidate = splitMix(state) & splitMix(state) & splitMix(state);
        if (popCount((mask * candidate) & 0xFF00000000000000ULL) < 6) continue;
        bool ok = true;
        for (int i = 0; i < size && ok; ++i) {
            const u64 index = (occ[i] * candidate) >> (64 - n);
            // Slots stamped by an earlier attempt count as empty, so the table is never cleared
            // between attempts. Two subsets may share a slot only when their attack sets are
            // equal.
            if (stamp[index] != attempt) {
                stamp[index] = attempt;
                slot[index] = ref[i];
            } else if (slot[index] != ref[i]) {
                ok = false;
            }
        }
        if (ok) return candidate;
    }
}

}  // namespace zelto
