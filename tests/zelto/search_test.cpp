// The node searches on one search thread: mates and stalemates at a ply, the
// draw rules of the node prologue, the null-move condition and the quiescence
// search's mate-in-one shortcut.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "searchthread.h"
#include "timecontrol.h"
#include "tt.h"
#include "zelto_test_util.h"

using namespace zelto;

namespace {

std::unique_ptr<SearchThread> threadAt(const std::string& fen, const std::vector<std::string>& moves = {}) {
    zelto_test::initTables();
    auto t = std::make_unique<SearchThread>(nullptr);
    EXPECT_EQ(t->board.setFen(fen.c_str()), 1) << fen;
    for (const auto& m : moves) {
        const Move move = zelto_test::findMove(t->board, m);
        EXPECT_NE(move, 0u) << m;
        t->board.makeMove(move);
        t->board.updateAttacks();
    }
    t->eval.pawnHash().resize(1024);
    t->resetStats();
    TimeControl& tc = TimeControl::instance();
    tc.reset();
    tc.setInfinite(true);
    tc.setNodes(0);
    tc.restart();
    Tt::instance().clear();
    return t;
}

TEST(Search, MateAndStalemateAtAPly) {
    auto mated = threadAt("R5k1/5ppp/8/8/8/8/8/6K1 b - - 0 1");
    EXPECT_EQ(mated->search(5, 2, -MATE, MATE, NODE_PV), 5 - MATE);
    EXPECT_EQ(mated->qsearch(5, 2, -MATE, MATE, NODE_PV), 5 - MATE);
    auto stale = threadAt("7k/5Q2/6K1/8/8/8/8/8 b - - 0 1");
    EXPECT_EQ(stale->search(5, 2, -MATE, MATE, NODE_PV), 0);
    EXPECT_EQ(stale->qsearch(5, 2, -MATE, MATE, NODE_PV), 0);
    auto minors = threadAt("4k3/8/3n4/8/8/3B4/8/4K3 w - - 0 1");
    EXPECT_EQ(minors->search(2, 3, -MATE, MATE, NODE_PV), 0);
    EXPECT_EQ(minors->qsearch(2, 2, -MATE, MATE, NODE_PV), 0);
}

TEST(Search, RepetitionsByPly) {
    const std::string fen = "1n2k3/8/8/8/8/8/8/QN2K3 w - - 0 1";
    const std::vector<std::string> cycle = {"Nb1c3", "Nb8c6", "Nc3b1", "Nc6b8"};
    // Seen once before: a draw from ply 4 on, not at ply 2 (a queen up is far from 0).
    auto once = threadAt(fen, cycle);
    EXPECT_EQ(once->search(4, 1, -MATE, MATE, NODE_PV), 0);
    auto once2 = threadAt(fen, cycle);
    EXPECT_GT(once2->search(2, 1, -MATE, MATE, NODE_PV), 500);
    std::vector<std::string> twice = cycle;
    twice.insert(twice.end(), cycle.begin(), cycle.end());
    auto again = threadAt(fen, twice);
    EXPECT_EQ(again->search(2, 1, -MATE, MATE, NODE_PV), 0);
}

TEST(Search, ReversibleLineWithBetaAtMostZero) {
    auto t = threadAt("1n2k3/8/8/8/8/8/8/QN2K3 w - - 0 1", {"Nb1c3", "Nb8c6", "Nc3b1"});
    EXPECT_EQ(t->search(3, 2, -100, 0, 0), 0);
    EXPECT_EQ(t->pv[3][0], makeMoveCode(42, 57));  // Nc6-b8 back again
}

TEST(Search, NoNullMoveWithoutABishopRookOrQueen) {
    // Far above beta after an ordinary move: the queen side passes, the knight side may not.
    auto t = threadAt("4k3/pp6/8/8/8/8/PP6/1N2K3 b - - 0 1", {"Ke8d8"});
    t->search(2, 6, -1000, -999, NODE_NULL | NODE_CUT);
    EXPECT_EQ(t->stats.nullTries, 0u);
    auto q = threadAt("4k3/pp6/8/8/8/8/PP6/1Q2K3 b - - 0 1", {"Ke8d8"});
    q->search(2, 6, -1000, -999, NODE_NULL | NODE_CUT);
    EXPECT_GT(q->stats.nullTries, 0u);
}

TEST(Search, QuiescenceMateInOneShortcut) {
    auto t = threadAt("6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1");
    EXPECT_EQ(t->qsearch(1, 2, 28000, 29000, 0), 29000);
    EXPECT_EQ(zelto_test::text(t->board, t->pv[1][0]), "Ra1a8");
}

}  // namespace
