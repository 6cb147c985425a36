// Move generation, the staged picker, the exchange evaluation and the threat test.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "movegen.h"
#include "position.h"
#include "tavrel_test_util.h"

using namespace tavrel;
using tavrel_test::find_move;
using tavrel_test::from_fen;
using tavrel_test::generated;
using tavrel_test::square;
using tavrel_test::text;
using tavrel_test::texts;

namespace {

using strings = std::vector<std::string>;

// Each test starts from initialised tables and zeroed history_good and history_bad. The pickers
// rank quiet moves by these global arrays, and some tests write to them, so values left over would
// reorder later tests' expectations.
class Movegen : public ::testing::Test {
protected:
    void SetUp() override {
        tavrel_test::init_tables();
        std::memset(history_good, 0, sizeof history_good);
        std::memset(history_bad, 0, sizeof history_bad);
    }
};

// Pulls moves until picker_next returns the zero word that ends the walk. The 1000-step guard
// turns a picker that never ends into a reported failure with the moves gathered so far, not a
// hang.
std::vector<move> drain(move_picker& p) {
    std::vector<move> out;
    for (int guard = 0; guard < 1000; ++guard) {
        const move m = picker_next(p);
        if (!m) return out;
        out.push_back(m);
    }
    ADD_FAILURE() << "picker does not end";
    return out;
}

// Builds a fresh picker of the given kind and drains it. The hash move and both killers default to
// 0, meaning none.
std::vector<move> pick(const position& pos, int kind, move hash = 0, move k1 = 0, move k2 = 0) {
    move_picker p;
    picker_init(pos, p, kind, hash, k1, k2, 0);
    return drain(p);
}

// Keeps only the castling words, in generator order, so the expected lists below also fix which
// castling comes first.
strings castlings(const position& pos) {
    strings out;
    for (move m : generated(pos))
        if (move_kind(m) == MK_CASTLING) out.push_back(text(m));
    return out;
}

// The comparison is on the whole vector, so order counts: the single pushes from a to h, then the
// knight moves, then the double pushes, 20 in all.
TEST_F(Movegen, StartPositionListsPushesKnightsThenDoublePushes) {
    const position pos = from_fen("");
    EXPECT_EQ(texts(generated(pos)),
              (strings{"a2a3", "b2b3", "c2c3", "d2d3", "e2e3", "f2f3", "g2g3", "h2h3", "b1a3", "b1c3", "g1f3", "g1h3",
                       "a2a4", "b2b4", "c2c4", "d2d4", "e2e4", "f2f4", "g2g4", "h2h4"}));
}

// The generator emits all four promotions as queen, knight, rook, bishop. The captures picker
// hands out only the queen and knight ones, even though this promotion captures nothing.
TEST_F(Movegen, PromotionGivesFourMovesButThePickerOnlyQueenAndKnight) {
    const position pos = from_fen("k7/4P3/8/8/8/8/8/4K3 w - - 0 1");
    const strings all = texts(generated(pos));
    ASSERT_GE(all.size(), 4u);
    EXPECT_EQ(strings(all.begin(), all.begin() + 4), (strings{"e7e8q", "e7e8n", "e7e8r", "e7e8b"}));
    EXPECT_EQ(texts(pick(pos, PICK_CAPTURES)), (strings{"e7e8q", "e7e8n"}));
}

TEST_F(Movegen, CastlingNeedsRightsEmptySquaresAndNoAttackedKingSquare) {
    const struct {
        const char* fen;
        strings expected;
    } cases[] = {
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", {"e1g1", "e1c1"}},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", {"e8g8", "e8c8"}},
        {"r3k2r/8/8/8/8/8/8/R3K2R w Qk - 0 1", {"e1c1"}},
        {"r3kr2/8/8/8/8/8/8/R3K2R w KQq - 0 1", {"e1c1"}},           // f1 attacked
        {"r3k2r/8/8/8/8/8/b7/R3K2R w KQkq - 0 1", {"e1g1", "e1c1"}},  // only b1 attacked
        {"r3k2r/8/8/8/8/8/8/RN2K2R w KQkq - 0 1", {"e1g1"}},          // b1 occupied
        {"r3k2r/8/8/8/8/8/4r3/R3K2R w KQ - 0 1", {}},                 // in check
        {"4k3/8/8/8/8/8/8/4K3 w KQkq - 0 1", {}},                     // no rooks to castle with
        {"4k3/8/8/8/8/8/8/R2K3R w KQ - 0 1", {}},                     // king off its square
    };
    // Taken together the cases show that the king must stand on its own square, and that each
    // right needs its rook. The king may not be in check or pass through an attacked square.
    // Queen-side, b1 only has to be empty: the a2 bishop attacks it and both castlings remain.
    for (const auto& c : cases) EXPECT_EQ(castlings(from_fen(c.fen)), c.expected) << c.fen;
}

