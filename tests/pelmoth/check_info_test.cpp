// Check, pin and attack information and the legality tests built on it.
#include <algorithm>
#include <deque>

#include "pelmoth_test_util.h"

namespace pelmoth_test {
namespace {

// Gives the legal moves as text so that has can look them up with a plain linear search.
std::vector<std::string> legal_texts(const Position& pos) {
    std::vector<std::string> out;
    for (Move m : legal_moves(pos)) out.push_back(move_text(m));
    return out;
}

bool has(const std::vector<std::string>& v, const std::string& t) { return std::find(v.begin(), v.end(), t) != v.end(); }

// blockers[c] holds the pieces standing between a slider of side c and the other side's king, and
// sliderBehind gives that slider's square. A pinned knight has no legal move, while a pinned rook
// may still move along the pin line, capturing on e8 or stepping to e2, but not off it.
TEST(CheckInfo, PinnedKnightAndRook) {
    auto knight = board("4r1k1/8/8/8/4N3/8/8/4K3 w - - 0 1");
    EXPECT_EQ(knight->state->blockers[BLACK], squares({"e4"}));
    EXPECT_EQ(knight->state->sliderBehind[BLACK][sq("e4")], sq("e8"));
    for (const std::string& t : legal_texts(*knight)) EXPECT_NE(t.substr(0, 2), "e4") << t;
    auto rook = board("4r1k1/8/8/8/4R3/8/8/4K3 w - - 0 1");
    const auto moves = legal_texts(*rook);
    EXPECT_TRUE(has(moves, "e4e8"));
    EXPECT_TRUE(has(moves, "e4e2"));
    EXPECT_FALSE(has(moves, "e4d4"));
    // Two pieces between: neither is a blocker.
    auto two = board("4r1k1/8/8/4N3/4R3/8/8/4K3 w - - 0 1");
    EXPECT_EQ(two->state->blockers[BLACK], 0u);
}

// Here the blocker belongs to the side whose rook stands behind it, so any move taking the piece
// off the e-file uncovers the rook on the black king. The rook itself stepping to d1 leaves the
// file and gives no check.
TEST(CheckInfo, DiscoveredCheckCandidates) {
    auto pos = board("4k3/8/8/8/4N3/8/8/K3R3 w - - 0 1");
    EXPECT_EQ(pos->state->blockers[WHITE], squares({"e4"}));
    EXPECT_TRUE(move_gives_check(*pos, make_move(sq("e4"), sq("c5"), WHITE_KNIGHT)));
    // A bishop leaving its rook's file.
    auto bishop = board("4k3/8/8/8/4B3/8/8/K3R3 w - - 0 1");
    EXPECT_TRUE(move_gives_check(*bishop, make_move(sq("e4"), sq("b7"), WHITE_BISHOP)));
    EXPECT_FALSE(move_gives_check(*bishop, make_move(sq("e1"), sq("d1"), WHITE_ROOK)));
}

// After c7c5, capturing en passant would remove both the c5 and d5 pawns from the fifth rank and
// expose the white king on e5 to the rook on a5. The move fits the position but is not legal.
TEST(CheckInfo, EnPassantAcrossAPinOnTheRank) {
    auto pos = board("4k3/2p5/8/r2PK3/8/8/8/8 b - - 0 1");
    std::deque<PositionState> states;
    play(*pos, states, {"c7c5"});
    ASSERT_EQ(pos->state->epSquare, static_cast<u32>(sq("c6")));
    const Move ep = make_move(sq("d5"), sq("c6"), WHITE_PAWN, BLACK_PAWN, 0, MOVE_EP);
    EXPECT_TRUE(move_is_possible(*pos, ep));
    EXPECT_FALSE(move_is_legal(*pos, ep));
    EXPECT_FALSE(has(legal_texts(*pos), "d5c6"));
}

// The king on e2 hides e1 from the rook in the attack map, yet e1 is still on the checking line.
// Only the six sideways and diagonal steps are legal: d1, f1, d2, f2, d3 and f3.
TEST(CheckInfo, KingMayNotRetreatAlongTheCheckingLine) {
    auto pos = board("4r2k/8/8/8/8/8/4K3/8 w - - 0 1");
    EXPECT_EQ(pos->state->checkers, squares({"e8"}));
    EXPECT_FALSE(pos->state->attacked[BLACK] & squares({"e1"}));
    const auto moves = legal_texts(*pos);
    EXPECT_FALSE(has(moves, "e2e1"));
    EXPECT_FALSE(has(moves, "e2e3"));
    EXPECT_EQ(moves.size(), 6u);
}

// With two checkers, no single capture or block answers both checks, so every legal move must be a
// king move.
TEST(CheckInfo, DoubleCheckLeavesOnlyKingMoves) {
    // Knight f3 and rook e8 check the king on e1; the queen could take either.
    auto pos = board("4r2k/8/8/8/8/5n2/Q7/4K3 w - - 0 1");
    EXPECT_EQ(popcount(pos->state->checkers), 2);
    for (Move m : legal_moves(*pos)) EXPECT_EQ(piece_type(move_piece(m)), KING) << move_text(m);
}

// The pawn that just double-pushed is the checker, and taking it en passant on d3 must count as an
// evasion.
TEST(CheckInfo, EnPassantEvasionOfTheCheckingPawn) {
    auto pos = board("8/8/8/4k3/4p3/8/3P4/4K3 w - - 0 1");
    std::deque<PositionState> states;
    play(*pos, states, {"d2d4"});
    EXPECT_EQ(pos->state->checkers, squares({"d4"}));
    EXPECT_TRUE(has(legal_texts(*pos), "e4d3"));
}

// Castling puts the rook on f1, where it checks the king on f8, yet the SAN text stays "O-O" with
// no check sign.
TEST(CheckInfo, CastlingChecksAndIsNeverMarked) {
    auto pos = board("5k2/8/8/8/8/8/8/4K2R w K - 0 1");
    const Move castle = make_move(sq("e1"), sq("h1"), WHITE_KING, 0, 0, MOVE_CASTLE);
    EXPECT_TRUE(move_gives_check(*pos, castle));
    EXPECT_EQ(san_text(castle, *pos), "O-O");
}

// move_is_possible tests whether an encoded move fits the board, not whether it leaves the king
// safe. It checks the piece on the from-square, the captured code, the step shape, the flags, the
// side to move and the castling target, which must be the rook's square. The zero move is
// rejected.
TEST(MoveIsPossible, RejectsMovesThatDoNotFit) {
    auto pos = board("r3k2r/8/8/8/8/5b2/4P3/R3K2R w KQkq - 0 1");
    struct Row {
        Move m;
        bool possible;
    };
    const Row rows[] = {
        {make_move(sq("e2"), sq("e4"), WHITE_PAWN, 0, 0, MOVE_DOUBLE), true},
        {make_move(sq("e2"), sq("e3"), WHITE_PAWN), true},
        {make_move(sq("e2"), sq("f3"), WHITE_PAWN, BLACK_BISHOP), true},
        {make_move(sq("d2"), sq("d3"), WHITE_PAWN), false},              // from-square empty
        {make_move(sq("e2"), sq("f3"), WHITE_PAWN, BLACK_KNIGHT), false},  // wrong captured code
        {make_move(sq("e2"), sq("d3"), WHITE_PAWN, BLACK_KNIGHT), false},
        {make_move(sq("e2"), sq("h6"), WHITE_PAWN), false},              // no pawn step
        {make_move(sq("e2"), sq("e4"), WHITE_PAWN), false},              // double push unmarked
        {make_move(sq("a1"), sq("a8"), WHITE_ROOK, BLACK_ROOK), true},
        {make_move(sq("a1"), sq("a8"), WHITE_ROOK, BLACK_ROOK, WHITE_QUEEN), false},
        {make_move(sq("e1"), sq("a1"), WHITE_KING, 0, 0, MOVE_CASTLE), true},
        {make_move(sq("e1"), sq("h1"), WHITE_KING, 0, 0, MOVE_CASTLE), true},
        {make_move(sq("e8"), sq("h8"), BLACK_KING, 0, 0, MOVE_CASTLE), false},  // not Black's turn
        {make_move(sq("e1"), sq("b1"), WHITE_KING, 0, 0, MOVE_CASTLE), false},  // not the rook square
        {0, false},
    };
    for (const Row& r : rows) EXPECT_EQ(move_is_possible(*pos, r.m), r.possible) << move_text(r.m);
}

// Kingside castling needs the K right, empty squares between king and rook, and no attack on the
// king's path. The knight on f1 blocks the path, and the rook on f8 attacks f1. An en-passant move
// is accepted only when the position's en-passant square matches and the pawn stands beside it.
TEST(MoveIsPossible, CastlingNeedsRightsEmptySquaresAndASafePath) {
    const Move kingSide = make_move(sq("e1"), sq("h1"), WHITE_KING, 0, 0, MOVE_CASTLE);
    EXPECT_TRUE(move_is_possible(*board("4k3/8/8/8/8/8/8/4K2R w K - 0 1"), kingSide));
    EXPECT_FALSE(move_is_possible(*board("4k3/8/8/8/8/8/8/4K2R w - - 0 1"), kingSide));
    EXPECT_FALSE(move_is_possible(*board("4k3/8/8/8/8/8/8/4KN1R w K - 0 1"), kingSide));
    EXPECT_FALSE(move_is_possible(*board("4kr2/8/8/8/8/8/8/4K2R w K - 0 1"), kingSide));
    // An en-passant move of a pawn that does not touch the square.
    auto ep = board("4k3/8/8/Pp6/8/8/8/4K3 w - b6 0 1");
    EXPECT_TRUE(move_is_possible(*ep, make_move(sq("a5"), sq("b6"), WHITE_PAWN, BLACK_PAWN, 0, MOVE_EP)));
    auto far = board("4k3/8/8/1p5P/8/8/8/4K3 w - - 0 1");
    EXPECT_FALSE(move_is_possible(*far, make_move(sq("h5"), sq("b6"), WHITE_PAWN, BLACK_PAWN, 0, MOVE_EP)));
}

}  // namespace
}  // namespace pelmoth_test
