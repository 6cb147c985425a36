// The board: FEN set-up, the castling mask, en passant, keys and make_move.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "eval.h"
#include "movegen.h"
#include "position.h"
#include "random.h"
#include "tavrel_test_util.h"

namespace tavrel {
namespace {

using tavrel_test::square;

// A plain transcription of the published MT19937 (init_genrand and genrand_int32),
// kept apart from the engine's generator so the keys are checked independently.
struct ReferenceMt {
    // Holds the 624-word state and the index of the next word to hand out.
    u32 mt[624];
    int mti;
    explicit ReferenceMt(u32 seed) {
        mt[0] = seed;
        // Fills the state from the seed. mti ends at 624, so the first next() regenerates the
        // whole state.
        for (mti = 1; mti < 624; ++mti) mt[mti] = 1812433253u * (mt[mti - 1] ^ (mt[mti - 1] >> 30)) + mti;
    }
    u32 next() {
        // When every word has been used, all 624 are regenerated in place before handing out the
        // next one.
        if (mti >= 624) {
            for (int k = 0; k < 624; ++k) {
                u32 y = (mt[k] & 0x80000000u) | (mt[(k + 1) % 624] & 0x7fffffffu);
                mt[k] = mt[(k + 397) % 624] ^ (y >> 1) ^ ((y & 1u) ? 0x9908b0dfu : 0u);
            }
            mti = 0;
        }
        // The raw state word is tempered by the shifts and masks below before being returned.
        u32 y = mt[mti++];
        y ^= y >> 11;
        y ^= (y << 7) & 0x9d2c5680u;
        y ^= (y << 15) & 0xefc60000u;
        y ^= y >> 18;
        return y;
    }
};

// The suite swaps the real piece-square table for a synthetic non-zero one and restores it at
// teardown, because the same program runs other suites.
class Board : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        attack_tables_init();
        zobrist_init();
        std::memcpy(saved_pst, pst, sizeof pst);
        // A non-zero piece-square table, so that pst_sum bookkeeping is really exercised.
        for (int c = 0; c < 2; ++c)
            for (int k = 0; k < 8; ++k)
                for (int s = 0; s < 64; ++s) pst[c][k][s] = make_packed(k * 100 + s - 40 * c, s * 3 - k * 7 + c);
    }
    // The other suites in this program evaluate with the real table.
    static void TearDownTestSuite() { std::memcpy(pst, saved_pst, sizeof pst); }
    static inline packed_score saved_pst[2][8][64];
    // Asserts that the text was accepted, then sets pst_sum and phase from the formulas under the
    // synthetic table, so later make_move updates start from matching values.
    static position fen(const char* text) {
        position p{};
        EXPECT_EQ(position_set_fen(p, text), 1) << text;
        p.pst_sum = compute_pst_sum(p);
        p.phase = compute_phase(p);
        return p;
    }
    static move mv(const char* from, const char* to, int kind = MK_NORMAL) {
        return make_move_word(square(from), square(to), kind);
    }
    // Every running field must equal its from-scratch formula, and pieces[c][0] must be the union
    // of that side's PAWN to KING sets.
    static void expect_consistent(const position& p) {
        EXPECT_EQ(p.key, compute_key(p));
        EXPECT_EQ(p.pawn_key, compute_pawn_key(p));
        EXPECT_EQ(p.material_key, compute_material_key(p));
        EXPECT_EQ(p.pst_sum, compute_pst_sum(p));
        EXPECT_EQ(p.phase, compute_phase(p));
        for (int c = 0; c < 2; ++c) {
            u64 all = 0;
            for (int k = PAWN; k <= KING; ++k) all |= p.pieces[c][k];
            EXPECT_EQ(p.pieces[c][0], all);
        }
    }
};

