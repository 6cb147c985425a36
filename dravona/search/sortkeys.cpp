/*
 * Builds move-ordering keys. sqmap packs a square-based key for any move, and get_sortcode_quies
 * shifts a capture and promotion code above it from bit 13 up, so that code always outranks the
 * square part.
 */
#include "search/sortkeys.h"

namespace dravona {

// Lower for central squares, by square from a1.
const u32 sortmap[64] = {
    62, 58, 50, 42, 43, 51, 59, 63,   // rank 1
    54, 34, 30, 22, 23, 31, 35, 55,
    46, 26, 14, 10, 11, 15, 27, 47,
    38, 18, 6,  2,  3,  7,  19, 39,
    36, 16, 4,  0,  1,  5,  17, 37,
    44, 24, 12, 8,  9,  13, 25, 45,
    52, 32, 28, 20, 21, 29, 33, 53,
    60, 56, 48, 40, 41, 49, 57, 61,   // rank 8
};

u32 sqmap(u32 move) {
    // Black moves are flipped by rank (xor 56) so both colours share one table.
    const u32 mirror = mv_colour(move) == BLACK_BIT ? 56 : 0;
    const u32 from = mv_from(move) ^ mirror, to = mv_to(move) ^ mirror;
    if (mv_kind(move) == MV_PROMO) return from | (sq_file(to) << 6) | (mv_promo(move) << 9);
    // A promotion keeps the target file at bit 6 and the piece at bit 9. Other moves keep the
    // sortmap difference plus 63, which lies in 0..126; for example e2-e4 gives 23 - 3 + 63 = 83.
    return from | ((sortmap[from] - sortmap[to] + 63) << 6);
}

u32 get_sortcode_quies(const position_record* pos, u32 move) {
    u32 v;
    const u32 promo = mv_kind(move) == MV_PROMO ? mv_promo(move) : 0;
    if (promo && promo != QUEEN) {
        v = promo;
    } else {
        const u32 last = current_undo(*pos).last_move;
        const u32 cap = mv_captured(move);
        // From high bit to low: any capture (8), queen promotion (7), captured piece code (4-6),
        // inverted mover code (1-3), and a recapture on the last move's target square (0).
        // Under-promotions carry only the piece code.
        v = (7 - mv_piece(move)) << 1;
        if (mv_to(move) == mv_to(last) && mv_captured(last)) v |= 1;
        v |= cap << 4;
        if (promo == QUEEN) v |= 1 << 7;
        if (cap) v |= 1 << 8;
    }
    return sqmap(move) | (v << 13);
}

}  // namespace dravona
