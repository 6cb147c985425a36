// The move pool and its phase loaders: every mode that hands out all moves
// hands out each exactly once; the phases come in the order the modes define.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "search/move_pool.h"
#include "search/sortkeys.h"
#include "board_check.h"
#include "search/history.h"
#include "search/table_memory.h"

namespace dravona {
namespace {

using test::load;
using test::Record;

constexpr u32 W = WHITE_BIT;
constexpr u32 B = BLACK_BIT;

struct Pool : ::testing::Test {
    static void SetUpTestSuite() {
        histheur_table_init();
        if (!NC_tab) NC_init();
    }
    static void TearDownTestSuite() { NC_tab_done(); }
    void SetUp() override {
        killer_table_clear_all();
        histheur_table_clear();
    }
    Record r;
};

// Every move a pool hands out, in order, with the phase it came from.
struct Pick {
    u32 move;
    i32 phase;
};
std::vector<Pick> drain(position_record* pos, i32 mode, i32 plies, i32 ply, i32* final_mode = nullptr) {
    move_pool pool;
    pool_init(&pool, pos, mode, plies, ply);
    std::vector<Pick> out;
    u32 m = 0;
    while (pool_pick(&m, &pool, pos, ply)) out.push_back({m, pool.phase});
    EXPECT_EQ(m, 0u);
    EXPECT_EQ(pool_pick(&m, &pool, pos, ply), 0);   // used up stays used up
    if (final_mode) *final_mode = pool.mode;
    pool_done(&pool, pos);
    EXPECT_EQ(pool.magic, 0u);
    EXPECT_EQ(pos->move_stack->lists, 0u);
    return out;
}

std::vector<u32> moves_of(const std::vector<Pick>& picks) {
    std::vector<u32> v;
    for (const Pick& p : picks) v.push_back(p.move);
    return v;
}

std::vector<u32> sorted(std::vector<u32> v) {
    std::sort(v.begin(), v.end());
    return v;
}

std::vector<u32> pseudo_legal(position_record* pos) {
    u32 moves[GEN_MOVES_MAX];
    return sorted(std::vector<u32>(moves, generate_plain(moves, pos)));
}

// Killers for a ply: random moves of the position (legal or not) or of the
// other side, so that the pool meets killers it must refuse as well.
void random_killers(position_record* pos, i32 ply, std::mt19937& rng) {
    if (ply >= static_cast<i32>(KILLER_PLIES)) return;
    const std::vector<u32> all = pseudo_legal(pos);
    killer_entry& k = kt[pos->thread_id].entry[ply];
    auto pick = [&]() -> u32 {
        const u32 x = rng() % 8;
        if (x == 0 || all.empty()) return make_move(rng() % 64, rng() % 64, MV_NORMAL, (rng() & 1) ? W : B, 1 + rng() % 6);
        return all[rng() % all.size()];
    };
    k.move1 = pick();
    k.move2 = (rng() % 4) ? pick() : 0;
}

u64 pool_perft(position_record* pos, int depth, i32 mode, i32 ply, std::mt19937& rng, bool killers) {
    if (killers) random_killers(pos, ply, rng);
    move_pool pool;
    pool_init(&pool, pos, mode, depth - 1, ply);
    std::set<u32> seen;
    u64 n = 0;
    u32 m = 0;
    while (pool_pick(&m, &pool, pos, ply)) {
        EXPECT_TRUE(seen.insert(m).second) << "handed out twice";
        if (!makemovepseudo_verify(pos, m)) continue;
        n += depth > 1 ? pool_perft(pos, depth - 1, mode, ply + 1, rng, killers) : 1;
        lazy_unmakemove(pos, m);
    }
    pool_done(&pool, pos);
    return n;
}

struct EpdLine {
    std::string fen;
    std::vector<u64> counts;   // counts[d - 1]
};

std::vector<EpdLine> read_perft_file() {
    std::ifstream f(std::string(DRAVONA_DATA_DIR) + "/perft.epd");
    std::vector<EpdLine> out;
    std::string line;
    while (std::getline(f, line)) {
        if (line.empty() || line[0] == '#') continue;
        EpdLine e;
        std::stringstream ss(line);
        std::string part;
        std::getline(ss, e.fen, ';');
        while (std::getline(ss, part, ';')) {
            std::stringstream ps(part);
            std::string tag;
            u64 n;
            ps >> tag >> n;
            e.counts.push_back(n);
        }
        out.push_back(e);
    }
    return out;
}

// Depth 3 of every reference position in the plain, regular (with killers)
// and PV-node modes; check, KRK and KBNK pools are chosen along the way.
TEST_F(Pool, PerftMatchesTheReferenceInEveryFullMode) {
    const std::vector<EpdLine> lines = read_perft_file();
    ASSERT_GE(lines.size(), 4u);
    std::mt19937 rng(7);
    for (const EpdLine& e : lines) {
        ASSERT_TRUE(load(&r.pos, e.fen + " 0 1")) << e.fen;
        const int depth = static_cast<int>(std::min<std::size_t>(3, e.counts.size()));
        for (i32 mode : {PICK_PLAIN, PICK_REGULAR, PICK_PVNODES}) {
            EXPECT_EQ(pool_perft(&r.pos, depth, mode, 0, rng, mode == PICK_REGULAR), e.counts[depth - 1])
                << e.fen << " mode " << mode;
        }
    }
}

// Along random games, every full mode hands out exactly the pseudo-legal moves.
TEST_F(Pool, RandomGamesHandOutEveryMoveOnce) {
    std::mt19937 rng(11);
    for (int game = 0; game < 30; ++game) {
        ASSERT_TRUE(load(&r.pos, test::START_FEN));
        for (int ply = 0; ply < 120; ++ply) {
            const std::vector<u32> all = pseudo_legal(&r.pos);
            for (i32 mode : {PICK_PLAIN, PICK_REGULAR, PICK_PVNODES, 18, -1}) {
                i32 ply_used = static_cast<i32>(rng() % 64);
                random_killers(&r.pos, ply_used, rng);
                std::vector<u32> got = moves_of(drain(&r.pos, mode, static_cast<i32>(rng() % 3), ply_used));
                std::vector<u32> s = sorted(got);
                ASSERT_TRUE(std::adjacent_find(s.begin(), s.end()) == s.end()) << "duplicate, mode " << mode;
                ASSERT_EQ(s, all) << "mode " << mode;
            }
            const std::vector<u32> legal = test::legal_moves(&r.pos);
            if (legal.empty() || !position_can_make(&r.pos) || current_undo(r.pos).rev_count >= 100) break;
            makemove_full(&r.pos, legal[rng() % legal.size()]);
            position_hist_flatten(&r.pos);
        }
    }
}

TEST_F(Pool, TiesGoToTheLowestPlacedEntryUnlessTheLastHoldsTheTop) {
    struct Case { std::vector<u32> keys; std::vector<u32> order; } cases[] = {
        {{5, 7, 7, 3}, {1, 2, 0, 3}},   // by key: 7 (first), 7 (second), 5, 3
        {{7, 5, 7}, {2, 0, 1}},         // the last 7 first
        {{}, {}},
    };
    for (const Case& c : cases) {
        move_stack& ms = *r.pos.move_stack;
        move_stack_setup(&ms);
        move_pool pool{};
        move_entry* e = reserve_mvmem(&ms, static_cast<i64>(c.keys.size()));
        for (std::size_t i = 0; i < c.keys.size(); ++i) e[i] = {static_cast<u32>(100 + i), c.keys[i]};
        pool.list_start = e;
        pool.list_end = e + c.keys.size();
        pool.left = static_cast<i64>(c.keys.size());
        pool.phases = 1;
        pool.list_open = 1;
        pool.magic = POOL_MAGIC;
        std::vector<u32> got;
        u32 m;
        while (pool_pick(&m, &pool, &r.pos, -1)) got.push_back(m - 100);
        EXPECT_EQ(got, c.order);
        pool_done(&pool, &r.pos);
    }
}

TEST_F(Pool, RegularNodePhases) {
    // White: Rxd5 takes a pawn the e6 pawn defends (a bad capture), exd5 is
    // good; both castlings are open.
    ASSERT_TRUE(load(&r.pos, "r3k3/8/4p3/3p4/4P3/3R4/8/R3K2R w KQq - 0 1"));
    const u32 bad = make_move(D3, D5, MV_NORMAL, W, ROOK, 0, PAWN);
    const u32 good = make_move(E4, D5, MV_NORMAL, W, PAWN, 0, PAWN);
    const u32 killer = make_move(H1, H5, MV_NORMAL, W, ROOK);
    const u32 killer_taken = make_move(A1, A8, MV_NORMAL, W, ROOK, 0, ROOK);   // listed first as a capture
    kt[0].entry[4].move1 = killer;
    kt[0].entry[4].move2 = killer_taken;
    const std::vector<Pick> p = drain(&r.pos, PICK_REGULAR, 3, 4);
    ASSERT_GE(p.size(), 6u);
    // Phase 0: the good captures (a8 rook before the d5 pawn), no bad one.
    EXPECT_EQ(p[0].move, killer_taken);
    EXPECT_EQ(p[0].phase, 0);
    EXPECT_EQ(p[1].move, good);
    EXPECT_EQ(p[1].phase, 0);
    // Phase 1: the killer not yet handed out.
    EXPECT_EQ(p[2].move, killer);
    EXPECT_EQ(p[2].phase, 1);
    // Phase 2: queenside castling, kingside castling, then the rest with the bad capture.
    EXPECT_EQ(p[3].move, CASTLE_MOVE_WQ);
    EXPECT_EQ(p[4].move, CASTLE_MOVE_WK);
    EXPECT_EQ(p[3].phase, 2);
    const std::vector<u32> all = moves_of(p);
    EXPECT_EQ(std::count(all.begin(), all.end(), killer), 1);
    EXPECT_EQ(std::count(all.begin(), all.end(), killer_taken), 1);
    auto at = std::find(all.begin(), all.end(), bad);
    ASSERT_NE(at, all.end());
    EXPECT_EQ(p[at - all.begin()].phase, 2);
    EXPECT_EQ(sorted(all), pseudo_legal(&r.pos));

    // Less than a ply left: nothing is set aside.
    const std::vector<Pick> q = drain(&r.pos, PICK_REGULAR, 0, 4);
    for (const Pick& x : q)
        if (x.move == bad) {
            EXPECT_EQ(x.phase, 0);
        }

    // At ply 0 the killer phase takes no killer.
    kt[0].entry[0].move1 = killer;
    const std::vector<Pick> z = drain(&r.pos, PICK_REGULAR, 3, 0);
    for (const Pick& x : z) EXPECT_NE(x.phase, 1);
}

TEST_F(Pool, KillersThatDoNotFitArePassedOver) {
    ASSERT_TRUE(load(&r.pos, "4k3/8/8/8/8/2p5/8/R3K3 w - - 0 1"));
    const u32 blocked = make_move(A1, A8, MV_NORMAL, W, ROOK);            // a8 is free but path fine
    const u32 occupied = make_move(A1, C1, MV_NORMAL, W, KNIGHT);       // no knight on a1
    const u32 captures_nothing = make_move(A1, A3, MV_NORMAL, W, ROOK, 0, PAWN);
    kt[0].entry[2].move1 = occupied;
    kt[0].entry[2].move2 = captures_nothing;
    std::vector<Pick> p = drain(&r.pos, PICK_REGULAR, 2, 2);
    for (const Pick& x : p) EXPECT_NE(x.phase, 1);
    kt[0].entry[2].move1 = blocked;
    kt[0].entry[2].move2 = 0;
    p = drain(&r.pos, PICK_REGULAR, 2, 2);
    ASSERT_FALSE(p.empty());
    EXPECT_EQ(p[0].move, blocked);
    EXPECT_EQ(p[0].phase, 1);
}

TEST_F(Pool, NullMoveThreatEscapesWeighFourTimes) {
    ASSERT_TRUE(load(&r.pos, "4k3/8/8/8/8/8/8/1N2K1N1 w - - 0 1"));
    const u32 b1c3 = make_move(B1, C3, MV_NORMAL, W, KNIGHT);
    const u32 g1f3 = make_move(G1, F3, MV_NORMAL, W, KNIGHT);
    histheur_table_addmove(b1c3, 3);   // 9
    histheur_table_addmove(g1f3, 2);   // 4, times four = 16
    r.pos.null_threat[6] = make_move(E8, G1, MV_NORMAL, B, KING);   // the reply lands on g1
    const std::vector<Pick> p = drain(&r.pos, PICK_REGULAR, 2, 5);
    ASSERT_GE(p.size(), 2u);
    EXPECT_EQ(p[0].move, g1f3);
    EXPECT_EQ(p[1].move, b1c3);
    r.pos.null_threat[6] = 0;
}

TEST_F(Pool, QuiescenceClasses) {
    // White to move: pawn b7 can take a8 (rook) with promotion or push to b8;
    // the queen can take the d5 queen, the knight can take e5 (pawn) and the
    // h6 rook can give check on h8.
    ASSERT_TRUE(load(&r.pos, "r5k1/1P6/7R/3q4/4p3/2N5/3Q4/4K3 w - - 0 1"));
    auto moves = [&](i32 mode, i32 phase) {
        std::vector<u32> v;
        for (const Pick& p : drain(&r.pos, mode, 0, 3))
            if (p.phase == phase) v.push_back(p.move);
        return sorted(v);
    };
    const u32 d2d5 = make_move(D2, D5, MV_NORMAL, W, QUEEN, 0, QUEEN);
    const u32 c3d5 = make_move(C3, D5, MV_NORMAL, W, KNIGHT, 0, QUEEN);
    const u32 c3e4 = make_move(C3, E4, MV_NORMAL, W, KNIGHT, 0, PAWN);
    const u32 h6h8 = make_move(H6, H8, MV_NORMAL, W, ROOK);
    std::vector<u32> x;
    for (u32 p : {QUEEN, ROOK, KNIGHT, BISHOP}) x.push_back(make_move(B7, A8, MV_PROMO, W, PAWN, p, ROOK));
    std::vector<u32> push;
    for (u32 p : {QUEEN, ROOK, KNIGHT, BISHOP}) push.push_back(make_move(B7, B8, MV_PROMO, W, PAWN, p, 0));
    EXPECT_EQ(moves(7, 0), sorted(x));
    std::vector<u32> q = x;
    q.insert(q.end(), push.begin(), push.end());
    q.push_back(d2d5);
    q.push_back(c3d5);
    EXPECT_EQ(moves(8, 0), sorted(q));
    const std::vector<u32> all = moves(11, 0);
    EXPECT_NE(std::find(all.begin(), all.end(), c3e4), all.end());
    EXPECT_EQ(moves(9, 0), moves(8, 0));   // no rook to take but a8's, which only the pawn reaches
    // With checks: mode 12 adds every checking piece move, captures included;
    // mode 16 only checks that capture nothing.
    const std::vector<u32> c12 = moves(12, 1);
    EXPECT_NE(std::find(c12.begin(), c12.end(), h6h8), c12.end());
    const std::vector<u32> c16 = moves(16, 1);
    EXPECT_NE(std::find(c16.begin(), c16.end(), h6h8), c16.end());
    for (u32 m : c16) EXPECT_EQ(mv_captured(m), 0u);
    for (u32 m : moves(4, 1)) EXPECT_EQ(mv_captured(m), 0u);
    // A position without captures still opens (and drops) its list.
    ASSERT_TRUE(load(&r.pos, "4k3/8/8/8/8/8/8/4K3 w - - 0 1"));
    EXPECT_TRUE(drain(&r.pos, 11, 0, 3).empty());
}

TEST_F(Pool, InCheckEveryModeGetsEvasions) {
    ASSERT_TRUE(load(&r.pos, "4k3/8/8/8/8/8/4r3/R3K3 w - - 0 1"));
    for (i32 mode : {PICK_PLAIN, PICK_REGULAR, 7, 16}) {
        i32 final_mode = -1;
        const std::vector<u32> got = sorted(moves_of(drain(&r.pos, mode, 2, 1, &final_mode)));
        EXPECT_EQ(final_mode, PICK_EVASION);
        EXPECT_EQ(got, pseudo_legal(&r.pos));
    }
}

TEST_F(Pool, KingAndRookAgainstKing) {
    // The strong side's order: rook to the square next to the lone king toward
    // the centre, then onto the cutting line, approaching king moves ...
    ASSERT_TRUE(load(&r.pos, "8/8/8/8/8/1k6/8/5RK1 w - - 0 1"));
    i32 mode = -1;
    const std::vector<Pick> p = drain(&r.pos, PICK_REGULAR, 3, 1, &mode);
    EXPECT_EQ(mode, PICK_KRK);
    ASSERT_FALSE(p.empty());
    EXPECT_EQ(get_sortcode_KRK(&r.pos, p[0].move), 300u);   // no rook move reaches c4 itself
    EXPECT_EQ(get_sortcode_KRK(&r.pos, make_move(F1, C1, MV_NORMAL, W, ROOK)), 300u);
    EXPECT_EQ(get_sortcode_KRK(&r.pos, make_move(F1, F4, MV_NORMAL, W, ROOK)), 300u);
    EXPECT_EQ(get_sortcode_KRK(&r.pos, make_move(F1, F2, MV_NORMAL, W, ROOK)), 99u);
    EXPECT_EQ(get_sortcode_KRK(&r.pos, make_move(G1, G2, MV_NORMAL, W, KING)), 101u);
    EXPECT_EQ(get_sortcode_KRK(&r.pos, make_move(G1, H1, MV_NORMAL, W, KING)), 98u);
    EXPECT_EQ(sorted(moves_of(p)), pseudo_legal(&r.pos));
    // The lone king to move: capture keys, the rook capture first.
    ASSERT_TRUE(load(&r.pos, "8/8/8/8/8/5R2/6k1/K7 b - - 0 1"));
    const std::vector<Pick> q = drain(&r.pos, PICK_PLAIN, 0, 0, &mode);
    EXPECT_EQ(mode, PICK_KRK);
    ASSERT_FALSE(q.empty());
    EXPECT_EQ(q[0].move, make_move(G2, F3, MV_NORMAL, B, KING, 0, ROOK));
}

TEST_F(Pool, KingBishopKnightAgainstKing) {
    // Lone king in the corner: every legal move is nice; elsewhere the plain
    // mode still gives every move while the search modes keep the nice ones.
    ASSERT_TRUE(load(&r.pos, "k7/8/1K6/8/8/8/8/2B1N3 w - - 0 1"));
    i32 mode = -1;
    EXPECT_EQ(sorted(moves_of(drain(&r.pos, PICK_REGULAR, 3, 1, &mode))), sorted(test::legal_moves(&r.pos)));
    EXPECT_EQ(mode, PICK_KBNK);
    ASSERT_TRUE(load(&r.pos, "8/8/3k4/8/8/8/8/2B1NK2 w - - 0 1"));
    EXPECT_EQ(sorted(moves_of(drain(&r.pos, PICK_PLAIN, 0, 0, &mode))), pseudo_legal(&r.pos));
    EXPECT_EQ(mode, PICK_PLAIN);
    const std::vector<u32> nice = moves_of(drain(&r.pos, 9, 0, 1, &mode));
    EXPECT_EQ(mode, PICK_KBNK);
    EXPECT_LT(nice.size(), test::legal_moves(&r.pos).size());
    for (u32 m : nice) EXPECT_TRUE(KBNK_nicemove(&r.pos, m));
    // The lone king to move keeps every legal move.
    ASSERT_TRUE(load(&r.pos, "8/8/3k4/8/8/8/8/2B1NK2 b - - 0 1"));
    EXPECT_EQ(sorted(moves_of(drain(&r.pos, PICK_REGULAR, 1, 1))), sorted(test::legal_moves(&r.pos)));
}

TEST_F(Pool, NodeCounterTableHitsOnlyAZeroProbeWord) {
    u64 v = 99;
    const u32 move = make_move(E2, E4, MV_NORMAL, W, PAWN);
    const u32 zero_key = rndorg[RNDORG_SIZE - 128 + E2] ^ rndorg[RNDORG_SIZE - 64 + E4];
    EXPECT_EQ(NC_retrieve(zero_key, move, &v), 1);
    EXPECT_EQ(v, 0u);
    EXPECT_EQ(NC_retrieve(zero_key ^ 1, move, &v), 0);
}

TEST_F(Pool, FullMoveStackGivesAnEmptyPoolAndLeavesOuterListsAlone) {
    ASSERT_TRUE(load(&r.pos, test::START_FEN));
    move_stack& ms = *r.pos.move_stack;
    for (u32 i = 0; i < MVSTACK_LISTS; ++i) ASSERT_NE(reserve_mvmem(&ms, 1), nullptr);
    move_pool pool;
    EXPECT_EQ(pool_init(&pool, &r.pos, PICK_REGULAR, 3, 1), 0);
    u32 m;
    while (pool_pick(&m, &pool, &r.pos, 1)) {}
    EXPECT_EQ(pool.overflow, 1u);
    pool_done(&pool, &r.pos);
    EXPECT_EQ(ms.lists, MVSTACK_LISTS);
    move_stack_setup(&ms);
    ASSERT_NE(reserve_mvmem(&ms, MVSTACK_ENTRIES - 5), nullptr);
    EXPECT_EQ(pool_init(&pool, &r.pos, PICK_PLAIN, 0, 0), 0);
    pool_done(&pool, &r.pos);
    EXPECT_EQ(ms.lists, 1u);
    move_stack_setup(&ms);
}

}  // namespace
}  // namespace dravona