// The ordinary picker: hash move first, then good captures (dearest victim,
// cheapest attacker), the killers, the quiet moves as history ranks them, and
// the captures that lose material last.
TEST_F(Movegen, OrdinaryPickerWalksItsStagesInOrder) {
    // White's only good capture is e4xd5; d1xd5 loses material (see gives -8 in the next test).
    // All other moves are quiet.
    const position pos = from_fen("4k3/8/4p3/3p4/4P3/8/8/1N1QK3 w - - 0 1");
    // Indexed by side, piece kind and to square. Knight to a3 gets the top score, so b1a3 is the
    // first quiet move after the killers. d1c1, with 1 good and 3 bad, still comes right after it
    // and ahead of every move with no history at all.
    history_good[WHITE][KNIGHT][square("a3")] = 10;
    history_good[WHITE][QUEEN][square("c1")] = 1;
    history_bad[WHITE][QUEEN][square("c1")] = 3;
    // The hash move and killers are taken from the generated list, so they carry exactly the words
    // the picker compares against.
    const move hash = find_move(pos, "d1h5"), k1 = find_move(pos, "b1c3"), k2 = find_move(pos, "e1f2");
    // After b1a3 and d1c1 the remaining quiet moves follow in generator order. d1d5, the losing
    // capture, closes the list.
    EXPECT_EQ(texts(pick(pos, PICK_ALL, hash, k1, k2)),
              (strings{"d1h5", "e4d5", "b1c3", "e1f2", "b1a3", "d1c1", "e4e5", "b1d2", "d1e2", "d1f3", "d1g4", "d1c2",
                       "d1b3", "d1a4", "d1d2", "d1d3", "d1d4", "e1f1", "e1d2", "e1e2", "d1d5"}));
}

// With see at -8 the queen capture is deferred to the end of PICK_ALL and handed out exactly once.
// PICK_CAPTURES drops it, which leaves that picker empty here.
TEST_F(Movegen, LosingCaptureComesLastOrNotAtAll) {
    const position pos = from_fen("4k3/8/4p3/3p4/8/8/8/3QK3 w - - 0 1");
    const move qxp = find_move(pos, "d1d5");
    EXPECT_EQ(see(pos, qxp, 0), -8);
    const std::vector<move> all = pick(pos, PICK_ALL);
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(all.back(), qxp);
    EXPECT_EQ(std::count(all.begin(), all.end(), qxp), 1);
    EXPECT_TRUE(pick(pos, PICK_CAPTURES).empty());
    // The captures-and-checks pickers: losing moves last, or dropped.
    EXPECT_EQ(texts(pick(pos, PICK_TACTICAL)), (strings{"d1e2", "d1h5", "d1a4", "d1d5"}));
    // The winning variant is the same list without its last, losing entry.
    EXPECT_EQ(texts(pick(pos, PICK_TACTICAL_WINNING)), (strings{"d1e2", "d1h5", "d1a4"}));
}

// One move passed as the hash move and both killers is handed out first and only once. The total
// stays at the start position's 20 moves.
TEST_F(Movegen, HashMoveEqualToKillerComesOutOnce) {
    const position pos = from_fen("");
    const move m = find_move(pos, "g1f3");
    const std::vector<move> all = pick(pos, PICK_ALL, m, m, m);
    ASSERT_EQ(all.size(), 20u);
    EXPECT_EQ(all.front(), m);
    EXPECT_EQ(std::count(all.begin(), all.end(), m), 1);
}

