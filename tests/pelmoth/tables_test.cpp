// Keys drawn by the lagged-Fibonacci generator, piece letters and the
// piece-square tables.
#include "board/history.h"
#include "pelmoth_test_util.h"
#include "board/tables.h"

namespace pelmoth_test {
namespace {

TEST(Zobrist, PublishedCheckValues) {
    init_tables();
    EXPECT_EQ(zobrist_psq[0][0], 0x039B11BF4890D6A4ULL);
    EXPECT_EQ(zobrist_psq[2][8], 0x0D3B776A944EBB8EULL);
    EXPECT_EQ(zobrist_psq[13][63], 0x5554D8A636814016ULL);
    EXPECT_EQ(zobrist_ep[0], 0xF6BF52CDE435687AULL);
    EXPECT_EQ(zobrist_ep[5], 0x4F4E621D0780F4BAULL);
    // En-passant keys for the g and h files are zero, so those squares leave the key unchanged;
    // EnPassantKeyOnlyOnFilesAToF checks this on whole positions.
    EXPECT_EQ(zobrist_ep[6], 0u);
    EXPECT_EQ(zobrist_ep[7], 0u);
    EXPECT_EQ(zobrist_castle[1], 0x641E3BEAEBB5B75EULL);
    EXPECT_EQ(zobrist_castle[2], 0xA253F852E0644AD5ULL);
    EXPECT_EQ(zobrist_castle[4], 0x4D3340809ACDE4F8ULL);
    EXPECT_EQ(zobrist_castle[8], 0xF2EE68C86259F7AFULL);
    EXPECT_EQ(zobrist_castle[0], 0u);
    EXPECT_EQ(zobrist_castle[15], zobrist_castle[1] ^ zobrist_castle[2] ^ zobrist_castle[4] ^ zobrist_castle[8]);
    // White's side key is all ones and Black's is zero, so changing the side to move complements
    // the key.
    EXPECT_EQ(zobrist_side[WHITE], ~0ULL);
    EXPECT_EQ(zobrist_side[BLACK], 0u);
}

TEST(Zobrist, StartKeyAndNullMove) {
    auto pos = board(START_FEN);
    EXPECT_EQ(pos->state->key, 0xC7186AAEA371F00CULL);
    EXPECT_EQ(compute_key(*pos), 0xC7186AAEA371F00CULL);
    PositionState st;
    // The start position has no en-passant square, so a null move only switches the side and the
    // key becomes its complement. Undoing it restores the key.
    do_null_move(*pos, st);
    EXPECT_EQ(pos->state->key, ~0xC7186AAEA371F00CULL);
    undo_null_move(*pos);
    EXPECT_EQ(pos->state->key, 0xC7186AAEA371F00CULL);
}

TEST(Zobrist, EnPassantKeyOnlyOnFilesAToF) {
    // Black to move after a double push beside a black pawn: the square counts
    // in the key on files a..f and adds nothing on g and h.
    struct Row {
        const char* with;
        const char* without;
        bool differs;
    };
    const Row rows[] = {
        {"4k3/8/8/8/Pp6/8/8/4K3 b - a3 0 1", "4k3/8/8/8/Pp6/8/8/4K3 b - - 0 1", true},
        {"4k3/8/8/8/4Pp2/8/8/4K3 b - e3 0 1", "4k3/8/8/8/4Pp2/8/8/4K3 b - - 0 1", true},
        {"4k3/8/8/8/5pP1/8/8/4K3 b - g3 0 1", "4k3/8/8/8/5pP1/8/8/4K3 b - - 0 1", false},
        {"4k3/8/8/8/6pP/8/8/4K3 b - h3 0 1", "4k3/8/8/8/6pP/8/8/4K3 b - - 0 1", false},
    };
    for (const Row& r : rows) {
        auto a = board(r.with);
        auto b = board(r.without);
        // Each position with the field keeps its square, so any difference between the two keys
        // comes from the en-passant key alone.
        EXPECT_NE(a->state->epSquare, 64u) << r.with;
        EXPECT_EQ(a->state->key != b->state->key, r.differs) << r.with;
    }
}

TEST(PieceTables, LettersAndNames) {
    init_tables();
    const char* letters = "PpKkNnBbRrQq";
    // Codes 2 to 13 follow the letter string in order, two codes per piece type, White before
    // Black.
    for (u32 code = 2; code < 14; ++code) {
        EXPECT_EQ(char_to_piece(letters[code - 2]), code);
        EXPECT_EQ(piece_char(code), letters[code - 2]);
    }
    for (char c : {' ', '-', '1', 'x', 'A', 'z'}) EXPECT_EQ(char_to_piece(c), 0u) << c;
    // Bytes 128 to 255 become negative chars where char is signed; they must still map to 0 and
    // not index out of range.
    for (int c = 128; c < 256; ++c) EXPECT_EQ(char_to_piece(static_cast<char>(c)), 0u);
    // piece_char_white and piece_char_black force the case, whatever colour the piece code has.
    EXPECT_EQ(piece_char_white(BLACK_QUEEN), 'Q');
    EXPECT_EQ(piece_char_black(WHITE_KNIGHT), 'n');
    EXPECT_STREQ(piece_type_name(0), "?");
    EXPECT_STREQ(piece_type_name(KNIGHT), "knight");
    EXPECT_STREQ(piece_type_name(QUEEN), "queen");
}

TEST(PieceTables, PieceSquareValues) {
    init_tables();
    // White pawn a2 (-58, -17); the knight's rank 8 mirrored: h8 (-307, -38).
    EXPECT_EQ(psq_table[WHITE_PAWN][sq("a2")], -58 * 65536 - 17);
    EXPECT_EQ(psq_sum(WHITE_PAWN, square_bb(sq("a2"))), -58 * 65536 - 17);
    // psq_sum over an empty bitboard is zero.
    EXPECT_EQ(psq_sum(WHITE_PAWN, 0), 0);
    EXPECT_EQ(score_mg(psq_table[WHITE_KNIGHT][sq("h8")]), -307);
    EXPECT_EQ(score_eg(psq_table[WHITE_KNIGHT][sq("h8")]), -38);
    EXPECT_EQ(score_mg(psq_table[WHITE_KING][sq("h1")]), 112);
    EXPECT_EQ(score_eg(psq_table[WHITE_KING][sq("e4")]), 56);
    EXPECT_EQ(score_eg(psq_table[WHITE_ROOK][sq("a8")]), -5);
    // Black's e8 is minus White's e1 in both halves.
    EXPECT_EQ(score_mg(psq_table[BLACK_KING][sq("e8")]), -score_mg(psq_table[WHITE_KING][sq("e1")]));
    EXPECT_EQ(score_eg(psq_table[BLACK_KING][sq("e8")]), -score_eg(psq_table[WHITE_KING][sq("e1")]));
    // Codes 0 and 15 are not pieces in the letter table, and their rows hold only zeros.
    for (int s = 0; s < 64; ++s) {
        EXPECT_EQ(psq_table[0][s], 0);
        EXPECT_EQ(psq_table[15][s], 0);
    }
    EXPECT_EQ(psq_table[WHITE_PAWN][sq("h8")], 0);
}

// A fresh table is seeded by init_history. Each case then forces the knight's g1-f3 score to 2048
// before the call. A reward of 256 lifts it to 65280 and a penalty of 256 brings it to 0. A reward
// of 0 leaves it alone. From 65500 a reward of 128 lowers the score to 65390.
TEST(History, RewardsAndPenalties) {
    init_tables();
    HistoryTable* h = new HistoryTable;
    init_history(*h, 128);
    const Move m = make_move(sq("g1"), sq("f3"), WHITE_KNIGHT);
    h->score[WHITE_KNIGHT][sq("f3")] = 2048;
    history_reward(*h, m, 256);
    EXPECT_EQ(h->score[WHITE_KNIGHT][sq("f3")], 65280);
    h->score[WHITE_KNIGHT][sq("f3")] = 2048;
    history_penalize(*h, m, 256);
    EXPECT_EQ(h->score[WHITE_KNIGHT][sq("f3")], 0);
    h->score[WHITE_KNIGHT][sq("f3")] = 2048;
    history_reward(*h, m, 0);
    EXPECT_EQ(h->score[WHITE_KNIGHT][sq("f3")], 2048);
    h->score[WHITE_KNIGHT][sq("f3")] = 65500;
    history_reward(*h, m, 128);
    EXPECT_EQ(h->score[WHITE_KNIGHT][sq("f3")], 65390);
    delete h;
}

TEST(History, SeedFromPieceSquareValues) {
    init_tables();
    HistoryTable* h = new HistoryTable;
    // Knight on f3: (17, 2). Phase 128 takes the middle game only, phase 0 the end game.
    init_history(*h, 128);
    EXPECT_EQ(h->score[WHITE_KNIGHT][sq("f3")], 2048 + 4 * 17);
    EXPECT_EQ(h->score[BLACK_KNIGHT][sq("f6")], 2048 + 4 * 17);
    // g1 (-107, -43) to f3 (17, 2): gain 124 in the middle game, 45 in the end game.
    EXPECT_EQ(h->gain[WHITE_KNIGHT * 4096 + sq("f3") * 64 + sq("g1")], 124);
    EXPECT_EQ(h->gain[WHITE_KNIGHT * 4096 + sq("g1") * 64 + sq("f3")], 0);
    EXPECT_EQ(h->gain[BLACK_KNIGHT * 4096 + sq("f6") * 64 + sq("g8")], 124);
    init_history(*h, 0);
    EXPECT_EQ(h->score[WHITE_KNIGHT][sq("f3")], 2048 + 4 * 2);
    EXPECT_EQ(h->gain[WHITE_KNIGHT * 4096 + sq("f3") * 64 + sq("g1")], 45);
    delete h;
}

}  // namespace
}  // namespace pelmoth_test
