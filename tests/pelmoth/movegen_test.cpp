// Generator emission orders, scores, evasions, the null-move guard and perft.
#include <deque>
#include <string>

#include "board/history.h"
#include "pelmoth_test_util.h"
#include "board/perft.h"

namespace pelmoth_test {
namespace {

std::vector<std::string> texts_of(const MoveEntry* list) {
    std::vector<std::string> out;
    for (; list->move; ++list) out.push_back(move_text(list->move));
    return out;
}

TEST(Perft, StartPositionCountsAndDivideOrder) {
    auto pos = board(START_FEN);
    EXPECT_EQ(perft(*pos, 1), 20u);
    EXPECT_EQ(perft(*pos, 2), 400u);
    EXPECT_EQ(perft(*pos, 3), 8902u);
    EXPECT_EQ(perft(*pos, 4), 197281u);
    EXPECT_EQ(perft(*pos, 0), 1u);
    EXPECT_EQ(perft(*pos, -3), 0u);
    std::fflush(stdout);
    testing::internal::CaptureStdout();
    const u64 total = divide(*pos, 1);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(total, 20u);
    std::string expected = "Na3 = 1\nNc3 = 1\nNf3 = 1\nNh3 = 1\n";
    for (char f = 'a'; f <= 'h'; ++f)
        expected += std::string(1, f) + "4 = 1\n" + std::string(1, f) + "3 = 1\n";
    EXPECT_EQ(out, expected);
    EXPECT_EQ(fen_of(*pos), "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 0");
}

TEST(Perft, DivideTwoSumsItsLines) {
    auto pos = board("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1");
    std::fflush(stdout);
    testing::internal::CaptureStdout();
    EXPECT_EQ(divide(*pos, 2), 2039u);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("O-O = 43\n"), std::string::npos);
    EXPECT_NE(out.find("O-O-O = 43\n"), std::string::npos);
}

TEST(Generators, CapturesWithAnEmptyTarget) {
    // Queen-promotion pushes and en passant come whatever the target set.
    auto pos = board("4k3/P7/8/3pP3/8/8/8/4K3 w - d6 0 1");
    MoveEntry list[MAX_MOVES];
    generate_captures(*pos, list, 0);
    EXPECT_EQ(texts_of(list), (std::vector<std::string>{"a7a8q", "e5d6"}));
    EXPECT_EQ(list[0].score, 96u);
    EXPECT_EQ(list[1].score, 31u);
}

TEST(Generators, PromotionOrderAndEdgeFiles) {
    // a7 blocked: only its capture promotions; h7 on the edge captures one way.
    auto pos = board("rn2k1n1/P6P/8/8/8/8/8/4K3 w - - 0 1");
    MoveEntry list[MAX_MOVES];
    generate_captures(*pos, list, pos->pieces[BLACK]);
    EXPECT_EQ(texts_of(list), (std::vector<std::string>{"a7b8q", "a7b8r", "a7b8b", "a7b8n", "h7h8q", "h7g8q",
                                                         "h7g8r", "h7g8b", "h7g8n"}));
    EXPECT_EQ(list[0].score, capture_order(WHITE_PAWN, BLACK_KNIGHT) + 96);
    EXPECT_EQ(list[1].score, capture_order(WHITE_PAWN, BLACK_KNIGHT));
    generate_quiets(*pos, list);
    const auto quiets = texts_of(list);
    ASSERT_GE(quiets.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(quiets.end() - 3, quiets.end()),
              (std::vector<std::string>{"h7h8r", "h7h8b", "h7h8n"}));
}

TEST(Generators, CaptureOrderTable) {
    init_tables();
    const u32 movers[6] = {WHITE_PAWN, WHITE_KNIGHT, WHITE_BISHOP, WHITE_ROOK, WHITE_QUEEN, WHITE_KING};
    const u32 victims[6] = {0, BLACK_PAWN, BLACK_KNIGHT, BLACK_BISHOP, BLACK_ROOK, BLACK_QUEEN};
    const u32 expected[6][6] = {{14, 30, 46, 62, 78, 94}, {13, 29, 45, 61, 77, 93}, {12, 28, 44, 60, 76, 92},
                                {11, 27, 43, 59, 75, 91}, {10, 26, 42, 58, 74, 90}, {16, 25, 41, 57, 73, 89}};
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 6; ++j) {
            EXPECT_EQ(capture_order(movers[i], victims[j]), expected[i][j]) << i << " " << j;
            EXPECT_EQ(capture_order(movers[i] | 1, victims[j] ? victims[j] ^ 1 : 0), expected[i][j]);
            EXPECT_EQ(capture_order_byte(make_move(0, 1, movers[i], victims[j])), expected[i][j]);
        }
}

TEST(Generators, QuietScoresComeFromHistory) {
    auto pos = board("4k3/8/8/8/8/8/8/4K1N1 w - - 0 1");
    MoveEntry list[MAX_MOVES];
    generate_quiets(*pos, list);
    for (const MoveEntry* e = list; e->move; ++e) EXPECT_EQ(e->score, history_score(history, e->move));
}

TEST(Generators, EvasionsBlockOrStepAside) {
    // Rook e8 checks the king on e1: the king steps to d1 (e2 is covered), the
    // knight and then the bishop block on e2.
    auto pos = board("4r2k/8/8/8/8/8/3P1P2/2N1KB2 w - - 0 1");
    MoveEntry list[MAX_MOVES];
    EXPECT_EQ(generate_evasions_stm(*pos, list, ~0ULL), 3);
    EXPECT_EQ(texts_of(list), (std::vector<std::string>{"e1d1", "c1e2", "f1e2"}));
    // A target set without e2 leaves the king move alone.
    generate_evasions_stm(*pos, list, ~squares({"e2"}));
    EXPECT_EQ(texts_of(list), (std::vector<std::string>{"e1d1"}));
}

TEST(NullMoveGuard, CountsUnitsWithSafeMoves) {
    struct Row {
        const char* fen;
        bool unsafe;
    };
    const Row rows[] = {
        {"4k3/8/8/8/8/8/PPP5/K7 w - - 0 1", true},          // king and pawns only
        {"1r2k3/8/8/8/4N3/8/7r/K7 w - - 0 1", true},        // king without a safe square, one knight
        {"4k3/8/8/8/8/8/8/KN5N w - - 0 1", false},          // king and two knights
        {"4k3/8/8/8/8/8/8/K3N3 w - - 0 1", false},          // king and knight both free
        {"4r1k1/8/8/8/8/8/1r2N3/4K3 w - - 0 1", true},      // the pinned knight never counts
    };
    for (const Row& r : rows) EXPECT_EQ(null_move_unsafe(*board(r.fen)), r.unsafe) << r.fen;
}

}  // namespace
}  // namespace pelmoth_test