TEST_F(Board, KeysComeFromTheSeededGenerator) {
    ReferenceMt ref(1027);
    u64 expected[2][8][64], expected_pawn[2][8][64];
    // For each colour, kind and square in that order, four 32-bit draws are taken. The first two
    // form the main key, and the next two form the pawn key for pawns and kings only, with zero
    // for every other kind.
    for (int c = 0; c < 2; ++c)
        for (int k = 0; k < 8; ++k)
            for (int s = 0; s < 64; ++s) {
                u64 d1 = ref.next(), d2 = ref.next(), d3 = ref.next(), d4 = ref.next();
                expected[c][k][s] = (d1 << 32) + d2;
                expected_pawn[c][k][s] = (k == PAWN || k == KING) ? (d3 << 32) + d4 : 0;
            }
    EXPECT_EQ(0, std::memcmp(expected, zobrist, sizeof expected));
    EXPECT_EQ(0, std::memcmp(expected_pawn, pawn_zobrist, sizeof expected_pawn));

    // The start position's key from the formula, written out by hand.
    position start = fen("");
    // The hand-built key starts from the zobrist[0][0][WHITE] term, then adds both back ranks and
    // both pawn ranks file by file.
    u64 key = zobrist[0][0][WHITE];
    const int back[8] = {ROOK, KNIGHT, BISHOP, QUEEN, KING, BISHOP, KNIGHT, ROOK};
    for (int f = 0; f < 8; ++f) {
        key ^= zobrist[WHITE][back[f]][f] ^ zobrist[BLACK][back[f]][56 + f];
        key ^= zobrist[WHITE][PAWN][8 + f] ^ zobrist[BLACK][PAWN][48 + f];
    }
    // All four rights open: no rook square is set in the mask, so no castling term.
    EXPECT_EQ(castling_term(start.moved), 0u);
    EXPECT_EQ(start.key, key);
    // The material key is a sum of per-piece randoms times counts: 8 pawns a side, two each of
    // knights, bishops and rooks, and one queen. Kings add nothing.
    const u64 material = 8 * (material_random[0][PAWN] + material_random[1][PAWN]) +
                         2 * (material_random[0][KNIGHT] + material_random[1][KNIGHT] + material_random[0][BISHOP] +
                              material_random[1][BISHOP] + material_random[0][ROOK] + material_random[1][ROOK]) +
                         material_random[0][QUEEN] + material_random[1][QUEEN];
    EXPECT_EQ(start.material_key, material);
}

// mt_random_below masks each draw to the next power of two minus one and redraws until the value
// is below n. For n = 5 the mask is 7, so draws of 5, 6 or 7 are thrown away.
TEST_F(Board, RandomBelowUsesMaskedRejection) {
    mt_seed(77);
    ReferenceMt ref(77);
    EXPECT_EQ(mt_random_below(1), 0u);
    ref.next();  // n = 1 still draws once
    for (int i = 0; i < 200; ++i) {
        u64 expected;
        do expected = ref.next() & 7;
        while (expected >= 5);
        ASSERT_EQ(mt_random_below(5), expected);
    }
    // The test reseeded the shared generator, and zobrist_init restores the state the other tests
    // expect.
    zobrist_init();  // leave the generator as the other tests expect it
}

TEST_F(Board, StartPositionFields) {
    position p = fen("");
    EXPECT_EQ(p.ply, 0);
    EXPECT_EQ(p.in_check, 0);
    EXPECT_EQ(p.ep, 0u);
    EXPECT_EQ(p.last_move, 0u);
    EXPECT_EQ(p.parent, nullptr);
    // Every square on the first and last ranks is marked except the six king and rook home
    // squares.
    EXPECT_EQ(p.moved, 0xff000000000000ffULL & ~0x9100000000000091ULL);
    // The start position's 24 is consistent with the phase deltas checked below: two queens at 6,
    // four rooks at 2 and four bishops at 1, with knights adding 0.
    EXPECT_EQ(p.phase, 24);
    EXPECT_EQ(p.pieces[WHITE][0], 0xffffULL);
    EXPECT_EQ(p.pieces[BLACK][0], 0xffff000000000000ULL);
    EXPECT_EQ(p.pieces[WHITE][KING], bit(square("e1")));
    EXPECT_EQ(p.pieces[BLACK][QUEEN], bit(square("d8")));
    position q = fen(START_FEN);
    EXPECT_EQ(q.key, p.key);
}

