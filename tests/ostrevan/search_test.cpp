// The picker's stage order and the search rules that a node applies before
// its moves.
#include "ostrevan_test_util.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "attacks.h"
#include "clock.h"
#include "picker.h"
#include "search.h"
#include "search_info.h"
#include "options.h"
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

std::vector<std::string> line_of(const pv_line& pv) {
    std::vector<std::string> out;
    for (int i = 0; i < pv.length; ++i) out.push_back(text(pv.moves[i]));
    return out;
}

// A repetition found by the draw shortcut right after a checking move was
// searched (whose reply line is never empty): the line is the repeating move
// alone, never followed by what the checking move's search left behind.
// White, a queen down, takes the draw (0) at beta -500, above razoring.
TEST_F(Search, RepetitionShortcutLineHasNoBorrowedMoves) {
    struct repetition_case {
        const char* fen;
        std::initializer_list<const char*> moves;
        const char* checking;
        const char* repeating;
    };
    const repetition_case cases[] = {
        // Not in check: the rook's moves along the first rank end with f1+, then g2.
        {"5k2/2q5/8/8/8/8/8/6RK w - - 0 1", {"g1g2", "f8e8", "g2g1", "e8f8"}, "g1f1", "g1g2"},
        // In check from the a2 rook: g1, then g3 uncovering the h1 rook, then h3.
        {"3q3k/8/8/8/8/7K/8/r6R w - - 0 1", {"h3h2", "a1a2", "h2h3", "a2a1", "h3h2", "a1a2"}, "h2g3", "h2h3"},
    };
    for (const repetition_case& c : cases) {
        position p = from_fen(c.fen);
        play(p, c.moves);
        p.ply = 0;
        ASSERT_TRUE(move_gives_check(p, find_move(p, c.checking), discovered_check_candidates(p.side, p))) << c.fen;
        clear_hash();
        pv_line pv;
        EXPECT_EQ(search_zw(p, -500, 3, in_check(p), pv, false), 0) << c.fen;
        EXPECT_EQ(line_of(pv), std::vector<std::string>{c.repeating}) << c.fen;
    }
}

// The null move: R = 4 + depth / 5, one more when the static evaluation is
// over 100 above beta; its search leaves its depth in the table under the key
// of the position with the other side to move. A cut with one piece besides
// king and pawns is verified six plies shallower, which leaves that depth
// under the node's own key.
TEST_F(Search, NullMoveReductionAndVerification) {
    struct null_case {
        const char* fen;
        int depth;
        i32 eval_over_beta;
        int null_depth;
        int own_entry_depth;   // 0: the node's entry kept only the seeded bound
    };
    const null_case cases[] = {
        {"k7/p7/8/8/8/8/8/R2QK3 w - - 0 1", 10, 150, 10 - 4 - 2 - 1, 0},
        {"k7/p7/8/8/8/8/8/R2QK3 w - - 0 1", 10, 100, 10 - 4 - 2, 0},
        {"k7/p7/8/8/8/8/8/R2QK3 w - - 0 1", 12, 50, 12 - 4 - 2, 0},
        {"k7/p7/8/8/8/8/8/3QK3 w - - 0 1", 9, 50, 9 - 4 - 1, 9 - 6},
    };
    for (const null_case& c : cases) {
        position p = from_fen(c.fen);
        p.ply = 1;
        p.last_move = make_move_word(12, 4, KING);
        clear_hash();
        const i32 beta = 0;
        // A stored lower bound of depth 0 is the node's static evaluation.
        tt_store(p.key, 0, 0, beta + c.eval_over_beta, INF);
        pv_line pv;
        EXPECT_GE(search_zw(p, beta, c.depth, false, pv, false), beta) << c.fen;
        const u64 null_key = p.key ^ turn_key();
        ASSERT_NE(tt_probe(null_key), nullptr) << c.fen;
        EXPECT_EQ(tt_probe(null_key)->depth, c.null_depth) << c.fen << " depth " << c.depth;
        EXPECT_EQ(tt_probe(p.key)->depth, c.own_entry_depth) << c.fen << " depth " << c.depth;
    }
}

