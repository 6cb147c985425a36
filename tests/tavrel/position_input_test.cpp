// Outside input reaching the board: FEN fields the placement cannot support, and
// the move words of a "position" command.
#include <gtest/gtest.h>

#include <string>

#include "movegen.h"
#include "notation.h"
#include "position.h"
#include "tavrel_test_util.h"

using namespace tavrel;
using tavrel_test::from_fen;
using tavrel_test::square;

namespace {

// Compares the piece sets, ply, key, castling mask and en passant target. Used to show that a
// refused word left the child unchanged.
bool same_board(const position& a, const position& b) {
    for (int c = 0; c < 2; ++c)
        for (int k = 0; k < 7; ++k)
            if (a.pieces[c][k] != b.pieces[c][k]) return false;
    return a.ply == b.ply && a.key == b.key && a.moved == b.moved && a.ep == b.ep;
}

TEST(FenInput, CastlingRightsNeedTheirKingAndRook) {
    const struct {
        const char* fen;
        u64 open;   // home squares left clear in `moved`
    } cases[] = {
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", bit(0) | bit(4) | bit(7) | bit(56) | bit(60) | bit(63)},
        {"4k3/8/8/8/8/8/8/4K3 w KQkq - 0 1", bit(4) | bit(60)},
        {"r3k3/8/8/8/8/8/8/4K2R w KQkq - 0 1", bit(4) | bit(7) | bit(56) | bit(60)},
        {"r3k2r/8/8/8/8/8/8/R2K3R w KQkq - 0 1", bit(0) | bit(7) | bit(56) | bit(60) | bit(63)},
        {"n3k2r/8/8/8/8/8/8/R3K2b w KQkq - 0 1", bit(0) | bit(4) | bit(60) | bit(63)},
    };
    for (const auto& c : cases) {
        const position pos = from_fen(c.fen);
        // Masking ~moved to the six home squares shows which ones stay clear. A king on its square
        // stays clear even with no rook. A right is lost when its rook is missing or replaced by
        // another piece: in the last case the a8 knight and h1 bishop close q and K.
        EXPECT_EQ(~pos.moved & 0x9100000000000091ULL, c.open) << c.fen;
        EXPECT_EQ(pos.key, compute_key(pos)) << c.fen;
    }
}

TEST(FenInput, EnPassantTargetMustBeEmpty) {
    // The d5 pawn has just made a double push beside e5, so the d6 target stands.
    const position live = from_fen("4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1");
    EXPECT_EQ(live.ep, bit(square("d6")));
    const position occupied = from_fen("4k3/8/3n4/3pP3/8/8/8/4K3 w - d6 0 1");
    // With d6 occupied the target is dropped, and the key, checked next, is built without an en
    // passant term.
    EXPECT_EQ(occupied.ep, 0u);
    EXPECT_EQ(occupied.key, compute_key(occupied));
    position child;
    // Without a target, e5d6 reads as an ordinary capture of the knight, and the d5 pawn stays on
    // the board.
    ASSERT_EQ(play_move_text(occupied, child, "e5d6"), 1);   // an ordinary capture of the knight
    EXPECT_EQ(child.pieces[BLACK][PAWN], bit(square("d5")));
    EXPECT_EQ(child.pieces[BLACK][KNIGHT], 0u);
}

TEST(MoveText, WordsThatAreNoLegalMoveLeaveTheChildUntouched) {
    const struct {
        const char* fen;
        const char* word;
    } cases[] = {
        {"", ""},
        {"", "e2e5"},
        {"", "e2e9"},
        {"", "zzzz"},
        {"", "e2e4extra"},
        {"", "e7e5"},                                          // the other side's move
        {"", "e1g1"},
        {"k7/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7e8"},            // promotion letter missing
        {"4k3/4r3/8/8/8/8/4B3/4K3 w - - 0 1", "e2d3"},         // pinned bishop
        {"4k3/8/8/8/8/8/3r4/4K3 w - - 0 1", "e1e2"},           // king into an attacked square
        {"4k3/8/8/8/8/8/8/4K3 w KQ - 0 1", "e1g1"},            // a right without its rook
        {"5rk1/8/8/8/8/8/8/4K2R w K - 0 1", "e1g1"},           // castling through check
        {"4k3/8/8/8/8/8/4r3/4K2R w K - 0 1", "e1g1"},          // castling out of check
    };
    for (const auto& c : cases) {
        const position parent = from_fen(c.fen);
        // The child starts as a distinct position so that any write to it would show in
        // same_board.
        position child = from_fen("8/8/8/3k4/8/8/8/3K4 b - - 0 1");
        const position before = child;
        EXPECT_EQ(play_move_text(parent, child, c.word), 0) << c.fen << " " << c.word;
        EXPECT_TRUE(same_board(child, before)) << c.fen << " " << c.word;
    }
    const std::string long_word(5000, 'e');
    position child;
    // A 5000-character word is refused as a whole.
    EXPECT_EQ(play_move_text(from_fen(""), child, long_word.c_str()), 0);
}

TEST(MoveText, LegalMovesArePlayedIgnoringCase) {
    position line[6];
    line[0] = from_fen("");
    const char* words[] = {"e2e4", "D7D5", "e4d5", "g8f6", "F1B5"};
    // Upper-case words are accepted. Each child is played from the previous slot, so parent
    // pointers stay valid within the array.
    for (int i = 0; i < 5; ++i) ASSERT_EQ(play_move_text(line[i], line[i + 1], words[i]), 1) << words[i];
    // After Bb5 the black king on e8 is in check, and play_move_text sets in_check.
    EXPECT_EQ(line[5].in_check, 1);
    EXPECT_EQ(line[5].parent, &line[4]);
    EXPECT_EQ(line[5].key, compute_key(line[5]));
    position promoted;
    ASSERT_EQ(play_move_text(from_fen("k7/4P3/8/8/8/8/8/4K3 w - - 0 1"), promoted, "E7E8N"), 1);
    EXPECT_EQ(promoted.pieces[WHITE][KNIGHT], bit(square("e8")));
    position castled;
    ASSERT_EQ(play_move_text(from_fen("4k3/8/8/8/8/8/8/4K2R w K - 0 1"), castled, "e1g1"), 1);
    EXPECT_EQ(castled.pieces[WHITE][ROOK], bit(square("f1")));
}

}  // namespace
