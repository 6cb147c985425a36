// Two bitbases kept compressed in the program and unpacked at start-up: king
// and pawn against king (win bits) and king and queen against king and a pawn
// on a2 or c2 (draw bits).
#pragma once

#include "base/types.h"

namespace pelmoth {

constexpr int KPK_BYTES = 24576;
constexpr int KQKP_BYTES = 65536;

// strongKing, weakKing, pawn: the pawn's side as White with the pawn on files
// a..d; side 0 when the pawn's side is to move.
inline u32 kpk_index(int strongKing, int weakKing, int pawn, int side) {
    const u32 slot = static_cast<u32>(4 * (rank_of(pawn) - 1) + file_of(pawn));
    return slot * 8192 + static_cast<u32>(strongKing) * 128 + static_cast<u32>(weakKing) * 2 + static_cast<u32>(side);
}

// The queen's side as White, the pawn on a2 (first half) or c2 (second half),
// the defending king on ranks 1..4; side 0 when the queen's side is to move.
inline u32 kqkp_index(int strongKing, int weakKing, int queen, int pawn, int side) {
    const u32 half = pawn == 8 ? 0 : 1;
    return half * 262144 + static_cast<u32>(strongKing) + static_cast<u32>(queen) * 64 +
           static_cast<u32>(weakKing) * 4096 + static_cast<u32>(side) * 131072;
}

// Unpacks the bitbases; false when the embedded stream does not unpack whole.
bool init_bitbases();
int probe_kpk(int strongKing, int weakKing, int pawn, int side);
int probe_kqkp(int strongKing, int weakKing, int queen, int pawn, int side);

}  // namespace pelmoth
