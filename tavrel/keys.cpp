/*
 * Builds the Zobrist tables from a fixed seed and computes, from scratch, the position key, the
 * pawn-and-king key and the additive material key.
 */
#include "keys.h"

#include <initializer_list>

#include "position.h"
#include "random.h"

namespace tavrel {

u64 zobrist[2][8][64];
u64 pawn_zobrist[2][8][64];

const u64 material_random[2][8] = {
    {0, 0x959266a48dca47ccULL, 0x71413fd9a034a3c7ULL, 0xd8f63c3ca4d78ba8ULL, 0xd223436cf274773bULL,
     0x8942899c1f94cb9dULL, 0, 0},
    {0, 0x4b23294bfbbfad44ULL, 0xf8112711561565ccULL, 0xf4878684694633a3ULL, 0x874a4612b276e40aULL,
     0x1078d7c9fa595856ULL, 0, 0},
};

void zobrist_init() {
    // A fixed seed makes every key the same on every run.
    mt_seed(1027);
    for (int c = 0; c < 2; ++c)
        for (int k = 0; k < 8; ++k)
            for (int s = 0; s < 64; ++s) {
                // Four draws are taken per entry even where the pawn table gets zero, so the draw
                // sequence stays fixed; only pawn and king entries are set in pawn_zobrist.
                u64 d1 = mt_next(), d2 = mt_next(), d3 = mt_next(), d4 = mt_next();
                zobrist[c][k][s] = (d1 << 32) + d2;
                pawn_zobrist[c][k][s] = (k == PAWN || k == KING) ? (d3 << 32) + d4 : 0;
            }
}

u64 castling_term(u64 moved) {
    u64 m = moved & 0x9100000000000091ULL;
    // Keeps only the masked bits of `moved` that have another masked bit three below or four above
    // them; zero when none remain.
    u64 w = m & ((m << 3) | (m >> 4));
    return w * 0x1155d399ULL;
}

u64 compute_key(const position& pos) {
    // The kind-0 slots, unused by the piece loop, supply the side-to-move and en-passant words.
    u64 key = zobrist[0][0][side_to_move(pos)] ^ castling_term(pos.moved);
    for (int c = 0; c < 2; ++c)
        for (int k = PAWN; k <= KING; ++k)
            for (u64 b = pos.pieces[c][k]; b; b &= b - 1) key ^= zobrist[c][k][bit_scan_forward(b)];
    if (pos.ep) key ^= zobrist[1][0][bit_scan_forward(pos.ep)];
    return key;
}

u64 compute_pawn_key(const position& pos) {
    u64 key = 0;
    for (int c = 0; c < 2; ++c)
        for (int k : {PAWN, KING})
            for (u64 b = pos.pieces[c][k]; b; b &= b - 1) key ^= pawn_zobrist[c][k][bit_scan_forward(b)];
    return key;
}

u64 compute_material_key(const position& pos) {
    u64 key = 0;
    for (int c = 0; c < 2; ++c)
        for (int k = PAWN; k <= QUEEN; ++k) key += static_cast<u64>(pop_count(pos.pieces[c][k])) * material_random[c][k];
    return key;
}

}  // namespace tavrel
