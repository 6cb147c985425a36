/*
 * Tests making and unmaking moves on a `Record`, whose `pos` is a `position_record` loaded from
 * FEN by `test::load`. Random games check that every make variant followed by either unmake
 * restores the record byte-for-byte. They also check, through `test::expect_consistent`, that the
 * incremental state matches a rebuild. Table-driven cases then cover castling rights, the
 * reversible-move count, the en-passant square, promotions, the refusals of the verifying makes,
 * pins, the null move, history flattening and the undo-stack bound.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "board_check.h"
#include "base/counters.h"

namespace dravona {
namespace {

using test::Record;

// Start positions for the random games: castling rights on both wings, promotions ready for both
// sides, and an en-passant square already set in the last one.
const char* const Game_starts[] = {
    test::START_FEN,
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
    "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
    "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1",
    "4k3/1P6/8/2pP4/8/8/6p1/4K3 w - c6 0 1",
};

// Random legal games: every move made and unmade in every variant restores
// the whole record, and the incremental fingerprints equal those from scratch.
TEST(MakeUnmake, RandomGamesRestoreRecordsAndKeepFingerprints) {
    // A fixed seed keeps the random games, and so any failure, reproducible.
    std::mt19937 rng(2024);
    Record r;
    u64 moves_checked = 0;
    for (const char* fen : Game_starts) {
        for (int game = 0; game < 6; ++game) {
            ASSERT_TRUE(test::load(&r.pos, fen));
            for (int ply = 0; ply < 60; ++ply) {
                // Threat bitboards are rebuilt before generating, because the previous iteration's
                // random make may leave them stale.
                update_threat_bb(&r.pos);
                const std::vector<u32> moves = test::legal_moves(&r.pos);
                if (moves.empty()) break;
                for (u32 m : moves) {
                    // Rebuilt again per move so that the snapshot below holds valid threat data
                    // and every make variant starts from it; the lazy unmake further down leaves
                    // it invalid.
                    update_threat_bb(&r.pos);
                    position_record before;
                    // A raw byte copy of the whole record is the reference that `same_state`
                    // compares against after the unmake.
                    std::memcpy(static_cast<void*>(&before), &r.pos, sizeof before);
                    // The old counter value picks the make variant and its new value's parity
                    // picks the unmake, so all six pairs recur every six moves. For example, 0
                    // gives full make then full unmake, 1 gives verify then lazy, and 3 gives full
                    // make then lazy.
                    const int variant = static_cast<int>(moves_checked++ % 3);
                    if (variant == 0) {
                        makemove_full(&r.pos, m);
                    } else if (variant == 1) {
                        // Each generated legal move must be accepted; the hex move is printed on
                        // failure.
                        ASSERT_EQ(makemove_verify(&r.pos, m), 1) << std::hex << m;
                    } else {
                        ASSERT_EQ(makemovepseudo_verify(&r.pos, m), 1);
                    }
                    ASSERT_NO_FATAL_FAILURE(test::expect_consistent(&r.pos)) << fen << " " << std::hex << m;
                    // The top undo entry must record the move just made, which the unmakes below
                    // rely on.
                    ASSERT_EQ(current_undo(r.pos).last_move, m);
                    if (moves_checked % 2) {
                        unmakemove(&r.pos, m);
                        // The full unmake leaves the threat bitboards marked valid.
                        ASSERT_EQ(r->threat_valid, 1u);
                    } else {
                        lazy_unmakemove(&r.pos, m);
                        // The lazy unmake keeps threat data valid only for non-normal moves; after
                        // a normal move it marks it stale, so it is rebuilt before the comparison.
                        ASSERT_EQ(r->threat_valid, mv_kind(m) == MV_NORMAL ? 0u : 1u);
                        update_threat_bb(&r.pos);
                    }
                    ASSERT_TRUE(test::same_state(before, r.pos)) << fen << " " << std::hex << m;
                }
                // Ends the game at 60 undo entries, below the bound that UndoStackBound shows the
                // makes refuse at.
                if (r->undo_top >= 60) break;
                // Every per-move check left the record as before, so the game advances by one
                // random legal move from the same position.
                makemove_verify(&r.pos, moves[rng() % moves.size()]);
            }
        }
    }
    // A lower bound proves the loops really ran over many moves, rather than stopping early on an
    // empty move list.
    EXPECT_GT(moves_checked, 20000u);
}

// From the expectations, the castling bits are 8 for White king side, 4 for White queen side, 2
// for Black king side and 1 for Black queen side. For example, H1xH8 clears 8 and 2 from 15,
// leaving 4|1 = 5. Quiet moves and castling raise the reversible count from 3 to 4, and a capture
// resets it to 0.
TEST(MakeUnmake, SpecialMovesAndBookkeeping) {
    Record r;
    ASSERT_TRUE(test::load(&r.pos, "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 3 10"));
    struct Case {
        u32 move;
        u32 castling_after;
        u32 rev_after;
    } cases[] = {
        {CASTLE_MOVE_WK, 3, 4},
        {CASTLE_MOVE_WQ, 3, 4},
        {make_move(H1, H8, MV_NORMAL, WHITE_BIT, ROOK, 0, ROOK), 4 | 1, 0},   // rook taken on its corner
        {make_move(A1, A2, MV_NORMAL, WHITE_BIT, ROOK), 8 | 3, 4},            // rook leaves its corner
        {make_move(E1, E2, MV_NORMAL, WHITE_BIT, KING), 3, 4},                // king move
    };
    for (const Case& c : cases) {
        // Each case is made from the same loaded position, because the unmake at the end of the
        // loop body undoes it.
        ASSERT_EQ(makemove_verify(&r.pos, c.move), 1) << std::hex << c.move;
        EXPECT_EQ(current_undo(r.pos).castling, c.castling_after) << std::hex << c.move;
        EXPECT_EQ(current_undo(r.pos).rev_count, c.rev_after);
        ASSERT_NO_FATAL_FAILURE(test::expect_consistent(&r.pos));
        unmakemove(&r.pos, c.move);
    }
    // Black queen-side castling must move both king and rook and leave White's two rights, 8|4 =
    // 12.
    ASSERT_TRUE(test::load(&r.pos, "r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1"));
    ASSERT_EQ(makemove_verify(&r.pos, CASTLE_MOVE_BQ), 1);
    EXPECT_EQ(r->board[C8], BLACK_BIT | KING);
    EXPECT_EQ(r->board[D8], BLACK_BIT | ROOK);
    EXPECT_EQ(r->board[A8], 0);
    EXPECT_EQ(current_undo(r.pos).castling, 12u);
    EXPECT_EQ(r->ply, 2u);
}

// The en-passant square is set only when an enemy pawn stands on a file next to the pawn's landing
// square. Pawns on the far edge (an h-pawn against an a-file landing) must not count, so no wrap
// across the board is allowed.
TEST(MakeUnmake, DoubleStepSetsEnPassantOnlyBesideAnEnemyPawn) {
    Record r;
    struct Case {
        const char* fen;
        u32 move;
        u32 ep;
    } cases[] = {
        {"4k3/8/8/8/3p4/8/4P3/4K3 w - - 0 1", make_move(E2, E4, 0, WHITE_BIT, PAWN), E3},
        {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", make_move(E2, E4, 0, WHITE_BIT, PAWN), NO_SQ},
        {"4k3/8/8/8/7p/8/P7/4K3 w - - 0 1", make_move(A2, A4, 0, WHITE_BIT, PAWN), NO_SQ},
        {"4k3/p7/8/7P/8/8/8/4K3 b - - 0 1", make_move(A7, A5, 0, BLACK_BIT, PAWN), NO_SQ},
        {"4k3/p7/8/1P6/8/8/8/4K3 b - - 0 1", make_move(A7, A5, 0, BLACK_BIT, PAWN), A6},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(test::load(&r.pos, c.fen));
        ASSERT_EQ(makemove_verify(&r.pos, c.move), 1) << c.fen;
        // Expected square is the one the pawn passed over, E3 or A6, or NO_SQ when no capturer is
        // adjacent.
        EXPECT_EQ(current_undo(r.pos).ep_sq, c.ep) << c.fen;
        EXPECT_EQ(current_undo(r.pos).rev_count, 0u);
        ASSERT_NO_FATAL_FAILURE(test::expect_consistent(&r.pos));
    }
}

TEST(MakeUnmake, PromotionsEnPassantAndCapturesKeepFingerprints) {
    Record r;
    // One white pawn can promote straight to a8 or by taking the knight on b8, and the e5 pawn can
    // take d5 en passant on d6.
    ASSERT_TRUE(test::load(&r.pos, "1n2k3/P7/8/3pP3/8/8/8/4K3 w - d6 0 1"));
    std::vector<u32> specials;
    // Each promotion piece is paired with both a straight and a capturing promotion, giving eight
    // moves plus the en-passant capture.
    for (u32 p : {QUEEN, ROOK, BISHOP, KNIGHT}) {
        specials.push_back(make_move(A7, A8, MV_PROMO, WHITE_BIT, PAWN, p));
        specials.push_back(make_move(A7, B8, MV_PROMO, WHITE_BIT, PAWN, p, KNIGHT));
    }
    specials.push_back(make_move(E5, D6, MV_EP, WHITE_BIT, PAWN, 0, PAWN));
    for (u32 m : specials) {
        position_record before;
        std::memcpy(static_cast<void*>(&before), &r.pos, sizeof before);
        ASSERT_EQ(makemove_verify(&r.pos, m), 1) << std::hex << m;
        ASSERT_NO_FATAL_FAILURE(test::expect_consistent(&r.pos));
        // Pawn moves and captures leave the reversible count at 0.
        EXPECT_EQ(current_undo(r.pos).rev_count, 0u);
        unmakemove(&r.pos, m);
        ASSERT_TRUE(test::same_state(before, r.pos));
    }
    // After the en-passant capture, the taken pawn vanishes from d5, not from the destination d6,
    // and Black's pawn count, held in `pieces[1]`, drops to zero.
    ASSERT_EQ(makemove_verify(&r.pos, specials.back()), 1);
    EXPECT_EQ(r->board[D5], 0);
    EXPECT_EQ(r->pieces[1].count[PAWN], 0u);
}

TEST(MakeUnmake, VerifyingMakeRefusals) {
    Record r;
    // White has a pawn on b2, rooks a1 and h1, a king on e1 and a knight on g1, and Black's bishop
    // on a3 is the only capturable piece near the pawn. Every listed move must be refused by both
    // verifiers without touching the record.
    ASSERT_TRUE(test::load(&r.pos, "r3k2r/8/8/8/8/b7/1P6/R3K1NR w KQkq - 0 1"));
    struct Case {
        const char* why;
        u32 move;
    } refused[] = {
        {"no move", 0},
        {"null move", NULL_MOVE},
        {"side not to move", make_move(A8, A7, 0, BLACK_BIT, ROOK)},
        {"knight word on a bishop", make_move(G1, F3, 0, WHITE_BIT, BISHOP)},
        {"knight on a knight move of another shape", make_move(G1, G5, 0, WHITE_BIT, KNIGHT)},
        {"rook across a piece", make_move(H1, F1, 0, WHITE_BIT, ROOK)},
        {"rook on a diagonal", make_move(H1, G2, 0, WHITE_BIT, ROOK)},
        {"pawn three squares ahead", make_move(B2, B5, 0, WHITE_BIT, PAWN)},
        {"pawn backwards", make_move(B2, B1, 0, WHITE_BIT, PAWN)},
        {"capture naming the wrong victim", make_move(B2, B3, 0, WHITE_BIT, PAWN, 0, BISHOP)},
        {"en passant without the square", make_move(B2, A3, MV_EP, WHITE_BIT, PAWN, 0, PAWN)},
        {"castling through the knight", CASTLE_MOVE_WK},
        {"castling word to b1", make_move(E1, B1, MV_CASTLE, WHITE_BIT, KING)},
        {"promotion from the second rank", make_move(B2, B3, MV_PROMO, WHITE_BIT, PAWN, QUEEN)},
        {"promotion to a king", make_move(B2, B3, MV_PROMO, WHITE_BIT, PAWN, KING)},
    };
    for (const Case& c : refused) {
        position_record before;
        std::memcpy(static_cast<void*>(&before), &r.pos, sizeof before);
        // Both the legality-testing make and the pseudo-legality test must return 0.
        EXPECT_EQ(makemove_verify(&r.pos, c.move), 0) << c.why;
        EXPECT_EQ(pseudo_verify(&r.pos, c.move), 0) << c.why;
        EXPECT_TRUE(test::same_state(before, r.pos)) << c.why;
    }
    // An ordinary pawn push still succeeds, so the refusals above came from the moves and not from
    // a broken record.
    EXPECT_EQ(makemove_verify(&r.pos, make_move(B2, B3, 0, WHITE_BIT, PAWN)), 1);

    struct Castle {
        const char* fen;
        u32 move;
        int ok;
    } castles[] = {
        {"r3k2r/8/8/8/8/8/5r2/R3K2R w KQkq - 0 1", CASTLE_MOVE_WK, 0},     // f1 attacked
        {"r3k2r/8/8/8/8/8/4r3/R3K2R w KQkq - 0 1", CASTLE_MOVE_WK, 0},     // out of check
        {"r3k2r/8/8/8/8/8/8/RN2K2R w KQkq - 0 1", CASTLE_MOVE_WQ, 0},      // b1 occupied
        {"r3k2r/8/8/8/8/8/1r6/R3K2R w KQkq - 0 1", CASTLE_MOVE_WQ, 1},     // b1 attacked but empty
        {"r3k2r/8/8/8/8/8/8/R3K2R w Kkq - 0 1", CASTLE_MOVE_WQ, 0},        // right gone
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", CASTLE_MOVE_BK, 1},
        {"r3k2r/8/8/8/8/8/8/R3K1R1 b Qkq - 0 1", CASTLE_MOVE_BK, 0},      // g8 attacked by the g1 rook
    };
    for (const Castle& c : castles) {
        ASSERT_TRUE(test::load(&r.pos, c.fen)) << c.fen;
        EXPECT_EQ(makemove_verify(&r.pos, c.move), c.ok) << c.fen;
    }
}

// Legal cases are unmade; refused ones must leave the record untouched, so the record is compared
// with the snapshot either way.
TEST(MakeUnmake, LegalityOfPinsChecksAndEnPassant) {
    Record r;
    struct Case {
        const char* fen;
        u32 move;
        int legal;
    } cases[] = {
        // pinned rook along and off the pin line
        {"4r1k1/8/8/8/8/8/4R3/4K3 w - - 0 1", make_move(E2, E5, 0, WHITE_BIT, ROOK), 1},
        {"4r1k1/8/8/8/8/8/4R3/4K3 w - - 0 1", make_move(E2, D2, 0, WHITE_BIT, ROOK), 0},
        // the king cannot step back along the checking rook's line
        {"6k1/8/8/8/r3K3/8/8/8 w - - 0 1", make_move(E4, F4, 0, WHITE_BIT, KING), 0},
        {"6k1/8/8/8/r3K3/8/8/8 w - - 0 1", make_move(E4, E5, 0, WHITE_BIT, KING), 1},
        // en passant that takes both pawns off the king's rank
        {"8/8/8/K2pP2r/8/8/8/7k w - d6 0 1", make_move(E5, D6, MV_EP, WHITE_BIT, PAWN, 0, PAWN), 0},
        {"8/8/8/K2pP3/8/8/8/7k w - d6 0 1", make_move(E5, D6, MV_EP, WHITE_BIT, PAWN, 0, PAWN), 1},
        // a pinned bishop taking the checker off its line
        {"4r1k1/8/8/8/4B3/3n4/8/4K3 w - - 0 1", make_move(E4, D3, 0, WHITE_BIT, BISHOP, 0, KNIGHT), 0},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(test::load(&r.pos, c.fen)) << c.fen;
        position_record before;
        std::memcpy(static_cast<void*>(&before), &r.pos, sizeof before);
        EXPECT_EQ(makemove_verify(&r.pos, c.move), c.legal) << c.fen;
        if (c.legal) unmakemove(&r.pos, c.move);
        EXPECT_TRUE(test::same_state(before, r.pos)) << c.fen;
        // The pseudo-legal make is tried only on legal moves from positions not in check: the
        // pinned rook along its line and the safe en-passant capture.
        if (!c.legal || current_undo(r.pos).in_check) continue;
        EXPECT_EQ(makemovepseudo_verify(&r.pos, c.move), c.legal) << c.fen;
    }
}

// `r` is Black to move with en-passant square e3 and reversible count 4. `other` is the same board
// with White to move, no en-passant square and count 5, which is what a null move from `r` should
// give.
TEST(MakeUnmake, NullMove) {
    Record r, other;
    ASSERT_TRUE(test::load(&r.pos, "rnbqkbnr/ppp1pppp/8/8/3pP3/8/PPPP1PPP/RNBQKBNR b KQkq e3 4 3"));
    ASSERT_TRUE(test::load(&other.pos, "rnbqkbnr/ppp1pppp/8/8/3pP3/8/PPPP1PPP/RNBQKBNR w KQkq - 5 3"));
    const u64 key = r->key;
    EXPECT_EQ(makemove_null(&r.pos), 2u);
    // The null move flips the side, drops the en-passant square and counts one reversible move, so
    // the key must equal the key loaded for `other`.
    EXPECT_EQ(r->key, other->key);
    EXPECT_EQ(r->null_flag, 1u);
    EXPECT_EQ(current_undo(r.pos).last_move, NULL_MOVE);
    EXPECT_EQ(current_undo(r.pos).rev_count, 5u);
    EXPECT_EQ(current_undo(r.pos).ep_sq, NO_SQ);
    EXPECT_EQ(lastmove_checks(&r.pos, NULL_MOVE), 0);
    EXPECT_EQ(unmakemove_null(&r.pos), 1);
    EXPECT_EQ(r->key, key);
    // After undoing, only the imported repetition key remains.
    EXPECT_EQ(r->repetinfo.n, 1u);
    EXPECT_EQ(r->null_flag, 0u);
    // Without an en-passant square the null move only complements the key.
    const u64 plain = other->key;
    // With no en-passant square to remove, the key changes only by the side-to-move term, which is
    // the bitwise complement of the whole key.
    makemove_null(&other.pos);
    EXPECT_EQ(other->key, ~plain);
}

// Flattening collapses the history to the current undo entry alone and a single repetition key,
// while the ply counter is left unchanged.
TEST(MakeUnmake, HistoryFlattenAfterThreeMoves) {
    Record r;
    ASSERT_TRUE(test::load(&r.pos, test::START_FEN));
    for (u32 m : {make_move(E2, E4, 0, WHITE_BIT, PAWN), make_move(E7, E5, 0, BLACK_BIT, PAWN),
                  make_move(G1, F3, 0, WHITE_BIT, KNIGHT)})
        ASSERT_EQ(makemove_verify(&r.pos, m), 1);
    const undo_entry top = current_undo(r.pos);
    position_hist_flatten(&r.pos);
    EXPECT_EQ(r->undo_top, 0);
    EXPECT_EQ(std::memcmp(&r->undo[0], &top, sizeof top), 0);
    EXPECT_EQ(r->repetinfo.n, 1u);
    EXPECT_EQ(r->ply, 4u);
}

// A rook shuttles a1-a2-a1 and the black king e8-d8-e8, so every move is legal and only the
// history size can stop the loop.
TEST(MakeUnmake, UndoStackBound) {
    Record r;
    ASSERT_TRUE(test::load(&r.pos, "4k3/8/8/8/8/8/8/R3K3 w - - 0 1"));
    const u32 there = make_move(A1, A2, 0, WHITE_BIT, ROOK), back = make_move(A2, A1, 0, WHITE_BIT, ROOK);
    const u32 kthere = make_move(E8, D8, 0, BLACK_BIT, KING), kback = make_move(D8, E8, 0, BLACK_BIT, KING);
    int made = 0;
    for (int i = 0; i < 100; ++i) {
        // The move to make is picked by side to move and by i/2 parity. For example, i=0 gives
        // a1-a2, i=1 e8-d8, i=2 a2-a1 and i=3 d8-e8, repeating.
        const u32 m = r->white_to_move ? ((i / 2) % 2 ? back : there) : ((i / 2) % 2 ? kback : kthere);
        if (!makemove_verify(&r.pos, m)) break;
        ++made;
    }
    EXPECT_EQ(made, 63);   // 64 repetition keys: the imported one and 63 moves
    EXPECT_EQ(r->repetinfo.n, REPETINFO_KEYS);
    // Once the repetition store is full, the pseudo-legal make refuses too, while the unchecked
    // full make and the null make stop the process with a message mentioning the undo stack.
    EXPECT_EQ(makemovepseudo_verify(&r.pos, r->white_to_move ? there : kthere), 0);
    EXPECT_DEATH(makemove_full(&r.pos, r->white_to_move ? there : kthere), "undo stack");
    EXPECT_DEATH(makemove_null(&r.pos), "undo stack");
}

}  // namespace
}  // namespace dravona
