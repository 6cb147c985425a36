// The king-and-pawn-against-king bitbase, kept compressed in the program and
// unpacked at start-up.
#pragma once

#include "types.h"

namespace pelmoth {

constexpr int KPK_BYTES = 24576;

// strongKing, weakKing, pawn: the pawn's side as White with the pawn on files
// a..d; side 0 when the pawn's side is to move.
inline u32 kpk_index(int strongKing, int weakKing, int pawn, int side) {
    const u32 slot = static_cast<u32>(4 * (rank_of(pawn) - 1) + file_of(pawn));
    return slot * 8192 + static_cast<u32>(strongKing) * 128 + static_cast<u32>(weakKing) * 2 + static_cast<u32>(side);
}

// Unpacks the bitbase; false when the embedded stream does not unpack whole.
bool init_bitbases();
int probe_kpk(int strongKing, int weakKing, int pawn, int side);

}  // namespace pelmoth