// The en passant word is passed as the hash move and both killers. It must not come from the hash
// stage: the first move handed out is already from STAGE_CAPTURES.
TEST_F(Movegen, EnPassantHashMoveOrKillerOnlyComesFromTheCaptureStage) {
    const position pos = from_fen("4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1");
    const move ep = find_move(pos, "e5d6");
    ASSERT_EQ(move_kind(ep), MK_EN_PASSANT);
    move_picker p;
    picker_init(pos, p, PICK_ALL, ep, ep, ep, 0);
    const move first = picker_next(p);
    EXPECT_EQ(first, ep);
    EXPECT_EQ(p.stage, STAGE_CAPTURES);
    // The entry just handed out keeps its ordering key in the bits above 16. The cast to i32 makes
    // the shift keep the key's sign, and here the key must be 14.
    EXPECT_EQ(static_cast<i32>(p.list[p.cursor - 1]) >> 16, 14);
    // No stage after the capture stage, the killer stages included, may hand out the en passant
    // move a second time.
    const std::vector<move> rest = drain(p);
    EXPECT_EQ(std::count(rest.begin(), rest.end(), ep), 0);
}

// A killer that is a capture in this position comes out of the capture stage. The killer stage
// must skip it, so the word appears once.
TEST_F(Movegen, KillerThatCapturesHereIsNotHandedOutTwice) {
    const position pos = from_fen("4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1");
    const move exd5 = find_move(pos, "e4d5");
    const std::vector<move> all = pick(pos, PICK_ALL, 0, exd5, 0);
    EXPECT_EQ(std::count(all.begin(), all.end(), exd5), 1);
}

// Captures first, then killer keys among the non-captures; king steps along the
// checking line and the knight's interposition lose by exchange and come last.
TEST_F(Movegen, EvasionPickerOrdersCapturesKillersAndDefersLosingMoves) {
    // The black rook on a1 checks along the first rank. The b3 knight can take it or interpose on
    // c1, and the king can step off the rank or along it.
    const position pos = from_fen("4k3/8/8/8/8/1N6/8/r3K3 w - - 0 1");
    ASSERT_EQ(pos.in_check, 1);
    const move k1 = find_move(pos, "e1f2"), k2 = find_move(pos, "e1d2");
    // All seven candidates come out, d1 and f1 included. Being placed after e1e2 defers them; it
    // does not drop them.
    EXPECT_EQ(texts(pick(pos, PICK_EVASIONS, 0, k1, k2)),
              (strings{"b3a1", "e1f2", "e1d2", "e1e2", "e1d1", "e1f1", "b3c1"}));
}

// Set up from FEN the position has no last move; the checking knight is found
// on the board.
TEST_F(Movegen, EvasionsCaptureACheckingKnightWithoutALastMove) {
    // The knight on d3 checks e1 and the rook on d1 can take it. last_move is 0 here, so the
    // checker must be found from the board.
    const position pos = from_fen("4k3/8/8/8/8/3n4/8/3RK3 w - - 0 1");
    ASSERT_EQ(pos.last_move, 0u);
    const strings all = texts(pick(pos, PICK_EVASIONS));
    EXPECT_NE(std::find(all.begin(), all.end(), "d1d3"), all.end());
}

