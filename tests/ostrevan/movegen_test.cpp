// Move generators in their fixed orders, move validity, check detection and
// the static exchange.
#include "ostrevan_test_util.h"

#include "attacks.h"
#include "movecheck.h"

namespace {

using namespace ostrevan_test;
using list_t = std::vector<std::string>;

// Each helper runs one generator into a fresh move_list and returns the moves as text in generated
// order, so the tests below can compare whole sequences; generate_quiets takes the list first,
// unlike the other two.
list_t captures(const position& p) {
    move_list l;
    generate_captures(p, l);
    return texts(l);
}
list_t quiets(const position& p) {
    move_list l;
    generate_quiets(l, p);
    return texts(l);
}
list_t quiet_checks(const position& p) {
    move_list l;
    generate_quiet_checks(p, l);
    return texts(l);
}
bool contains(const list_t& l, const std::string& m) { return std::find(l.begin(), l.end(), m) != l.end(); }

// With no right to castle and the black king far off, the first eight legal moves are the two
// promotion squares, each with four pieces.
TEST(MoveGen, PromotionOrder) {
    const position p = from_fen("r3k3/1P6/8/8/8/8/8/4K3 w - - 0 1");
    // The capture generator includes the push to b8 as well as the capture on a8, and gives only
    // queen and knight promotions.
    EXPECT_EQ(captures(p), (list_t{"b7b8q", "b7b8n", "b7a8q", "b7a8n"}));
    const list_t legal = legal_texts(p);
    // Taking eight entries is safe because there are eight promotions plus the king's moves.
    const list_t head(legal.begin(), legal.begin() + 8);
    EXPECT_EQ(head, (list_t{"b7b8q", "b7b8r", "b7b8b", "b7b8n", "b7a8q", "b7a8r", "b7a8b", "b7a8n"}));
    move_list without;
    generate_legal_moves(p, without, false);
    // With the flag false the knight promotion comes straight after the queen, so the rook and
    // bishop promotions are not produced between them.
    EXPECT_EQ(texts(without)[1], "b7b8n");
}

TEST(MoveGen, CaptureAndQuietOrder) {
    // Pawn captures by square, en passant, then knight, bishop, rook, queen, king.
    const position p = from_fen("4k3/8/8/2pP4/1n1n4/2P5/8/R3K2R w KQ c6 0 1");
    // b4 comes before d4 in square order, and the en passant capture onto c6 follows both pawn
    // captures.
    EXPECT_EQ(captures(p), (list_t{"c3b4", "c3d4", "d5c6"}));
    const list_t q = quiets(p);
    ASSERT_GE(q.size(), 3u);
    // Castling comes first, short before long, then the pawn push.
    EXPECT_EQ(q[0], "e1g1");
    EXPECT_EQ(q[1], "e1c1");
    EXPECT_EQ(q[2], "c3c4");
}

TEST(MoveGen, NeverCapturesTheKingAndOnlyKingMovesInDoubleCheck) {
    // The knight on d3 and the rook on a1 both check e1, so every legal move has to be a king
    // move.
    const position p = from_fen("4k3/8/8/8/8/3n4/4B3/r3K3 w - - 0 1");
    move_list l;
    generate_legal_moves(p, l, true);
    ASSERT_GT(l.count, 0);
    for (int i = 0; i < l.count; ++i) EXPECT_EQ(move_kind(l.moves[i].move), KING) << text(l.moves[i].move);
    rng r(3);
    // Seeded random games from a busy middlegame; with seed 3 the same lines are played each run,
    // and no capture list may ever name the king as its victim.
    for (int game = 0; game < 20; ++game) {
        position q = from_fen("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1");
        for (int ply = 0; ply < 60; ++ply) {
            move_list caps;
            generate_captures(q, caps);
            for (int i = 0; i < caps.count; ++i) ASSERT_NE(move_captured(caps.moves[i].move), KING);
            move_list legal;
            generate_legal_moves(q, legal, true);
            if (!legal.count) break;
            undo_record u;
            make_move(q, u, legal.moves[r.next() % legal.count].move);
        }
    }
}

TEST(MoveGen, EvasionsCaptureBlockAndPromote) {
    // Rook check along the rank: the king steps, the pawn takes with four promotions, the bishop blocks.
    const position p = from_fen("1r2k3/P7/8/8/8/8/8/1K5B w - - 0 1");
    EXPECT_TRUE(in_check(p));
    const list_t legal = legal_texts(p);
    EXPECT_TRUE(contains(legal, "a7b8q"));
    EXPECT_TRUE(contains(legal, "a7b8r"));
    EXPECT_TRUE(contains(legal, "a7b8b"));
    EXPECT_TRUE(contains(legal, "a7b8n"));
    // Pushing to a8 leaves the check standing.
    EXPECT_FALSE(contains(legal, "a7a8q"));
    EXPECT_TRUE(contains(legal, "b1a1"));
    // b2 is still on the rook's line.
    EXPECT_FALSE(contains(legal, "b1b2"));
}

TEST(MoveGen, QuietChecks) {
    // The pawn on the king's file stays on the line: no discovered check.
    EXPECT_EQ(quiet_checks(from_fen("4k3/8/8/8/4P3/8/8/K3R3 w - - 0 1")), list_t{});
    // The pawn off the line uncovers the bishop.
    EXPECT_EQ(quiet_checks(from_fen("4k3/8/2P5/8/B7/8/8/K7 w - - 0 1")), list_t{"c6c7"});
    // Knight, rook and the short castling whose rook lands on the king's file.
    const list_t k = quiet_checks(from_fen("5k2/8/8/8/3N4/8/8/4K2R w K - 0 1"));
    // The expected order is knight, then rook moves by target square, then castling last.
    EXPECT_EQ(k, (list_t{"d4e6", "h1f1", "h1h8", "e1g1"}));
}

TEST(MoveGen, GainQuietsFilterOnTheGainTable) {
    const position p = from_fen("4k3/8/8/8/8/8/4P3/4K3 w - - 0 1");
    // With every entry at -1000 no quiet move passes; raising only the e2e4 entry to 5 lets
    // exactly that move through.
    for (i32& g : gain_table) g = -1000;
    move_list l;
    generate_gain_quiets(p, 0, l);
    EXPECT_EQ(l.count, 0);
    gain_table[side_kind_to(WHITE, make_move_word(12, 28, PAWN))] = 5;
    generate_gain_quiets(p, 0, l);
    EXPECT_EQ(texts(l), list_t{"e2e4"});
    // The table is reset to zero so later tests do not see the values set here.
    for (i32& g : gain_table) g = 0;
}

TEST(MoveGen, CastlingThroughAttackedSquares) {
    const list_t f_attacked = quiets(from_fen("4kr2/8/8/8/8/8/8/R3K2R w KQ - 0 1"));
    // The rook on f8 covers f1, which the king crosses on the short side.
    EXPECT_FALSE(contains(f_attacked, "e1g1"));
    EXPECT_TRUE(contains(f_attacked, "e1c1"));
    const list_t b_attacked = quiets(from_fen("1r2k3/8/8/8/8/8/8/R3K2R w KQ - 0 1"));
    // b1 is crossed only by the rook, not the king, so the long castling stays allowed.
    EXPECT_TRUE(contains(b_attacked, "e1c1"));
    EXPECT_TRUE(contains(b_attacked, "e1g1"));
    const list_t into_check = quiets(from_fen("4k1r1/8/8/8/8/8/8/R3K2R w KQ - 0 1"));
    // g1, the king's landing square, is attacked.
    EXPECT_FALSE(contains(into_check, "e1g1"));
}

TEST(MoveGen, GivesCheck) {
    struct gc {
        const char* fen;
        const char* move;
        bool check;
    };
    const gc cases[] = {
        {"5k2/8/8/8/8/8/8/4K2R w K - 0 1", "e1g1", true},
        {"3k4/8/8/8/8/8/8/R3K3 w Q - 0 1", "e1c1", true},
        {"8/8/8/R2Pp2k/8/8/8/4K3 w - e6 0 1", "d5e6", true},
        {"4k3/8/8/8/4P3/8/8/K3R3 w - - 0 1", "e4e5", false},
        {"4k3/8/8/8/8/8/3P4/K2R4 w - - 0 1", "d2d3", false},
        {"3k4/8/8/8/8/8/3N4/K2R4 w - - 0 1", "d2b3", true},
        {"4k3/8/8/8/8/8/8/K2Q4 w - - 0 1", "d1d7", true},
        {"4k3/2P5/8/8/8/8/8/K7 w - - 0 1", "c7c8n", false},
        {"3k4/1P6/8/8/8/8/8/K7 w - - 0 1", "b7b8q", true},
        {"4k3/1P6/8/8/8/8/8/K7 w - - 0 1", "b7b8n", false},
        {"4k3/8/8/5N2/8/8/8/K7 w - - 0 1", "f5h6", false},
        {"4k3/8/8/5N2/8/8/8/K7 w - - 0 1", "f5g7", true},
    };
    for (const gc& c : cases) {
        const position p = from_fen(c.fen);
        const packed_move m = find_move(p, c.move);
        ASSERT_NE(m, 0u) << c.move;
        // The candidates are computed for the side to move; the en passant case checks because
        // removing both pawns opens the a5 rook onto h5, and c7c8n does not because a knight on c8
        // does not reach e8.
        EXPECT_EQ(move_gives_check(p, m, discovered_check_candidates(p.side, p)), c.check) << c.fen << " " << c.move;
    }
}

TEST(MoveCheck, StaticExchangeExamples) {
    struct ex {
        const char* fen;
        const char* move;
        i32 value;
    };
    const ex cases[] = {
        {"4k3/8/3p4/4n3/3P4/8/8/4K3 w - - 0 1", "d4e5", 225},
        {"4k3/8/3p4/4p3/8/8/4Q3/4K3 w - - 0 1", "e2e5", -876},
        {"4k3/8/8/4p3/8/8/4R3/4R1K1 w - - 0 1", "e2e5", 100},
        {"4k3/8/8/8/8/8/1p6/R3K3 b - - 0 1", "b2a1q", 500 + 876},
    };
    for (const ex& c : cases) {
        const position p = from_fen(c.fen);
        const packed_move m = find_move(p, c.move);
        ASSERT_NE(m, 0u) << c.move;
        // Worked figures: knight 325 minus the recapturing pawn's loss of 100 gives 225; the queen
        // taking a defended pawn gives 100 - 976 = -876; the undefended pawn gives 100; capturing
        // the rook with promotion gives 500 plus the 876 gained by turning the pawn into a queen.
        EXPECT_EQ(static_exchange(m, p), c.value) << c.fen << " " << c.move;
    }
    // The king takes a defended pawn: its own value ends the list.
    const position k = from_fen("4k3/8/8/8/8/2p5/3p4/4K3 w - - 0 1");
    // e1 is 4 and d2 is 11; the c3 pawn recaptures, so the king's 10000 is lost.
    EXPECT_EQ(static_exchange(make_move_word(4, 11, KING, PAWN), k), 100 - 10000);
}

TEST(MoveCheck, StoredMovesAgainstTheBoard) {
    position p = from_fen("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
    const u64 pinned = pinned_pieces(p, WHITE);
    const packed_move castle = find_move(p, "e1g1");
    ASSERT_NE(castle, 0u);
    EXPECT_TRUE(move_is_pseudo_legal(castle, p, pinned));
    // A quiet move whose target is now occupied, and a capture whose victim left.
    EXPECT_FALSE(move_is_pseudo_legal(make_move_word(0, 56, ROOK), p, pinned));
    EXPECT_FALSE(move_is_pseudo_legal(make_move_word(0, 48, ROOK, KNIGHT), p, pinned));
    // Here the stored victim matches the rook actually on a8.
    EXPECT_TRUE(move_is_pseudo_legal(make_move_word(0, 56, ROOK, ROOK), p, pinned));
    EXPECT_FALSE(move_is_pseudo_legal(0, p, pinned));
    const position moved = from_fen("r3k2r/8/8/8/8/8/8/R3K1R1 w Qkq - 0 1");
    // The rook stands on g1 and the short right is gone, so the stored castling no longer fits the
    // board.
    EXPECT_FALSE(move_is_pseudo_legal(castle, moved, pinned_pieces(moved, WHITE)));
    const position attacked = from_fen("r3k2r/8/8/8/8/8/6r1/R3K2R w KQkq - 0 1");
    // The rook on g2 attacks g1.
    EXPECT_FALSE(move_is_pseudo_legal(castle, attacked, pinned_pieces(attacked, WHITE)));
    // A pinned knight may not move; a pinned rook may slide along its pin.
    const position pin = from_fen("4r1k1/8/8/8/8/4N3/8/4K3 w - - 0 1");
    const position pin2 = from_fen("4r1k1/8/8/8/8/8/4R3/4K3 w - - 0 1");
    EXPECT_FALSE(move_is_pseudo_legal(make_move_word(20, 37, KNIGHT), pin, pinned_pieces(pin, WHITE)));
    EXPECT_TRUE(move_is_pseudo_legal(make_move_word(12, 28, ROOK), pin2, pinned_pieces(pin2, WHITE)));
    // e2 to e4 stays on the e-file between king and rook, while e2 to f2 leaves the pin line.
    EXPECT_FALSE(move_is_pseudo_legal(make_move_word(12, 13, ROOK), pin2, pinned_pieces(pin2, WHITE)));
}

}  // namespace
