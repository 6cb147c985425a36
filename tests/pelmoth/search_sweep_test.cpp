// Searches over many positions, including hostile ones: the best move is
// always one of the legal moves and the root position is left as it was.
#include <fstream>
#include <random>
#include <string>

#include "search/search.h"
#include "search_test_util.h"
#include "board/setup.h"

namespace pelmoth_test {
namespace {

constexpr int MATE = 32767;

// Searches `fen` to `plies` and checks the result against the legal moves.
void check_search(RootContext& ctx, const std::string& fen, int plies) {
    auto pos = board(fen.c_str());
    const std::vector<Move> legal = legal_moves(*pos);
    const FixedSearchResult r = search_fixed_depth(ctx, *pos, plies);
    if (legal.empty()) {
        EXPECT_EQ(r.best, 0u) << fen;
    } else {
        EXPECT_NE(std::find(legal.begin(), legal.end(), r.best), legal.end()) << fen;
        EXPECT_LE(std::abs(r.score), MATE) << fen;
        // The ponder move, when there is one, is a legal reply to the best move.
        if (r.ponder) {
            PositionState st;
            do_move(*pos, r.best, st);
            update_check_info(*pos);
            const std::vector<Move> replies = legal_moves(*pos);
            EXPECT_NE(std::find(replies.begin(), replies.end(), r.ponder), replies.end()) << fen;
            undo_move(*pos, r.best);
        }
    }
    EXPECT_EQ(fen_of(ctx.position), fen_of(*pos)) << "root changed by the search: " << fen;
    EXPECT_EQ(ctx.position.state->key, pos->state->key) << fen;
}

std::vector<std::string> perft_positions() {
    std::ifstream in(std::string(PROJECT_DATA_DIR) + "/perft.epd");
    std::vector<std::string> fens;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        fens.push_back(line.substr(0, line.find(';')));
        while (!fens.back().empty() && fens.back().back() == ' ') fens.back().pop_back();
    }
    return fens;
}

TEST(SearchSweep, PerftPositionsAndRandomWalks) {
    auto ctx = search_context();
    const std::vector<std::string> fens = perft_positions();
    ASSERT_GE(fens.size(), 5u);
    u64 seed = 0x9E3779B97F4A7C15ULL;
    for (const std::string& fen : fens) {
        check_search(*ctx, fen, 7);
        // Positions further into a game, by random legal moves.
        for (int walk = 0; walk < 6; ++walk) {
            auto pos = board(fen.c_str());
            std::deque<PositionState> states;
            for (int i = 0; i < 8 + 5 * walk && random_step(*pos, states, seed);) ++i;
            const std::string deeper = fen_of(*pos);
            check_search(*ctx, deeper, 5);
        }
    }
}

TEST(SearchSweep, HostilePositions) {
    const char* fens[] = {
        // Many queens: long move lists on both sides.
        "7k/QQQ5/QQ6/8/8/qq6/qqq5/7K w - - 0 1",
        "7k/QQQ5/QQ6/8/8/qq6/qqq5/7K b - - 0 1",
        "k7/8/8/3qq3/3QQ3/8/8/7K w - - 0 1",
        "3k4/8/8/8/8/8/8/QQQQKQQQ b - - 0 1",
        // The fifty-move counter at 99: the next quiet move draws.
        "8/8/4k3/8/8/3K4/8/R7 w - - 99 80",
        "8/8/4k3/8/8/3K4/8/R7 b - - 99 80",
        // Long forced check sequences: perpetual and near-perpetual checks.
        "6k1/6p1/6Kp/8/8/8/8/q7 b - - 0 1",
        "7k/6pp/8/8/8/8/1q4PP/1Q4RK b - - 0 1",
        "4k3/8/8/8/8/8/2q5/K7 b - - 0 1",
        "1k6/8/8/8/8/8/qq6/7K b - - 0 1",
        // Promotions near both kings, and checks everywhere.
        "4k3/P1P3P1/8/8/8/8/1p3p1p/3K4 w - - 0 1",
        "r3k2r/1P4P1/8/8/8/8/1p4p1/R3K2R w KQkq - 0 1",
        // Lone kings, and a bare king against pieces.
        "8/8/8/4k3/8/8/8/4K3 w - - 0 1",
        "8/8/4k3/8/8/2BN4/8/4K3 w - - 0 1",
    };
    auto ctx = search_context();
    for (const char* fen : fens) {
        auto pos = board(fen);
        check_search(*ctx, fen_of(*pos), 7);
    }
}

// Table and killer words from other positions (or torn by other threads) are
// only hints: each is checked before use.
TEST(SearchSweep, ForeignHashMovesAndKillers) {
    auto ctx = search_context();
    const char* fens[] = {
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
        "4k3/8/8/8/8/8/2q5/K7 b - - 0 1",
    };
    std::mt19937 rng(12345);
    for (const char* fen : fens) {
        auto pos = board(fen);
        prepare_fixed_search(*ctx, *pos, 6);
        // Every entry of the table claims the root's check word with a random
        // move and bounds; every killer slot holds a random word.
        const u32 high = static_cast<u32>(ctx->position.state->key >> 32);
        for (u32 i = 0; i <= tt_entry_mask + 3; ++i) {
            TtEntry& e = tt_table[i];
            e.check = (i & 1) ? high : static_cast<u32>(rng());
            e.move = static_cast<Move>(rng());
            e.lower = static_cast<std::int16_t>(rng());
            e.upper = static_cast<std::int16_t>(rng());
            e.lowerDepth = static_cast<u8>(rng() % 3);
            e.upperDepth = static_cast<u8>(rng() % 3);
            e.flags = static_cast<u8>(rng() & 31);
        }
        for (SearchStackEntry& s : ctx->stack) {
            s.killers[0] = static_cast<Move>(rng());
            s.killers[1] = static_cast<Move>(rng());
            s.mate_killer = static_cast<Move>(rng());
        }
        const std::string before = fen_of(ctx->position);
        for (int d = 2; d <= 8; d += 2) {
            search_pv(*ctx, ctx->root_entry(), d, -MATE, MATE);
            search_cut_node(*ctx, ctx->root_entry(), d + 8, 0, true);
            search_all_node(*ctx, ctx->root_entry(), d + 8, 0, true, 0);
        }
        EXPECT_EQ(fen_of(ctx->position), before);
    }
}

}  // namespace
}  // namespace pelmoth_test