// Razoring: without a hash move, after a real move, a static evaluation below
// t = beta - 25 * depth^2 - 100 whose quiescence stays below t decides the
// node before any move is searched (the node then stores nothing of its own).
TEST_F(Search, RazoringBelowTheMargin) {
    const char* fen = "k7/p7/8/8/8/8/8/R3K3 w - - 0 1";
    const int depth = 2;
    const i32 beta = 0, t = beta - 25 * depth * depth - 100;   // -200
    struct razor_case {
        i32 eval;
        bool after_null;
        bool razored;
    };
    const razor_case cases[] = {{t - 1, false, true}, {t, false, false}, {t - 1, true, false}};
    for (const razor_case& c : cases) {
        position p = from_fen(fen);
        p.ply = 1;
        p.last_move = c.after_null ? 0 : make_move_word(12, 4, KING);
        clear_hash();
        // An upper bound of depth 0 stands for the static evaluation, and
        // the quiescence at (t - 1, t) returns it.
        tt_store(p.key, 0, 0, -INF, c.eval);
        pv_line pv;
        const i32 v = search_zw(p, beta, depth, false, pv, false);
        if (c.razored) {
            EXPECT_EQ(v, c.eval);
        }
        EXPECT_EQ(tt_probe(p.key)->depth, c.razored ? 0 : depth) << c.eval << (c.after_null ? " after a null move" : "");
    }
}

// The singular test: a hash move that alone reaches the stored evaluation
// minus 20 at half depth is searched one ply deeper than the node's other moves.
TEST_F(Search, SingularHashMoveIsSearchedDeeper) {
    struct singular_case {
        const char* fen;
        int child_depth;
    };
    const singular_case cases[] = {
        {"3q4/k7/8/8/8/8/8/3R2K1 w - - 0 1", 8},      // only the rook takes the queen
        {"3q4/k7/8/6B1/8/8/8/3R2K1 w - - 0 1", 7},    // the bishop takes it as well
    };
    for (const singular_case& c : cases) {
        position p = from_fen(c.fen);
        p.ply = 1;
        p.last_move = make_move_word(12, 4, KING);
        clear_hash();
        const packed_move hash = find_move(p, "d1d8");
        tt_store(p.key, hash, 4, 300, INF);
        pv_line pv;
        search_zw(p, 310, 8, false, pv, false);
        position after = p;
        undo_record u;
        make_move(after, u, hash);
        ASSERT_NE(tt_probe(after.key), nullptr) << c.fen;
        EXPECT_EQ(tt_probe(after.key)->depth, c.child_depth) << c.fen;
    }
}

// The clock checks made inside an iteration after the first once the soft
// limit has passed (allotted 1000 ms): the search gets more time while its
// score falls or its best move changes, else it stops; an easy move stops it
// at allotted / (2e).
TEST(NodeClock, SoftLimitExtensionsAndEasyMoveStop) {
    struct clock_case {
        const char* what;
        u64 elapsed;           // ms since the start
        bool soft_passed;
        i32 before_last, last, iteration_best;
        int best_changed, re_search, easy;
        bool stops;
        u64 extension;         // added to the soft limit when it does not stop
    };
    const clock_case cases[] = {
        {"falling between iterations", 600, true, 100, 50, -INF, 0, 0, 0, false, (100 - 50 - 20) / 10 * 500},
        {"steady between iterations", 600, true, 60, 50, -INF, 0, 0, 0, true, 0},
        {"falling inside the iteration", 600, true, 0, 80, 30, 0, 0, 0, false, (80 - 30 - 20) / 10 * 500},
        {"best move changed", 600, true, 0, 50, 40, 1, 0, 0, false, 500},
        {"re-search running", 600, true, 0, 50, 40, 0, 1, 0, false, 500},
        {"nothing to wait for", 600, true, 0, 50, 40, 0, 0, 0, true, 0},
        {"easy level 1 past 500 ms", 600, false, 0, 50, 40, 0, 0, 1, true, 0},
        {"easy level 1 before 500 ms", 150, false, 0, 50, 40, 0, 0, 1, false, 0},
        {"easy level 2 past 250 ms", 300, false, 0, 50, 40, 0, 0, 2, true, 0},
        {"easy move during a re-search", 600, false, 0, 50, 40, 0, 1, 1, false, 0},
    };
    // A case the scheduler held up between setting the clock and the node's
    // reading of it (for 350 ms, "before 500 ms" would read as past) is run
    // again: its verdict is judged only on a reading made in time.
    constexpr u64 kLateMs = 100;
    for (const clock_case& c : cases) {
        SearchInfo& si = search_info;
        u64 now = 0, soft_before = 0;
        do {
            si = SearchInfo{};
            now = now_ms();
            si.thinking_status = THINKING;
            si.time_is_limited = 1;
            si.allotted = 1000;
            si.start_time = now - c.elapsed;
            si.last_info_time = now;
            si.poll_interval = 8192;
            si.hard_limit = now + 100000;
            si.soft_limit = c.soft_passed ? now - 50 : now + 50000;
            soft_before = si.soft_limit;
            si.best_move = make_move_word(12, 28, PAWN);
            si.score_before_last = c.before_last, si.last_score = c.last, si.iteration_best = c.iteration_best;
            si.best_changed = c.best_changed, si.re_search = c.re_search, si.easy_move = c.easy;
            si.iteration_depth = 2;
            si.nodes = 255;   // the next node reads the clock
            node_tick();
        } while (now_ms() - now >= kLateMs);
        EXPECT_EQ(si.thinking_status == ABORTED, c.stops) << c.what;
        if (!c.stops) {
            EXPECT_EQ(si.soft_limit - soft_before, c.extension) << c.what;
        }
    }
}

