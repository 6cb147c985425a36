// Move ordering: the hash move and killers first, exchange-safe captures before
// losing ones, the king tables of quiet king moves, and the good prefix.
#include <gtest/gtest.h>

#include <memory>

#include "searchthread.h"
#include "zelto_test_util.h"

using namespace zelto;

namespace {

std::unique_ptr<SearchThread> threadAt(const char* fen) {
    zelto_test::initTables();
    auto t = std::make_unique<SearchThread>(nullptr);
    EXPECT_EQ(t->board.setFen(fen), 1);
    t->resetStats();
    return t;
}

TEST(Ordering, HashMoveKillersAndCaptures) {
    // White can take a defended pawn with the queen (losing) or an undefended knight.
    auto t = threadAt("4k3/8/2p5/3p4/6n1/8/8/3QK3 w - - 0 1");
    Move list[MAX_MOVES];
    Move* end = t->board.generateLegal(list);
    EXPECT_EQ(t->orderMoves(3, list, list, 0, 0), list);  // an empty list
    const Move losing = zelto_test::findMove(t->board, "Qd1xd5");
    const Move winning = zelto_test::findMove(t->board, "Qd1xg4");
    const Move quiet = zelto_test::findMove(t->board, "Ke1d2");
    ASSERT_TRUE(losing && winning && quiet);
    Move* good = t->orderMoves(3, list, end, 0, losing);
    EXPECT_EQ(list[0], losing);   // the hash move first even when it loses
    EXPECT_EQ(list[1], winning);  // then the safe capture
    EXPECT_EQ(good - list, 2);
    t->updateKillers(3, quiet);
    end = t->board.generateLegal(list);
    t->orderMoves(3, list, end, 0, 0);
    EXPECT_EQ(list[0], winning);
    EXPECT_EQ(list[1], quiet);  // killer 1 of the ply ranks after a safe capture (4096+)
    // Killers two plies up are not consulted at plies 1 and 2.
    t->resetStats();
    t->updateKillers(0, quiet);
    end = t->board.generateLegal(list);
    t->orderMoves(2, list, end, 0, 0);
    EXPECT_NE(list[1], quiet);
}

TEST(Ordering, EvasionScoresUseTheKingTables) {
    // Few pieces left for the opponent: the end-game table pulls the king out of the corner.
    auto eg = threadAt("6rk/8/8/8/8/8/8/K7 w - - 0 1");
    Move list[MAX_MOVES];
    Move* end = eg->board.generateLegal(list);
    eg->scoreMoves(list, end, 0);
    EXPECT_EQ(zelto_test::text(eg->board, list[0]), "Ka1b2");
    // A capture comes before any king move.
    auto capture = threadAt("7k/8/8/8/8/8/1r6/K7 w - - 0 1");
    end = capture->board.generateLegal(list);
    capture->scoreMoves(list, end, 0);
    EXPECT_EQ(zelto_test::text(capture->board, list[0]), "Ka1xb2");
    auto mg = threadAt("rnbqkbnr/pppppppp/8/8/8/8/8/4K3 w kq - 0 1");
    end = mg->board.generateLegal(list);
    mg->scoreMoves(list, end, 0);
    // The middle-game table prefers the edge squares: e1 (12) to d1 (12) or f1 (16).
    EXPECT_EQ(zelto_test::text(mg->board, list[0]), "Ke1f1");
}

}  // namespace
