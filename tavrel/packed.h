// Packed scores: an opening and an endgame term in one 64-bit word, so that
// one addition updates both.
#pragma once

#include "types.h"

namespace tavrel {

// Opening term in bits 32-62, endgame term in bits 0-30, each 31-bit two's complement.
using packed_score = u64;

// Each half wraps modulo 2^31 without touching the other.
constexpr u64 PACKED_MASK = 0x7fffffff7fffffffULL;
constexpr packed_score packed_add(packed_score a, packed_score b) { return (a + b) & PACKED_MASK; }
constexpr packed_score packed_sub(packed_score a, packed_score b) {
    return (a + ((0x8000000080000000ULL - b) & PACKED_MASK)) & PACKED_MASK;
}
constexpr packed_score make_packed(int opening, int endgame) {
    return ((static_cast<u64>(static_cast<u32>(opening)) << 32) | static_cast<u32>(endgame)) & PACKED_MASK;
}

// Halves of a packed score, sign-extended from 31 bits.
inline i32 packed_opening(packed_score p) {
    return static_cast<i32>(static_cast<u32>(p >> 32) << 1) >> 1;
}
inline i32 packed_endgame(packed_score p) {
    return static_cast<i32>(static_cast<u32>(p) << 1) >> 1;
}
// Opening times opening and endgame times endgame, each product wrapped to 31 bits.
inline packed_score packed_multiply(packed_score a, packed_score b) {
    const u32 op = static_cast<u32>(packed_opening(a)) * static_cast<u32>(packed_opening(b));
    const u32 eg = static_cast<u32>(packed_endgame(a)) * static_cast<u32>(packed_endgame(b));
    return ((static_cast<u64>(op) << 32) | eg) & PACKED_MASK;
}

}  // namespace tavrel