TEST_F(Movegen, PseudoLegalTestAcceptsExactlyTheGeneratorsMoves) {
    // Builds raw words with any kind, so the table can offer words the generator would never
    // produce.
    const auto mv = [](const char* from, const char* to, int kind) {
        return make_move_word(square(from), square(to), kind);
    };
    const char* start = "";
    const char* promo = "3r3k/4P3/8/8/8/8/8/4K3 w - - 0 1";
    const char* castle = "r3k2r/8/8/8/8/8/8/RN2K2R w KQkq - 0 1";
    // The live en passant here is still refused by move_is_pseudo_legal, as the case below shows.
    const char* ep = "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1";
    const struct {
        const char* fen;
        move m;
        int expected;
    } cases[] = {
        {start, 0, 0},
        {start, mv("e2", "e3", MK_NORMAL), 1},
        {start, mv("e2", "e3", MK_DOUBLE_PUSH), 0},
        {start, mv("e2", "e4", MK_DOUBLE_PUSH), 1},
        {start, mv("e2", "e4", MK_NORMAL), 0},
        {start, mv("g1", "f3", MK_NORMAL), 1},
        {start, mv("g1", "g3", MK_NORMAL), 0},
        {start, mv("f1", "c4", MK_NORMAL), 0},             // blocked bishop
        {start, mv("e7", "e5", MK_DOUBLE_PUSH), 0},        // the other side's pawn
        {start, mv("d1", "d2", MK_NORMAL), 0},             // own piece on the to square
        {start, mv("g1", "f3", MK_PROMO_QUEEN), 0},
        {start, mv("e1", "g1", MK_CASTLING), 0},
        {start, mv("e2", "e3", MK_NORMAL) | (5u << 16), 0},  // a word with an ordering key
        {promo, mv("e7", "e8", MK_PROMO_QUEEN), 1},
        {promo, mv("e7", "e8", MK_PROMO_BISHOP), 1},
        {promo, mv("e7", "e8", MK_NORMAL), 0},             // onto the last rank without promoting
        {promo, mv("e7", "d8", MK_PROMO_KNIGHT), 1},       // capturing promotion
        {promo, mv("e7", "d8", MK_NORMAL), 0},
        {promo, mv("e7", "f8", MK_PROMO_KNIGHT), 0},       // empty diagonal square
        {promo, mv("e1", "e2", MK_PROMO_QUEEN), 0},        // promotion of a king
        {castle, mv("e1", "g1", MK_CASTLING), 1},
        {castle, mv("e1", "c1", MK_CASTLING), 0},          // b1 occupied
        {castle, mv("e1", "g1", MK_NORMAL), 0},
        {castle, mv("h1", "h8", MK_NORMAL), 1},
        {castle, mv("h1", "h8", MK_DOUBLE_PUSH), 0},
        {ep, mv("e5", "d6", MK_EN_PASSANT), 0},            // never taken from outside
        {ep, mv("e5", "d6", MK_NORMAL), 0},
        {ep, mv("e5", "e6", MK_NORMAL), 1},
        {"4k3/8/8/8/8/3p4/4P3/4K3 w - - 0 1", mv("e2", "d3", MK_DOUBLE_PUSH), 0},
        {"4k3/8/8/8/8/3p4/4P3/4K3 w - - 0 1", mv("e2", "d3", MK_NORMAL), 1},
        {"4k3/8/8/8/8/4p3/4P3/4K3 w - - 0 1", mv("e2", "e4", MK_DOUBLE_PUSH), 0},
    };
    // Each word must give exactly 1 or 0. A failure prints the FEN, the move text and its kind.
    for (const auto& c : cases) {
        const position pos = from_fen(c.fen);
        EXPECT_EQ(move_is_pseudo_legal(pos, c.m), c.expected) << c.fen << " " << text(c.m) << " kind "
                                                               << move_kind(c.m);
    }
}

// Read together, the first cases fix see's values at pawn 1, knight 3, rook 5 and queen 9: rook
// takes pawn, pawn retakes is 1 - 5 = -4, and queen likewise is 1 - 9 = -8. In the doubled-rook
// case: +1 for the pawn, -5 when d8 takes back, +5 when d1 takes again, so 1.
TEST_F(Movegen, ExchangeValues) {
    const struct {
        const char* fen;
        const char* move;
        int flip;
        int expected;
    } cases[] = {
        {"4k3/8/8/3n4/4P3/8/8/4K3 w - - 0 1", "e4d5", 0, 3},        // pawn takes an undefended knight
        {"4k3/8/4p3/3p4/8/8/8/3RK3 w - - 0 1", "d1d5", 0, -4},      // rook takes a pawn defended by a pawn
        {"4k3/8/4p3/3p4/8/8/8/3QK3 w - - 0 1", "d1d5", 0, -8},      // queen likewise
        {"4k3/8/4p3/3p4/4P3/8/8/4K3 w - - 0 1", "e4d5", 0, 0},      // pawn for pawn
        {"3rk3/8/8/3p4/8/8/3R4/3RK3 w - - 0 1", "d2d5", 0, 1},      // the rook behind recaptures
        {"4k3/8/4p3/3p4/4P3/8/8/3QK3 w - - 0 1", "e4d5", 0, 1},     // the queen behind wins the pawn
        {"7k/8/8/3n4/8/4R3/8/4K3 w - - 0 1", "d5e3", 1, 5},        // a capture the opponent could make
    };
    for (const auto& c : cases) {
        const position pos = from_fen(c.fen);
        move m = 0;
        // A flipped case is a move for the side not to move. find_move cannot find it, so the word
        // is built directly and see is told to flip.
        if (c.flip) {
            // square reads a square from the first two characters of its text. c.move + 2
            // therefore gives the to square, e3 in "d5e3".
            m = make_move_word(square(c.move), square(c.move + 2));
        } else {
            m = find_move(pos, c.move);
        }
        EXPECT_EQ(see(pos, m, c.flip), c.expected) << c.fen << " " << c.move;
    }
}

