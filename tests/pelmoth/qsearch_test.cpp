// The quiescence search: stand pat, its table store, futility by piece class
// and the pruned evasions.
#include "search/qsearch.h"

#include "search/search_tables.h"
#include "search_test_util.h"

namespace pelmoth_test {
namespace {

constexpr const char* START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// The table entry of the root position, if any.
const TtEntry* root_entry_in_table(const Position& pos) {
    const TtEntry* bucket = tt_bucket(static_cast<u32>(pos.state->key));
    for (int i = 0; i < 4; ++i)
        if (bucket[i].check == static_cast<u32>(pos.state->key >> 32)) return bucket + i;
    return nullptr;
}

TEST(Qsearch, StandPatAtBetaReturnsBeta) {
    auto ctx = search_context();
    auto pos = board(START);
    prepare_fixed_search(*ctx, *pos, 1);
    const int s = ctx->position.state->eval + ctx->position.state->tempo;
    EXPECT_EQ(qsearch(*ctx, ctx->root_entry(), 0, s), s);
    prepare_fixed_search(*ctx, *pos, 1);
    EXPECT_EQ(qsearch_pv(*ctx, ctx->root_entry(), 0, s - 50, s), s);
}

// Far below beta in a position without captures: the stand pat is the answer,
// stored as an upper bound of depth 1, and no check is tried.
TEST(Qsearch, QuietPositionFarBelowBeta) {
    auto ctx = search_context();
    auto pos = board(START);
    prepare_fixed_search(*ctx, *pos, 1);
    const int s = ctx->position.state->eval + ctx->position.state->tempo;
    for (const int depth : {0, -2}) {
        prepare_fixed_search(*ctx, *pos, 1);
        EXPECT_EQ(qsearch(*ctx, ctx->root_entry(), depth, s + 800), s);
        EXPECT_EQ(thread_records[0].stats.counters[0].load(), 1u);  // this node alone
        const TtEntry* e = root_entry_in_table(ctx->position);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->upperDepth, 1);
        EXPECT_EQ(e->upper, s);
        EXPECT_EQ(e->lowerDepth, 0);
    }
}

// Loose enemy pawns that cannot lift the score to beta are not taken, but an
// attacked one raises the result to the margin's value.
TEST(Qsearch, PawnCapturesLeftOutFarBelowBeta) {
    auto ctx = search_context();
    // White's knight attacks the pawn on d5 (nothing else hangs).
    auto pos = board("4k3/8/8/3p4/8/2N5/8/4K3 w - - 0 1");
    prepare_fixed_search(*ctx, *pos, 1);
    const PositionState& st = *ctx->position.state;
    const int s = st.eval + st.tempo;
    const i32* row = qsearch_margins[st.phase / 4];
    const int beta = s + row[0] + 1;
    EXPECT_EQ(qsearch(*ctx, ctx->root_entry(), 0, beta), s + row[1]);
    EXPECT_EQ(ctx->root_entry()->move, 0u);  // nothing was searched
}

// An evasion left out by the exchange or gain test means the node may not
// claim a mate: it answers beta - 1.
TEST(Qsearch, PrunedEvasionsNeverGiveAMate) {
    auto ctx = search_context();
    // Back-rank check; only the bishop can block, and a black bishop guards f1.
    auto pos = board("4k3/8/b7/8/8/3B4/5PPP/4r1K1 w - - 0 1");
    prepare_fixed_search(*ctx, *pos, 1);
    const int e = ctx->position.state->eval;
    const int beta = e + 20;
    EXPECT_EQ(qsearch_evasions(*ctx, ctx->root_entry(), 0, beta), beta - 1);
    // The PV variant searches every evasion and finds the mate after the block.
    prepare_fixed_search(*ctx, *pos, 1);
    EXPECT_LT(qsearch_pv_evasions(*ctx, ctx->root_entry(), 0, -32767, 32767), -32000);
}

}  // namespace
}  // namespace pelmoth_test
