// The board: make and unmake along random games, incremental keys against keys
// from scratch, castling rights, the en-passant square and the move test for
// stored moves.
#include <gtest/gtest.h>

#include <cstring>

#include "board.h"
#include "zelto_test_util.h"

using namespace zelto;
using zelto_test::boardFrom;
using zelto_test::findMove;

namespace {

// Rebuilds the hash from the mailbox alone: each piece code (masked to its low four bits) picks a
// key row by its square, and with pawnsOnly only pawns count while castling and the en-passant
// file are left out. An epSquare of 0 means none, and the en-passant key depends on the file only
// (epSquare & 7).
u64 keyFromScratch(const Board& b, bool pawnsOnly) {
    u64 k = 0;
    for (int s = 0; s < 64; ++s) {
        const PieceCode p = b.mailbox[s];
        if (p && (!pawnsOnly || (p & 7) == PAWN)) k ^= pieceKeys[p & 15][s];
    }
    if (pawnsOnly) return k;
    k ^= castlingKeys[b.castling];
    if (b.epSquare) k ^= pieceKeys[0][b.epSquare & 7];
    return k;
}

// Compares every field that make and unmake keep, attack data included, so a restore that misses
// any one of them fails here.
void expectSameState(const Board& a, const Board& b) {
    for (int c = 0; c < 2; ++c) {
        for (int t = 0; t < 7; ++t) ASSERT_EQ(a.sides[c].pieces[t], b.sides[c].pieces[t]) << c << " " << t;
        ASSERT_EQ(a.sides[c].kingSquare, b.sides[c].kingSquare);
        ASSERT_EQ(a.sides[c].material, b.sides[c].material);
    }
    ASSERT_EQ(std::memcmp(a.mailbox, b.mailbox, 64), 0);
    ASSERT_EQ(a.occupied, b.occupied);
    ASSERT_EQ(a.key, b.key);
    ASSERT_EQ(a.pawnKey, b.pawnKey);
    ASSERT_EQ(a.attacked, b.attacked);
    ASSERT_EQ(a.kingBlockers[0], b.kingBlockers[0]);
    ASSERT_EQ(a.kingBlockers[1], b.kingBlockers[1]);
    ASSERT_EQ(a.irreversiblePly, b.irreversiblePly);
    ASSERT_EQ(a.castling, b.castling);
    ASSERT_EQ(a.epSquare, b.epSquare);
    ASSERT_EQ(a.sideToMove, b.sideToMove);
    ASSERT_EQ(a.ply, b.ply);
}

// Tallies material and occupancy per colour from the mailbox; bit 4 of a piece code is its colour,
// and pieces[0] is that side's whole set.
void expectConsistent(const Board& b) {
    ASSERT_EQ(b.key, keyFromScratch(b, false));
    ASSERT_EQ(b.pawnKey, keyFromScratch(b, true));
    for (int c = 0; c < 2; ++c) {
        MaterialSignature m = 0;
        Bitboard all = 0;
        for (int s = 0; s < 64; ++s)
            if (b.mailbox[s] && (b.mailbox[s] >> 4) == c) {
                m += materialIncrement[b.mailbox[s] & 7];
                all |= 1ULL << s;
            }
        ASSERT_EQ(b.sides[c].material, m);
        ASSERT_EQ(b.sides[c].pieces[0], all);
    }
}

TEST(Board, MakeUnmakeRestoresEveryFieldAndKeysMatchScratchAlongRandomGames) {
    const char* starts[] = {
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
        "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
    };
    // A fixed seed for the linear congruential step below, so every run plays the same games.
    u64 seed = 7;
    for (const char* fen : starts) {
        for (int game = 0; game < 8; ++game) {
            auto b = boardFrom(fen);
            auto copy = std::make_unique<Board>();
            for (int ply = 0; ply < 120; ++ply) {
                const auto moves = zelto_test::legalMoves(*b);
                if (moves.empty()) break;
                // Every move: make, check the keys, take back, compare.
                for (Move m : moves) {
                    // A byte copy taken before each trial move is the reference the unmade board
                    // must match exactly.
                    std::memcpy(static_cast<void*>(copy.get()), b.get(), sizeof(Board));
                    // The state must be saved before makeMove; unmake uses it to restore what the
                    // move itself cannot tell.
                    const Board::State st = b->saveState();
                    b->makeMove(m);
                    expectConsistent(*b);
                    b->unmakeMove(m, st);
                    expectSameState(*b, *copy);
                }
                // (seed >> 33) uses the high bits of the step, which vary more than the low ones.
                seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
                b->makeMove(moves[(seed >> 33) % moves.size()]);
                // Only the move actually played is followed by updateAttacks. The trial moves
                // above are compared without it, so make followed by unmake must leave the attack
                // fields exactly as they were.
                b->updateAttacks();
            }
        }
    }
}

TEST(Board, UnmakeMovesTakesBackThreePliesOverANullMove) {
    auto b = boardFrom("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    auto before = std::make_unique<Board>();
    std::memcpy(static_cast<void*>(before.get()), b.get(), sizeof(Board));
    const Board::State st = b->saveState();
    b->makeMove(findMove(*b, "e2e4"));
    b->makeNullMove();
    b->updateAttacks();
    b->makeMove(findMove(*b, "Ng1f3"));
    // One state saved before the first ply is enough to take back all three plies, including the
    // null move in the middle.
    b->unmakeMoves(3, st);
    b->updateAttacks();
    expectSameState(*b, *before);
}

// Squares count from a1 = 0 as rank * 8 + file, so e4 is 3 * 8 + 4 = 28. The square is set only
// when an enemy pawn beside it could take.
TEST(Board, EnPassantSquareOnlyWhenAPawnCanTake) {
    auto b = boardFrom("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    b->makeMove(findMove(*b, "e2e4"));
    EXPECT_EQ(b->epSquare, 0);
    auto c = boardFrom("rnbqkbnr/ppp1pppp/8/8/3p4/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    c->makeMove(findMove(*c, "e2e4"));
    EXPECT_EQ(c->epSquare, 28);  // e4
    EXPECT_EQ(c->key, keyFromScratch(*c, false));
}

// From the cases, bit 1 is White's king side, 4 White's queen side, 2 Black's king side and 8
// Black's queen side. Ke1e2 keeps 2 | 8 and clears both of White's rights. Of these moves, only
// the capture resets irreversiblePly.
TEST(Board, CastlingRightsAndIrreversiblePly) {
    auto b = boardFrom("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
    const Board::State st = b->saveState();
    const struct {
        const char* move;
        int rights;
        bool resets;
    } cases[] = {
        {"Rh1h2", 2 | 4 | 8, false},
        {"Ra1xa8", 1 | 2, true},
        {"Ke1e2", 2 | 8, false},
        {"O-O", 2 | 8, false},
        {"O-O-O", 2 | 8, false},
    };
    for (const auto& c : cases) {
        const Move m = findMove(*b, c.move);
        ASSERT_NE(m, 0u) << c.move;
        b->makeMove(m);
        EXPECT_EQ(b->castling, c.rights) << c.move;
        EXPECT_EQ(b->irreversiblePly != 0, c.resets) << c.move;
        EXPECT_EQ(b->key, keyFromScratch(*b, false)) << c.move;
        // Each case is unmade back to the one saved state, so every move starts from the same
        // position.
        b->unmakeMove(m, st);
        b->updateAttacks();
    }
}

// The third argument of makeMoveCode is the captured piece, with 16 marking Black. e4 + 8 is e5.
TEST(Board, PseudoLegalRefusesBrokenStoredMoves) {
    auto b = boardFrom("rnbqkbnr/pppppppp/8/8/8/4P3/PPPP1PPP/RNBQKBNR w KQkq - 0 1");
    b->updateAttacks();
    const int e2 = 12, e3 = 20, e4 = 28, d2 = 11, d4 = 27, d5 = 35, g1 = 6, f3 = 21;
    EXPECT_TRUE(b->isPseudoLegal(makeMoveCode(d2, d4) | MOVE_DOUBLE));
    EXPECT_FALSE(b->isPseudoLegal(makeMoveCode(e3, e4 + 8)));      // two steps from the third rank
    EXPECT_FALSE(b->isPseudoLegal(makeMoveCode(d2, d5)));          // three steps
    EXPECT_FALSE(b->isPseudoLegal(makeMoveCode(e2, e4) | MOVE_DOUBLE));  // no pawn on e2
    EXPECT_TRUE(b->isPseudoLegal(makeMoveCode(g1, f3)));
    EXPECT_FALSE(b->isPseudoLegal(makeMoveCode(g1, f3, PAWN | 16)));  // captured field does not match
    auto blocked = boardFrom("rnbqkbnr/pppppppp/8/8/8/3N4/PPPPPPPP/R1BQKBNR w KQkq - 0 1");
    EXPECT_FALSE(blocked->isPseudoLegal(makeMoveCode(d2, d4) | MOVE_DOUBLE));  // middle square taken
    // In check: capturing a piece that does not give check is refused.
    auto check = boardFrom("4k3/8/8/8/1b6/8/3n4/4K2R w K - 0 1");
    // 7 is h1 and 11 is d2. The bishop on b4 gives the check, so taking the knight does not answer
    // it.
    EXPECT_FALSE(check->isPseudoLegal(makeMoveCode(7, 11, KNIGHT | 16)));
    // Castling out of check or without its conditions is refused.
    EXPECT_FALSE(check->isPseudoLegal(makeMoveCode(4, 6) | MOVE_CASTLE));
}

// The four-move cycle brings back the starting position every four plies, so after 40 plies the
// keys repeat with period four.
TEST(Board, HistoryTrimKeepsRecentPlies) {
    auto b = boardFrom("4k3/8/8/8/8/8/8/4K1N1 w - - 0 1");
    for (int i = 0; i < 40; ++i) {
        const char* moves[4] = {"Ng1f3", "Ke8d8", "Nf3g1", "Kd8e8"};
        b->makeMove(findMove(*b, moves[i % 4]));
        b->updateAttacks();
    }
    const u64 key = b->key;
    b->trimHistory(10);
    EXPECT_EQ(b->ply, 10);
    EXPECT_EQ(b->key, key);
    // After the trim, ply 10 is the current position. keys[6] lies one cycle back and must hold
    // the same key.
    EXPECT_EQ(b->keys[6], key);  // the same position four plies back
}

}  // namespace