// The exchange a piece standing on its square faces, valued in the search's
// threat units (a knight 6).
TEST_F(Movegen, ExchangeAgainstAPieceStandingOnItsSquare) {
    const position hanging = from_fen("4k3/8/8/4p3/3N4/8/8/4K3 w - - 0 1");
    // from and to are the same square, which asks what White stands to lose on d4 if Black starts
    // capturing there. Taken by the e5 pawn with no recapture, the knight costs its full 6.
    EXPECT_EQ(see_swap(hanging, WHITE, square("d4"), square("d4"), 0, 6), -6);
    const position defended = from_fen("4k3/8/8/4p3/3N4/2P5/8/4K3 w - - 0 1");
    // With the c3 pawn recapturing, the loss becomes -6 for the knight plus 1 for the black pawn,
    // so -5.
    EXPECT_EQ(see_swap(defended, WHITE, square("d4"), square("d4"), 0, 6), -5);
    const position safe = from_fen("4k3/8/8/8/3N4/8/8/4K3 w - - 0 1");
    // No attacker, so the exchange never starts and the result is 0.
    EXPECT_EQ(see_swap(safe, WHITE, square("d4"), square("d4"), 0, 6), 0);
}

// Per the cases, last_move_threat is 2 when the moved piece attacks a more valuable piece, 1 when
// it attacks an undefended piece, and 0 when the target is defended, screened or absent.
TEST_F(Movegen, LastMoveThreat) {
    const struct {
        const char* fen;
        const char* move;
        int expected;
    } cases[] = {
        {"r3k3/8/8/8/N7/8/8/4K3 w - - 0 1", "a4b6", 2},      // knight attacks a rook
        {"", "e2e4", 0},                                     // pawn push attacking nothing
        {"4k3/8/8/3n4/8/4P3/8/4K3 w - - 0 1", "e3e4", 2},    // pawn attacks a knight
        {"4k3/8/8/3b4/8/8/8/1N2K3 w - - 0 1", "b1c3", 1},    // knight attacks a loose bishop
        {"4k3/8/4p3/3p4/8/8/8/1N2K3 w - - 0 1", "b1c3", 0},  // a defended pawn is not won
        {"3qk3/8/8/8/8/8/8/R3K3 w - - 0 1", "a1d1", 2},      // rook attacks the queen
        {"3qk3/8/8/3p4/8/8/8/R3K3 w - - 0 1", "a1d1", 0},    // behind a pawn
        {"4k3/8/8/8/8/8/r7/3QK3 w - - 0 1", "d1d2", 1},      // queen attacks a loose rook
        {"4k3/8/8/8/8/2q5/8/2B4K w - - 0 1", "c1b2", 2},    // bishop attacks the queen
    };
    for (const auto& c : cases) {
        const position pos = from_fen(c.fen);
        position child;
        // The threat is judged in the child position, from the move that produced it.
        make_move(pos, child, find_move(pos, c.move));
        EXPECT_EQ(last_move_threat(child), c.expected) << c.fen << " " << c.move;
    }
    // A position set up from FEN has no last move, so there is nothing to test and the result is
    // 0.
    EXPECT_EQ(last_move_threat(from_fen("")), 0);   // no last move
}

