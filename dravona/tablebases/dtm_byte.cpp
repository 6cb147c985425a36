/*
 * Converts a position's result between its dtm_value and the file byte, whose layout depends on
 * the side to move: the low two bits hold a code and the upper six a count m, and long distances
 * reuse codes 0 and 3 with m above zero.
 */
#include "tablebases/dtm_byte.h"

namespace dravona {

dtm_value dtm_unpack(u32 side, u8 b) {
    if (b == 0 || b == 3) return b;
    // For White to move, byte 9 gives code 1 and m 2, a White mate at distance 5; code 0 with m 1
    // gives a White mate at 129.
    u32 info = b & 3, m = b >> 2;
    if (side == 0) {
        switch (info) {
            case 1: return packdist(TBI_WMATE, 2 * m + 1);
            case 2: return packdist(TBI_BMATE, 2 * m);
            case 0: return packdist(TBI_WMATE, 2 * m + 127);
            default: return packdist(TBI_BMATE, 2 * m + 126);
        }
    }
    switch (info) {
        case 2: return packdist(TBI_BMATE, 2 * m + 1);
        case 1: return packdist(TBI_WMATE, 2 * m);
        case 0: return m <= 62 ? packdist(TBI_BMATE, 2 * m + 127) : packdist(TBI_WMATE, 254);
        default: return packdist(TBI_WMATE, 2 * m + 126);
    }
}

bool dtm_pack(u32 side, dtm_value v, u8* out) {
    u32 c = v & 7, p = v >> 3;
    if (c == TBI_DRAW || c == TBI_FORBIDDEN) {
        *out = static_cast<u8>(c);
        return true;
    }
    if (c == TBI_UNKNOWN || c == TBI_PENDING) {
        *out = 0;
        return true;
    }
    u32 code = c & 3;
    bool mover_mates = (code == TBI_WMATE) == (side == 0);
    if (mover_mates) {
        if (p == 0 || p > (side == 0 ? 253u : 251u)) return false;
        // With p 5, k is 2 and the byte is 8 plus the code; from p 129 on, k passes 63 and the
        // count restarts in a byte whose low bits are 0.
        u32 k = (p + 1) / 2 - 1;
        *out = static_cast<u8>(k <= 63 ? (k << 2) | code : ((p + 1) / 2 - 64) << 2);
        return true;
    }
    if (p > (side == 0 ? 252u : 254u)) return false;
    if (side == 1 && p == 254) {
        *out = 63 << 2;
        return true;
    }
    u32 h = p >> 1;
    *out = static_cast<u8>(h < 64 ? (h << 2) | code : ((h - 63) << 2) | 3);
    return true;
}

}  // namespace dravona
