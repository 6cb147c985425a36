// How a worker's score is merged at a shared node: a new best, a new alpha at
// PV nodes, and the cut-off at beta that the stop test then finds.
#include "search/split.h"

#include <gtest/gtest.h>

#include "search/search_control.h"

namespace pelmoth_test {
namespace {

using namespace pelmoth;

TEST(SplitMerge, ScoresRaiseBestAlphaOrCutOff) {
    struct Case {
        bool pv;
        int best, alpha, score;  // beta is 100
        Offer offer;
        int bestAfter, alphaAfter;
        bool moveTaken, cutoff;
    };
    // Beta is 100 throughout. At non-PV nodes a score above best only raises best, and a score of
    // beta or more cuts off and takes the move. At PV nodes a score between best and alpha raises
    // best without taking the move. A score above alpha raises alpha and takes the move. A cut-off
    // leaves alpha unchanged.
    const Case cases[] = {
        {false, 50, 0, 40, Offer::none, 50, 0, false, false},
        {false, 50, 0, 60, Offer::none, 60, 0, false, false},
        {false, 50, 0, 100, Offer::cutoff, 100, 0, true, true},
        {true, 30, 50, 20, Offer::none, 30, 50, false, false},
        {true, 30, 50, 40, Offer::none, 40, 50, false, false},
        {true, 30, 50, 70, Offer::raised, 70, 70, true, false},
        {true, 30, 50, 120, Offer::cutoff, 120, 50, true, true},
    };
    // thread_records is shared, so the merging worker's stop flag is cleared here; a set flag
    // makes offer_score refuse every score, as the next test shows.
    SearchContext ctx;
    ctx.record = &thread_records[3];
    ctx.record->stop.store(false);
    for (const Case& c : cases) {
        // Each case gets a fresh split point, and best_move starts at 0 so that moveTaken can tell
        // whether the offer wrote 0x1234.
        SplitPoint sp;
        sp.beta = 100;
        sp.best.store(c.best);
        sp.alpha.store(c.alpha);
        sp.best_move = 0;
        EXPECT_EQ(offer_score(sp, ctx, c.score, 0x1234, c.pv), c.offer) << c.pv << " " << c.score;
        EXPECT_EQ(sp.best.load(), c.bestAfter) << c.pv << " " << c.score;
        EXPECT_EQ(sp.alpha.load(), c.alphaAfter) << c.pv << " " << c.score;
        EXPECT_EQ(sp.best_move, c.moveTaken ? 0x1234u : 0u) << c.pv << " " << c.score;
        EXPECT_EQ(sp.cutoff.load(), c.cutoff) << c.pv << " " << c.score;
    }
}

// Even a score of 500, far past beta 100, is refused when the offering worker's own stop flag is
// set: best stays 0 and no cut-off is marked.
TEST(SplitMerge, AStoppingWorkerChangesNothing) {
    SearchContext ctx;
    ctx.record = &thread_records[3];
    ctx.record->stop.store(true);
    SplitPoint sp;
    sp.beta = 100;
    sp.best.store(0);
    EXPECT_EQ(offer_score(sp, ctx, 500, 0x1234, false), Offer::none);
    EXPECT_EQ(sp.best.load(), 0);
    EXPECT_FALSE(sp.cutoff.load());
    // The shared record is reset so later tests do not start with a stopped thread.
    ctx.record->stop.store(false);
}

// A cut-off stops the threads working at the node and below it, not those
// above it.
TEST(SplitMerge, ACutOffStopsEveryThreadBelow) {
    // The parent pointers form the chain top, then middle below it, then bottom below that.
    SplitPoint top, middle, bottom;
    middle.parent.store(&top);
    bottom.parent.store(&middle);
    SplitPoint* at[3] = {&top, &middle, &bottom};
    // Records 4 to 6 each sit at one split point of the chain, with their stop flags cleared.
    for (int i = 0; i < 3; ++i) {
        thread_records[4 + i].stop.store(false);
        thread_records[4 + i].split_point.store(at[i]);
    }
    SearchContext ctx;
    ctx.record = &thread_records[3];
    ctx.record->stop.store(false);
    middle.beta = 100;
    middle.best.store(0);
    // A score of 100 equals beta, so the offer at middle cuts off.
    ASSERT_EQ(offer_score(middle, ctx, 100, 0x1234, false), Offer::cutoff);
    const bool stops[3] = {false, true, true};
    for (int i = 0; i < 3; ++i) {
        SearchContext worker;
        worker.record = &thread_records[4 + i];
        // Both thread_should_stop and the stored stop flag are checked. The test expects the
        // thread at top to go on while those at middle and bottom stop.
        EXPECT_EQ(thread_should_stop(worker), stops[i]) << i;
        EXPECT_EQ(thread_records[4 + i].stop.load(), stops[i]) << i;
        // The flags and split points are cleared so the shared records hold nothing into later
        // tests.
        thread_records[4 + i].stop.store(false);
        thread_records[4 + i].split_point.store(nullptr);
    }
}

}  // namespace
}  // namespace pelmoth_test
