/*
 * Unpacks the two embedded compressed streams into fixed byte arrays at start-up, and answers each
 * probe by reading one bit at the index computed by the header's index functions.
 */
#include "eval/bitbase.h"

#include "base/fastlz.h"

namespace pelmoth {

namespace {

#include "eval/bitbase_streams.inc"

u8 kpk_bits[KPK_BYTES];
u8 kqkp_bits[KQKP_BYTES];

// Bits are read low bit first within a byte: index 13 is bit 5 of byte 1.
int bit(const u8* bits, u32 i) { return (bits[i >> 3] >> (i & 7)) & 1; }

}  // namespace

bool init_bitbases() {
    // Each bitbase counts as loaded only when the stream unpacks to exactly the array's size.
    const bool kpk = fastlz_decompress(kpk_stream, sizeof kpk_stream, kpk_bits, sizeof kpk_bits) == sizeof kpk_bits;
    const bool kqkp = fastlz_decompress(kqkp_stream, sizeof kqkp_stream, kqkp_bits, sizeof kqkp_bits) == sizeof kqkp_bits;
    return kpk && kqkp;
}

int probe_kpk(int strongKing, int weakKing, int pawn, int side) {
    return bit(kpk_bits, kpk_index(strongKing, weakKing, pawn, side));
}

int probe_kqkp(int strongKing, int weakKing, int queen, int pawn, int side) {
    return bit(kqkp_bits, kqkp_index(strongKing, weakKing, queen, pawn, side));
}

}  // namespace pelmoth