// Positions no game reaches but the FEN reader takes: more than MAX_MOVES moves,
// and more than QUIET_START losing captures before the quiet stage.
TEST_F(Movegen, ListsStayInBoundsInCrowdedPositions) {
    // The white queens give more pseudo-legal moves than the list holds. generate_moves must stop
    // at MAX_MOVES.
    const position crowded = from_fen("knQQQQQQ/ppQ4Q/QQ5Q/Q2Q3Q/Q6Q/Q6Q/Q6Q/QQQQQQQK w - - 0 1");
    move list[MAX_MOVES + 8];
    // A sentinel fills the spare tail. Any slot past MAX_MOVES that changes shows a write beyond
    // the limit.
    std::fill(std::begin(list), std::end(list), 0xdeadbeefu);
    EXPECT_EQ(generate_moves(crowded, list), MAX_MOVES);
    for (int i = MAX_MOVES; i < MAX_MOVES + 8; ++i) EXPECT_EQ(list[i], 0xdeadbeefu);
    const std::set<move> all(list, list + MAX_MOVES);
    // Every picker kind must stay within MAX_MOVES, hand out no move twice, and hand out only
    // pseudo-legal words.
    for (int kind : {PICK_ALL, PICK_TACTICAL, PICK_TACTICAL_WINNING, PICK_CAPTURES}) {
        const std::vector<move> picked = pick(crowded, kind);
        EXPECT_LE(picked.size(), static_cast<size_t>(MAX_MOVES)) << kind;
        EXPECT_EQ(std::set<move>(picked.begin(), picked.end()).size(), picked.size()) << kind;
        for (move m : picked) EXPECT_EQ(move_is_pseudo_legal(crowded, m), 1) << text(m);
    }

    // Many white captures here lose by exchange. The deferred count passes QUIET_START before the
    // quiet stage begins.
    const position losing = from_fen("knQ2QQ1/pp1r1p1Q/QQpQQQ1Q/3p3Q/QNQ1p2Q/3Q1p1Q/1Q5Q/Q1QQQQQK w - - 0 1");
    move_picker p;
    picker_init(losing, p, PICK_ALL, 0, 0, 0, 0);
    std::vector<move> picked = drain(p);
    EXPECT_GT(p.deferred_count, QUIET_START);
    const std::vector<move> expected = generated(losing);
    // Both sides are sorted so that only membership and counts are compared. This position has no
    // white pawns and so no minor promotions, which makes PICK_ALL's output equal the whole
    // generated list.
    std::sort(picked.begin(), picked.end());
    std::vector<move> want(expected.begin(), expected.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(picked, want);
}

// ---- properties over positions reached by random games ----

std::vector<std::string> perft_fens() {
    // Reads the data file line by line, skipping blank lines and '#' lines and keeping the text
    // before the first ';'. A missing file yields an empty list, which the caller asserts against.
    std::ifstream in(PROJECT_DATA_DIR "/perft.epd");
    std::vector<std::string> fens;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        fens.push_back(line.substr(0, line.find(';')));
    }
    return fens;
}

// The mover is read from the parent, because the child has the other side to move.
bool is_legal(const position& pos, move m) {
    position child;
    make_move(pos, child, m);
    return !king_attacked(child, side_to_move(pos));
}

bool is_capture(const position& pos, move m) {
    // pieces[side][0] holds all of that side's pieces, so this tests for any enemy piece on the to
    // square. En passant is counted separately because its to square is empty.
    return move_kind(m) == MK_EN_PASSANT || (pos.pieces[side_to_move(pos) ^ 1][0] & bit(move_to(m)));
}

