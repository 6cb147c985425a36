/*
 * Unpacks the embedded compressed stream into a bit array at start-up; probe_kpk then reads bit i
 * of it, in byte i/8 at bit i%8, with i from kpk_index.
 */
#include "bitbase.h"

#include "fastlz.h"

namespace pelmoth {

namespace {

#include "bitbase_streams.inc"

u8 kpk_bits[KPK_BYTES];

}  // namespace

bool init_bitbases() {
    return fastlz_decompress(kpk_stream, sizeof kpk_stream, kpk_bits, sizeof kpk_bits) == sizeof kpk_bits;
}

int probe_kpk(int strongKing, int weakKing, int pawn, int side) {
    const u32 i = kpk_index(strongKing, weakKing, pawn, side);
    return (kpk_bits[i >> 3] >> (i & 7)) & 1;
}

}  // namespace pelmoth
