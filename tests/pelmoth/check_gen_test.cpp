// The checking-move and quiet-gain generators.
#include <algorithm>
#include <deque>
#include <vector>

#include "board/check_gen.h"
#include "board/history.h"
#include "pelmoth_test_util.h"

namespace pelmoth_test {
namespace {

std::vector<Move> checks_of(const Position& pos, Bitboard excluded) {
    MoveEntry list[MAX_MOVES];
    std::vector<Move> out;
    for (const MoveEntry* e = list; generate_checks(pos, list, excluded), e->move; ++e) out.push_back(e->move);
    return out;
}

// Every legal checking move outside the excluded captures is produced (except
// promotions, castling and en passant); every produced legal move checks,
// except a discovering pawn that captures along the line it shields.
TEST(CheckGen, CompleteAndSoundOnWalks) {
    u64 seed = 3;
    for (const char* fen : {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
                            "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P3/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
                            "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", START_FEN}) {
        auto pos = board(fen);
        std::deque<PositionState> states;
        for (int ply = 0; ply < 50; ++ply) {
            if (!in_check(*pos)) {
                for (const Bitboard excluded : {Bitboard{0}, pos->pieces[pos->otherSide]}) {
                    const std::vector<Move> got = checks_of(*pos, excluded);
                    for (Move m : legal_moves(*pos)) {
                        if (move_promotion(m) || move_is_castle(m) || move_is_ep(m) || !move_gives_check(*pos, m)) continue;
                        if (move_captured(m) && (excluded & square_bb(move_to(m)))) continue;
                        ASSERT_NE(std::find(got.begin(), got.end(), m), got.end()) << fen_of(*pos) << " " << move_text(m);
                    }
                    for (Move m : got) {
                        ASSERT_FALSE(move_promotion(m)) << move_text(m);
                        if (excluded) {
                            ASSERT_EQ(move_captured(m), 0u) << move_text(m);
                        }
                        if (!move_is_possible(*pos, m) || !move_is_legal(*pos, m)) continue;
                        const bool shieldingPawn = piece_type(move_piece(m)) == PAWN && move_captured(m);
                        if (!shieldingPawn) {
                            ASSERT_TRUE(move_gives_check(*pos, m)) << fen_of(*pos) << " " << move_text(m);
                        }
                    }
                }
            }
            if (!random_step(*pos, states, seed)) break;
        }
    }
}

TEST(CheckGen, EdgeCases) {
    // A discovering pawn on the king's file does not push but captures.
    auto file = board("4k3/8/8/3n4/4P3/8/8/4R1K1 w - - 0 1");
    const std::vector<Move> onFile = checks_of(*file, 0);
    EXPECT_EQ(std::count(onFile.begin(), onFile.end(), make_move(sq("e4"), sq("e5"), WHITE_PAWN)), 0);
    EXPECT_EQ(std::count(onFile.begin(), onFile.end(), make_move(sq("e4"), sq("d5"), WHITE_PAWN, BLACK_KNIGHT)), 1);
    // A pawn on the seventh rank is never moved to discover; no promotions.
    for (Move m : checks_of(*board("1k6/1P6/8/8/8/8/8/1R4K1 w - - 0 1"), 0)) EXPECT_NE(move_from(m), sq("b7"));
    // Pushes checking a king on its fourth rank; none against a king lower down.
    const std::vector<Move> high = checks_of(*board("8/8/8/8/4k3/8/3P1P2/K7 w - - 0 1"), 0);
    EXPECT_EQ(std::count(high.begin(), high.end(), make_move(sq("d2"), sq("d3"), WHITE_PAWN)), 1);
    EXPECT_EQ(std::count(high.begin(), high.end(), make_move(sq("f2"), sq("f3"), WHITE_PAWN)), 1);
    for (Move m : checks_of(*board("8/8/8/8/8/8/3Pk3/K7 w - - 0 1"), 0)) EXPECT_NE(move_piece(m), WHITE_PAWN);
}

TEST(CheckGen, ExtrasByMargin) {
    auto pos = board(START_FEN);
    MoveEntry list[MAX_MOVES];
    generate_qsearch_extras(*pos, list, 1 << 20);
    EXPECT_EQ(list[0].move, 0u);
    generate_qsearch_extras(*pos, list, 0);
    int n = 0;
    for (const MoveEntry* e = list; e->move; ++e, ++n) {
        EXPECT_GE(static_cast<int>(e->score), 0);
        EXPECT_EQ(static_cast<i32>(e->score), history.gain[e->move & 0xFFFF]);
    }
    EXPECT_EQ(n, 20);  // every quiet move of the start position gains at least 0
}

}  // namespace
}  // namespace pelmoth_test