TEST_F(Board, CastlingFieldClearsHomeSquares) {
    struct Case {
        const char* rights;
        u64 cleared;
    } cases[] = {
        {"-", 0},
        {"K", bit(4) | bit(7)},
        {"Q", bit(0) | bit(4)},
        {"k", bit(60) | bit(63)},
        {"q", bit(56) | bit(60)},
        {"Kq", bit(4) | bit(7) | bit(56) | bit(60)},
        {"KQkq", 0x9100000000000091ULL},
    };
    for (const Case& c : cases) {
        std::string text = std::string("r3k2r/8/8/8/8/8/8/R3K2R w ") + c.rights + " -";
        position p = fen(text.c_str());
        // Each right letter clears its king and rook home squares from INITIAL_MOVED. All four
        // clear the whole six-square mask.
        EXPECT_EQ(p.moved, INITIAL_MOVED & ~c.cleared) << c.rights;
        EXPECT_EQ(p.key, compute_key(p)) << c.rights;
    }
}

TEST_F(Board, EnPassantTargetOnlyWhenACaptureIsPossible) {
    // No white pawn beside e5: the target is dropped, the push is remembered.
    position none = fen("rnbqkbnr/pppp1ppp/8/4p3/8/8/PPPPPPPP/RNBQKBNR w KQkq e6");
    // No white pawn can capture on e6, so the target is dropped. The double push is still recorded
    // as last_move, as a word of the default normal kind.
    EXPECT_EQ(none.ep, 0u);
    EXPECT_EQ(none.last_move, mv("e7", "e5"));
    EXPECT_EQ(none.key, compute_key(none));

    position live = fen("rnbqkbnr/pppp1ppp/8/3Pp3/8/8/PPP1PPPP/RNBQKBNR w KQkq e6");
    EXPECT_EQ(live.ep, bit(square("e6")));
    position same_without = fen("rnbqkbnr/pppp1ppp/8/3Pp3/8/8/PPP1PPPP/RNBQKBNR w KQkq -");
    // A live target adds zobrist[1][0] of its square to the key.
    EXPECT_EQ(live.key, same_without.key ^ zobrist[1][0][square("e6")]);

    position black = fen("rnbqkbnr/pppppppp/8/8/3pP3/8/PPPP1PPP/RNBQKBNR b KQkq e3");
    EXPECT_EQ(black.ep, bit(square("e3")));
    EXPECT_EQ(black.last_move, mv("e2", "e4"));

    // A target on a rank no push can leave behind reads as "-".
    position odd = fen("rnbqkbnr/pppp1ppp/8/3Pp3/8/8/PPP1PPPP/RNBQKBNR w KQkq e4");
    // A target on a rank no double push leaves behind is ignored entirely, and no last move is
    // invented.
    EXPECT_EQ(odd.ep, 0u);
    EXPECT_EQ(odd.last_move, 0u);
}

TEST_F(Board, RefusedPlacementsFallBackToTheStartPosition) {
    const char* refused[] = {
        "8/8/8/8/8/8/8/8 w - -",                                   // no kings
        "4k3/8/8/8/8/8/8/4K2K w - -",                              // two white kings
        "P3k3/8/8/8/8/8/8/4K3 w - -",                              // pawn on the last rank
        "4k3/8/8/8/8/8/8/4K2p b - -",                              // pawn on the first rank
        "4k3/8/8/8/8/8/8/4K3Q7Q w - -",                            // runs past the board
        "4k3/8/8/8/8/8/8/4K3/QQQQQQQQ/QQQQQQQQ w - -",             // more ranks than a board holds
        "4k3/8/8/8/8/8/4R3/4K3 w - -",                             // Black in check with White to move
    };
    position start = fen("");
    for (const char* text : refused) {
        position p{};
        // A refused text returns 0 and leaves the start position's pieces and key, not a partly
        // read board.
        EXPECT_EQ(position_set_fen(p, text), 0) << text;
        EXPECT_EQ(p.key, start.key) << text;
        EXPECT_EQ(std::memcmp(p.pieces, start.pieces, sizeof p.pieces), 0) << text;
    }
    // An over-long text is cut, never overrun.
    std::string longer = "4k3/8/8/8/8/8/8/4K3 w - - " + std::string(5000, '1');
    position p{};
    // The trailing field is cut short, and the text is still accepted.
    EXPECT_EQ(position_set_fen(p, longer.c_str()), 1);
}