// Whether the piece the move puts on its to square attacks the enemy king from there.
bool gives_direct_check(const position& pos, move m) {
    // Only the moved or promoted piece is checked, so discovered checks count as false. The king
    // also returns false.
    position child;
    make_move(pos, child, m);
    const int us = side_to_move(pos);
    const int to = move_to(m);
    const int k = bit_scan_forward(child.pieces[us ^ 1][KING]);
    const u64 occ = child.pieces[0][0] | child.pieces[1][0];
    // For sliders the ray tables only say that the king lies on a line from to. The between mask
    // must also be free of pieces in the child.
    const bool open = !(between[to][k] & occ);
    switch (kind_on(child, us, to)) {
        // Files are index % 8 and ranks index / 8. A white pawn on d6 (43: file 3, rank 5) against
        // a king on e7 (52: file 4, rank 6) differs by 1 in file and +1 in rank, so it gives
        // check.
        case PAWN: return std::abs(k % 8 - to % 8) == 1 && k / 8 - to / 8 == (us == WHITE ? 1 : -1);
        case KNIGHT: return knight_attacks[to] & bit(k);
        case BISHOP: return (diagonal_rays[to] & bit(k)) && open;
        case ROOK: return (orthogonal_rays[to] & bit(k)) && open;
        case QUEEN: return (queen_rays[to] & bit(k)) && open;
        default: return false;
    }
}

void check_pickers(const position& pos, std::mt19937& rng, const std::string& where) {
    const std::vector<move> gen = generated(pos);
    const std::set<move> gen_set(gen.begin(), gen.end());
    // Every later set comparison assumes the generator lists no move twice.
    ASSERT_EQ(gen_set.size(), gen.size()) << where << ": duplicate generated moves";

    // A stored move is accepted exactly when the generators would produce it.
    for (int i = 0; i < 200; ++i) {
        // Random 16-bit words are tested against the generated set. En passant words are expected
        // to be refused even when they are generated.
        const move m = rng() & 0xffff;
        const bool expected = gen_set.count(m) && move_kind(m) != MK_EN_PASSANT;
        ASSERT_EQ(move_is_pseudo_legal(pos, m), expected ? 1 : 0) << where << " " << text(m) << " kind " << move_kind(m);
    }

    // Each of the hash move and the killers is, with equal odds, absent, a real generated move or
    // a random 15-bit word that is usually not a move.
    const auto random_move = [&]() -> move {
        switch (rng() % 3) {
            case 0: return 0;
            case 1: return gen.empty() ? 0 : gen[rng() % gen.size()];
            default: return rng() & 0x7fff;
        }
    };
    const move hash = random_move(), k1 = random_move(), k2 = random_move();
    // Rook and bishop promotions are removed because the pickers withhold them. legal_only also
    // drops moves that leave the mover's king attacked.
    const auto without_minor_promotions = [&](bool legal_only) {
        std::multiset<move> s;
        for (move m : gen)
            if (move_kind(m) != MK_PROMO_ROOK && move_kind(m) != MK_PROMO_BISHOP && (!legal_only || is_legal(pos, m)))
                s.insert(m);
        return s;
    };
    const auto in_gen = [&](const std::vector<move>& moves, const char* kind) {
        // The hash move is let through whatever it is. Any other word must come from the
        // generator.
        for (move m : moves) ASSERT_TRUE(gen_set.count(m) || m == hash) << where << " " << kind << " " << text(m);
    };

    // In check only the evasion picker is tested. It must cover every legal reply except minor
    // promotions, and the function returns before reaching the other pickers.
    if (pos.in_check) {
        // Every legal reply is among the evasions; every evasion is pseudo-legal.
        const std::vector<move> ev = pick(pos, PICK_EVASIONS, hash, k1, k2);
        in_gen(ev, "evasions");
        const std::set<move> ev_set(ev.begin(), ev.end());
        for (move m : without_minor_promotions(true))
            EXPECT_TRUE(ev_set.count(m)) << where << " evasion missing " << text(m);
        return;
    }

    // The ordinary picker hands out every move but the rook and bishop promotions
    // (unless one is the hash move), once.
    const std::vector<move> all = pick(pos, PICK_ALL, hash, k1, k2);
    std::multiset<move> expected = without_minor_promotions(false);
    // A generated rook or bishop promotion given as the hash move is handed out by the hash stage,
    // so one copy is expected. The multiset comparison also catches duplicates.
    if (gen_set.count(hash) && (move_kind(hash) == MK_PROMO_ROOK || move_kind(hash) == MK_PROMO_BISHOP))
        expected.insert(hash);
    EXPECT_EQ(std::multiset<move>(all.begin(), all.end()), expected) << where;

    const std::vector<move> tactical = pick(pos, PICK_TACTICAL, 0, 0, 0);
    in_gen(tactical, "tactical");
    const std::set<move> tactical_set(tactical.begin(), tactical.end());
    EXPECT_EQ(tactical_set.size(), tactical.size()) << where << ": duplicate captures-and-checks";
    for (move m : gen) {
        const int mk = move_kind(m);
        // Castling and the lesser promotions are not required among the captures and checks.
        // Captures, queen promotions and legal direct checks are required.
        if (mk == MK_CASTLING || mk == MK_PROMO_KNIGHT || mk == MK_PROMO_ROOK || mk == MK_PROMO_BISHOP) continue;
        if (is_capture(pos, m) || mk == MK_PROMO_QUEEN || (is_legal(pos, m) && gives_direct_check(pos, m))) {
            EXPECT_TRUE(tactical_set.count(m)) << where << " captures-and-checks missing " << text(m);
        }
    }
    for (move m : pick(pos, PICK_TACTICAL_WINNING, 0, 0, 0)) {
        EXPECT_TRUE(tactical_set.count(m)) << where << " " << text(m);
        // Kinds numbered above MK_DOUBLE_PUSH are exempt. Every other winning tactical move must
        // not lose by exchange.
        if (move_kind(m) <= MK_DOUBLE_PUSH) {
            EXPECT_GE(see(pos, m, 0), 0) << where << " " << text(m);
        }
    }
    const std::vector<move> captures = pick(pos, PICK_CAPTURES, 0, 0, 0);
    const std::set<move> capture_set(captures.begin(), captures.end());
    for (move m : gen) {
        const int mk = move_kind(m);
        const bool promotion = mk == MK_PROMO_QUEEN || mk == MK_PROMO_KNIGHT;
        const bool wanted = (is_capture(pos, m) && mk != MK_PROMO_ROOK && mk != MK_PROMO_BISHOP) || promotion;
        const bool winning = mk > MK_DOUBLE_PUSH || see(pos, m, 0) >= 0;
        // The captures picker must hand out exactly the wanted moves that do not lose: captures
        // that are not rook or bishop promotions, plus queen and knight promotions. A kind above
        // MK_DOUBLE_PUSH counts as not losing.
        EXPECT_EQ(capture_set.count(m) == 1, wanted && winning) << where << " captures " << text(m);
    }
}

