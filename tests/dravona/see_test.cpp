/*
 * Tests static exchange evaluation and nearby tactical queries on positions loaded from FEN
 * strings into one shared Record. Table rows check see_value (what the capturing side nets on a
 * target square) and see_forced (the outcome of one given move, even a losing one). Further tests
 * check bounds over every piece of two busy positions, x-ray attacker lookup, pins,
 * discovered-check candidates, evasion counts and threat detection. Each row's label is streamed
 * into its assertion, so a failure names the row.
 */
#include <gtest/gtest.h>

#include "board/see.h"
#include "eval/material.h"
#include "test_util.h"

namespace dravona {
namespace {

using test::bb_of;
using test::Record;

// Reorders the arguments for make_move so that quiet moves can leave kind, promotion piece and
// captured piece at their defaults.
u32 mv(u32 from, u32 to, u32 colour, u32 piece, u32 kind = MV_NORMAL, u32 promo = 0, u32 cap = 0) {
    return make_move(from, to, kind, colour, piece, promo, cap);
}

TEST(Exchange, Values) {
    Record r;
    // Short names let expectations be written as sums; for example, in "pawn alone" c4xd5 wins the
    // knight and e6xd5 takes the pawn back, giving N - P.
    const i32 P = PAWN_VALUE, N = KNIGHT_VALUE, R = ROOK_VALUE, Q = QUEEN_VALUE;
    struct Case {
        const char* what;
        const char* fen;
        u32 target;
        u32 side;
        i32 expect;
    } values[] = {
        {"no attacker", "4k3/8/8/3p4/8/8/8/4K3 w - - 0 1", D5, 0, 0},
        {"defended pawn, knight declines", "4k3/4p3/3p4/8/4N3/8/8/4K3 w - - 0 1", D6, 0, 0},
        {"undefended rook: its value and no more", "4k3/8/8/3r4/4P3/8/8/4K3 w - - 0 1", D5, 0, R},
        {"rook battery wins the pawn", "3rk3/8/8/3p4/8/8/3R4/3RK3 w - - 0 1", D5, 0, P},
        {"without the rear rook it does not", "3rk3/8/8/3p4/8/8/3R4/4K3 w - - 0 1", D5, 0, 0},
        {"queen behind a pawn joins after it", "4k3/8/4p3/3n4/2P5/1Q6/8/4K3 w - - 0 1", D5, 0, N},
        {"pawn alone", "4k3/8/4p3/3n4/2P5/8/8/4K3 w - - 0 1", D5, 0, N - P},
    };
    for (const Case& c : values) {
        ASSERT_TRUE(test::load(&r.pos, c.fen)) << c.what;
        // The victim is read from the board itself, and side 0 is the capturer in every row; the
        // "undefended rook" row shows that side 0 is White.
        EXPECT_EQ(see_value(&r.pos, c.target, r->board[c.target], c.side), c.expect) << c.what;
    }
    struct Forced {
        const char* what;
        const char* fen;
        u32 move;
        i32 expect;
    } forced[] = {
        {"queen takes a pawn defended by a pawn", "4k3/4p3/3p4/8/8/8/8/3QK3 w - - 0 1",
         mv(D1, D6, WHITE_BIT, QUEEN, 0, 0, PAWN), P - Q},
        {"queen to a square a pawn guards", "4k3/4p3/8/8/8/8/8/3QK3 w - - 0 1", mv(D1, D6, WHITE_BIT, QUEEN), -Q},
        {"promotion", "4k3/P7/8/8/8/8/8/4K3 w - - 0 1", mv(A7, A8, WHITE_BIT, PAWN, MV_PROMO, QUEEN), Q - P},
        {"promotion into a rook's file", "r3k3/1P6/8/8/8/8/8/4K3 w - - 0 1", mv(B7, B8, WHITE_BIT, PAWN, MV_PROMO, QUEEN),
         Q - P - Q},
        {"en passant takes a pawn", "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", mv(E5, D6, WHITE_BIT, PAWN, MV_EP, 0, PAWN), P},
        {"a king that recaptures into a defended square is refuted", "4k3/4p3/8/8/8/8/4R3/4RK2 w - - 0 1",
         mv(E2, E7, WHITE_BIT, ROOK, 0, 0, PAWN), P},
        {"knight to a quiet square attacked by a pawn", "4k3/8/4p3/8/8/2N5/8/4K3 w - - 0 1",
         mv(C3, D5, WHITE_BIT, KNIGHT), -N},
    };
    // Here the move is made whether or not it pays: Qd1xd6 is met by e7xd6, giving P - Q, and
    // promoting on b8 under the a8 rook gives Q - P, after which the new queen is lost.
    for (const Forced& c : forced) {
        ASSERT_TRUE(test::load(&r.pos, c.fen)) << c.what;
        EXPECT_EQ(see_forced(&r.pos, c.move), c.expect) << c.what;
    }
    // The square form of the same first forced row gives the same P - Q; d4 is attacked by nobody,
    // so moving there costs nothing.
    ASSERT_TRUE(test::load(&r.pos, "4k3/4p3/3p4/8/8/8/8/3QK3 w - - 0 1"));
    EXPECT_EQ(see_forced_squares(&r.pos, D1, D6, 0), P - Q);
    EXPECT_EQ(see_forced_squares(&r.pos, D1, D4, 0), 0);
}

// Asserts over every non-king piece that the exchange value lies between 0 and the victim's own
// material value.
TEST(Exchange, NeverBelowZeroNorAboveTheVictim) {
    Record r;
    const char* fens[] = {
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    };
    for (const char* fen : fens) {
        ASSERT_TRUE(test::load(&r.pos, fen));
        for (u32 sq = 0; sq < 64; ++sq) {
            const u32 p = r->board[sq];
            if (!p || piece_kind(p) == KING) continue;
            for (u32 side = 0; side < 2; ++side) {
                // Only the opponent of the piece's owner is asked to capture it.
                if (piece_side(p) == side) continue;
                const i32 v = see_value(&r.pos, sq, p, side);
                EXPECT_GE(v, 0);
                EXPECT_LE(v, mat_value[piece_kind(p)]);
            }
        }
    }
}

TEST(Exchange, XrayAttackerBehind) {
    Record r;
    ASSERT_TRUE(test::load(&r.pos, "4k3/8/8/3p4/8/8/3R4/3QK3 w - - 0 1"));
    u32 sq = D2;
    // With the rook on d2 taken out of the line, the queen behind it on d1 becomes the next
    // attacker of d5; beyond d1 nothing is left, so sq becomes NO_SQ.
    EXPECT_EQ(getnextattacker(&r.pos, D5, &sq), 1);
    EXPECT_EQ(sq, D1);
    sq = D1;
    EXPECT_EQ(getnextattacker(&r.pos, D5, &sq), 0);
    EXPECT_EQ(sq, NO_SQ);
}

TEST(Tactics, PinsAndDiscoveredChecks) {
    Record r;
    // King in check along an empty rank; an opponent piece alone between king and rook.
    ASSERT_TRUE(test::load(&r.pos, "8/8/8/8/r3K3/8/8/k3n2R w - - 0 1"));
    // White's king on e4 is checked by the a4 rook, and the result holds the empty squares between
    // them; for Black, the result is the lone knight that separates the h1 rook from the a1 king.
    EXPECT_EQ(kingpinned(&r.pos, 0), bb_of({B4, C4, D4}));
    EXPECT_EQ(kingpinned(&r.pos, 1), bb_of({E1}));   // the Black knight between the rook and the king
    // Discovered-check candidates are the side's own pieces only.
    ASSERT_TRUE(test::load(&r.pos, "4k3/8/8/8/4N3/8/4n3/4R2K w - - 0 1"));
    // The black knight on e2 also stands on the file, so the white knight on e4 uncovers nothing.
    EXPECT_EQ(discovered_check_candidates(&r.pos, 0), 0u);   // e2 is Black's
    ASSERT_TRUE(test::load(&r.pos, "4k3/8/8/8/4N3/8/8/4R2K w - - 0 1"));
    EXPECT_EQ(discovered_check_candidates(&r.pos, 0), bb_of({E4}));
    EXPECT_EQ(discovered_check_candidates(&r.pos, 1), 0u);
}

TEST(Tactics, CheckEvasionCounts) {
    Record r;
    ASSERT_TRUE(test::load(&r.pos, "4k3/8/8/8/8/8/8/4R1K1 b - - 0 1"));   // two free squares
    // Returns 1 when the side in check has at least two evasions; two king squares count, as does
    // one king square plus a capture of the checker.
    EXPECT_EQ(checkev_atleast2(&r.pos), 1);
    ASSERT_TRUE(test::load(&r.pos, "7k/8/4N1N1/8/8/8/8/K6R b - - 0 1"));   // double check, one free square
    EXPECT_EQ(checkev_atleast2(&r.pos), 0);
    ASSERT_TRUE(test::load(&r.pos, "7k/8/4N3/8/8/K7/8/1r5R b - - 0 1"));   // one free square and a capture
    EXPECT_EQ(checkev_atleast2(&r.pos), 1);
    ASSERT_TRUE(test::load(&r.pos, "R5k1/5ppp/8/8/8/8/8/6K1 b - - 0 1"));   // mated
    EXPECT_EQ(checkev_atleast2(&r.pos), 0);
}

TEST(Tactics, PawnAndMaterialThreats) {
    Record r;
    ASSERT_TRUE(test::load(&r.pos, "4k3/8/8/8/8/3p4/4K3/8 w - - 0 1"));
    // A black pawn that attacks the king counts, as does one that attacks a knight (d5 on e4); a
    // knight on e3 out of reach and an attacked pawn do not count.
    EXPECT_EQ(pawn_threaten(&r.pos, 0), 1);   // a pawn gives check
    ASSERT_TRUE(test::load(&r.pos, "4k3/8/8/3p4/4N3/8/8/4K3 w - - 0 1"));
    EXPECT_EQ(pawn_threaten(&r.pos, 0), 1);
    ASSERT_TRUE(test::load(&r.pos, "4k3/8/8/3p4/8/4N3/8/4K3 w - - 0 1"));
    EXPECT_EQ(pawn_threaten(&r.pos, 0), 0);
    ASSERT_TRUE(test::load(&r.pos, "4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1"));
    EXPECT_EQ(pawn_threaten(&r.pos, 0), 0);   // pawns are not counted
    // An attacked pawn defended by a pawn is ignored, and so is the king.
    ASSERT_TRUE(test::load(&r.pos, "3rk3/8/8/8/3P4/4P3/8/4K3 w - - 0 1"));
    // The d8 rook hits d4; the pawn defended from e3 scores 0, while undefended it scores its
    // value; for side 1, the b6 knight threatens the a8 rook.
    EXPECT_EQ(material_threat(&r.pos, 0), 0);
    ASSERT_TRUE(test::load(&r.pos, "3rk3/8/8/8/3P4/8/8/4K3 w - - 0 1"));
    EXPECT_EQ(material_threat(&r.pos, 0), PAWN_VALUE);
    ASSERT_TRUE(test::load(&r.pos, "r3k3/8/1N6/8/8/8/8/4K3 w - - 0 1"));
    EXPECT_EQ(material_threat(&r.pos, 1), ROOK_VALUE);
}

}  // namespace
}  // namespace dravona
