/*
 * Tests FEN and EPD parsing. The cases cover fields stored in the position record, the move
 * counters, en-passant squares kept only when a capture can follow, positions refused with
 * FEN_ERROR, and EPD operation text copied to a caller buffer. They also cover the cut of long
 * input at 1024 characters, writing records back as FEN, and a seeded mangling loop that checks
 * every accepted record for soundness. Text without valid counters still loads the position, but
 * the call returns 0 with FEN_NO_COUNTERS. Callers must therefore tell that code apart from
 * FEN_ERROR rather than trusting the return value alone.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "board/attacks.h"
#include "test_util.h"

namespace dravona {
namespace {

using test::Record;

TEST(Fen, StartPosition) {
    Record r;
    ASSERT_TRUE(test::load(&r.pos, test::START_FEN));
    // ply takes the FEN full-move number: 1 here, 40 in the next test.
    EXPECT_EQ(r->ply, 1u);
    EXPECT_EQ(r->white_to_move, 1u);
    EXPECT_EQ(current_undo(r.pos).rev_count, 0u);
    // 15 is all four rights; to_fen below reads the bits as K = 8, Q = 4, k = 2, q = 1.
    EXPECT_EQ(current_undo(r.pos).castling, 15u);
    EXPECT_EQ(current_undo(r.pos).ep_sq, NO_SQ);
    EXPECT_EQ(current_undo(r.pos).in_check, 0u);
    EXPECT_EQ(position_men_count(&r.pos), 32u);
    EXPECT_EQ(r->pieces[0].count[PAWN], 8u);
    EXPECT_EQ(r->pieces[1].king_sq, E8);
    // 0xFFFF sets the sixteen bits for squares a1 to h2, the squares White occupies at the start.
    EXPECT_EQ(r->pieces[0].bb[7], 0xFFFFULL);
    EXPECT_EQ(r->repetinfo.n, 1u);
    EXPECT_EQ(r->board[D1], WHITE_BIT | QUEEN);
    EXPECT_EQ(r->board[E8], BLACK_BIT | KING);
}

TEST(Fen, MoveCounters) {
    Record r;
    int error = 99;
    // error starts at 99, so the test shows that a full success writes 0 into it.
    ASSERT_EQ(position_load_FEN("4k3/8/8/8/8/8/8/4K3 w - - 5 40", &r.pos, &error), 1);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(current_undo(r.pos).rev_count, 5u);
    EXPECT_EQ(r->ply, 40u);
    EXPECT_EQ(position_men_count(&r.pos), 2u);

    // Without counters the load reports 2048 but the position is there.
    position_clear(&r.pos);
    // The return is 0, yet the board and side to move are set and the counters default to ply 1
    // and rev_count 0.
    EXPECT_EQ(position_load_FEN("4k3/8/8/8/8/8/8/4K3 b - -", &r.pos, &error), 0);
    EXPECT_EQ(error, FEN_NO_COUNTERS);
    EXPECT_EQ(r->ply, 1u);
    EXPECT_EQ(current_undo(r.pos).rev_count, 0u);
    EXPECT_EQ(r->board[E1], WHITE_BIT | KING);
    EXPECT_EQ(r->white_to_move, 0u);

    // A counter that is no number, or out of the int range, counts as missing.
    for (const char* tail : {"x 1", "5", "99999999999 1", "0 99999999999"}) {
        position_clear(&r.pos);
        const std::string fen = std::string("4k3/8/8/8/8/8/8/4K3 w - - ") + tail;
        EXPECT_EQ(position_load_FEN(fen.c_str(), &r.pos, &error), 0) << tail;
        EXPECT_EQ(error, FEN_NO_COUNTERS) << tail;
    }
    // The half-move clock keeps its low 16 bits.
    ASSERT_EQ(position_load_FEN("4k3/8/8/8/8/8/8/4K3 w - - 65537 3", &r.pos, &error), 1);
    // 65537 is 0x10001, whose low 16 bits are 1.
    EXPECT_EQ(current_undo(r.pos).rev_count, 1u);
}

TEST(Fen, EnPassantSquareNeedsACapturer) {
    struct Case {
        const char* fen;
        u32 ep;
    } cases[] = {
        {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", NO_SQ},
        {"rnbqkbnr/ppp1pppp/8/8/3pP3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", E3},
        {"rnbqkbnr/ppppp1pp/8/8/4Pp2/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", E3},
        {"rnbqkbnr/pppp1ppp/8/3Pp3/8/8/PPP1PPPP/RNBQKBNR w KQkq e6 0 1", E6},
        // a-file and h-file pawns are not beside each other
        {"4k3/8/8/8/Pp5p/8/8/4K3 b - a3 0 1", A3},
        {"4k3/8/8/8/p6P/8/8/4K3 b - h3 0 1", NO_SQ},
        // the square must fit the side to move, be empty, and have the pushed pawn beyond it
        {"rnbqkbnr/ppp1pppp/8/8/3pP3/8/PPPP1PPP/RNBQKBNR w KQkq e3 0 1", NO_SQ},
        {"rnbqkbnr/ppp1pppp/8/8/3pN3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", NO_SQ},
        {"rnbqkbnr/ppp1pppp/8/8/3pP3/4N3/PPPP1PPP/RNBQKB1R b KQkq e3 0 1", NO_SQ},
    };
    Record r;
    // One Record is reused; each load sets the en-passant square afresh.
    for (const Case& c : cases) {
        ASSERT_TRUE(test::load(&r.pos, c.fen)) << c.fen;
        EXPECT_EQ(current_undo(r.pos).ep_sq, c.ep) << c.fen;
    }
}

TEST(Fen, RefusedPositions) {
    const char* bad[] = {
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPPP/RNBQKBNR w KQkq - 0 1",   // nine pawns on a rank
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPP/RNBQKBNR w KQkq - 0 1",     // seven squares
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNX w KQkq - 0 1",    // no such piece
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR W KQkq - 0 1",    // upper-case side
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBN1 w KQkq - 0 1",    // h1 rook missing
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w QKkq - 0 1",    // letters out of order
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KKQkq - 0 1",   // letter twice
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq e4 0 1",   // e.p. on rank 4
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq e3x 0 1",  // text after the square
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq e9 0 1",   // no such square
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq i3 0 1",
        "rnbqkbnP/pppppppp/8/8/8/8/PPPPPPP1/RNBQKBNR w KQq - 0 1",     // pawn on rank 8
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBKR w Qkq - 0 1",     // two White kings
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQ1BNR w kq - 0 1",      // no White king
        "rnbqkbnr/pppppppp/8/8/8/N7/PPPPPPPP/RNBQKBNR w KQkq - 0 1",   // 17 White pieces
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKQNR w KQkq - 0 1",    // Q + P > 9
        "4k3/8/8/8/8/8/8/RRRK4 w - - 0 1",                              // fine so far ...
        "4k3/4R3/8/8/8/8/8/4K3 w - - 0 1",                              // Black king attacked, White to move
        "4k3/8/8/8/8/8/8/4K2r b - - 0 1",                               // White king attacked, Black to move
        "4k3/8/8/8/8/8/8/4K3 w - -",                                    // (valid: counters missing only)
        "",
        "8/8/8/8/8/8/8/8 w - - 0 1",
        "4k3/8/8/8/8/8/8/4K3",
        "4k3/8/8/8/8/8/8/4K3 w",
        "4k3/8/8/8/8/8/8/4K3 w -",
        "4k3/8/8/8/8/8/8/4K3 w - e",
        "9/4k3/8/8/8/8/8/8/4K3 w - - 0 1",
        "4k3/8/8/8/8/8/8/44K w - - 0 1",
        "4k3/8/8/8/8/8/8/4K3/ w - - 0 1",
        "NNNNNNNN/8/8/8/8/8/8/NNN1K1k1 w - - 0 1",   // eleven knights
    };
    // Each text gets its own Record and a zeroed error.
    for (const char* fen : bad) {
        Record r;
        int error = 0;
        const int ok = position_load_FEN(fen, &r.pos, &error);
        const std::string s(fen);
        // Three White rooks with every pawn missing stay within the piece limits and load.
        if (s == "4k3/8/8/8/8/8/8/RRRK4 w - - 0 1") {
            EXPECT_EQ(ok, 1);   // three rooks beside eight missing pawns are allowed
            continue;
        }
        // Only the counters are missing, so this is the counter-less report, not FEN_ERROR.
        if (s == "4k3/8/8/8/8/8/8/4K3 w - -") {
            EXPECT_EQ(error, FEN_NO_COUNTERS);
            continue;
        }
        // Every other entry must return 0 and set FEN_ERROR.
        EXPECT_EQ(ok, 0) << fen;
        EXPECT_EQ(error, FEN_ERROR) << fen;
    }
    int error = 0;
    Record r;
    // A null text is refused the same way.
    EXPECT_EQ(position_load_FEN(nullptr, &r.pos, &error), 0);
    EXPECT_EQ(error, FEN_ERROR);
}

TEST(Fen, OperationsTextAndFailureLeavesOutputAlone) {
    minipos m;
    char rest[EPD_REST_SIZE];
    int error = 5;
    ASSERT_EQ(minipos_parse_EPD("4k3/8/8/8/8/8/8/4K3 w - - bm Kd2;  id \"a  b\";", &m, rest,
                                sizeof rest, &error), 1);
    EXPECT_EQ(error, 0);
    // Everything after the fourth field goes to rest, with its inner double spaces. Only one
    // separating space is dropped, as the next case shows with "   x" becoming "  x".
    EXPECT_STREQ(rest, "bm Kd2;  id \"a  b\";");
    EXPECT_EQ(m.white_to_move, 1u);
    EXPECT_EQ(m.castling, 0u);
    EXPECT_EQ(m.ep_sq, NO_SQ);
    EXPECT_EQ(m.board[E8], BLACK_BIT | KING);

    ASSERT_EQ(minipos_parse_EPD("4k3/8/8/8/8/8/8/4K3 b - -   x", &m, rest, sizeof rest, &error), 1);
    EXPECT_STREQ(rest, "  x");
    ASSERT_EQ(minipos_parse_EPD("4k3/8/8/8/8/8/8/4K3 b - -", &m, rest, sizeof rest, &error), 1);
    EXPECT_STREQ(rest, "");
    // A trailing newline after the fourth field is accepted.
    ASSERT_EQ(minipos_parse_EPD("4k3/8/8/8/8/8/8/4K3 b - -\n", &m, rest, sizeof rest, &error), 1);

    char small[5];
    // A 5-byte buffer gets the first four characters and the terminator.
    ASSERT_EQ(minipos_parse_EPD("4k3/8/8/8/8/8/8/4K3 w - - abcdefg", &m, small, sizeof small, &error), 1);
    EXPECT_STREQ(small, "abcd");

    minipos before;
    // m is filled with 0x5A bytes before a refused parse. The comparison then shows that this
    // failure leaves both the minipos and rest untouched.
    std::memset(&before, 0x5A, sizeof before);
    m = before;
    std::strcpy(rest, "untouched");
    EXPECT_EQ(minipos_parse_EPD("4k3/8/8/8/8/8/8/4K3 x - - abc", &m, rest, sizeof rest, &error), 0);
    EXPECT_EQ(error, FEN_ERROR);
    EXPECT_EQ(std::memcmp(&m, &before, sizeof m), 0);
    EXPECT_STREQ(rest, "untouched");
}

TEST(Fen, LongTextIsCutBeforeParsing) {
    Record r;
    int error = 0;
    std::string ops(3000, 'x');
    char rest[EPD_REST_SIZE];
    const std::string prefix = "4k3/8/8/8/8/8/8/4K3 w - - ";
    const std::string epd = prefix + ops;
    ASSERT_EQ(position_parse_EPD(epd.c_str(), &r.pos, rest, sizeof rest, &error), 1);
    // The text is cut to 1024 characters first. The prefix is 26 characters, so rest holds 1024 -
    // 26 = 998.
    EXPECT_EQ(std::strlen(rest), 1024u - prefix.size());
    // Counters beyond the first 1024 characters are not seen.
    const std::string fen = std::string("4k3/8/8/8/8/8/8/4K3 w - -") + std::string(1100, ' ') + "3 9";
    // The counters start at character 26 + 1100, past the cut, so they are lost.
    EXPECT_EQ(position_load_FEN(fen.c_str(), &r.pos, &error), 0);
    EXPECT_EQ(error, FEN_NO_COUNTERS);
}

// Writes a record back as FEN, field by field.
std::string to_fen(const position_record& pos) {
    std::string s;
    // Index by piece kind: kind 1 is P through kind 6 K.
    const char* letters = " PNBRQK";
    // Ranks 8 to 1, files a to h, with square = rank * 8 + file.
    for (int rank = 7; rank >= 0; --rank) {
        int empty = 0;
        for (int file = 0; file < 8; ++file) {
            const u32 p = pos.board[rank * 8 + file];
            if (!p) { ++empty; continue; }
            // A run of empty squares becomes a single digit, written before the next piece or at
            // the end of the rank.
            if (empty) s += static_cast<char>('0' + empty);
            empty = 0;
            const char c = letters[piece_kind(p)];
            // Black men (nonzero piece_side) are written in lower case.
            s += piece_side(p) ? static_cast<char>(std::tolower(c)) : c;
        }
        if (empty) s += static_cast<char>('0' + empty);
        if (rank) s += '/';
    }
    s += pos.white_to_move ? " w " : " b ";
    const u32 c = current_undo(pos).castling;
    if (!c) s += '-';
    // The castling bits map 8, 4, 2 and 1 to K, Q, k and q.
    if (c & 8) s += 'K';
    if (c & 4) s += 'Q';
    if (c & 2) s += 'k';
    if (c & 1) s += 'q';
    const u32 ep = current_undo(pos).ep_sq;
    s += ' ';
    // For example, square 20 gives file 20 % 8 = 4 ('e') and rank 20 / 8 = 2 ('3'), so "e3".
    s += ep == NO_SQ ? std::string("-") : std::string{static_cast<char>('a' + ep % 8), static_cast<char>('1' + ep / 8)};
    // The half-move clock comes first, then ply as the full-move number.
    s += ' ' + std::to_string(current_undo(pos).rev_count) + ' ' + std::to_string(pos.ply);
    return s;
}

TEST(Fen, RoundTrip) {
    const char* fens[] = {
        test::START_FEN,
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
        "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
        "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
        "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
        "rnbqkbnr/ppp1pppp/8/8/3pP3/8/PPPP1PPP/RNBQKBNR b Kq e3 12 3",
        "7k/8/8/8/8/8/8/K7 b - - 99 200",
    };
    for (const char* fen : fens) {
        Record r;
        ASSERT_TRUE(test::load(&r.pos, fen));
        // Each entry is written in the loader's own form: castling letters in KQkq order, and an
        // en-passant square only where a pawn can capture, as in the d4 pawn beside e4 in the
        // seventh entry.
        EXPECT_EQ(to_fen(r.pos), fen);
    }
}

// Mangled FEN text must be refused or give a sound record, never touch
// memory outside its tables (the sanitizer build watches this).
TEST(Fen, MangledTextIsRefusedOrSound) {
    const std::string seeds[] = {
        test::START_FEN,
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "rnbqkbnr/ppp1pppp/8/8/3pP3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1",
        "1k6/8/8/8/8/8/NNNNNNNN/K1NN4 w - - 0 1",
    };
    // Piece letters, digits, separators, field letters, square letters, and characters out of
    // range such as '9' and 'x'.
    const std::string alphabet = "pnbrqkPNBRQK12345678/ -wbKQkqa3e6h9x";
    // A fixed seed makes every run, and any failing text, repeat exactly.
    std::mt19937 rng(1234);
    Record r;
    int accepted = 0;
    for (int round = 0; round < 20000; ++round) {
        std::string s = seeds[rng() % 4];
        // One to three edits per round: insert, delete or replace. at may equal the length, so an
        // insert can append, while delete and replace skip that position.
        const int edits = 1 + static_cast<int>(rng() % 3);
        for (int e = 0; e < edits; ++e) {
            const size_t at = rng() % (s.size() + 1);
            const char c = alphabet[rng() % alphabet.size()];
            switch (rng() % 3) {
            case 0: s.insert(at, 1, c); break;
            case 1: if (at < s.size()) s.erase(at, 1); break;
            default: if (at < s.size()) s[at] = c; break;
            }
        }
        position_clear(&r.pos);
        int error = 0;
        // Texts refused with FEN_ERROR are skipped. Counter-less loads still hold a position, so
        // they are checked too.
        if (!position_load_FEN(s.c_str(), &r.pos, &error) && error != FEN_NO_COUNTERS) continue;
        ++accepted;
        build_allinfo(&r.pos);
        position_setcheckinfo(&r.pos);
        // For each side: exactly one king, at most sixteen men, and the king square really holds
        // that side's king.
        for (u32 side = 0; side < 2; ++side) {
            ASSERT_EQ(r->pieces[side].count[KING], 1u) << s;
            ASSERT_LE(r->pieces[side].men, 16u) << s;
            ASSERT_EQ(r->board[r->pieces[side].king_sq], side_colour(side) | KING) << s;
        }
        const u32 c = current_undo(r.pos).castling;
        // Stored castling rights must all be usable on this board, and a stored en-passant square
        // must fit the board and the side to move.
        ASSERT_EQ(castling_rights_usable(r->board, c), c) << s;
        const u32 ep = current_undo(r.pos).ep_sq;
        ASSERT_TRUE(ep == NO_SQ || ep_square_usable(r->board, ep, r->white_to_move)) << s;
        // The side not to move is never in check.
        ASSERT_EQ(left_incheck_expensive(&r.pos), 0) << s;
    }
    // At least 100 of the 20000 mangled texts must be accepted, so the soundness checks actually
    // run.
    EXPECT_GT(accepted, 100);
}

}  // namespace
}  // namespace dravona
