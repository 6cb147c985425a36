// Pawn structure, king shelter and the pawn hash entry.
#include <deque>
#include <vector>

#include "eval/pawns.h"
#include "pelmoth_test_util.h"

namespace pelmoth_test {
namespace {

PackedScore structure(const char* fen, u32 colour) {
    auto pos = board(fen);
    PawnEntry e{};
    eval_pawn_structure(*pos, colour, e);
    return e.score;
}

TEST(PawnStructure, DoubledIsolatedOnAnOpenFile) {
    // e4 (open file ahead) and e3 (behind it): neither passed nor candidate.
    EXPECT_EQ(structure("4k3/8/3p1p2/8/4P3/4P3/8/4K3 w - - 0 1", WHITE),
              -(make_score(10 + 15 + 38, 20 + 25 + 51) + make_score(5 + 5 + 12, 10 + 10 + 20)));
    // The same seen from Black's side is subtracted.
    EXPECT_EQ(structure("4k3/8/4p3/4p3/8/3P1P2/8/4K3 w - - 0 1", BLACK),
              make_score(10 + 15 + 38, 20 + 25 + 51) + make_score(5 + 5 + 12, 10 + 10 + 20));
}

TEST(PawnStructure, OnlyTheFrontOfDoubledPassersCounts) {
    auto pos = board("4k3/8/8/P7/P7/8/8/4K3 w - - 0 1");
    PawnEntry e{};
    eval_pawn_structure(*pos, WHITE, e);
    EXPECT_EQ(e.passedFiles[WHITE], 1);
    EXPECT_EQ(e.pawnFiles[WHITE], 1);
    // Front passer on a5 (rank 4): (120, 100) and king distances
    // (6 x 4 - 3 x 5 - 6) x (0, 6) = (0, 18); both pawns doubled and isolated,
    // the front one on an open file.
    const PackedScore front = make_score(120, 100) + make_score(0, 18) - make_score(10 + 15 + 38, 20 + 25 + 51);
    const PackedScore rear = -make_score(5 + 5 + 12, 10 + 10 + 20);
    EXPECT_EQ(e.score, front + rear);
}

TEST(KingShelter, UnmovedAndAdvancedPawns) {
    const int storm = 13 + 26 + 26;  // no enemy pawns on h, g, f
    EXPECT_EQ(eval_king_shelter(*board("4k3/8/8/8/8/8/5PPP/6K1 w - - 0 1"), WHITE, sq("g1")), 25 + storm);
    EXPECT_EQ(eval_king_shelter(*board("4k3/8/8/8/8/7P/5PP1/6K1 w - - 0 1"), WHITE, sq("g1")), 13 + storm);
    EXPECT_EQ(eval_king_shelter(*board("6k1/5ppp/8/8/8/8/8/4K3 w - - 0 1"), BLACK, sq("g8")), 25 + storm);
    // An enemy pawn on h3 storms (T0[2] = 90) next to h2 (own rank 1: halved).
    EXPECT_EQ(eval_king_shelter(*board("4k3/8/8/8/8/7p/5PPP/6K1 w - - 0 1"), WHITE, sq("g1")), 25 + 45 + 26 + 26);
}

TEST(PawnHash, CastlingRightsAndEmptyFiles) {
    auto pos = board("r3k3/8/8/8/8/8/8/R3K2R w KQq - 0 1");
    std::vector<PawnEntry> table(PAWN_TABLE_SIZE);
    PawnEntry* e = probe_pawn_hash(*pos, table.data());
    EXPECT_EQ(e->score, make_score(11, 0));
    const int bare = 77 + 141 + 77 + 13 + 26 + 26;
    EXPECT_EQ(e->kingShelter[WHITE], bare);
    EXPECT_EQ(e->kingShelter[BLACK], bare);
    bool hit = false;
    EXPECT_EQ(probe_pawn_hash(*pos, table.data(), &hit), e);
    EXPECT_TRUE(hit);
    // Castling to g1 behind its pawns: the landing shelter plus 11 wins.
    auto castle = board("4k3/8/8/8/8/8/5PPP/4K2R w K - 0 1");
    EXPECT_EQ(probe_pawn_hash(*castle, table.data())->kingShelter[WHITE], 25 + 65 + 11);
}

// The colour-flipped position gives the negated score and the two sides'
// values exchanged (light and dark squares trade places).
TEST(PawnHash, FlippedPositionsMirror) {
    std::vector<PawnEntry> table(PAWN_TABLE_SIZE);
    u64 seed = 7;
    for (const char* fen : {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
                            "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", START_FEN,
                            "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8"}) {
        auto pos = board(fen);
        std::deque<PositionState> states;
        for (int ply = 0; ply < 60; ++ply) {
            if (!random_step(*pos, states, seed)) break;
            const PawnEntry a = *probe_pawn_hash(*pos, table.data());
            auto flipped = board(fen_of(*pos).c_str());
            flip_position(*flipped);
            const PawnEntry b = *probe_pawn_hash(*flipped, table.data());
            ASSERT_EQ(a.score, -b.score) << fen_of(*pos);
            for (u32 c = 0; c < 2; ++c) {
                ASSERT_EQ(a.kingShelter[c], b.kingShelter[c ^ 1]) << fen_of(*pos);
                ASSERT_EQ(a.passedFiles[c], b.passedFiles[c ^ 1]);
                ASSERT_EQ(a.pawnFiles[c], b.pawnFiles[c ^ 1]);
                ASSERT_EQ(a.lightSquarePawns[c], b.darkSquarePawns[c ^ 1]);
                ASSERT_EQ(a.darkSquarePawns[c], b.lightSquarePawns[c ^ 1]);
            }
        }
    }
}

}  // namespace
}  // namespace pelmoth_test
