// The search's signature: the node total of the benchmark positions searched
// to a small fixed depth, each in a fresh process. Any change to the search,
// the move ordering or the evaluation changes it; update the figure only
// together with such a change.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bench_positions.h"
#include "ostrevan_session.h"

namespace {

using namespace ostrevan_test;

constexpr int kDepth = 6;
constexpr unsigned long long kSignature = 95646;

TEST(SearchSignature, NodeTotalAtFixedDepth) {
    unsigned long long total = 0;
    for (int i = 0; i < ostrevan_bench::COUNT; ++i) {
        auto e = start_engine();
        e->send(std::string("position fen ") + ostrevan_bench::POSITIONS[i]);
        e->send("go depth " + std::to_string(kDepth));
        const answer a = wait_answer(*e);
        ASSERT_TRUE(a.arrived) << ostrevan_bench::POSITIONS[i];
        ASSERT_FALSE(a.lines.empty());
        const auto nodes = value_after(a.lines.back(), "nodes");
        ASSERT_TRUE(nodes) << a.lines.back();
        total += std::stoull(*nodes);
        e->send("quit");
        ASSERT_TRUE(e->waitExit(kWait));
        EXPECT_EQ(e->sanitizerReport(), "");
    }
    EXPECT_EQ(total, kSignature);
}

}  // namespace