TEST_F(Board, InCheckAndAttackTestsAgree) {
    struct Case {
        const char* fen;
        int white_attacked, black_attacked;
    } cases[] = {
        {"4k3/8/8/8/8/8/8/4K3 w - -", 0, 0},
        {"4k3/8/8/8/8/8/3p4/4K3 w - -", 1, 0},          // pawn
        {"4k3/8/8/8/8/5n2/8/4K3 w - -", 1, 0},          // knight
        {"4k3/8/8/8/1b6/8/8/4K3 w - -", 1, 0},          // bishop
        {"4k3/8/8/8/1b6/2P5/8/4K3 w - -", 0, 0},        // blocked bishop
        {"4k3/8/8/8/8/8/8/r3K3 w - -", 1, 0},           // rook on the rank
        {"4k3/4q3/8/8/8/8/4P3/4K3 w - -", 0, 0},        // blocked queen
        {"4k3/8/8/8/8/8/8/4K3 b - -", 0, 0},
        {"4k3/3P4/8/8/8/8/8/4K3 b - -", 0, 1},          // white pawn gives check
        {"4k3/8/8/8/8/8/8/4KR2 b - -", 0, 0},
        {"7k/8/8/8/8/8/8/K6R b - -", 0, 1},
    };
    for (const Case& c : cases) {
        position p = fen(c.fen);
        EXPECT_EQ(king_attacked(p, WHITE), c.white_attacked) << c.fen;
        EXPECT_EQ(king_attacked(p, BLACK), c.black_attacked) << c.fen;
        EXPECT_EQ(attack_map_in_check(p, WHITE), c.white_attacked) << c.fen;
        EXPECT_EQ(attack_map_in_check(p, BLACK), c.black_attacked) << c.fen;
        // in_check, as set by the FEN reader, matches the attack test for the side to move only.
        EXPECT_EQ(p.in_check, side_to_move(p) == WHITE ? c.white_attacked : c.black_attacked) << c.fen;
    }
}

TEST_F(Board, MakeMoveKeepsEveryRunningSum) {
    // Each line is a sequence of moves, each kept consistent with the from-scratch formulas.
    struct Step {
        const char* from;
        const char* to;
        int kind;
    };
    struct Line {
        const char* fen;
        std::vector<Step> steps;
    } lines[] = {
        {"", {{"e2", "e4", MK_DOUBLE_PUSH}, {"d7", "d5", MK_DOUBLE_PUSH}, {"e4", "d5", 0}, {"d8", "d5", 0},
              {"g1", "f3", 0}, {"c8", "g4", 0}, {"f1", "e2", 0}, {"b8", "c6", 0}, {"e1", "g1", MK_CASTLING},
              {"e8", "c8", MK_CASTLING}}},
        {"r3k2r/1P6/8/3pP3/8/8/6p1/R3K2R w KQkq d6",
         {{"e5", "d6", MK_EN_PASSANT}, {"g2", "h1", MK_PROMO_QUEEN}, {"b7", "a8", MK_PROMO_KNIGHT},
          {"h1", "e4", 0}, {"a1", "a7", 0}, {"e4", "e1", 0}}},
        {"4k3/8/8/8/8/8/1p6/4K3 b - -", {{"b2", "b1", MK_PROMO_ROOK}}},
        {"4k3/8/8/8/8/8/1p6/4K3 b - -", {{"b2", "b1", MK_PROMO_BISHOP}}},
    };
    // Each line is replayed step by step, with castling on both sides, en passant, promotions with
    // and without capture, and captures by the new queen.
    for (const Line& line : lines) {
        std::vector<position> chain(line.steps.size() + 1);
        chain[0] = fen(line.fen);
        for (size_t i = 0; i < line.steps.size(); ++i) {
            const Step& s = line.steps[i];
            make_move(chain[i], chain[i + 1], mv(s.from, s.to, s.kind));
            SCOPED_TRACE(std::string(line.fen) + " after " + s.from + s.to);
            expect_consistent(chain[i + 1]);
            // Each child must point at its parent's slot in the chain and count one more ply.
            EXPECT_EQ(chain[i + 1].parent, &chain[i]);
            EXPECT_EQ(chain[i + 1].ply, chain[i].ply + 1);
        }
    }
}