TEST_F(Movegen, PickersAgreeWithTheGeneratorAlongRandomGames) {
    // A fixed seed makes every run play the same games, so a failure reported at some ply can be
    // reproduced.
    std::mt19937 rng(20240611);
    const std::vector<std::string> fens = perft_fens();
    ASSERT_FALSE(fens.empty());
    int checked = 0, in_check = 0;
    for (const std::string& fen : fens) {
        for (int game = 0; game < 20; ++game) {
            std::vector<position> line(1, from_fen(fen.c_str()));
            // make_move points each child's parent at the previous element. Reserving more than
            // the 61 positions a game can reach keeps push_back from moving them and leaving those
            // pointers dangling.
            line.reserve(80);
            for (int ply = 0; ply < 60; ++ply) {
                const position& pos = line.back();
                check_pickers(pos, rng, fen + " ply " + std::to_string(ply) + ": " + tavrel_test::describe(pos));
                // An ASSERT inside check_pickers only returns from that helper, so the test stops
                // here after the first fatal failure.
                if (HasFatalFailure()) return;
                ++checked;
                in_check += pos.in_check;
                std::vector<move> legal;
                for (move m : generated(pos))
                    if (is_legal(pos, m)) legal.push_back(m);
                // No legal move means mate or stalemate, and the game ends early.
                if (legal.empty()) break;
                position child;
                make_move(pos, child, legal[rng() % legal.size()]);
                // check_pickers branches on in_check, so it is set from the board for each child.
                child.in_check = king_attacked(child, side_to_move(child));
                line.push_back(child);
            }
        }
    }
    // The counts confirm that the data file gave enough positions, and enough positions in check,
    // for the properties to mean something.
    EXPECT_GT(checked, 1000);
    EXPECT_GT(in_check, 20);
}

}  // namespace
