/*
 * Zobrist hashing for positions. The key tables are filled from a fixed word table read in a
 * cycle, so every run gets the same keys. A position's key is the XOR of piece-square entries and
 * one entry for its en-passant and castling pair. Moves update it incrementally:
 * hash_update_static handles pieces, hash_update_dynamic the en-passant and castling pair, and
 * hashpawn_update keeps a separate key over pawns only. Material signatures XOR one word per side,
 * kind and count, plus one word when each side's bishops share a single square colour and the two
 * colours differ.
 */
#include "board/zobrist.h"

#include "board/position.h"

namespace dravona {

const u32 rndorg[RNDORG_SIZE] = {
#include "board/rndorg_data.inc"
};

u32 trurand_index = 0;
u64 hash_piece[16][64];
u64 hash_dynamic[256];
u64 hashstat_wOO, hashstat_wOOO, hashstat_bOO, hashstat_bOOO;
u32 Matsig[(MATSIG_MAX_COUNT + 1) << 4];
u32 Matsig_different_colors;

// The cursor wraps at RNDORG_SIZE and is shared by both init functions, so the order in which they
// run decides which words each table gets.
u32 material_sig_getrandom() {
    u32 w = rndorg[trurand_index];
    trurand_index = (trurand_index + 1) % RNDORG_SIZE;
    return w;
}

// Two successive words, the first as the low half.
static u64 random64() {
    u64 lo = material_sig_getrandom();
    u64 hi = material_sig_getrandom();
    return lo | (hi << 32);
}

void hash_rnd_init() {
    for (auto& row : hash_piece)
        for (u64& w : row) w = random64();
    for (u64& w : hash_dynamic) w = random64();
    const u32 wk = hash_piece_index(WHITE_BIT | KING), wr = hash_piece_index(WHITE_BIT | ROOK);
    const u32 bk = hash_piece_index(BLACK_BIT | KING), br = hash_piece_index(BLACK_BIT | ROOK);
    // Each castling entry is the XOR of king and rook leaving and arriving, so a castle updates
    // the key with a single XOR.
    hashstat_wOO = hash_piece[wk][E1] ^ hash_piece[wk][G1] ^ hash_piece[wr][H1] ^ hash_piece[wr][F1];
    hashstat_wOOO = hash_piece[wk][E1] ^ hash_piece[wk][C1] ^ hash_piece[wr][A1] ^ hash_piece[wr][D1];
    hashstat_bOO = hash_piece[bk][E8] ^ hash_piece[bk][G8] ^ hash_piece[br][H8] ^ hash_piece[br][F8];
    hashstat_bOOO = hash_piece[bk][E8] ^ hash_piece[bk][C8] ^ hash_piece[br][A8] ^ hash_piece[br][D8];
}

// Counts 0..9 take 160 words, then the opposite-bishops word; the row for a
// tenth piece of one kind follows it, so the earlier words keep their places.
u32 material_sig_init() {
    u32 w = 0;
    for (u32 i = 0; i < 160; ++i) Matsig[i] = w = material_sig_getrandom();
    Matsig_different_colors = w = material_sig_getrandom();
    for (u32 i = 160; i < ((MATSIG_MAX_COUNT + 1) << 4); ++i) Matsig[i] = w = material_sig_getrandom();
    // The last word drawn is returned.
    return w;
}

// The squares of a move and the key rows of its mover and its victim.
struct move_rows {
    // P is the key row of the mover in its own colour; X is the row of the captured piece, given
    // the colour obtained by XOR with 0xC0.
    u32 f, t, colour, P, cap, X;
    explicit move_rows(u32 move)
        : f(mv_from(move)), t(mv_to(move)), colour(mv_colour(move)),
          P(hash_piece_index(mv_piece(move) | colour)), cap(mv_captured(move)),
          X(hash_piece_index(cap | (colour ^ 0xC0))) {}
};

void hash_update_static(u64* key, u32 move) {
    const auto [f, t, colour, P, cap, X] = move_rows(move);
    switch (mv_kind(move)) {
    case MV_NORMAL:
        *key ^= hash_piece[P][f] ^ hash_piece[P][t];
        if (cap) *key ^= hash_piece[X][t];
        break;
    case MV_CASTLE:
        if (t == G1) *key ^= hashstat_wOO;
        else if (t == C1) *key ^= hashstat_wOOO;
        else if (t == G8) *key ^= hashstat_bOO;
        else if (t == C8) *key ^= hashstat_bOOO;
        break;
    case MV_EP:
        *key ^= hash_piece[P][f] ^ hash_piece[P][t] ^ hash_piece[X][t ^ 8];
        break;
    case MV_PROMO:
        *key ^= hash_piece[P][f] ^ hash_piece[hash_piece_index(mv_promo(move) | colour)][t];
        if (cap) *key ^= hash_piece[X][t];
        break;
    }
}

void hash_update_dynamic(u64* key, u32 old_ep, u32 new_ep, u32 old_castling, u32 new_castling) {
    *key ^= hash_dynamic[hash_dynamic_index(old_ep, old_castling)] ^
            hash_dynamic[hash_dynamic_index(new_ep, new_castling)];
}

void hashpawn_update(u64* pawn_key, u32 move) {
    const auto [f, t, colour, P, cap, X] = move_rows(move);
    switch (mv_kind(move)) {
    case MV_NORMAL:
        // Only pawns enter the pawn key; a castle changes none, and a promotion only removes the
        // pawn from f.
        if (mv_piece(move) == PAWN) *pawn_key ^= hash_piece[P][f] ^ hash_piece[P][t];
        if (cap == PAWN) *pawn_key ^= hash_piece[X][t];
        break;
    case MV_CASTLE:
        break;
    case MV_EP:
        *pawn_key ^= hash_piece[P][f] ^ hash_piece[P][t] ^ hash_piece[X][t ^ 8];
        break;
    case MV_PROMO:
        *pawn_key ^= hash_piece[P][f];
        break;
    }
}

void hashpawn_set(u64* pawn_key, const u8* board) {
    u64 k = 0;
    for (u32 s = 0; s < 64; ++s)
        if (piece_kind(board[s]) == PAWN) k ^= hash_piece[hash_piece_index(board[s])][s];
    *pawn_key = k;
}

// 1 when the side has bishops and all of them stand on one square colour;
// the colour (0 light, 1 dark) goes to *colour.
static bool bishops_one_colour(u64 bishops, u32* colour) {
    if (!bishops) return false;
    if (!(bishops & DARK_SQUARES)) { *colour = 0; return true; }
    if (!(bishops & LIGHT_SQUARES)) { *colour = 1; return true; }
    return false;
}

u32 create_material_signature(const position_record& pos) {
    u32 sig = 0;
    // Every side and kind contributes a word, zero counts included.
    for (u32 side = 0; side < 2; ++side)
        for (u32 kind = PAWN; kind <= QUEEN; ++kind)
            sig ^= Matsig[matsig_index(pos.pieces[side].count[kind], kind, side)];
    u32 cw, cb;
    if (bishops_one_colour(pos.pieces[0].bb[BISHOP], &cw) &&
        bishops_one_colour(pos.pieces[1].bb[BISHOP], &cb) && cw != cb)
        sig ^= Matsig_different_colors;
    return sig;
}

}  // namespace dravona
