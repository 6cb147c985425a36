// Move text, SAN writing and reading, coordinate moves, FEN/EPD export and the
// text board.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "board/makemove.h"
#include "board/movegen.h"
#include "board/move_text.h"
#include "board/notation.h"
#include "board/position_text.h"
#include "test_util.h"

namespace dravona {
namespace {

using test::load;
using test::Record;

// The "no move" text can never equal an expected SAN, so a coordinate that finds no move fails
// with its own name in the message. move2SAN writes into buf, and the returned std::string copies
// that text before buf goes out of scope.
std::string san_of(position_record* pos, const char* coord) {
    const u32 m = findmove_fromstr(pos, coord);
    if (!m) return std::string("no move ") + coord;
    char buf[MOVE_TEXT_SIZE];
    return move2SAN(pos, buf, m);
}

// One SAN case: a FEN, the move in coordinate text that findmove_fromstr must resolve, and the
// exact SAN that move2SAN must write for it.
struct SanCase {
    const char* fen;
    const char* coord;
    const char* san;
};

TEST(MoveText, SanDisambiguationChecksAndSpecialMoves) {
    const SanCase cases[] = {
        // two knights reach d2
        {"4k3/8/8/8/8/5N2/8/1N2K3 w - - 0 1", "b1d2", "Nbd2"},
        {"4k3/8/8/8/8/5N2/8/1N2K3 w - - 0 1", "f3d2", "Nfd2"},
        // two rooks on one file
        {"7k/8/8/8/8/4R3/8/K3R3 w - - 0 1", "e1e2", "R1e2"},
        {"7k/8/8/8/8/4R3/8/K3R3 w - - 0 1", "e3e2", "R3e2"},
        // three queens reach e4
        {"1k6/8/8/8/7Q/8/8/K3Q2Q w - - 0 1", "h1e4", "Qh1e4"},
        {"1k6/8/8/8/7Q/8/8/K3Q2Q w - - 0 1", "h4e4", "Q4e4"},
        {"1k6/8/8/8/7Q/8/8/K3Q2Q w - - 0 1", "e1e4", "Qee4"},
        // the knight on e2 is pinned, so the other needs no letter
        {"4r1k1/8/8/8/8/7N/4N3/4K3 w - - 0 1", "h3f4", "Nf4"},
        // pawn captures carry the file, pushes never
        {"4k3/8/8/3p4/2P1P3/8/8/4K3 w - - 0 1", "c4d5", "cxd5"},
        {"4k3/8/8/3p4/2P1P3/8/8/4K3 w - - 0 1", "e4d5", "exd5"},
        {"4k3/8/8/3p4/2P1P3/8/8/4K3 w - - 0 1", "e4e5", "e5"},
        // en passant is a capture
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", "exd6"},
        // mate and check
        {"r1bqkbnr/pppp1ppp/2n5/4p3/2B1P3/5Q2/PPPP1PPP/RNB1K1NR w KQkq - 0 1", "f3f7", "Qxf7#"},
        {"4k3/8/8/8/8/8/8/R3K3 w Q - 0 1", "a1a8", "Ra8+"},
        // castling both ways, for both colours
        {"4k3/8/8/8/8/8/8/R3K3 w Q - 0 1", "e1c1", "O-O-O"},
        {"r3k2r/8/8/8/8/8/8/4K3 b kq - 0 1", "e8g8", "O-O"},
        {"r3k2r/8/8/8/8/8/8/4K3 b kq - 0 1", "e8c8", "O-O-O"},
        // promotion with capture and check; under-promotion on the a-file
        {"5r1k/4P3/8/8/8/8/8/K7 w - - 0 1", "e7f8q", "exf8=Q+"},
        {"1n5k/P7/8/8/8/8/8/K7 w - - 0 1", "a7b8n", "axb8=N"},
        {"7k/P7/8/8/8/8/8/K7 w - - 0 1", "a7a8r", "a8=R+"},
        // h-file and first rank
        {"6k1/8/8/8/8/8/8/K6R w - - 0 1", "h1h7", "Rh7"},
    };
    // Each case loads a fresh Record, so no position state carries from one case to the next. The
    // ASSERT stops the test at the first FEN that does not load.
    for (const auto& c : cases) {
        Record r;
        ASSERT_TRUE(load(&r.pos, c.fen));
        EXPECT_EQ(san_of(&r.pos, c.coord), c.san) << c.fen << " " << c.coord;
    }
}

// One capturing promotion shows both forms. Coordinate text keeps the lowercase promotion letter.
// move_convert writes the long form, with "x" for the capture and "=Q" for the piece.
TEST(MoveText, CoordinateAndLongAlgebraicTexts) {
    Record r;
    ASSERT_TRUE(load(&r.pos, "5r1k/4P3/8/8/8/8/8/K7 w - - 0 1"));
    const u32 m = findmove_fromstr(&r.pos, "e7f8q");
    ASSERT_NE(m, 0u);
    char buf[MOVE_TEXT_SIZE];
    EXPECT_STREQ(move_strcoor(buf, m), "e7f8q");
    EXPECT_STREQ(move_convert(buf, m), "e7xf8=Q");

    ASSERT_TRUE(load(&r.pos, test::START_FEN));
    EXPECT_STREQ(move_convert(buf, findmove_fromstr(&r.pos, "g1f3")), "Ng1-f3");
    EXPECT_STREQ(move_convert(buf, findmove_fromstr(&r.pos, "e2e4")), "e2-e4");
    // Castling constants are passed with no position at all. Both move_convert and move_strcoor
    // work from the move word alone, and e8c8 shows Black's queenside castle in coordinate form.
    EXPECT_STREQ(move_convert(buf, CASTLE_MOVE_WK), "O-O");
    EXPECT_STREQ(move_convert(buf, CASTLE_MOVE_BQ), "O-O-O");
    EXPECT_STREQ(move_strcoor(buf, CASTLE_MOVE_BQ), "e8c8");
    // A word built straight from make_move, corner to corner, checks that both extreme squares
    // print correctly.
    EXPECT_STREQ(move_strcoor(buf, make_move(H8, A1, MV_NORMAL, BLACK_BIT, QUEEN)), "h8a1");
}

TEST(MoveText, SpecialWordsAndStructuralCheck) {
    char buf[MOVE_TEXT_SIZE];
    const struct {
        u32 word;
        const char* text;
    } specials[] = {{0, "<EMPTY>"},       {NULL_MOVE, "<NULL>"}, {LINE_END_TT, "[TT]"},
                    {LINE_END_TB, "[TB]"}, {LINE_END_Q, "[Q]"},     {LINE_END_RAISED, "[<]"},
                    {LINE_END_PRUNED, "[p]"},   {LINE_END_LOWERED, "[>]"},    {0x10000005, "<ERROR>"}};
    // Each special word prints its tag. is_nonmove_code is true for all of them except 0x10000005,
    // which matches no tag and prints "<ERROR>". valid_MOVE refuses every one of them, the empty
    // word included.
    for (const auto& s : specials) {
        EXPECT_STREQ(move_convert(buf, s.word), s.text) << std::hex << s.word;
        EXPECT_EQ(is_nonmove_code(s.word), s.word != 0x10000005) << std::hex << s.word;
        EXPECT_EQ(valid_MOVE(s.word), 0);
    }
    // A castle word is accepted only with a real castling target: g1 passes, d1 fails.
    EXPECT_EQ(valid_MOVE(make_move(E1, D1, MV_CASTLE, WHITE_BIT, KING)), 0);
    EXPECT_EQ(valid_MOVE(make_move(E1, G1, MV_CASTLE, WHITE_BIT, KING)), 1);
    // Pawn direction depends on colour. e3 to e2 is refused for White and accepted for Black.
    EXPECT_EQ(valid_MOVE(make_move(E3, E2, MV_NORMAL, WHITE_BIT, PAWN)), 0);
    EXPECT_EQ(valid_MOVE(make_move(E3, E2, MV_NORMAL, BLACK_BIT, PAWN)), 1);
    // Each of these structurally broken words is refused: one with KING as its last field, one
    // with bit 26 set, a promotion to KING, and one whose from and to squares are the same. A
    // promotion to QUEEN passes.
    EXPECT_EQ(valid_MOVE(make_move(A1, A8, MV_NORMAL, WHITE_BIT, ROOK, 0, KING)), 0);
    EXPECT_EQ(valid_MOVE(make_move(A1, A8, MV_NORMAL, WHITE_BIT, ROOK) | (1u << 26)), 0);
    EXPECT_EQ(valid_MOVE(make_move(A7, A8, MV_PROMO, WHITE_BIT, PAWN, KING)), 0);
    EXPECT_EQ(valid_MOVE(make_move(A7, A8, MV_PROMO, WHITE_BIT, PAWN, QUEEN)), 1);
    EXPECT_EQ(valid_MOVE(make_move(A1, A1, MV_NORMAL, WHITE_BIT, ROOK)), 0);

    // move2SAN checks the word against the position. A null move prints "<NULL>". A black pawn
    // move with White to move prints "<L_ERR>". The unmatched word prints "<ERROR>".
    Record r;
    ASSERT_TRUE(load(&r.pos, test::START_FEN));
    EXPECT_STREQ(move2SAN(&r.pos, buf, NULL_MOVE), "<NULL>");
    EXPECT_STREQ(move2SAN(&r.pos, buf, make_move(E7, E5, MV_NORMAL, BLACK_BIT, PAWN)), "<L_ERR>");
    EXPECT_STREQ(move2SAN(&r.pos, buf, 0x10000005), "<ERROR>");

    // An empty square prints '.', white pieces print upper case and black pieces lower case. The
    // two codes outside the table print '@'.
    EXPECT_EQ(piece2char(0), '.');
    EXPECT_EQ(piece2char(WHITE_BIT | PAWN), 'P');
    EXPECT_EQ(piece2char(WHITE_BIT | KING), 'K');
    EXPECT_EQ(piece2char(BLACK_BIT | PAWN), 'p');
    EXPECT_EQ(piece2char(BLACK_BIT | KING), 'k');
    EXPECT_EQ(piece2char(WHITE_BIT | 7), '@');
    EXPECT_EQ(piece2char(0xC0 | QUEEN), '@');
}

// Coordinate text is two squares within a1 to h8, optionally followed by a lowercase promotion
// letter or a space. An uppercase letter, a non-piece fifth character, a short text, file i and
// rank 9 are all refused.
TEST(MoveParse, CoordinateShapes) {
    EXPECT_TRUE(is_xboard_movetype("e7e8q"));
    EXPECT_TRUE(is_xboard_movetype("e7e8 "));
    EXPECT_TRUE(is_xboard_movetype("a1h8"));
    EXPECT_FALSE(is_xboard_movetype("e7e8Q"));
    EXPECT_FALSE(is_xboard_movetype("e2e4e"));
    EXPECT_FALSE(is_xboard_movetype("e2e"));
    EXPECT_FALSE(is_xboard_movetype("i2e4"));
    EXPECT_FALSE(is_xboard_movetype("e9e4"));

    Record r;
    ASSERT_TRUE(load(&r.pos, "4k3/8/8/8/8/8/8/4K3 w - - 0 1"));
    EXPECT_EQ(findmove_fromstr(&r.pos, "e2e4"), 0u);   // no piece there
    ASSERT_TRUE(load(&r.pos, "7k/P7/8/8/8/8/8/K7 w - - 0 1"));
    // A bare four-character promotion still gives an MV_PROMO word, and a trailing space picks the
    // same piece as no letter at all.
    const u32 bare = findmove_fromstr(&r.pos, "a7a8");
    EXPECT_EQ(mv_kind(bare), MV_PROMO);
    EXPECT_EQ(mv_promo(findmove_fromstr(&r.pos, "a7a8n")), KNIGHT);
    EXPECT_EQ(mv_promo(findmove_fromstr(&r.pos, "a7a8 ")), mv_promo(bare));
    // a king move into check is no move
    ASSERT_TRUE(load(&r.pos, "4k3/8/8/8/8/8/3r4/4K3 w - - 0 1"));
    // The rook on d2 covers f2, so e1f2 is refused. Capturing the undefended rook on d2 is
    // accepted.
    EXPECT_EQ(findmove_fromstr(&r.pos, "e1f2"), 0u);
    EXPECT_NE(findmove_fromstr(&r.pos, "e1d2"), 0u);
}

// In the expected parses, files and ranks count from 0, and 64 marks an absent from-file,
// from-rank or target. castle is 1 for O-O and 2 for O-O-O, and suffix holds the check or mate
// character itself.
TEST(MoveParse, SanShapes) {
    struct {
        const char* text;
        int ok;
        san_parse want;
    } cases[] = {
        {"exd5", 1, {PAWN, 4, 64, D5, 1, 0, 0, 0}},
        {"Nbd2", 1, {KNIGHT, 1, 64, D2, 0, 0, 0, 0}},
        {"R1e2", 1, {ROOK, 64, 0, E2, 0, 0, 0, 0}},
        {"Qh4e1", 1, {QUEEN, 7, 3, E1, 0, 0, 0, 0}},
        {"e8=Q+", 1, {PAWN, 64, 64, E8, 0, QUEEN, 0, '+'}},
        {"O-O", 1, {KING, 64, 64, 64, 0, 0, 1, 0}},
        {"O-O-O#", 1, {KING, 64, 64, 64, 0, 0, 2, '#'}},
        {"bxc3", 1, {PAWN, 1, 64, C3, 1, 0, 0, 0}},
        {"Bxc3", 1, {BISHOP, 64, 64, C3, 1, 0, 0, 0}},
        {"a1", 1, {PAWN, 64, 64, A1, 0, 0, 0, 0}},
        {"Kh8", 1, {KING, 64, 64, H8, 0, 0, 0, 0}},
        {"e8Q", 0, {}},
        {"0-0", 0, {}},
        {"xe4", 0, {}},
        {"Nb", 0, {}},
        {"O-O-", 0, {}},
        {"1e4", 0, {}},
        {"Zf3", 0, {}},
        {"+", 0, {}},
    };
    for (const auto& c : cases) {
        san_parse p;
        // The second argument is the index of the last character, so "exd5" passes 3 and "+"
        // passes 0.
        const int ok = parseSAN(c.text, static_cast<int>(std::strlen(c.text)) - 1, &p);
        EXPECT_EQ(ok, c.ok) << c.text;
        // A wrong ok value is already reported above, so the fields are compared only when both
        // sides parsed.
        if (!ok || !c.ok) continue;
        EXPECT_EQ(p.piece, c.want.piece) << c.text;
        EXPECT_EQ(p.from_file, c.want.from_file) << c.text;
        EXPECT_EQ(p.from_rank, c.want.from_rank) << c.text;
        // For castling the parser's target square is not pinned down, so it is left out of the
        // comparison.
        if (!c.want.castle) {
            EXPECT_EQ(p.to, c.want.to) << c.text;
        }
        EXPECT_EQ(p.capture, c.want.capture) << c.text;
        EXPECT_EQ(p.promotion, c.want.promotion) << c.text;
        EXPECT_EQ(p.castle, c.want.castle) << c.text;
        EXPECT_EQ(p.suffix, c.want.suffix) << c.text;
    }
}

TEST(MoveParse, QuickAndExactSanLookups) {
    Record r;
    // The quick path takes the only knight that attacks f3 even though it is pinned.
    ASSERT_TRUE(load(&r.pos, "4k3/4r3/8/8/8/8/4N3/4K3 w - - 0 1"));
    // The rook on e7 pins the e2 knight to the king. The quick path still returns e2-g3, while the
    // exact lookup, which checks legality, finds nothing.
    const u32 quick = SAN2move_quick(&r.pos, "Ng3");
    EXPECT_EQ(mv_from(quick), E2);
    EXPECT_EQ(mv_to(quick), G3);
    EXPECT_EQ(SAN2move(&r.pos, "Ng3"), 0u);
    // Two knights reach d2 and the text does not say which: only the exact
    // lookup can answer, and it finds nothing.
    ASSERT_TRUE(load(&r.pos, "4k3/8/8/8/8/5N2/8/1N2K3 w - - 0 1"));
    // With two knights reaching d2, the quick path gives 0 for "Nd2" and resolves "Nbd2" to the b1
    // knight.
    EXPECT_EQ(SAN2move_quick(&r.pos, "Nd2"), 0u);
    EXPECT_EQ(mv_from(SAN2move_quick(&r.pos, "Nbd2")), B1);
    // A check sign is part of the exact comparison.
    ASSERT_TRUE(load(&r.pos, "4k3/8/8/8/8/8/8/R3K3 w Q - 0 1"));
    // Ra8 gives check. The exact lookup compares whole SAN texts, so only "Ra8+" matches.
    EXPECT_EQ(SAN2move(&r.pos, "Ra8"), 0u);
    EXPECT_EQ(mv_to(SAN2move(&r.pos, "Ra8+")), A8);
    // Pawn double step, en passant and castling from the quick path.
    ASSERT_TRUE(load(&r.pos, test::START_FEN));
    // The quick path must agree with the coordinate lookup for a double step, en passant and
    // castling.
    EXPECT_EQ(SAN2move_quick(&r.pos, "e4"), findmove_fromstr(&r.pos, "e2e4"));
    ASSERT_TRUE(load(&r.pos, "4k3/8/8/3pP3/8/8/8/4K2R w K d6 0 1"));
    EXPECT_EQ(SAN2move_quick(&r.pos, "exd6"), findmove_fromstr(&r.pos, "e5d6"));
    EXPECT_EQ(SAN2move_quick(&r.pos, "O-O"), findmove_fromstr(&r.pos, "e1g1"));
}

// Every legal move of a set of positions writes as SAN and reads back to the
// same word through both lookups, and through its coordinate text.
TEST(MoveParse, EveryLegalMoveRoundTrips) {
    const char* fens[] = {
        test::START_FEN,
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
        "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
        "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
        "1k6/8/8/8/7Q/8/8/K3Q2Q w - - 0 1",
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R b KQkq - 0 1",
    };
    for (const char* fen : fens) {
        Record r;
        ASSERT_TRUE(load(&r.pos, fen));
        // generate_plain fills the list and returns one past its last move; the list may include
        // illegal moves.
        u32 list[GEN_MOVES_MAX];
        u32* end = generate_plain(list, &r.pos);
        int legal = 0;
        for (u32* m = list; m < end; ++m) {
            // Moves that makemovepseudo_verify refuses are skipped. An accepted move is taken back
            // at once, because SAN and the lookups must see the position before the move.
            if (!makemovepseudo_verify(&r.pos, *m)) continue;
            lazy_unmakemove(&r.pos, *m);
            ++legal;
            char san[MOVE_TEXT_SIZE], coord[MOVE_TEXT_SIZE];
            move2SAN(&r.pos, san, *m);
            move_strcoor(coord, *m);
            EXPECT_EQ(SAN2move(&r.pos, san), *m) << fen << " " << san;
            EXPECT_EQ(SAN2move_quick(&r.pos, san), *m) << fen << " " << san;
            EXPECT_EQ(findmove_fromstr(&r.pos, coord), *m) << fen << " " << coord;
        }
        // This guards against a position whose lookups were never exercised because it had no
        // legal move.
        EXPECT_GT(legal, 0) << fen;
    }
}

TEST(PositionText, EpdFenAndMoveNumbers) {
    Record r;
    char buf[FEN_TEXT_SIZE];
    // The raw loader is followed by build_allinfo and position_setcheckinfo before the first
    // export.
    ASSERT_EQ(game_load_FEN(test::START_FEN, &r.pos, nullptr), 1);
    build_allinfo(&r.pos);
    position_setcheckinfo(&r.pos);
    EXPECT_STREQ(position_export_EPD(&r.pos, buf), "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -");
    EXPECT_STREQ(position_export_FEN(&r.pos, buf), test::START_FEN);
    // After 1.e4 e5 2.Nf3 Black is to move in move 2.
    const char* line[] = {"e2e4", "e7e5", "g1f3"};
    // The knight move makes the halfmove clock 1, and the full-move number becomes 2 once Black
    // has moved.
    for (const char* mv : line) ASSERT_TRUE(makemove_verify(&r.pos, findmove_fromstr(&r.pos, mv))) << mv;
    EXPECT_STREQ(position_export_FEN(&r.pos, buf),
                 "rnbqkbnr/pppp1ppp/8/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 1 2");

    // A FEN with Black to move in move 40 gives back the same numbers.
    const char* late = "8/8/4k3/8/8/4K3/8/8 b - - 12 40";
    ASSERT_EQ(game_load_FEN(late, &r.pos, nullptr), 1);
    EXPECT_STREQ(position_export_FEN(&r.pos, buf), late);
    // Black's king move raises the halfmove clock from 12 to 13 and the full-move number from 40
    // to 41.
    ASSERT_TRUE(makemove_verify(&r.pos, findmove_fromstr(&r.pos, "e6d5")));
    EXPECT_STREQ(position_export_FEN(&r.pos, buf), "8/8/8/3k4/8/4K3/8/8 w - - 13 41");
    // The largest full-move number a FEN can carry survives the round trip.
    const char* last = "8/8/4k3/8/8/4K3/8/8 b - - 0 2147483647";
    // INT_MAX is only loaded and exported here; no move is played that would increment it.
    ASSERT_EQ(game_load_FEN(last, &r.pos, nullptr), 1);
    EXPECT_STREQ(position_export_FEN(&r.pos, buf), last);

    // En passant square, no castling rights, partial rights.
    ASSERT_EQ(game_load_FEN("4k3/8/8/3pP3/8/8/8/4K2R w K d6 0 1", &r.pos, nullptr), 1);
    EXPECT_STREQ(position_export_EPD(&r.pos, buf), "4k3/8/8/3pP3/8/8/8/4K2R w K d6");
    ASSERT_EQ(game_load_FEN("rnbqkbnr/8/8/8/8/8/8/RNBQKBNR b - - 0 1", &r.pos, nullptr), 1);
    EXPECT_STREQ(position_export_EPD(&r.pos, buf), "rnbqkbnr/8/8/8/8/8/8/RNBQKBNR b - -");
}

// open_memstream gathers position_fdisplay's output in a malloc'd buffer. data and size are valid
// only after fclose, and the buffer must then be freed.
std::string board_text(const position_record* pos) {
    char* data = nullptr;
    std::size_t size = 0;
    std::FILE* f = open_memstream(&data, &size);
    position_fdisplay(f, pos);
    std::fclose(f);
    std::string s(data, size);
    std::free(data);
    return s;
}

TEST(PositionText, TextBoard) {
    Record r;
    // The side-to-move tag sits on the bottom row for White. Castling rights are shown beside the
    // fifth-rank row and the en passant square beside the fourth.
    ASSERT_TRUE(load(&r.pos, "r3k2r/8/8/3pP3/8/8/8/4K3 w kq d6 0 1"));
    EXPECT_EQ(board_text(&r.pos),
              "+-----------------+\n"
              "| r . . . k . . r |\n"
              "| . . . . . . . . |\n"
              "| . . . . . . . . |\n"
              "| . . . p P . . . |    Castling: kq\n"
              "| . . . . . . . . |    ep: d6\n"
              "| . . . . . . . . |\n"
              "| . . . . . . . . |\n"
              "| . . . . K . . . | [White]\n"
              "+-----------------+\n\n");
    // With Black to move the tag moves to the top row. Empty rights leave nothing after "Castling:
    // ", and a missing en passant square prints "-".
    ASSERT_TRUE(load(&r.pos, "4k3/8/8/8/8/8/8/4K3 b - - 0 1"));
    const std::string t = board_text(&r.pos);
    EXPECT_NE(t.find("| . . . . k . . . | [Black]\n"), std::string::npos);
    EXPECT_EQ(t.find("[White]"), std::string::npos);
    EXPECT_NE(t.find("    Castling: \n"), std::string::npos);
    EXPECT_NE(t.find("    ep: -\n"), std::string::npos);
}

TEST(MoveParse, SquareReaders) {
    u32 sq;
    const char* t = "h8 rest";
    // parse_sq returns a pointer past the two characters it read. On bad input it returns its
    // argument unchanged and writes 128.
    EXPECT_EQ(parse_sq(t, &sq), t + 2);
    EXPECT_EQ(sq, H8);
    const char* bad = "i1";
    EXPECT_EQ(parse_sq(bad, &sq), bad);
    EXPECT_EQ(sq, 128u);
    // st2sq skips leading spaces but refuses trailing ones, writing 64 on refusal. char2column
    // writes 8 for 'i' while returning 0.
    EXPECT_EQ(st2sq("  a1", &sq), 1);
    EXPECT_EQ(sq, A1);
    EXPECT_EQ(st2sq("a1 ", &sq), 0);
    EXPECT_EQ(sq, 64u);
    EXPECT_EQ(st2sq("a9", &sq), 0);
    u32 n;
    EXPECT_EQ(char2row('8', &n), 1);
    EXPECT_EQ(n, 7u);
    EXPECT_EQ(char2column('i', &n), 0);
    EXPECT_EQ(n, 8u);

    // The first field ends at the first semicolon outside quotes. A NUL is written there, and rest
    // points just after it.
    char field[] = "bm \"a;b\" Nf3; id x";
    char* rest;
    EXPECT_EQ(parse_EPDfield(field, &rest), 1);
    EXPECT_STREQ(field, "bm \"a;b\" Nf3");
    EXPECT_STREQ(rest, " id x");
    // The last field has no semicolon: the call returns 0 and leaves rest on the terminator.
    EXPECT_EQ(parse_EPDfield(rest, &rest), 0);
    EXPECT_EQ(*rest, 0);
}

}  // namespace
}  // namespace dravona
