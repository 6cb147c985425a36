// The parallel search: helper reservation, searches stopped at random
// moments with every number of cores, and agreement with one core where a
// position has one clearly best move.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <random>
#include <thread>

#include "base/counters.h"
#include "board/makemove.h"
#include "board/move_text.h"
#include "eval/eval_caches.h"
#include "search/absearch.h"
#include "search/iterate.h"
#include "search/node_common.h"
#include "search/parallel.h"
#include "search/time_control.h"
#include "search/variation.h"
#include "search_setup.h"
#include "tablebases/tb_settings.h"
#include "test_util.h"

namespace dravona {
namespace {

using test::load;
using test::Record;

struct Parallel : ::testing::Test {
    Record r;
    std::unique_ptr<score_sheet> sheet = std::make_unique<score_sheet>();
    int tb_was = 0;
    int cpus_was = 1;
    void SetUp() override {
        tb_was = TB_on;
        TB_on = 0;
        cpus_was = Request.cpus;
        test::search_tables_setup();
        test::search_tables_fresh();
        Previous_position = 0;
        TIMER_RANG = 0;
    }
    void TearDown() override {
        TB_on = tb_was;
        Request.cpus = cpus_was;
        TIMER_RANG = 0;
    }
    void set(const char* fen) {
        ASSERT_TRUE(load(&r.pos, fen));
        sheet_clear(sheet.get(), fen);
    }
    u32 search(i32 cores, i32 depth, id_result* res = nullptr) {
        Request.cpus = cores;
        search_param p = param_default;
        setparam_sd(&p, depth);
        p.post = 0;
        variation pv{};
        search_effort e{};
        const id_result got = iterative_deepening(&r.pos, sheet.get(), &pv, &e, 0, p);
        if (res) *res = got;
        return pv.n ? variation_firstmove(&pv) : 0;
    }
};

TEST_F(Parallel, ReservationFollowsTheWorkedExample) {
    CPU_USAGE = 4;
    ASSERT_EQ(searchers_init(8), 8);
    while (searchers_started() < 8) std::this_thread::yield();
    EXPECT_EQ(smp_reserve_xtra_special(SMP_DEPTH_MIN, 1), 0);       // too close to the leaves
    EXPECT_EQ(smp_reserve_xtra_special(SMP_DEPTH_MIN + 1, 0), 0);   // an open window never splits
    EXPECT_EQ(smp_reserve_xtra_special(SMP_DEPTH_MIN + 1, 1), 3);
    EXPECT_EQ(smp_reserve_xtra_special(SMP_DEPTH_MIN + 1, 1), 0);   // no free core left
    searchers_done();
    CPU_USAGE = 1;
    ASSERT_EQ(searchers_init(2), 2);
    EXPECT_EQ(smp_reserve_xtra_special(20, 5), 0);   // one core: never a split
    searchers_done();
    EXPECT_EQ(Sflag_isboss(0), 1);
    EXPECT_EQ(Sflag_isboss(SFLAG_IN_SPLIT), 0);
}

// The threads of this process, as the system counts them.
int process_threads() {
    int n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/task")) ++n;
    return n;
}

// Helpers wait between searches instead of being started and joined at every
// one: that cost milliseconds per move. Another number of helpers replaces
// them; releasing ends them all.
TEST_F(Parallel, HelpersOutliveASearchUntilTheirNumberChanges) {
    // A first start and end: a sanitizer runtime starts a thread of its own
    // with the first thread the program makes.
    searchers_init(2);
    searchers_release();
    const int alone = process_threads();
    ASSERT_EQ(searchers_init(8), 8);
    searchers_done();
    EXPECT_EQ(process_threads(), alone + 8);
    ASSERT_EQ(searchers_init(8), 8);
    EXPECT_EQ(process_threads(), alone + 8);   // the same helpers, none started anew
    while (searchers_started() < 8) std::this_thread::yield();
    searchers_done();
    ASSERT_EQ(searchers_init(4), 4);
    searchers_done();
    EXPECT_EQ(process_threads(), alone + 4);
    // A search with them still finds a legal move with every helper count.
    set("r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10");
    for (i32 cores : {2, 2, 3, 1, 3}) {
        const u32 m = search(cores, 7);
        ASSERT_TRUE(makemove_verify(&r.pos, m)) << cores;
        unmakemove(&r.pos, m);
        EXPECT_EQ(process_threads(), alone + (cores > 1 ? 2 * cores : 0)) << cores;
    }
    searchers_release();
    EXPECT_EQ(process_threads(), alone);
}

// A node that may split but finds every split slot taken searches its
// remaining moves itself: its score is the score of the same node on one core.
TEST_F(Parallel, SplitWithoutAFreeSlotSearchesOnAlone) {
    const char* fens[] = {
        "r3k3/8/8/1N6/8/8/5PPP/6K1 w - - 0 1",
        "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    };
    const i32 cpu_was = CPU_USAGE;
    for (const char* fen : fens) {
        set(fen);
        auto node = [&](i32 alpha) {
            test::search_tables_fresh();
            i32 stop = 0, draw = 0;
            TIMER_ALLOW_CHECK = 0;
            return absearch(&r.pos, 7 * 64, 3, alpha, alpha + 1, nullptr, nullptr, &stop, &draw, 0, 1, 0);
        };
        // On one core: the node's value v (an open window never splits),
        // then the null windows just below and at it (the ones that need
        // every move).
        CPU_USAGE = 1;
        test::search_tables_fresh();
        i32 stop = 0, draw = 0;
        TIMER_ALLOW_CHECK = 0;
        const i32 v = absearch(&r.pos, 7 * 64, 3, -32161, 32161, nullptr, nullptr, &stop, &draw, 0, 1, 0);
        const i32 below = node(v - 1), at = node(v);
        CPU_USAGE = 4;
        ASSERT_EQ(searchers_init(8), 8);
        while (searchers_started() < 8) std::this_thread::yield();
        for (i32 i = 1; i < SPLIT_SLOTS; ++i) SmpQ[i].in_use = 1;
        EXPECT_EQ(node(v - 1), below) << fen;
        EXPECT_EQ(node(v), at) << fen;
        for (i32 i = 1; i < SPLIT_SLOTS; ++i) SmpQ[i].in_use = 0;
        searchers_done();
    }
    CPU_USAGE = cpu_was;
}

// With every number of cores, searches stopped at random moments end with a
// legal move and leave no split open.
TEST_F(Parallel, StoppedAtRandomMomentsWithEveryCoreCount) {
    set("r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10");
    std::mt19937 rng(5);
    for (i32 cores = 1; cores <= 16; ++cores) {
        {
            TIMER_RANG = 0;
            const int delay_us = static_cast<int>(rng() % 10000);
            std::thread stopper([delay_us] {
                std::this_thread::sleep_for(std::chrono::microseconds(delay_us));
                TIMER_RANG = 1;
            });
            const u32 m = search(cores, 30);
            stopper.join();
            ASSERT_NE(m, 0u) << cores << " cores";
            ASSERT_TRUE(makemove_verify(&r.pos, m)) << cores << " cores";
            unmakemove(&r.pos, m);
            for (i32 i = 1; i < SPLIT_SLOTS; ++i) ASSERT_EQ(SmpQ[i].in_use, 0u);
            ASSERT_EQ(variation_level(0), 0u);
        }
    }
}

// What the search threads write at every node or every split, each thread
// its own or all of them the same lock, must keep its cache lines to itself:
// a table pointer or setting that shares such a line is read at every node,
// and every write elsewhere makes that read wait for the line. Each object
// starts a line and fills whole lines.
TEST(ParallelLayout, OftenWrittenObjectsKeepTheirCacheLines) {
    struct Case { const char* what; const void* at; std::size_t size; } cases[] = {
        {"pawn table lock", &pawntab_spinx, sizeof pawntab_spinx},
        {"killer copy lock", &Klock, sizeof Klock},
        {"node clock", &Clocktest, sizeof Clocktest},
        {"counters of thread 0", &globc[0], sizeof globc[0]},
        {"counters of thread 1", &globc[1], sizeof globc[1]},
        {"killers of thread 1", &kt[1], sizeof kt[1]},
        {"killers of thread 2", &kt[2], sizeof kt[2]},
        {"variations of thread 0", &var_pool[0], sizeof var_pool[0]},
        {"variations of thread 1", &var_pool[1], sizeof var_pool[1]},
        // The flag every node below a split reads, up to the next field.
        {"finished flag of split slot 1", &SmpQ[1].finished,
         static_cast<std::size_t>(reinterpret_cast<const char*>(&SmpQ[1].open) -
                                  reinterpret_cast<const char*>(&SmpQ[1].finished))},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(c.at) % 64, 0u) << c.what;
        EXPECT_EQ(c.size % 64, 0u) << c.what;
    }
    // A thread's count of variations taken is written at every node: another
    // thread's count must be on another line.
    const auto line = [](const void* p) { return reinterpret_cast<std::uintptr_t>(p) / 64; };
    variation* v = variation_calloc(1);
    EXPECT_EQ(variation_level(1), 1u);
    EXPECT_EQ(variation_level(0), 0u);
    variation_free(1, v);
    EXPECT_NE(line(&var_pool[0].level), line(&var_pool[1].level));
    EXPECT_NE(line(&var_pool[0].level), line(&var_pool[1].line[0]));
}

// Positions with one move far better than any other: a mate in one for
// either side, a won queen, a fork, a promotion that cannot be stopped. The
// move at a fixed depth must not depend on the number of cores.
TEST_F(Parallel, ClearlyBestMovesAgreeWithOneCore) {
    struct Case { const char* fen; const char* best; } cases[] = {
        {"6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1", "d1d8"},                                   // back-rank mate
        {"3r2k1/8/8/8/8/8/5PPP/6K1 b - - 0 1", "d8d1"},                                      // the same for Black
        {"r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - 4 4", "h5f7"},     // mate on f7
        {"3qk3/8/8/8/8/8/3R4/3RK3 w - - 0 1", "d2d8"},                                       // rook takes queen
        {"r3k2r/ppp2ppp/2n5/3q4/8/2N5/PPP2PPP/R3K2R w KQkq - 0 1", "c3d5"},                  // only the knight takes it
        {"r3k3/8/8/1N6/8/8/5PPP/6K1 w - - 0 1", "b5c7"},                                     // fork of king and rook
        {"8/4P1k1/8/8/8/8/6K1/8 w - - 0 1", "e7e8q"},                                        // the king is too far
    };
    smp_figures_clear();
    for (const Case& c : cases) {
        for (i32 cores : {1, 2, 8, 16}) {
            set(c.fen);
            test::search_tables_fresh();
            Previous_position = 0;
            char text[MOVE_TEXT_SIZE] = "none";
            const u32 m = search(cores, 8);
            if (m) move_strcoor(text, m);
            EXPECT_STREQ(text, c.best) << c.fen << " with " << cores << " cores";
        }
    }
    // The searches with more than one core did split.
    const smp_figures f = smp_figures_get();
    EXPECT_GT(f.splits, 0u);
    EXPECT_GT(f.moves_searched, 0u);
    EXPECT_GE(f.moves_listed, f.moves_searched);
}

// A middlegame searched on four cores: splits end by a helper's fail-high,
// and the move that failed high reaches the node that split (a split raising
// alpha cuts it off). The answer is a legal move.
TEST_F(Parallel, HelpersFailHighAndTheNodeThatSplitTakesIt) {
    set("r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10");
    smp_figures_clear();
    id_result four{};
    u32 m = 0;
    for (int run = 0; run < 3 && smp_figures_get().fail_highs == 0; ++run) {
        test::search_tables_fresh();
        Previous_position = 0;
        m = search(4, 9, &four);
    }
    const smp_figures f = smp_figures_get();
    EXPECT_GT(f.splits, 0u);
    EXPECT_GT(f.fail_highs, 0u);
    EXPECT_LE(f.fail_highs, f.splits);
    ASSERT_NE(m, 0u);
    EXPECT_TRUE(makemove_verify(&r.pos, m));
    unmakemove(&r.pos, m);
}

}  // namespace
}  // namespace dravona
