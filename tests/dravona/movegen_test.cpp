/*
 * Checks the move generators against a brute-force reference: each pseudo-legal move is made on a
 * copy and kept only if the own king is not attacked afterwards. Random games compare that
 * reference with `test::legal_moves` and inspect the check-evasion generator. Fixed positions then
 * pin down the shape and order of generated moves, the targeted check generator, legal-move
 * counting, sort keys, root list order, and the behaviour on boards no game reaches.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>

#include "board/see.h"
#include "search/sortkeys.h"
#include "board_check.h"
#include "search/root_list.h"

namespace dravona {
namespace {

using test::Record;

// Runs a generator for the side to move into a stack buffer of GEN_MOVES_MAX entries and returns
// the moves up to the end pointer it returned.
std::vector<u32> generated(position_record* pos, u32* (*gen)(u32*, position_record*, u32)) {
    u32 moves[GEN_MOVES_MAX];
    u32* end = gen(moves, pos, side_colour(side_to_move(*pos)));
    return std::vector<u32>(moves, end);
}

// Legal moves by brute force: every pseudo-legal move but castling, made in
// full and kept when the own king is not attacked afterwards.
std::set<u32> brute_legal(position_record* pos, bool in_check) {
    std::set<u32> out;
    for (u32 m : generated(pos, generate_all)) {
        // A king in check may not castle, and the check below only looks at the final position, so
        // castling is dropped here.
        if (in_check && mv_kind(m) == MV_CASTLE) continue;
        position_record copy;
        // Each move is tried on a byte copy, so the caller's record is never made or unmade.
        std::memcpy(static_cast<void*>(&copy), pos, sizeof copy);
        makemove_full(&copy, m);
        if (!left_incheck_expensive(&copy)) out.insert(m);
    }
    return out;
}

// Over random games: the cheap legality tests agree with the full test, and
// an evasion that leaves the king attacked is only ever a capture of the
// checker by a pinned piece, which the legality-testing make refuses.
TEST(MoveGen, EvasionsAndCheapLegalityAgreeWithFullTest) {
    const char* starts[] = {
        test::START_FEN,
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
        "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
        "4r1k1/8/8/8/4B3/3n4/8/4K3 w - - 0 1",
        "3qk3/8/8/1b6/8/2N5/3P4/4K3 w - - 0 1",
    };
    std::mt19937 rng(99);
    Record r;
    int checked_positions = 0, evasion_positions = 0;
    for (const char* fen : starts)
        for (int game = 0; game < 8; ++game) {
            ASSERT_TRUE(test::load(&r.pos, fen));
            for (int ply = 0; ply < 50; ++ply) {
                const bool in_check = current_undo(r.pos).in_check;
                std::vector<u32> legal = test::legal_moves(&r.pos);
                std::set<u32> legal_set(legal.begin(), legal.end());
                // The legal move list must hold exactly the moves the brute-force test keeps,
                // compared as sets, so order and duplicates do not matter.
                ASSERT_EQ(legal_set, brute_legal(&r.pos, in_check)) << fen << " ply " << ply;
                ++checked_positions;
                if (in_check) {
                    ++evasion_positions;
                    // An evasion may still leave the king attacked. The test allows this only for
                    // a capture by a piece other than the king, and such a move must be missing
                    // from the legal list.
                    for (u32 m : generated(&r.pos, generate_check_evasion)) {
                        position_record copy;
                        std::memcpy(static_cast<void*>(&copy), &r.pos, sizeof copy);
                        makemove_full(&copy, m);
                        if (!left_incheck_expensive(&copy)) continue;
                        EXPECT_TRUE(mv_captured(m) && mv_piece(m) != KING) << std::hex << m;
                        EXPECT_FALSE(legal_set.count(m)) << std::hex << m;
                    }
                }
                // Stops at mate or stalemate, or at 60 undo entries to stay below the undo-stack
                // bound.
                if (legal.empty() || r->undo_top >= 60) break;
                makemove_verify(&r.pos, legal[rng() % legal.size()]);
            }
        }
    // Lower bounds prove the games reached many positions and enough checks to test evasions.
    EXPECT_GT(checked_positions, 1000);
    EXPECT_GT(evasion_positions, 20);
}

// Wraps `make_move` with the colour and piece first and with defaults for a normal move with no
// promotion and no capture.
u32 mv(u32 from, u32 to, u32 colour, u32 piece, u32 kind = MV_NORMAL, u32 promo = 0, u32 cap = 0) {
    return make_move(from, to, kind, colour, piece, promo, cap);
}

// The capture generator also yields non-capturing promotions. Capturing promotions come first, and
// each group runs queen, rook, knight, bishop. The a7 pawn has no moves that are not promotions,
// so the quiet generator must yield no pawn move.
TEST(MoveGen, PromotionsComeAsFourMovesInOrder) {
    Record r;
    ASSERT_TRUE(test::load(&r.pos, "1n2k3/P7/8/8/8/8/8/4K3 w - - 0 1"));
    const std::vector<u32> caps = generated(&r.pos, generate_captures);
    const std::vector<u32> expect = {
        mv(A7, B8, WHITE_BIT, PAWN, MV_PROMO, QUEEN, KNIGHT), mv(A7, B8, WHITE_BIT, PAWN, MV_PROMO, ROOK, KNIGHT),
        mv(A7, B8, WHITE_BIT, PAWN, MV_PROMO, KNIGHT, KNIGHT), mv(A7, B8, WHITE_BIT, PAWN, MV_PROMO, BISHOP, KNIGHT),
        mv(A7, A8, WHITE_BIT, PAWN, MV_PROMO, QUEEN), mv(A7, A8, WHITE_BIT, PAWN, MV_PROMO, ROOK),
        mv(A7, A8, WHITE_BIT, PAWN, MV_PROMO, KNIGHT), mv(A7, A8, WHITE_BIT, PAWN, MV_PROMO, BISHOP),
    };
    EXPECT_EQ(caps, expect);
    for (u32 m : generated(&r.pos, generate_non_captures)) EXPECT_NE(mv_piece(m), PAWN);
}

// En passant works from the edge files without wrapping, and when two pawns can capture, the e5
// pawn's capture comes before the c5 pawn's.
TEST(MoveGen, EnPassantCaptures) {
    Record r;
    ASSERT_TRUE(test::load(&r.pos, "4k3/8/8/pP6/8/8/8/4K3 w - a6 0 1"));
    EXPECT_EQ(generated(&r.pos, generate_captures),
              std::vector<u32>{mv(B5, A6, WHITE_BIT, PAWN, MV_EP, 0, PAWN)});
    ASSERT_TRUE(test::load(&r.pos, "4k3/8/8/6Pp/8/8/8/4K3 w - h6 0 1"));
    EXPECT_EQ(generated(&r.pos, generate_captures),
              std::vector<u32>{mv(G5, H6, WHITE_BIT, PAWN, MV_EP, 0, PAWN)});
    ASSERT_TRUE(test::load(&r.pos, "4k3/8/8/2PpP3/8/8/8/4K3 w - d6 0 1"));
    EXPECT_EQ(generated(&r.pos, generate_captures),
              (std::vector<u32>{mv(E5, D6, WHITE_BIT, PAWN, MV_EP, 0, PAWN), mv(C5, D6, WHITE_BIT, PAWN, MV_EP, 0, PAWN)}));
}

bool has(const std::vector<u32>& v, u32 m) { return std::find(v.begin(), v.end(), m) != v.end(); }

// The d2 pawn checks e1 and is defended by e3, which also covers f2, so only d1 among these is
// open.
TEST(MoveGen, KingSafetyCastlingAndEvasionShapes) {
    Record r;
    // The king takes no defended piece and steps on no attacked square.
    ASSERT_TRUE(test::load(&r.pos, "4k3/8/8/8/8/4p3/3p4/4K3 w - - 0 1"));
    std::vector<u32> ev = generated(&r.pos, generate_check_evasion);
    EXPECT_FALSE(has(ev, mv(E1, D2, WHITE_BIT, KING, 0, 0, PAWN)));
    EXPECT_FALSE(has(ev, mv(E1, F2, WHITE_BIT, KING)));
    EXPECT_TRUE(has(ev, mv(E1, D1, WHITE_BIT, KING)));
    // Queen side castling with b1 attacked but empty; not with b1 occupied.
    ASSERT_TRUE(test::load(&r.pos, "1r2k3/8/8/8/8/8/8/R3K3 w Q - 0 1"));
    EXPECT_TRUE(has(generated(&r.pos, generate_non_captures), CASTLE_MOVE_WQ));
    ASSERT_TRUE(test::load(&r.pos, "4k3/8/8/8/8/8/8/RN2K3 w Q - 0 1"));
    EXPECT_FALSE(has(generated(&r.pos, generate_non_captures), CASTLE_MOVE_WQ));
    // Double check: king moves only.
    ASSERT_TRUE(test::load(&r.pos, "4k3/8/8/8/1b6/3n4/8/R3K2R w KQ - 0 1"));
    for (u32 m : generated(&r.pos, generate_check_evasion)) EXPECT_EQ(mv_piece(m), KING);
    // A pinned piece may capture the checker but never blocks; a pinned pawn
    // never takes en passant.
    ASSERT_TRUE(test::load(&r.pos, "4r1k1/8/8/8/1b6/8/4R3/1N2K3 w - - 0 1"));
    ev = generated(&r.pos, generate_check_evasion);
    EXPECT_FALSE(has(ev, mv(E2, D2, WHITE_BIT, ROOK)));
    EXPECT_TRUE(has(ev, mv(B1, D2, WHITE_BIT, KNIGHT)));
    EXPECT_TRUE(has(ev, mv(B1, C3, WHITE_BIT, KNIGHT)));
    // Taking d3 en passant removes the checking d4 pawn, but with a rook on c1 the c4 pawn is
    // pinned to the c5 king.
    ASSERT_TRUE(test::load(&r.pos, "8/8/8/2k5/2pP4/8/8/2R3K1 b - d3 0 1"));
    ev = generated(&r.pos, generate_check_evasion);
    EXPECT_FALSE(has(ev, mv(C4, D3, BLACK_BIT, PAWN, MV_EP, 0, PAWN)));
    ASSERT_TRUE(test::load(&r.pos, "8/8/8/2k5/2pP4/8/8/6K1 b - d3 0 1"));
    EXPECT_TRUE(has(generated(&r.pos, generate_check_evasion), mv(C4, D3, BLACK_BIT, PAWN, MV_EP, 0, PAWN)));
}

TEST(MoveGen, TargetedChecks) {
    Record r;
    ASSERT_TRUE(test::load(&r.pos, "3k4/8/3p4/8/8/2N5/8/R2QK1B1 w - - 0 1"));
    // With a zero mask the targeted check generator includes the queen's capture on d6, and with
    // the occupancy as mask it does not. The mask is the third argument.
    const std::vector<u32> all = [&] {
        u32 moves[GEN_MOVES_MAX];
        return std::vector<u32>(moves, generate_checks_targeted(moves, &r.pos, 0));
    }();
    const std::vector<u32> quiet = [&] {
        u32 moves[GEN_MOVES_MAX];
        return std::vector<u32>(moves, generate_checks_targeted(moves, &r.pos, occupancy(r.pos)));
    }();
    EXPECT_TRUE(has(all, mv(D1, D6, WHITE_BIT, QUEEN, 0, 0, PAWN)));
    EXPECT_FALSE(has(quiet, mv(D1, D6, WHITE_BIT, QUEEN, 0, 0, PAWN)));
    // The a8 rook check and the g1-b6 bishop check along the b6-c7-d8 diagonal are quiet checks;
    // g1-a7 gives no check.
    EXPECT_TRUE(has(quiet, mv(A1, A8, WHITE_BIT, ROOK)));
    EXPECT_TRUE(has(quiet, mv(G1, B6, WHITE_BIT, BISHOP)));
    EXPECT_FALSE(has(quiet, mv(G1, A7, WHITE_BIT, BISHOP)));
    // Every quiet check must capture nothing, come from neither a pawn nor the king, and actually
    // leave the black king in check when made.
    for (u32 m : quiet) {
        EXPECT_EQ(mv_captured(m), 0u);
        EXPECT_NE(mv_piece(m), PAWN);
        EXPECT_NE(mv_piece(m), KING);
        position_record copy;
        std::memcpy(static_cast<void*>(&copy), &r.pos, sizeof copy);
        makemove_full(&copy, m);
        EXPECT_EQ(current_undo(copy).in_check, 1u) << std::hex << m;
    }
}

TEST(MoveGen, LegalMoveCounts) {
    Record r;
    u32 only = 99;
    ASSERT_TRUE(test::load(&r.pos, "k7/2Q5/1K6/8/8/8/8/8 b - - 0 1"));   // stalemate
    // With no legal move the count is 0 and `only` is reset to 0, so the value 99 set above would
    // show if it were not written.
    EXPECT_EQ(legal_avail(&r.pos, &only), 0u);
    EXPECT_EQ(only, 0u);
    EXPECT_EQ(legal_avail_fast(&r.pos), 0);
    EXPECT_EQ(not_checkmated(&r.pos), 1);
    ASSERT_TRUE(test::load(&r.pos, "k7/1Q6/1K6/8/8/8/8/8 b - - 0 1"));   // mate
    EXPECT_EQ(legal_avail(&r.pos, &only), 0u);
    EXPECT_EQ(not_checkmated(&r.pos), 0);
    ASSERT_TRUE(test::load(&r.pos, "k7/8/1K6/8/8/8/8/1R6 b - - 0 1"));   // one move
    // With exactly one legal move, `legal_avail` returns 1 and reports that move through `only`;
    // with 20 moves it writes 0 instead.
    EXPECT_EQ(legal_avail(&r.pos, &only), 1u);
    EXPECT_EQ(only, mv(A8, B8, BLACK_BIT, KING));
    EXPECT_EQ(legal_avail_fast(&r.pos), 1);
    ASSERT_TRUE(test::load(&r.pos, test::START_FEN));
    EXPECT_EQ(legal_avail(&r.pos, &only), 20u);
    EXPECT_EQ(only, 0u);
    // Counting legal moves leaves the threat bitboards valid.
    EXPECT_EQ(r->threat_valid, 1u);
    // The most moves any position has.
    ASSERT_TRUE(test::load(&r.pos, "R6R/3Q4/1Q4Q1/4Q3/2Q4Q/Q4Q2/pp1Q4/kBNN1KB1 w - - 0 1"));
    // This position has 218 legal moves, which the generator buffers must hold.
    EXPECT_EQ(legal_avail(&r.pos, &only), 218u);
}

TEST(MoveGen, SortKeys) {
    Record r;
    ASSERT_TRUE(test::load(&r.pos, test::START_FEN));   // no capture led here
    // The quiescence sort codes are fixed expected values for these moves in the start position;
    // they guard against unintended changes to the key formula.
    EXPECT_EQ(get_sortcode_quies(&r.pos, mv(D4, E5, WHITE_BIT, PAWN, 0, 0, QUEEN)), 0x2B901Bu);
    EXPECT_EQ(get_sortcode_quies(&r.pos, mv(D1, D7, WHITE_BIT, QUEEN, 0, 0, PAWN)), 0x229543u);
    EXPECT_EQ(get_sortcode_quies(&r.pos, mv(E7, E8, WHITE_BIT, PAWN, MV_PROMO, QUEEN)), 0x118B34u);
    EXPECT_EQ(get_sortcode_quies(&r.pos, mv(E7, E8, WHITE_BIT, PAWN, MV_PROMO, KNIGHT)), 0x4534u);
    EXPECT_EQ(get_sortcode_quies(&r.pos, mv(G1, F3, WHITE_BIT, KNIGHT)), 0x15AC6u);
    // A white move and its vertical mirror for Black map to the same value.
    EXPECT_EQ(sqmap(mv(E2, E4, WHITE_BIT, PAWN)), 5324u);
    EXPECT_EQ(sqmap(mv(E7, E5, BLACK_BIT, PAWN)), 5324u);
}

TEST(MoveGen, RootListPutsTheMateLast) {
    Record r;
    ASSERT_TRUE(test::load(&r.pos, "6k1/5ppp/8/8/4p3/2N5/8/R3K3 w - - 0 1"));
    root_entry buf[ROOT_LIST_ENTRIES];
    root_list rl{};
    // The list starts empty at the buffer; `root_generate` advances `top` past each entry it adds.
    rl.base = rl.top = buf;
    root_generate(&r.pos, &rl);
    ASSERT_GT(rl.count, 2);
    EXPECT_EQ(rl.top, buf + rl.count);
    // Ra8 mates, and the root list places it last, with keys numbering the entries 0, 1, 2 and so
    // on in order.
    EXPECT_EQ(buf[rl.count - 1].move, mv(A1, A8, WHITE_BIT, ROOK));
    for (i32 i = 0; i < rl.count; ++i) EXPECT_EQ(buf[i].key, static_cast<u32>(i));
    u32 only;
    // The root list holds every legal move, no more.
    EXPECT_EQ(legal_avail(&r.pos, &only), static_cast<u32>(rl.count));
}

// Boards the parser accepts but no game reaches, and boards given straight as
// a minipos: the generators and the makes stay in bounds and never take a king.
TEST(MoveGen, UnreachableBoardsStaySound) {
    const char* fens[] = {
        "R6R/3Q4/1Q4Q1/4Q3/2Q4Q/Q4Q2/pp1Q4/kBNN1KB1 w - - 0 1",
        "QQQQQQQQ/Q6k/8/8/8/8/8/K7 b - - 0 1",
        "1k6/8/8/8/8/8/NNNNNNNN/K1NN4 w - - 0 1",
        "4k3/8/8/8/8/5n2/3b4/r3K3 w - - 0 1",          // triple check
        "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1",
    };
    Record r;
    for (const char* fen : fens) {
        // Each board is played for up to 20 random legal plies, and the move count must fit
        // GEN_MOVES_MAX while every make keeps the record consistent.
        ASSERT_TRUE(test::load(&r.pos, fen)) << fen;
        std::mt19937 rng(5);
        for (int ply = 0; ply < 20; ++ply) {
            std::vector<u32> legal = test::legal_moves(&r.pos);
            ASSERT_LE(legal.size(), GEN_MOVES_MAX);
            if (legal.empty()) break;
            ASSERT_TRUE(makemove_verify(&r.pos, legal[rng() % legal.size()]));
            ASSERT_NO_FATAL_FAILURE(test::expect_consistent(&r.pos));
        }
    }
    // Straight from a minipos: the side not to move in check, and both kings in check.
    const char* boards[] = {"4k3/8/8/8/8/8/8/4K2r w - - 0 1", "4k2R/8/8/8/8/8/8/4K2r w - - 0 1"};
    // The board part of each FEN is parsed by hand from rank 8 down, and each piece letter is
    // turned into a board byte, so that the board reaches the record without the FEN loader's
    // checks.
    for (const char* b : boards) {
        minipos m{};
        int rank = 7, file = 0;
        for (const char* p = b; *p != ' '; ++p) {
            if (*p == '/') { --rank; file = 0; }
            else if (*p >= '1' && *p <= '8') file += *p - '0';
            else m.board[rank * 8 + file++] = static_cast<u8>(*p == 'k' ? 0x86 : *p == 'K' ? 0x46 : *p == 'r' ? 0x84 : 0x44);
        }
        m.white_to_move = 0;   // Black to move while the White king stands attacked
        m.castling = 15;       // no pieces at home for these rights: dropped
        m.ep_sq = E3;          // no pawns: dropped
        // After the import, the derived data and then the check information are built from the raw
        // board before anything is generated.
        position_clear(&r.pos);
        position_import_mini(&m, &r.pos);
        build_allinfo(&r.pos);
        position_setcheckinfo(&r.pos);
        EXPECT_EQ(current_undo(r.pos).castling, 0u);
        EXPECT_EQ(current_undo(r.pos).ep_sq, NO_SQ);
        u32 moves[GEN_MOVES_MAX];
        u32* end = generate_plain(moves, &r.pos);
        // No generated move may take a king, even when the side not to move stands in check.
        for (u32* p = moves; p < end; ++p) EXPECT_NE(mv_captured(*p), KING) << b;
        // A rook capture of the white king is refused by the pseudo-legal test.
        EXPECT_EQ(pseudo_verify(&r.pos, mv(H1, E1, BLACK_BIT, ROOK, 0, 0, KING)), 0);
        // Sliders of the side to move see through the checked king (attack sets
        // run through it), so moves may pass it; the record stays whole.
        for (u32 m2 : test::legal_moves(&r.pos)) {
            update_threat_bb(&r.pos);
            position_record before;
            std::memcpy(static_cast<void*>(&before), &r.pos, sizeof before);
            // Each legal move must be accepted by the pseudo-legal make, keep one king per side,
            // generate no king capture in reply, and unmake back to the snapshot.
            ASSERT_EQ(makemovepseudo_verify(&r.pos, m2), 1);
            EXPECT_EQ(r->pieces[0].count[KING], 1u);
            EXPECT_EQ(r->pieces[1].count[KING], 1u);
            u32 inner[GEN_MOVES_MAX];
            u32* iend = generate_plain(inner, &r.pos);
            for (u32* p = inner; p < iend; ++p) EXPECT_NE(mv_captured(*p), KING);
            unmakemove(&r.pos, m2);
            ASSERT_TRUE(test::same_state(before, r.pos));
        }
    }
}

}  // namespace
}  // namespace dravona
