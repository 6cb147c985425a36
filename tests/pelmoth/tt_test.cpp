// Transposition and PV tables: sizing, replacement, mate scores, fill and PV
// extraction.
#include <deque>
#include <set>
#include <string>
#include <vector>

#include "pelmoth_test_util.h"
#include "search/pv_line.h"
#include "search/tt.h"

namespace pelmoth_test {
namespace {

std::string resize_output(long mb) {
    std::fflush(stdout);
    testing::internal::CaptureStdout();
    tt_resize(mb);
    return testing::internal::GetCapturedStdout();
}

TEST(Tt, SizingAndItsMessage) {
    init_tables();
    EXPECT_EQ(tt_bucket_count(5), 8u * 16384);
    EXPECT_EQ(tt_bucket_count(2000), 1024u * 16384);
    EXPECT_EQ(tt_bucket_count(100), 64u * 16384);
    EXPECT_EQ(tt_bucket_count(-5), 8u * 16384);
    tt_free();
    EXPECT_EQ(resize_output(64), "Hash table:   4194304 entries of 16 bytes =   64 MB total\n");
    tt_store_lower(12345, 777, 5, 100, 0, 0);
    EXPECT_EQ(resize_output(100), "");  // the same size: nothing happens
    EXPECT_EQ(tt_bucket(12345)->check, 777u);
    EXPECT_EQ(resize_output(5), "Hash table:    524288 entries of 16 bytes =    8 MB total\n");
    EXPECT_EQ(tt_size_mb(), 8u);
}

TEST(Tt, MateScoresAreRelativeToTheNode) {
    init_tables();
    tt_resize(8);
    tt_clear();
    const int s = 32767 - 9;
    tt_store_lower(4, 99, 3, s, 5, 0);
    const TtEntry* e = tt_bucket(4);
    EXPECT_EQ(e->lower, s + 5);
    EXPECT_EQ(tt_score_from_table(e->lower, 3), s + 2);
    EXPECT_EQ(tt_score_to_table(-s, 5), -s - 5);
    EXPECT_EQ(tt_score_to_table(500, 5), 500);
}

TEST(Tt, ReplacementAndExactEntries) {
    init_tables();
    tt_resize(8);
    tt_clear();
    tt_new_search();
    // Four keys of one bucket at depths 5, 3, 3, 7: the next key takes the
    // shallowest, the first of equal ones.
    const int depths[4] = {5, 3, 3, 7};
    for (u32 i = 0; i < 4; ++i) tt_store_upper(8, 100 + i, depths[i], 0, 0);
    tt_store_upper(8, 200, 4, 0, 0);
    const TtEntry* b = tt_bucket(8);
    EXPECT_EQ(b[1].check, 200u);
    EXPECT_EQ(b[2].check, 102u);
    // An exact entry is not updated in place by a bound store.
    store_pv_entry(8, 100, 6, 50, 0, 0x1234);
    EXPECT_EQ(b[0].flags, TT_EXACT);
    tt_store_lower(8, 100, 9, 70, 0, 0x55);
    EXPECT_EQ(b[0].flags, TT_EXACT);
    EXPECT_EQ(b[0].lower, 50);
    EXPECT_EQ(pv_probe_move(u64{100} << 32 | 8), 0x1234u);
    // Cut-node upper bounds update entries marked by the cut search only.
    tt_store_upper_cut(8, 200, 6, 5, 0);
    EXPECT_EQ(b[1].flags, TT_UPPER | TT_UPPER_CUT);
    tt_store_upper(8, 200, 6, 5, 0);
    EXPECT_EQ(b[1].flags, TT_UPPER);
}

// With no entry to update in place the store takes the entry of the previous
// search first, then older searches (the older the later), and entries of the
// current search last, each time the shallowest of its age.
TEST(Tt, ReplacementByAge) {
    init_tables();
    tt_resize(8);
    tt_clear();
    const TtEntry* b = tt_bucket(8);
    tt_new_search();  // search 1 fills the bucket: A 5, B 3, C 7, D 9
    const int depths[4] = {5, 3, 7, 9};
    for (u32 i = 0; i < 4; ++i) tt_store_upper(8, 100 + i, depths[i], 0, 0);
    for (u32 i = 0; i < 4; ++i) ASSERT_EQ(b[i].check, 100 + i);
    tt_new_search();  // search 2: the shallowest of search 1 goes (B)
    tt_store_upper(8, 200, 1, 0, 0);
    EXPECT_EQ(b[1].check, 200u);
    tt_new_search();  // search 3: the entry of search 2 goes before the older ones
    tt_store_upper(8, 300, 1, 0, 0);
    EXPECT_EQ(b[1].check, 300u);
    tt_store_upper(8, 301, 2, 0, 0);  // then search 1's, shallowest first: A, C, D
    EXPECT_EQ(b[0].check, 301u);
    tt_store_upper(8, 302, 20, 0, 0);
    EXPECT_EQ(b[2].check, 302u);
    tt_store_upper(8, 303, 20, 0, 0);
    EXPECT_EQ(b[3].check, 303u);
    // All four of this search: the shallowest (300, depth 1) goes.
    tt_store_upper(8, 304, 9, 0, 0);
    EXPECT_EQ(b[1].check, 304u);
}

TEST(Tt, FillEstimate) {
    init_tables();
    tt_resize(8);
    tt_clear();
    EXPECT_EQ(tt_hashfull(), 1000);
    tt_new_search();
    EXPECT_EQ(tt_hashfull(), 0);
}

TEST(PvLine, StopsAtARepetitionAndAt120Moves) {
    init_tables();
    tt_resize(8);
    tt_clear();
    auto pos = board(START_FEN);
    const char* line[] = {"g1f3", "g8f6", "f3g1", "f6g8"};
    std::deque<PositionState> states;
    std::vector<Move> moves;
    for (const char* t : line) {
        const Move m = find_move(*pos, t);
        moves.push_back(m);
        store_pv_entry(static_cast<u32>(pos->state->key), static_cast<u32>(pos->state->key >> 32), 2, 0, 0, m);
        states.emplace_back();
        do_move(*pos, m, states.back());
        update_check_info(*pos);
    }
    auto root = board(START_FEN);
    Move out[MAX_PV_MOVES + 1];
    extract_pv(*root, out, moves[0], false);
    EXPECT_EQ(out[0], moves[0]);
    EXPECT_EQ(out[2], moves[2]);
    EXPECT_EQ(out[3], 0u);
    EXPECT_EQ(root->state->key, 0xC7186AAEA371F00CULL);

    // A stored line of 200 moves through new positions comes back as 120.
    tt_clear();
    auto walk = board(START_FEN);
    std::deque<PositionState> more;
    std::set<u64> keys{walk->state->key};
    Move first = 0;
    u64 seed = 5;
    for (int i = 0; i < 200; ++i) {
        Move chosen = 0;
        for (Move m : legal_moves(*walk)) {
            seed ^= seed << 13, seed ^= seed >> 7, seed ^= seed << 17;
            PositionState probe;
            do_move(*walk, m, probe);
            const bool fresh = !keys.count(walk->state->key);
            undo_move(*walk, m);
            if (fresh && (!chosen || seed % 3 == 0)) chosen = m;
        }
        ASSERT_NE(chosen, 0u);
        if (!first) first = chosen;
        store_pv_entry(static_cast<u32>(walk->state->key), static_cast<u32>(walk->state->key >> 32), 2, 0, 0, chosen);
        more.emplace_back();
        do_move(*walk, chosen, more.back());
        update_check_info(*walk);
        keys.insert(walk->state->key);
    }
    auto start = board(START_FEN);
    extract_pv(*start, out, first, false);
    int n = 0;
    while (out[n]) ++n;
    EXPECT_EQ(n, 120);
    EXPECT_EQ(fen_of(*start), fen_of(*board(START_FEN)));
    extract_pv(*start, out, 0, false);
    EXPECT_EQ(out[0], 0u);
}

}  // namespace
}  // namespace pelmoth_test