TEST_F(Board, RandomGamesKeepEveryRunningSum) {
    const char* starts[] = {
        "",
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -",
        "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq -",
        "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ -",
    };
    // Uses the engine's own generator with a fixed seed, so the games repeat from run to run.
    mt_seed(2024);
    int made = 0;
    for (const char* start : starts) {
        for (int game = 0; game < 40; ++game) {
            // Allocated in full up front, so the parent pointers set by make_move stay valid.
            std::vector<position> line(201);
            line[0] = fen(start);
            for (int ply = 0; ply < 200; ++ply) {
                move list[MAX_MOVES];
                const int n = generate_moves(line[ply], list);
                std::vector<move> legal;
                for (int i = 0; i < n; ++i) {
                    position c;
                    make_move(line[ply], c, list[i]);
                    if (!king_attacked(c, side_to_move(line[ply]))) legal.push_back(list[i]);
                }
                if (legal.empty()) break;
                // Now and then a null move, as the search makes them.
                const move m = (mt_random_below(16) == 0 && !line[ply].in_check)
                                   ? 0
                                   : legal[mt_random_below(legal.size())];
                make_move(line[ply], line[ply + 1], m);
                line[ply + 1].in_check = king_attacked(line[ply + 1], side_to_move(line[ply + 1]));
                ++made;
                const position& p = line[ply + 1];
                ASSERT_EQ(p.key, compute_key(p)) << start << " ply " << ply;
                ASSERT_EQ(p.pawn_key, compute_pawn_key(p));
                ASSERT_EQ(p.material_key, compute_material_key(p));
                ASSERT_EQ(p.pst_sum, compute_pst_sum(p));
                ASSERT_EQ(p.phase, compute_phase(p));
                // The two sides' occupancy sets must never overlap.
                ASSERT_EQ(p.pieces[WHITE][0] & p.pieces[BLACK][0], 0u);
            }
        }
    }
    EXPECT_GT(made, 10000);
    // The games reseeded the shared generator, and zobrist_init restores it.
    zobrist_init();
}

TEST_F(Board, CastlingMovesTheRookAndUpdatesTheMask) {
    position p = fen("r3k2r/8/8/8/8/8/8/R3K2R w KQkq -");
    position c;
    make_move(p, c, mv("e1", "g1", MK_CASTLING));
    EXPECT_EQ(c.pieces[WHITE][ROOK], bit(square("a1")) | bit(square("f1")));
    EXPECT_EQ(c.pieces[WHITE][KING], bit(square("g1")));
    // The king's from and to squares and both rook squares are marked. a1 is untouched, so White's
    // queen-side right survives.
    for (const char* s : {"e1", "g1", "h1", "f1"}) EXPECT_TRUE(c.moved & bit(square(s))) << s;
    EXPECT_FALSE(c.moved & bit(square("a1")));
    // h1 and e1 are both set now: the key's castling term holds h1 only.
    EXPECT_EQ(castling_term(c.moved), bit(square("h1")) * 0x1155d399ULL);
    EXPECT_EQ(c.key, compute_key(c));

    // Taking the rook on a8 ends Black's queen-side right.
    position q = fen("r3k2r/8/8/8/8/8/8/R3K2R w KQkq -");
    position t;
    make_move(q, t, mv("a1", "a8"));
    // Capturing the rook on its home square marks a8, which closes Black's queen-side right
    // without any black move.
    EXPECT_TRUE(t.moved & bit(square("a8")));
    EXPECT_EQ(t.captured_kind, ROOK);
    EXPECT_EQ(t.key, compute_key(t));
}

