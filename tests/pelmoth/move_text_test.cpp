// Coordinate text, SAN and the move parser.
#include <deque>
#include <string>

#include "pelmoth_test_util.h"
#include "base/settings.h"

namespace pelmoth_test {
namespace {

// Each row gives the least SAN needs to tell the mover apart: knights on c3 and g1 both reach e2
// so the file g is enough, c1 and c3 share a file so the rank 1 is used, and with c1, g1 and g3
// all able to reach e2 only the full square g1 works; a lone knight adds nothing.
TEST(San, Disambiguation) {
    struct Row {
        const char* fen;
        const char* from;
        const char* to;
        const char* san;
    };
    const Row rows[] = {
        {"4k3/8/8/8/8/2N5/8/4K1N1 w - - 0 1", "g1", "e2", "Nge2"},
        {"4k3/8/8/8/8/2N5/8/2N1K3 w - - 0 1", "c1", "e2", "N1e2"},
        {"4k3/8/8/8/8/6N1/8/2N1K1N1 w - - 0 1", "g1", "e2", "Ng1e2"},
        {"4k3/8/8/8/8/8/8/4K1N1 w - - 0 1", "g1", "f3", "Nf3"},
        {"4k3/8/8/8/8/8/4K3/R6R w - - 0 1", "a1", "d1", "Rad1"},
        {"4k3/3r4/8/8/8/8/8/4K3 b - - 0 1", "d7", "d2", "Rd2"},
        {"4k3/3r4/8/8/8/8/8/4K3 b - - 0 1", "d7", "d1", "Rd1+"},
    };
    // Each row's move is looked up among the position's legal moves, so a FEN in which it is not
    // legal fails there rather than in the SAN check.
    for (const Row& r : rows) {
        auto pos = board(r.fen);
        const Move m = find_move(*pos, std::string(r.from) + r.to);
        EXPECT_EQ(san_text(m, *pos), r.san) << r.fen;
    }
}

TEST(San, CapturesPromotionsAndMarks) {
    auto pos = board(START_FEN);
    std::deque<PositionState> states;
    // After f3, e5 and g4 the queen move to h4 is mate, so the check mark becomes # instead of +.
    play(*pos, states, {"f2f3", "e7e5", "g2g4"});
    EXPECT_EQ(san_text(find_move(*pos, "d8h4"), *pos), "Qh4#");
    auto promo = board("1n2k3/P7/8/8/8/8/8/4K3 w - - 0 1");
    EXPECT_EQ(san_text(find_move(*promo, "a7b8q"), *promo), "axb8=Q+");
    EXPECT_EQ(san_text(find_move(*promo, "a7a8n"), *promo), "a8=N");
    auto ep = board("4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1");
    // En passant keeps the pawn-capture form and adds the /ep suffix.
    EXPECT_EQ(san_text(find_move(*ep, "e5d6"), *ep), "exd6/ep");
    // Move word 0 prints as null, here and in coordinate text.
    EXPECT_EQ(san_text(0, *ep), "null");
}

TEST(MoveText, CastlingFollowsTheChess960Option) {
    auto pos = board("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
    // Castling is encoded as the king moving onto its own rook's square with the MOVE_CASTLE flag.
    const Move kingSide = make_move(sq("e1"), sq("h1"), WHITE_KING, 0, 0, MOVE_CASTLE);
    const Move queenSide = make_move(sq("e1"), sq("a1"), WHITE_KING, 0, 0, MOVE_CASTLE);
    EXPECT_EQ(move_text(kingSide), "e1g1");
    EXPECT_EQ(move_text(queenSide), "e1c1");
    EXPECT_EQ(move_text(make_move(sq("e8"), sq("h8"), BLACK_KING, 0, 0, MOVE_CASTLE)), "e8g8");
    // The option is global state, so it is set back to false before the remaining checks and the
    // tests that follow.
    option_chess960 = true;
    EXPECT_EQ(move_text(kingSide), "e1h1");
    option_chess960 = false;
    EXPECT_EQ(move_text(0), "null");
    EXPECT_EQ(move_text(make_move(sq("a7"), sq("a8"), WHITE_PAWN, 0, WHITE_ROOK)), "a7a8r");
    // The king's landing square, the rook's square and O-O with or without the hyphen all parse to
    // the same encoded castle.
    for (const char* t : {"e1g1", "e1h1", "O-O", "OO"}) EXPECT_EQ(parse_move(t, *pos), kingSide) << t;
    EXPECT_EQ(parse_move("O-O-O", *pos), queenSide);
    EXPECT_EQ(parse_move("e1c1", *pos), queenSide);
    // Zeros in place of the letter O are not read as castling.
    EXPECT_EQ(parse_move("0-0", *pos), 0u);
}

TEST(ParseMove, PawnsAndPieces) {
    auto ep = board("4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1");
    EXPECT_EQ(parse_move("exd6", *ep), make_move(sq("e5"), sq("d6"), WHITE_PAWN, BLACK_PAWN, 0, MOVE_EP));
    EXPECT_EQ(parse_move("e5d6", *ep), make_move(sq("e5"), sq("d6"), WHITE_PAWN, BLACK_PAWN, 0, MOVE_EP));
    auto promo = board("4k3/P7/8/8/8/8/8/4K3 w - - 0 1");
    // A bare landing square on the last rank promotes to a queen.
    EXPECT_EQ(parse_move("a8", *promo), make_move(sq("a7"), sq("a8"), WHITE_PAWN, 0, WHITE_QUEEN));
    EXPECT_EQ(parse_move("a7a8n", *promo), make_move(sq("a7"), sq("a8"), WHITE_PAWN, 0, WHITE_KNIGHT));
    EXPECT_EQ(parse_move("a8=R", *promo), make_move(sq("a7"), sq("a8"), WHITE_PAWN, 0, WHITE_ROOK));
    auto start = board(START_FEN);
    // The parser has to set MOVE_DOUBLE itself, as the text carries no flag.
    EXPECT_EQ(parse_move("e4", *start), make_move(sq("e2"), sq("e4"), WHITE_PAWN, 0, 0, MOVE_DOUBLE));
    EXPECT_EQ(parse_move("e3", *start), make_move(sq("e2"), sq("e3"), WHITE_PAWN));
    EXPECT_EQ(parse_move("e2e4", *start), make_move(sq("e2"), sq("e4"), WHITE_PAWN, 0, 0, MOVE_DOUBLE));
    EXPECT_EQ(parse_move("Nf3", *start), make_move(sq("g1"), sq("f3"), WHITE_KNIGHT));
    // The capture mark and check mark are accepted even though this move neither captures nor
    // checks.
    EXPECT_EQ(parse_move("Nxf3+", *start), make_move(sq("g1"), sq("f3"), WHITE_KNIGHT));
    EXPECT_EQ(parse_move("Nd2", *start), 0u);  // the square is taken
    auto black = board("4k3/1p6/8/8/8/8/8/4K3 b - - 0 1");
    EXPECT_EQ(parse_move("b5", *black), make_move(sq("b7"), sq("b5"), BLACK_PAWN, 0, 0, MOVE_DOUBLE));
}

// Text the parser cannot read gives 0 and writes nothing off the board.
TEST(ParseMove, JunkGivesNoMove) {
    auto pos = board("4k3/8/8/8/8/8/8/4K3 w - - 0 1");
    const std::string longText(100, 'a');
    // Fifty digits ahead of a well-formed move test how far the parser reads before it stops.
    const std::string longSquares = std::string(50, '1') + "h8h1";
    for (const std::string& t : {std::string(""), std::string("x"), std::string("Z"), std::string("Ka"),
                                 std::string("e9"), std::string("i1"), std::string("a1"), std::string("h8"),
                                 std::string("0-0"), longText, longSquares, std::string("\xff\xfe"),
                                 std::string("Ke2e3e4e5e6e7e8")}) {
        const Move m = parse_move(t.c_str(), *pos);
        // A nonzero result is allowed here, but it must not be playable in this lone-kings
        // position.
        if (m) {
            EXPECT_FALSE(move_is_possible(*pos, m)) << t;
        }
    }
    auto black = board("4k3/8/8/8/8/8/8/4K3 b - - 0 1");
    // With Black to move and no pawns on the board, a bare square names no move.
    EXPECT_EQ(parse_move("h8", *black), 0u);
    EXPECT_EQ(parse_move("a1", *pos), 0u);
}

}  // namespace
}  // namespace pelmoth_test
