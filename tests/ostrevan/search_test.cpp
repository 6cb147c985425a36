// The picker's stage order and the search rules that a node applies before
// its moves.
#include "ostrevan_test_util.h"

#include "attacks.h"
#include "picker.h"
#include "search.h"
#include "search_info.h"
#include "think.h"
#include "tt.h"

namespace {

using namespace ostrevan_test;

class Search : public ::testing::Test {
protected:
    void SetUp() override {
        init_tables();
        alloc_hash_table(16);
        alloc_pawn_table(4);
        clear_search_tables();
        search_info = SearchInfo{};
        search_info.thinking_status = THINKING;
        search_info.poll_interval = 8192;
        search_info.start_time = search_info.last_info_time = ~u64{0} / 2;
        draw_score[WHITE] = draw_score[BLACK] = 0;
    }
    void TearDown() override { free_hash_table(); }

    static std::vector<std::string> picked(position& p, int list, packed_move hash, packed_move k1, packed_move k2,
                                           int depth, i32 bound = 0, i32 eval = 0) {
        picker pk;
        picker_start(pk, list, hash, k1, k2, bound, p.ply, depth, p.side, pinned_pieces(p, p.side),
                     discovered_check_candidates(p.side, p), eval);
        std::vector<std::string> out;
        while (const packed_move m = next_move(pk, p)) out.push_back(text(m));
        return out;
    }
};

TEST_F(Search, KnightPromotionIsPlayedAfterTheQuietMoves) {
    position p = from_fen("4k3/1P6/8/8/8/8/8/4K3 w - - 0 1");
    const auto all = picked(p, LIST_SEARCH, 0, 0, 0, 3);
    ASSERT_GE(all.size(), 3u);
    EXPECT_EQ(all.front(), "b7b8q");
    EXPECT_EQ(all.back(), "b7b8n");
    const auto qs_pv = picked(p, LIST_QS_PV_DEEP, 0, 0, 0, -2);
    EXPECT_EQ(qs_pv, std::vector<std::string>{"b7b8q"});
    const auto qs_ten = picked(p, LIST_QS_PV, 0, 0, 0, 0);
    ASSERT_GE(qs_ten.size(), 2u);
    EXPECT_EQ(qs_ten[1], "b7b8n");
}

TEST_F(Search, HashMoveAndKillersAreNotRepeated) {
    position p = from_fen("r3k3/8/8/8/8/8/8/R3K2R w KQ - 0 1");
    const packed_move hash = find_move(p, "a1a8");
    const packed_move killer = find_move(p, "h1h5");
    const auto all = picked(p, LIST_SEARCH, hash, killer, hash, 3);
    EXPECT_EQ(all.front(), "a1a8");
    EXPECT_EQ(all[1], "h1h5");
    EXPECT_EQ(std::count(all.begin(), all.end(), "a1a8"), 1);
    EXPECT_EQ(std::count(all.begin(), all.end(), "h1h5"), 1);
    EXPECT_EQ(all.size(), legal_texts(p).size());
}

TEST_F(Search, GainStageNeedsAMarginOf150OrLess) {
    position p = from_fen("4k3/8/8/8/8/8/4P3/4K3 w - - 0 1");
    // List 10: hash, captures, checks, gain quiets. With bound - eval = 151 no quiet move comes.
    EXPECT_TRUE(picked(p, LIST_QS_PV, 0, 0, 0, 0, 151, 0).empty());
    EXPECT_FALSE(picked(p, LIST_QS_PV, 0, 0, 0, 0, 0, 0).empty());
}

TEST_F(Search, MatedInQuiescenceScoresByPly) {
    position p = from_fen("R5k1/5ppp/8/8/8/8/8/6K1 b - - 0 1");
    p.ply = 3;
    pv_line pv;
    EXPECT_EQ(qsearch_check(p, -INF, INF, 0, pv, true), -32497);
    p.ply = 5;
    EXPECT_EQ(search_zw(p, 0, 2, true, pv, false), -32495);
}

TEST_F(Search, StaticNullMoveReturnsTheMarginedEvaluation) {
    position p = from_fen("4k3/8/8/8/8/8/8/R3K3 w - - 0 1");
    p.ply = 1;
    p.last_move = make_move_word(12, 4, KING);
    // A stored lower bound of depth 0 gives the node its static evaluation (400).
    tt_store(p.key, 0, 0, 400, INF);
    pv_line pv;
    EXPECT_EQ(search_zw(p, 100, 3, false, pv, false), 400 - 225);
}

TEST_F(Search, GainTableFollowsTheLastQuietMove) {
    position p = from_fen("4k3/8/8/8/8/8/4P3/4K3 w - - 0 1");
    const packed_move m = find_move(p, "e1d1");
    undo_record u;
    make_move(p, u, m);
    static_eval_at[0] = 10;
    // The child's own evaluation decides the gain; here it is -(eval + 10).
    pv_line pv;
    const i32 child_eval = evaluate(p);
    qsearch(p, -INF, INF, 0, pv, false);
    EXPECT_EQ(gain_table[side_kind_to(WHITE, m)], -(child_eval + 10));
    const i32 before = gain_table[side_kind_to(WHITE, m)];
    static_eval_at[0] = 10 + 1000;
    alloc_hash_table(16);
    qsearch(p, -INF, INF, 0, pv, false);
    EXPECT_EQ(gain_table[side_kind_to(WHITE, m)], before - 1);
}

TEST_F(Search, BareKingInTheCornerIsADraw) {
    // King and pawn against queen: h1 and its steps all covered, a pawn move exists.
    position p = from_fen("4k3/8/8/8/8/8/P4q2/7K w - - 0 1");
    draw_score[WHITE] = -7;
    pv_line pv;
    EXPECT_EQ(qsearch(p, -INF, INF, 0, pv, false), -7);
}

TEST(RootWindow, AspirationBoundsAndWidening) {
    // Iteration 6 after a best of 20: (4, 36); a best of 600 opens the window.
    EXPECT_EQ(aspiration_low(20 - 16), 4);
    EXPECT_EQ(aspiration_high(20 + 16), 36);
    EXPECT_EQ(aspiration_low(600 - 16), -INF);
    EXPECT_EQ(aspiration_high(600 + 16), INF);
    // Fail-highs at beta 36 widen by 24 * 2^k: 84, then 180.
    EXPECT_EQ(aspiration_high(36 + 24 * 2), 84);
    EXPECT_EQ(aspiration_high(84 + 24 * 4), 180);
    EXPECT_EQ(aspiration_high(480 + 24 * 2), INF);
}

}  // namespace