TEST_F(Board, DoublePushSetsTheTargetOnlyBesideAnEnemyPawn) {
    position quiet = fen("4k3/8/8/8/8/8/4P3/4K3 w - -");
    position a;
    make_move(quiet, a, mv("e2", "e4", MK_DOUBLE_PUSH));
    // No black pawn stands beside e4, so no target is set.
    EXPECT_EQ(a.ep, 0u);

    position beside = fen("4k3/8/8/8/5p2/8/4P3/4K3 w - -");
    position b, c;
    make_move(beside, b, mv("e2", "e4", MK_DOUBLE_PUSH));
    // The f4 pawn could capture on e3, so the target is set and the key includes it.
    EXPECT_EQ(b.ep, bit(square("e3")));
    EXPECT_EQ(b.key, compute_key(b));
    make_move(b, c, mv("e8", "d8"));
    // The target lasts one move only.
    EXPECT_EQ(c.ep, 0u);
    EXPECT_EQ(c.key, compute_key(c));
}

TEST_F(Board, NullMoveOnlyPassesTheTurn) {
    position p = fen("4k3/8/8/8/5p2/8/4P3/4K3 w - -");
    position b, n;
    make_move(p, b, mv("e2", "e4", MK_DOUBLE_PUSH));
    b.in_check = 1;
    // The zero word is a null move, so only the side to move, ply, en passant, in_check and
    // last_move change.
    make_move(b, n, 0);
    EXPECT_EQ(n.ep, 0u);
    EXPECT_EQ(n.in_check, 0);
    EXPECT_EQ(n.last_move, 0u);
    EXPECT_EQ(n.ply, b.ply + 1);
    EXPECT_EQ(n.key, compute_key(n));
    EXPECT_EQ(n.pawn_key, b.pawn_key);
    EXPECT_EQ(n.material_key, b.material_key);
    EXPECT_EQ(n.pst_sum, b.pst_sum);
    EXPECT_EQ(n.phase, b.phase);
}

TEST_F(Board, PromotionAndCaptureChangeThePhase) {
    struct Case {
        int kind;
        int delta;
    } cases[] = {{MK_PROMO_QUEEN, 6}, {MK_PROMO_KNIGHT, 0}, {MK_PROMO_ROOK, 2}, {MK_PROMO_BISHOP, 1}};
    position p = fen("4k3/1P6/8/8/8/8/8/4K3 w - -");
    for (const Case& c : cases) {
        position child;
        make_move(p, child, mv("b7", "b8", c.kind));
        EXPECT_EQ(child.phase - p.phase, c.delta);
        EXPECT_EQ(child.material_key, compute_material_key(child));
    }
    position q = fen("3qk3/8/8/8/8/8/8/3QK3 w - -");
    position t;
    make_move(q, t, mv("d1", "d8"));
    // Capturing a queen takes away its 6 phase points.
    EXPECT_EQ(t.phase, q.phase - 6);
    EXPECT_EQ(t.captured_kind, QUEEN);
}

TEST_F(Board, MoveText) {
    // Five characters of move text plus the terminator. The null move's "null" also fits.
    char text[6];
    struct Case {
        move m;
        const char* text;
    } cases[] = {
        {mv("e7", "e8", MK_PROMO_QUEEN), "e7e8q"},
        {mv("a2", "a1", MK_PROMO_KNIGHT), "a2a1n"},
        {mv("b7", "b8", MK_PROMO_ROOK), "b7b8r"},
        {mv("h7", "h8", MK_PROMO_BISHOP), "h7h8b"},
        {mv("e1", "g1", MK_CASTLING), "e1g1"},
        {mv("g1", "f3"), "g1f3"},
        {0, "null"},
    };
    for (const Case& c : cases) {
        move_to_text(c.m, text);
        EXPECT_STREQ(text, c.text);
    }
}

}  // namespace
}  // namespace tavrel