// Whatever the time, the clock does not end the first iteration (the node
// searches read it at their first node and every 256th): a clock search past
// its hard limit stops in the second, "stop" and a node limit in the first.
TEST(NodeClock, OnlyTheFirstIterationOutlastsTheHardLimit) {
    struct clock_case {
        const char* what;
        i32 iteration;
        bool stop_sent, node_limit;
        bool stops;
    };
    const clock_case cases[] = {
        {"first iteration", 1, false, false, false},
        {"second iteration", 2, false, false, true},
        {"stop in the first iteration", 1, true, false, true},
        {"node limit in the first iteration", 1, false, true, true},
    };
    for (const clock_case& c : cases) {
        SearchInfo& si = search_info;
        si = SearchInfo{};
        const u64 now = now_ms();
        si.thinking_status = c.stop_sent ? ABORTED : THINKING;
        si.time_is_limited = 1;
        si.allotted = 30;
        si.start_time = now - 5000;
        si.last_info_time = now;
        si.soft_limit = si.start_time + 30;
        si.hard_limit = si.start_time + 60;
        si.poll_interval = 8192;
        si.nodes_are_limited = c.node_limit;
        si.node_limit = 256;
        si.iteration_depth = c.iteration;
        si.nodes = 255;  // the next node reads the clock
        node_tick();
        EXPECT_EQ(si.thinking_status == ABORTED, c.stops) << c.what;
    }
}

// A search that loses the processor at its first node until long past its
// hard limit (the input poll there sleeps through it) still finishes its first
// iteration and answers with a move it looked at: not the queen's capture on
// d5 that the pawn on e6 takes back, the first move of the root list.
TEST_F(Search, HeldPastTheHardLimitAtItsFirstNodeItStillSearchesItsFirstIteration) {
    position p = from_fen("rnb1kbnr/ppp2ppp/4p3/3p4/8/8/PPP2PPP/RNBQKBNR w KQkq - 0 4");
    SearchInfo& si = search_info;
    si.score_before_last = si.last_score = si.iteration_best = -INF;
    si.depth_limit = 128;
    si.time_is_limited = 1;
    si.allotted = 2;
    si.start_time = si.last_info_time = now_ms();
    si.soft_limit = si.hard_limit = si.start_time + 2;
    si.poll_interval = 1;
    uci_options settings;
    options = &settings;
    static bool held;
    held = false;
    input_poll = [] {
        if (held) return;
        held = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    };
    think(p);
    input_poll = nullptr;
    options = nullptr;
    EXPECT_TRUE(held);
    EXPECT_EQ(si.iteration_depth, 2);  // stopped by the clock in the second
    EXPECT_NE(text(si.best_move), "d1d5");
    const std::vector<std::string> legal = legal_texts(p);
    EXPECT_NE(std::find(legal.begin(), legal.end(), text(si.best_move)), legal.end());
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
