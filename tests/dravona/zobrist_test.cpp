/*
 * Checks the hashing tables and the fingerprints a loaded position carries. The first tests pin
 * the order in which the tables draw from the fixed word list, and the index helpers. A reference
 * function then rebuilds the key, pawn key and material signature from the FEN text alone, and the
 * loader's values must match it. The last tests check how the side to move, bishop colours and
 * piece counts enter. The first test rewinds and refills the global tables, so it must leave them
 * as they were.
 */
#include <gtest/gtest.h>

#include <string>

#include "board/zobrist.h"
#include "test_util.h"

namespace dravona {
namespace {

using test::Record;

TEST(Zobrist, TablesComeFromTheFixedWordsInOrder) {
    EXPECT_EQ(rndorg[0], 0xE9B1E995u);
    EXPECT_EQ(rndorg[7], 0xED148AD7u);
    EXPECT_EQ(hash_piece[0][0], 0x3DDCE175E9B1E995ULL);
    EXPECT_EQ(hash_piece[0][1], 0x5452B8B8A23C5C9EULL);
    // Refilling from a fresh start takes the same words.
    const u64 before = hash_piece[9][37];
    // Rewinding the shared counter makes hash_rnd_init draw from the first word again; it takes
    // 2560 words, and the refilled piece words must equal the ones already in use.
    trurand_index = 0;
    hash_rnd_init();
    EXPECT_EQ(trurand_index, 2560u);
    EXPECT_EQ(hash_piece[9][37], before);
    EXPECT_EQ(hash_dynamic[0], u64{rndorg[2048]} | (u64{rndorg[2049]} << 32));
    // Signature words continue where the hash words stopped: Matsig[0..159] take words 2560..2719,
    // then the different-colours word, then Matsig[160] onward, ending at 2737.
    material_sig_init();
    EXPECT_EQ(Matsig[0], rndorg[2560]);
    EXPECT_EQ(Matsig[159], rndorg[2719]);
    EXPECT_EQ(Matsig_different_colors, rndorg[2720]);
    EXPECT_EQ(Matsig[160], rndorg[2721]);
    EXPECT_EQ(trurand_index, 2737u);
}

TEST(Zobrist, CastlingWordsAndIndexes) {
    // Black piece bytes map eight above White's (0x81 to 9, 0x86 to 14), the kind + 8 * side that
    // reference uses.
    const u32 wk = hash_piece_index(0x46), wr = hash_piece_index(0x44);
    EXPECT_EQ(wk, 6u);
    EXPECT_EQ(hash_piece_index(0x81), 9u);
    EXPECT_EQ(hash_piece_index(0x86), 14u);
    // One XOR of this word moves both king and rook for White's short castle.
    EXPECT_EQ(hashstat_wOO, hash_piece[wk][E1] ^ hash_piece[wk][G1] ^ hash_piece[wr][H1] ^ hash_piece[wr][F1]);
    EXPECT_EQ(hash_dynamic_index(64, 15), 143u);
    EXPECT_EQ(hash_dynamic_index(E3, 0), 64u);
    EXPECT_EQ(hk_hi(0x1234567890ABCDEFULL), 0x12345678u);
    EXPECT_EQ(hk_lower32(0x1234567890ABCDEFULL), 0x90ABCDEFu);
}

// Reference fingerprints read straight from the FEN text.
struct Fingerprints {
    u64 key = 0, pawn_key = 0;
    u32 sig = 0;
};

// Walks the FEN board field from rank 8 down, so a8 is square 56, and XORs hash_piece[kind + 8 *
// side][sq] into the key; pawn words also go into the pawn key. ep_kept is the en passant square
// the loader is expected to keep, and NO_SQ selects file slot 8.
Fingerprints reference(const std::string& fen, u32 ep_kept) {
    Fingerprints f;
    u32 count[2][7] = {};
    u64 bishops[2] = {0, 0};
    size_t i = 0;
    int rank = 7, file = 0;
    const std::string letters = "PNBRQK";
    for (; fen[i] != ' '; ++i) {
        const char c = fen[i];
        if (c == '/') { --rank; file = 0; continue; }
        if (c >= '1' && c <= '8') { file += c - '0'; continue; }
        const u32 side = std::islower(static_cast<unsigned char>(c)) ? 1 : 0;
        const u32 kind = static_cast<u32>(letters.find(static_cast<char>(std::toupper(c)))) + 1;
        const u32 sq = static_cast<u32>(rank * 8 + file++);
        const u64 w = hash_piece[kind + 8 * side][sq];
        f.key ^= w;
        if (kind == PAWN) f.pawn_key ^= w;
        count[side][kind] += 1;
        if (kind == BISHOP) bishops[side] |= sq_bit(sq);
    }
    // Reads the side and castling fields as if single spaces separate them.
    const bool black = fen[i + 1] == 'b';
    const std::string castle = fen.substr(i + 3, fen.find(' ', i + 3) - (i + 3));
    u32 c = 0;
    // Castling bits are K 8, Q 4, k 2, q 1; "Kq" with no en passant gives dynamic index (8 << 4) |
    // 9 = 137.
    for (char ch : castle) c |= ch == 'K' ? 8 : ch == 'Q' ? 4 : ch == 'k' ? 2 : ch == 'q' ? 1 : 0;
    f.key ^= hash_dynamic[((ep_kept == NO_SQ ? 8 : ep_kept % 8) << 4) | c];
    // Black to move complements the whole key instead of XORing a word, so pawn_key is unaffected.
    if (black) f.key = ~f.key;
    for (u32 s = 0; s < 2; ++s)
        for (u32 k = PAWN; k <= QUEEN; ++k) f.sig ^= Matsig[(count[s][k] << 4) | (k << 1) | s];
    // True only for a non-empty set all on one square colour; the extra word enters only when both
    // sides qualify with different colours.
    auto one_colour = [](u64 b) { return b && (!(b & LIGHT_SQUARES) || !(b & DARK_SQUARES)); };
    if (one_colour(bishops[0]) && one_colour(bishops[1]) &&
        ((bishops[0] & LIGHT_SQUARES) != 0) != ((bishops[1] & LIGHT_SQUARES) != 0))
        f.sig ^= Matsig_different_colors;
    return f;
}

TEST(Zobrist, FingerprintsOfImportedPositionsMatchReference) {
    // The ep column is the square the loader should keep, not the FEN's: the case with e3 and no
    // black pawn on d4 expects NO_SQ.
    struct Case {
        const char* fen;
        u32 ep;
    } cases[] = {
        {test::START_FEN, NO_SQ},
        {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", NO_SQ},
        {"rnbqkbnr/ppp1pppp/8/8/3pP3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 3", E3},
        {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", NO_SQ},
        {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", NO_SQ},
        {"4k3/8/8/8/8/8/8/2B1K1b1 w - - 0 1", NO_SQ},    // bishops on opposite colours
        {"4k3/8/8/8/8/8/8/2B1Kb2 w - - 0 1", NO_SQ},     // same colour
        {"1k6/8/8/8/8/8/NNNNNNNN/K1NN4 w - - 0 1", NO_SQ},   // ten knights
        {"r3k2r/8/8/8/8/8/8/R3K2R b Kq - 7 30", NO_SQ},
    };
    Record r;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fen);
        ASSERT_TRUE(test::load(&r.pos, c.fen));
        const Fingerprints f = reference(c.fen, c.ep);
        EXPECT_EQ(r->key, f.key);
        EXPECT_EQ(r->pawn_key, f.pawn_key);
        u64 pk;
        // hashpawn_set rebuilds the pawn key from the board alone, so it must agree with the
        // loader's.
        hashpawn_set(&pk, r->board);
        EXPECT_EQ(pk, f.pawn_key);
        EXPECT_EQ(r->material_sig, f.sig);
        EXPECT_EQ(r->material_sig, create_material_signature(r.pos));
    }
}

TEST(Zobrist, SideToMoveComplementsTheKey) {
    Record w, b;
    ASSERT_TRUE(test::load(&w.pos, "4k3/8/8/3p4/8/8/8/4K3 w - - 0 1"));
    ASSERT_TRUE(test::load(&b.pos, "4k3/8/8/3p4/8/8/8/4K3 b - - 0 1"));
    EXPECT_EQ(b->key, ~w->key);
    EXPECT_EQ(b->pawn_key, w->pawn_key);
}

TEST(Zobrist, MaterialSignatureDependsOnCountsAndBishopColours) {
    Record a, b, c, d, e;
    ASSERT_TRUE(test::load(&a.pos, test::START_FEN));
    ASSERT_TRUE(test::load(&b.pos, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b - - 0 1"));
    ASSERT_TRUE(test::load(&c.pos, "bnrqkbrn/pppppppp/8/8/8/8/PPPPPPPP/NRBQKRNB w - - 0 1"));
    EXPECT_EQ(a->material_sig, b->material_sig);
    EXPECT_EQ(a->material_sig, c->material_sig);
    // Only one bishop each: on opposite colours the extra word enters.
    ASSERT_TRUE(test::load(&d.pos, "4k3/8/8/8/8/8/8/2B1K1b1 w - - 0 1"));
    ASSERT_TRUE(test::load(&e.pos, "4k3/8/8/8/8/8/8/2B1Kb2 w - - 0 1"));
    // Counts match in d and e, so their signatures can differ only by the colours word.
    EXPECT_EQ(d->material_sig ^ e->material_sig, Matsig_different_colors);
}

TEST(Zobrist, TenPiecesOfOneKindHaveTheirOwnWord) {
    Record nine, ten;
    ASSERT_TRUE(test::load(&nine.pos, "1k6/8/8/8/8/8/NNNNNNNN/K1N5 w - - 0 1"));
    ASSERT_TRUE(test::load(&ten.pos, "1k6/8/8/8/8/8/NNNNNNNN/K1NN4 w - - 0 1"));
    EXPECT_EQ(ten->pieces[0].count[KNIGHT], 10u);
    EXPECT_NE(nine->material_sig, ten->material_sig);
    // Only the white knight count changes, so the signatures differ by the words for counts nine
    // and ten.
    EXPECT_EQ(nine->material_sig ^ ten->material_sig,
              Matsig[(9 << 4) | (KNIGHT << 1)] ^ Matsig[(10 << 4) | (KNIGHT << 1)]);
}

}  // namespace
}  // namespace dravona
