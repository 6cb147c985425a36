// FEN reading and writing with their messages, the short move text, SAN
// writing and the move-text parser.
#include <gtest/gtest.h>

#include "board.h"
#include "zelto_test_util.h"

using namespace zelto;
using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;
using zelto_test::boardFrom;
using zelto_test::findMove;

namespace {

const char* const START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// Two texts that set the same position must give the same key, and the writer must write one fixed
// form whatever the text held; a fresh setup is written with the counters "0 0", and the last
// field then counts the plies made since.
TEST(Fen, StartTextsAndWriterConventions) {
    // Empty fields between slashes stand for empty ranks, four here, which makes eight ranks in
    // all, and "-" is accepted for both counters.
    auto a = boardFrom("rnbqkbnr/pppppppp/////PPPPPPPP/RNBQKBNR w KQkq - -");
    auto b = boardFrom(START);
    EXPECT_EQ(a->key, b->key);
    EXPECT_STREQ(a->getFen().c_str(), "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 0");
    // The writer names the pawn's own square and counts plies since setup.
    auto e3 = boardFrom("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1");
    auto e4 = boardFrom("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e4 0 1");
    // 28 is e4, counting a1 as 0 and rank by rank (4 + 3 * 8), so the text's e3 is kept as the
    // pushed pawn's square.
    EXPECT_EQ(e3->epSquare, 28);
    EXPECT_EQ(e3->key, e4->key);
    EXPECT_STREQ(e3->getFen().c_str(), "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e4 0 0");
    b->makeMove(findMove(*b, "Ng1f3"));
    b->updateAttacks();
    b->makeMove(findMove(*b, "e7e5"));
    // Two plies after setup the last field reads 2.
    EXPECT_STREQ(b->getFen().c_str(), "rnbqkbnr/pppp1ppp/8/4p3/8/5N2/PPPPPPPP/RNBQKB1R w KQkq - 0 2");
}

// Every refused text makes setFen return 0, writes exactly its one message to stderr, and leaves
// the board as it was, checked by its key and its written FEN.
TEST(Fen, RefusalsWriteTheirMessageAndKeepTheBoard) {
    const struct {
        const char* fen;
        const char* message;
    } cases[] = {
        {"8/8/8/8/8/8/8/8/k7 w - - 0 1", "fen too long\n"},
        {"rnbqkbnr/ppppXppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "invalid char in fen: X\n"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR x KQkq - 0 1", "fen: invalid stm: x\n"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkz - 0 1", "setFen(): illegal castling char: z\n"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq a1 0 1", "setFen() invalid ep square\n"},
        // A rank that runs past the h-file, an en-passant square off the board.
        {"rnbqkbnr/pppppppp/8/8/8/44p/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "invalid char in fen: p\n"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR7 w KQkq - 0 1", "invalid char in fen: 7\n"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq z9 0 1", "setFen() invalid ep square\n"},
        // No king, two kings, a pawn on the last rank, the side not to move in check.
        {"8/8/8/8/8/8/8/4K3 w - - 0 1", "fen: impossible position\n"},
        {"4k3/8/8/8/8/8/8/3KK3 w - - 0 1", "fen: impossible position\n"},
        {"4k2P/8/8/8/8/8/8/4K3 w - - 0 1", "fen: impossible position\n"},
        {"4k3/8/8/8/8/8/8/4K2r b - - 0 1", "fen: impossible position\n"},
    };
    for (const auto& c : cases) {
        // A fresh two-king board for each case, so no refusal can change the board the next case
        // starts from.
        auto b = boardFrom("4k3/8/8/8/8/8/8/4K3 w - - 0 1");
        const u64 key = b->key;
        CaptureStderr();
        EXPECT_EQ(b->setFen(c.fen), 0) << c.fen;
        EXPECT_EQ(GetCapturedStderr(), c.message) << c.fen;
        EXPECT_EQ(b->key, key) << c.fen;
        EXPECT_STREQ(b->getFen().c_str(), "4k3/8/8/8/8/8/8/4K3 w - - 0 0");
    }
}

// A castling right whose rook is missing is dropped with a warning while the rest of the text
// still loads, and setFen returns 1.
TEST(Fen, MissingCastlingPiecesWarnAndKeepTheRest) {
    zelto_test::initTables();
    Board* b = new Board;
    CaptureStderr();
    EXPECT_EQ(b->setFen("4k3/8/8/8/8/8/8/R3K3 w KQ - 0 1"), 1);
    EXPECT_EQ(GetCapturedStderr(), "castling K invalid\n");
    // Only the right to castle long survives, and it is stored as 4.
    EXPECT_EQ(b->castling, 4);
    testing::internal::CaptureStdout();
    // Words after the move counters are echoed to stdout, and the text is still accepted.
    EXPECT_EQ(b->setFen("4k3/8/8/8/8/8/8/R3K3 w - - 0 1 extra words"), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "unparsed: extra words\n");
    delete b;
}

TEST(Notation, ShortTextAndSan) {
    // Knights on b1 and f3 both reach d2, White can take en passant on d6, the b7 pawn can promote
    // straight ahead or by taking on a8, and White may castle short.
    auto b = boardFrom("r3k2r/1P6/8/3pP3/8/5N2/8/RN2K2R w KQkq d6 0 1");
    const struct {
        const char* shortText;
        const char* san;
    } cases[] = {
        {"Nb1d2", "Nbd2"}, {"e5xd6", "exd6"}, {"b7b8=Q", "b8=Q"}, {"b7xa8=N", "bxa8=N"}, {"O-O", "O-O"},
        {"Ra1xa8", "Rxa8"}, {"Nf3xd4", ""},
    };
    for (const auto& c : cases) {
        const Move m = findMove(*b, c.shortText);
        // An empty SAN marks short text that must find no move; nothing stands on d4.
        if (!*c.san) {
            EXPECT_EQ(m, 0u);
            continue;
        }
        ASSERT_NE(m, 0u) << c.shortText;
        EXPECT_STREQ(b->moveToSan(m), c.san) << c.shortText;
    }
    // Rooks on e4 and e1 both reach e2 along one file, so SAN tells them apart by rank rather than
    // by file.
    auto rooks = boardFrom("4k3/8/8/8/8/8/8/R3K3 w - - 0 1");
    ASSERT_EQ(rooks->setFen("k7/8/8/8/4R3/8/8/4RK2 w - - 0 1"), 1);
    EXPECT_STREQ(rooks->moveToSan(findMove(*rooks, "Re1e2")), "R1e2");
    auto black = boardFrom("r3k3/8/8/8/8/8/8/4K3 b q - 0 1");
    const Move ooo = findMove(*black, "O-O-O");
    ASSERT_NE(ooo, 0u);
    char buf[16];
    black->moveToString(ooo, buf);
    EXPECT_STREQ(buf, "O-O-O");
}

TEST(Notation, ParserReadsSanAndCoordinates) {
    auto b = boardFrom(START);
    const Move e4 = findMove(*b, "e2e4");
    // The coordinate form, SAN, a hyphenated form and a trailing check sign all give the same
    // move.
    for (const char* t : {"e2e4", "e4", "e2-e4", "e4+"}) EXPECT_EQ(b->parseSan(t), e4) << t;
    CaptureStderr();
    EXPECT_EQ(b->parseSan("E4"), 0u);
    // The refusal names the first bad character by its code: 69 for "E" here, 48 for the digit
    // zero in "0-0".
    EXPECT_EQ(GetCapturedStderr(), "illegal char in move E4: 69\n");
    auto p = boardFrom("4k3/4P3/8/8/8/8/8/4K3 w - - 0 1");
    // In the first text the black king on e8 blocks the pawn, so the king is moved to h8 to free
    // its path to e8.
    p->setFen("7k/4P3/8/8/8/8/8/4K3 w - - 0 1");
    const struct {
        const char* text;
        int promotion;
    } promos[] = {{"e7e8q", QUEEN}, {"e8=Q", QUEEN}, {"e8Q", QUEEN}, {"e8", QUEEN},
                  {"e7e8n", KNIGHT}, {"e8=N", KNIGHT}, {"e7e8b", BISHOP}, {"e7e8r", ROOK}};
    for (const auto& c : promos) EXPECT_EQ(movePromotion(p->parseSan(c.text)), c.promotion) << c.text;
    auto c = boardFrom("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
    const Move oo = findMove(*c, "O-O"), ooo = findMove(*c, "O-O-O");
    for (const char* t : {"O-O", "o-o", "OO", "e1g1"}) EXPECT_EQ(c->parseSan(t), oo) << t;
    EXPECT_EQ(c->parseSan("O-O-O"), ooo);
    CaptureStderr();
    EXPECT_EQ(c->parseSan("0-0"), 0u);
    EXPECT_EQ(GetCapturedStderr(), "illegal char in move 0-0: 48\n");
    auto n = boardFrom("4k3/8/8/8/8/5N2/8/1N2K3 w - - 0 1");
    CaptureStderr();
    // Two knights reach d2, so the text is refused and both candidates are named; a file or a rank
    // picks one of them.
    EXPECT_EQ(n->parseSan("Nd2"), 0u);
    EXPECT_EQ(GetCapturedStderr(), "ambiguous move: Nb1d2 _and_ Nf3d2\n");
    EXPECT_EQ(zelto_test::text(*n, n->parseSan("Nbd2")), "Nb1d2");
    EXPECT_EQ(zelto_test::text(*n, n->parseSan("N1d2")), "Nb1d2");
    EXPECT_EQ(n->parseSan("Nd5"), 0u);  // no knight reaches it
    // Characters the parser refuses make it return 0.
    EXPECT_EQ(n->parseSan("%"), 0u);
}

}  // namespace
