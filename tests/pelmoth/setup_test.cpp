// FEN set-up: acceptance, refusal with the previous position kept, clocks,
// X-FEN castling files, the en-passant field and FEN writing.
#include <cstring>
#include <deque>
#include <string>

#include "pelmoth_test_util.h"

namespace pelmoth_test {
namespace {

TEST(FenSetUp, AcceptsAndRefuses) {
    struct Row {
        const char* fen;
        bool accepted;
    };
    const Row rows[] = {
        {"4k3/8/8/8/4R3/8/8/4K3 b - - 0 1", true},   // the side to move may be in check
        {"4k3/8/8/8/4R3/8/8/4K3 w - - 0 1", false},  // the side not to move may not
        {"8/8/8/8/8/8/3kK3/8 w - - 0 1", false},     // kings side by side
        {"8/8/8/8/8/8/3kK3/8 b - - 0 1", false},
        {"4k3/8/8/8/8/8/8/4K3 w", true},             // board and side suffice
        {"4k3/8/8/8/8/8/8/4K3", false},
        {"4k3/8/8/8/8/8/8/4K3 x - - 0 1", false},
        {"", false},
        {"4k3/8/8/8/8/8/8/4K4 w - - 0 1", false},        // nine squares in a rank
        {"4k3/8/8/8/8/8/8/ppppppppp/4K3 w - - 0 1", false},
        {"4k3/8/8/8/8/8/8/8/4K3 w - - 0 1", false},      // nine ranks
        {"8/8/8/8/8/8/8/4K3 w - - 0 1", false},          // no black king
        {"4k3/8/8/8/8/8/8/3KK3 w - - 0 1", false},       // two white kings
        {"4k3/8/8/8/8/8/8/P3K3 w - - 0 1", false},       // pawn on rank 1
        {"p3k3/8/8/8/8/8/8/4K3 w - - 0 1", false},       // pawn on rank 8
        {"4k3/pppppppp/p7/8/8/8/8/4K3 w - - 0 1", false},  // nine pawns
        {"4k3/8/8/8/8/8/NNNNNNNN/NNN1K3 w - - 0 1", false},  // eleven knights
        {"4k3/8/8/8/8/8/NNNNNNNN/NN2K3 w - - 0 1", true},    // ten knights
        {"qqqqqqqq/qqqqqqqq/qqqqqqqq/qqqqqqqq/qqqqqqqq/qqqqqqqq/qqqqqqqq/qqqqqqqq w - - 0 1", false},
        {"4k3/8/8/8/8/8/8/4K3 w A - 0 1", false},   // X-FEN rook letter without the rook
        {"4k3/8/8/8/8/8/8/R6K w A - 0 1", false},   // ... or with the king off b..g
        {"4k3/8/8/8/8/8/8/4K3 w KQkq - 0 1", true},  // plain letters are dropped instead
        {"4k3/8/8/8/8/8/8/4K3 w - e1 0 1", true},    // en-passant field on rank 1 ignored
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1 junk after", true},
        {"4k3/8/8/8/8/8/8/4K3 w - - -5 1", true},
    };
    for (const Row& r : rows) {
        auto pos = board("r3k2r/8/8/8/8/8/8/R3K2R b Kq - 3 7");
        const std::string before = fen_of(*pos);
        EXPECT_EQ(set_position_from_fen(*pos, r.fen), r.accepted) << r.fen;
        if (!r.accepted) {
            EXPECT_EQ(fen_of(*pos), before) << r.fen;
        }
    }
}

TEST(FenSetUp, ClockIsClampedAndStartsThePly) {
    auto pos = board("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 250 1");
    EXPECT_EQ(pos->state->rule50, 99);
    EXPECT_EQ(pos->ply, 99);
    auto neg = board("4k3/8/8/8/8/8/8/4K3 w - - -5 1");
    EXPECT_EQ(neg->state->rule50, 0);
    auto huge = board("4k3/8/8/8/8/8/8/4K3 w - - 99999999999999999999 1");
    EXPECT_EQ(huge->state->rule50, 99);
}

TEST(FenSetUp, RightsWithoutTheirPiecesAreDropped) {
    auto pos = board("4k3/8/8/8/8/8/8/R3K3 w KQkq - 0 1");
    EXPECT_EQ(pos->state->castling, 4u);
    EXPECT_NE(fen_of(*pos).find(" w Q - "), std::string::npos);
}

TEST(FenSetUp, XFenCastlingFiles) {
    auto start = board("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w HAha - 0 1");
    EXPECT_EQ(start->state->castling, 15u);
    EXPECT_EQ(start->rookFileQueenSide, 0u);
    EXPECT_EQ(start->rookFileKingSide, 7u);
    EXPECT_EQ(start->kingFile, 4u);
    EXPECT_EQ(fen_of(*start), "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 0");
    EXPECT_EQ(start->state->key, 0xC7186AAEA371F00CULL);
    auto odd = board("1r3kr1/8/8/8/8/8/8/1R3KR1 w GBgb - 0 1");
    EXPECT_EQ(odd->rookFileQueenSide, 1u);
    EXPECT_EQ(odd->rookFileKingSide, 6u);
    EXPECT_EQ(odd->kingFile, 5u);
    EXPECT_EQ(odd->state->castling, 15u);
    EXPECT_EQ(fen_of(*odd), "1r3kr1/8/8/8/8/8/8/1R3KR1 w GBgb - 0 0");
}

TEST(FenSetUp, EnPassantFieldMustFitTheBoard) {
    struct Row {
        const char* fen;
        int ep;
    };
    const Row rows[] = {
        {"rnbqkbnr/ppp1pppp/8/8/3pP3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", sq("e3")},
        {"rnbqkbnr/ppp1pppp/8/8/3pP3/8/PPPP1PPP/RNBQKBNR w KQkq e3 0 1", 64},  // wrong side
        {"rnbqkbnr/ppp1pppp/8/8/3p4/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", 64},   // no pawn beyond
        {"rnbqkbnr/ppp1pppp/8/8/3pP3/8/PPPPNPPP/RNBQKB1R b KQkq e3 0 1", 64},  // start square taken
        {"rnbqkbnr/ppp1pppp/8/8/3pP3/4N3/PPPP1PPP/RNBQKB1R b KQkq e3 0 1", 64},  // square taken
        {"rnbqkbnr/pppp1ppp/8/3Pp3/8/8/PPP1PPPP/RNBQKBNR w KQkq e6 0 1", sq("e6")},
        {"rnbqkbnr/pppp1ppp/8/3Pp3/8/8/PPP1PPPP/RNBQKBNR w KQkq e1 0 1", 64},
        {"rnbqkbnr/pppp1ppp/8/3Pp3/8/8/PPP1PPPP/RNBQKBNR w KQkq z9 0 1", 64},
    };
    for (const Row& r : rows) {
        auto pos = board(r.fen);
        EXPECT_EQ(pos->state->epSquare, static_cast<u32>(r.ep)) << r.fen;
        EXPECT_EQ(pos->state->key, compute_key(*pos));
    }
}

// A FEN gives the same en-passant square, and so the same key, as the moves
// that reach its position: a square is kept only where a pawn can take.
TEST(FenSetUp, EnPassantFieldAgreesWithTheMoves) {
    struct Row {
        std::initializer_list<const char*> moves;
        const char* fen;
        int ep;
    };
    const Row rows[] = {
        {{"e2e4"}, "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", 64},
        {{"e2e4", "e7e5"}, "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6 0 2", 64},
        {{"e2e4", "d7d5", "e4e5", "f7f5"}, "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3", sq("f6")},
        {{"h2h3", "e7e5", "h3h4", "e5e4", "d2d4"}, "rnbqkbnr/pppp1ppp/8/8/3Pp2P/8/PPP1PPP1/RNBQKBNR b KQkq d3 0 3",
         sq("d3")},
        // b-file push beside an a-file pawn; an h-file push with a pawn on a6 only
        // (the next square in number, but on the far side of the board).
        {{"a2a4", "h7h6", "a4a5", "b7b5"}, "rnbqkbnr/p1ppppp1/7p/Pp6/8/8/1PPPPPPP/RNBQKBNR w KQkq b6 0 3", sq("b6")},
        {{"a2a4", "g7g6", "a4a5", "g6g5", "a5a6", "h7h5"}, "rnbqkbnr/pppppp2/P7/6pp/8/8/1PPPPPPP/RNBQKBNR w KQkq h6 0 4",
         64},
        // The other edge: an a-file push with a pawn of the side to move on the
        // h-file of the rank below (the square before it in number) only, for
        // each side; and an a-file push beside a b-file pawn, which can take.
        {{"h2h4", "a7a5"}, "rnbqkbnr/1ppppppp/8/p7/7P/8/PPPPPPP1/RNBQKBNR w KQkq a6 0 2", 64},
        {{"b1c3", "h7h5", "c3b1", "h5h4", "b1c3", "h4h3", "a2a4"},
         "rnbqkbnr/ppppppp1/8/8/P7/2N4p/1PPPPPPP/R1BQKBNR b KQkq a3 0 4", 64},
        {{"b2b4", "h7h6", "b4b5", "a7a5"}, "rnbqkbnr/1pppppp1/7p/pP6/8/8/P1PPPPPP/RNBQKBNR w KQkq a6 0 3", sq("a6")},
    };
    for (const Row& r : rows) {
        auto played = board(START_FEN);
        std::deque<PositionState> states;
        play(*played, states, r.moves);
        auto set = board(r.fen);
        EXPECT_EQ(set->state->epSquare, static_cast<u32>(r.ep)) << r.fen;
        EXPECT_EQ(played->state->epSquare, static_cast<u32>(r.ep)) << r.fen;
        EXPECT_EQ(set->state->key, played->state->key) << r.fen;
    }
}

TEST(FenSetUp, RoundTripsAndCastlingTablesStayWithTheirPosition) {
    const char* fen = "bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9";
    auto chess960 = board(fen);
    EXPECT_EQ(fen_of(*chess960), "bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 2");
    CastlingTables saved;
    std::memcpy(static_cast<void*>(&saved), &chess960->castle, sizeof saved);
    auto other = board(START_FEN);
    EXPECT_EQ(0, std::memcmp(&saved, &chess960->castle, sizeof saved));
    EXPECT_EQ(chess960->castle.record[0].kingTarget, sq("g1"));
    EXPECT_EQ(chess960->castle.record[0].rookTarget, sq("f1"));
    EXPECT_EQ(chess960->castle.empty_bb[0][WHITE], squares({"f1"}));  // the other rook stands there
    EXPECT_EQ(chess960->castle.king_path_bb[1][BLACK], squares({"c8", "d8", "e8", "f8", "g8"}));
}

TEST(FenSetUp, FlipTwiceRestores) {
    auto pos = board("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R b Kq - 0 1");
    const std::string before = fen_of(*pos);
    flip_position(*pos);
    EXPECT_EQ(fen_of(*pos), "r3k2r/pppbbppp/2n2q1P/1P2p3/3pn3/BN2PNP1/P1PPQPB1/R3K2R w Qk - 0 0");
    flip_position(*pos);
    EXPECT_EQ(fen_of(*pos).substr(0, before.find(" - ")), before.substr(0, before.find(" - ")));
    // The en-passant square and the clocks are mirrored with the board.
    auto ep = board("rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 7 3");
    const u64 key = ep->state->key;
    flip_position(*ep);
    EXPECT_EQ(fen_of(*ep), "rnbqkbnr/pppp1ppp/8/8/3PpP2/8/PPP1P1PP/RNBQKBNR b KQkq f3 7 7");
    EXPECT_EQ(ep->state->epSquare, static_cast<u32>(sq("f3")));
    flip_position(*ep);
    EXPECT_EQ(fen_of(*ep), "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 7 7");
    EXPECT_EQ(ep->state->key, key);
}

}  // namespace
}  // namespace pelmoth_test
