// The evaluation driver, its caches and the piece terms.
#include <cstring>
#include <deque>
#include <vector>

#include "eval/evaluate.h"
#include "board/history.h"
#include "pelmoth_test_util.h"

namespace pelmoth_test {
namespace {

Evaluator& fresh_evaluator() {
    init_tables();
    static Evaluator ev;
    evaluator_alloc_caches(ev);
    evaluator_clear_caches(ev);
    std::memset(static_cast<void*>(ev.materialTable), 0, MATERIAL_TABLE_SIZE * sizeof(MaterialEntry));
    ev.pawnProbes = ev.pawnHits = ev.evaluations = ev.cacheHits = ev.lazyExits = ev.endgameHits = 0;
    return ev;
}

int full(Position& pos) { return evaluate(fresh_evaluator(), pos, -32767, 32767); }

TEST(Evaluate, RuleFiftyScaling) {
    auto early = board("r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 0 1");
    auto late = board("r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 60 1");
    const int v = full(*early);
    EXPECT_EQ(full(*late), v * 54 / 64);
}

TEST(Evaluate, EndgameDecisionSkipsTheCache) {
    Evaluator& ev = fresh_evaluator();
    auto pos = board("8/8/8/8/8/k7/6P1/6K1 w - - 0 1");
    const int v = evaluate(ev, *pos, -32767, 32767);
    EXPECT_EQ(v, 18280 + 8);
    EXPECT_EQ(pos->state->tempo, 0);
    EXPECT_EQ(pos->state->lazyCount, 0);
    EXPECT_EQ(ev.endgameHits, 1u);
    EXPECT_EQ(ev.evaluations, 0u);
    const EvalCacheEntry& e = ev.evalCache[pos->state->key & (EVAL_CACHE_SIZE - 1)];
    EXPECT_EQ(e.keyAndScore, 0u);
    EXPECT_EQ(e.keyHigh, 0u);
}

TEST(Evaluate, SecondEvaluationHitsTheCacheAndRefreshesChecks) {
    Evaluator& ev = fresh_evaluator();
    auto pos = board("rnb1kbnr/pppp1ppp/8/4p3/5PPq/8/PPPPP2P/RNBQKBNR w KQkq - 1 3");
    const int v = evaluate(ev, *pos, -32767, 32767);
    const Bitboard checkers = pos->state->checkers;
    EXPECT_NE(checkers, 0u);
    pos->state->checkers = 0;
    pos->state->blockers[0] = pos->state->blockers[1] = ~0ULL;
    EXPECT_EQ(evaluate(ev, *pos, -32767, 32767), v);
    EXPECT_EQ(ev.cacheHits, 1u);
    EXPECT_EQ(pos->state->checkers, checkers);
    EXPECT_NE(pos->state->blockers[0], ~0ULL);
}

// Evaluates after a quiet move whose parent had positional 0 and the given
// lazy count; reports whether the lazy exit was taken.
int after_quiet_move(int parentLazy, int alpha, int beta, bool& lazy) {
    auto pos = board("r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 0 1");
    pos->state->positional = 0;
    pos->state->lazyCount = parentLazy;
    PositionState st;
    do_move(*pos, find_move(*pos, "a7a6"), st);
    Evaluator& ev = fresh_evaluator();
    const int v = evaluate(ev, *pos, alpha, beta);
    lazy = ev.lazyExits == 1;
    return v;
}

TEST(Evaluate, LazyWindowWidensWithTheCount) {
    bool lazy = false;
    const int v = after_quiet_move(0, 32000, 32001, lazy);  // the estimate, far outside
    ASSERT_TRUE(lazy);
    // The mover's window 60 above its estimate: lazy with count 0, not with
    // count 2 (widened by 90), lazy again 100 above.
    after_quiet_move(0, -v + 60, -v + 61, lazy);
    EXPECT_TRUE(lazy);
    after_quiet_move(2, -v + 60, -v + 61, lazy);
    EXPECT_FALSE(lazy);
    after_quiet_move(2, -v + 100, -v + 101, lazy);
    EXPECT_TRUE(lazy);
}

TEST(Evaluate, DrawishMaterialGivesZeroAndNoTempo) {
    auto pos = board("4k3/8/8/8/3b4/8/8/R3K3 w - - 0 1");
    EXPECT_EQ(full(*pos), 0);
    EXPECT_EQ(pos->state->tempo, 0);
}

TEST(Evaluate, SupportedQueenContactMate) {
    auto pos = board("k7/8/8/8/8/5pPq/5P1P/6K1 b - - 0 1");
    EXPECT_EQ(full(*pos), 32766);
    EXPECT_EQ(pos->state->evalAlert[WHITE], 2);
    EXPECT_EQ(pos->state->flags & 0x40, 0x40u);
}

// Runs the full evaluation, then one term of one colour alone.
template <typename Term>
PackedScore term(const char* fen, Term t) {
    auto pos = board(fen);
    Evaluator& ev = fresh_evaluator();
    evaluate(ev, *pos, -32767, 32767);
    ev.score = 0;
    ev.undevelopedMinors[WHITE] = ev.kingAttackers[BLACK] = ev.kingAttackWeight[BLACK] = 0;
    ev.knightAttacks[WHITE] = ev.rookAttacks[WHITE] = 0;
    t(ev);
    return ev.score;
}

TEST(EvalTerms, HandWorkedFigures) {
    // Knight d5 on an outpost defended by e4: mobility b6, c7, e7, f6 and the
    // outpost (80, 80).
    EXPECT_EQ(term("6k1/8/8/3N4/4P3/8/8/6K1 w - - 0 1", [](Evaluator& ev) { eval_knights(ev, WHITE); }),
              make_score(4 * 15 + 80, 4 * 18 + 80));
    // Rook d1 on an open file: (7, 2) next to its king, 14 safe squares, open
    // file (65, 36) and (25, 0).
    EXPECT_EQ(term("7k/8/8/8/8/8/8/K2R4 w - - 0 1", [](Evaluator& ev) { eval_rooks(ev, WHITE); }),
              make_score(7 + 14 * 5 + 65 + 25, 2 + 14 * 8 + 36));
    // A seventh-rank passer with a free, safe, fully defended path: outside
    // bonus (26, 52), (0, 340) and (0, 20) for the empty path (a knight keeps
    // the endgame function away).
    EXPECT_EQ(term("8/2KP4/8/8/8/8/8/n6k w - - 0 1", [](Evaluator& ev) { eval_passed_pawns(ev, WHITE); }),
              make_score(26, 52 + 340 + 20));
}

const char* const kWalkFens[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
    "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P3/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    "r3k2r/1n6/3p4/2pPp3/2P1P3/8/1N6/R3K2R w KQkq - 60 30",  // locked pawns: the late clock stays and scales
};

// After every full evaluation along random walks the check and pin fields and
// the attack maps equal a plain recomputation, and the colour-flipped position
// evaluates the same.
TEST(Evaluate, WalksKeepCheckInformationAndSymmetry) {
    u64 seed = 99;
    int compared = 0;
    for (const char* fen : kWalkFens) {
        auto pos = board(fen);
        std::deque<PositionState> states;
        for (int ply = 0; ply < 40; ++ply) {
            if (!random_step(*pos, states, seed) || (pos->state->flags & 0x20)) break;
            const int v = full(*pos);
            const PositionState got = *pos->state;
            update_check_info(*pos);
            const PositionState& want = *pos->state;
            ASSERT_EQ(got.checkers, want.checkers) << fen_of(*pos);
            ASSERT_EQ(got.blockers[0], want.blockers[0]);
            ASSERT_EQ(got.blockers[1], want.blockers[1]);
            ASSERT_EQ(got.attacked[0], want.attacked[0]) << fen_of(*pos);
            ASSERT_EQ(got.attacked[1], want.attacked[1]);
            for (u32 c = 0; c < 2; ++c)
                for (Bitboard b = want.blockers[c]; b; b = pop_lsb(b))
                    ASSERT_EQ(got.sliderBehind[c][lsb(b)], want.sliderBehind[c][lsb(b)]);
            if (v >= 32000 || v <= -32000) continue;
            auto flipped = board(fen_of(*pos).c_str());
            flip_position(*flipped);
            ASSERT_EQ(full(*flipped), v) << fen_of(*pos);
            ++compared;
        }
    }
    EXPECT_GT(compared, 100);
}

}  // namespace
}  // namespace pelmoth_test

namespace pelmoth_test {
namespace {

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    size_t at = 0;
    for (size_t nl; (nl = text.find('\n', at)) != std::string::npos; at = nl + 1) out.push_back(text.substr(at, nl - at));
    return out;
}

TEST(EvalTrace, StartPositionLayout) {
    auto pos = board(START_FEN);
    Evaluator& ev = fresh_evaluator();
    std::fflush(stdout);
    testing::internal::CaptureStdout();
    print_eval_trace(ev, *pos);
    const std::vector<std::string> lines = lines_of(testing::internal::GetCapturedStdout());
    const std::string rule = "-------------+-------+---------------------+--------------------";
    ASSERT_EQ(lines.size(), 15u);
    EXPECT_EQ(lines[0], "             | Score | White     Mg     Eg | Black     Mg     Eg");
    EXPECT_EQ(lines[1], rule);
    const char* labels[] = {"material", "pawn", "knight", "bishop", "rook", "queen", "king", "passed pawns", "development"};
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(lines[2 + i].substr(0, 14), std::string(12 - std::string(labels[i]).size(), ' ') + labels[i] + " |");
        EXPECT_EQ(lines[2 + i].size(), std::string("    material | +0.00 |+33.12 +33.12 +33.12 |-33.12 -33.12 -33.12").size());
    }
    // The start position is symmetric: every row totals zero.
    for (int i = 2; i < 11; ++i) EXPECT_EQ(lines[i].substr(12, 10), " | +0.00 |") << lines[i];
    EXPECT_EQ(lines[11], rule);
    EXPECT_EQ(lines[12].substr(0, 22), "       total | +0.00 |");
    EXPECT_EQ(lines[13], " final score | +0.00 | (Mg: 100% , Eg:   0%)");
    EXPECT_EQ(lines[14], "");
}

// Promoted material, empty boards, one-file pawns, cornered kings and late
// clocks keep every table index in range (the sanitizers watch).
TEST(Evaluate, ExtremePositions) {
    for (const char* fen : {"QQQQQQQQ/Q7/8/8/8/8/8/k1K5 b - - 0 1", "NNNNNNNN/NN6/8/8/8/8/8/k1K5 b - - 99 1",
                            "k7/8/8/8/8/8/8/7K w - - 0 1", "k7/p7/p7/p7/P7/P7/P7/K7 w - - 99 1",
                            "K7/8/8/8/8/8/8/7k b - - 0 1", "rrrrrrrr/rr2k3/8/8/8/8/BBBBBBBB/BB2K3 w - - 0 1",
                            "qqqqqqqq/q7/8/8/8/8/8/K6k w - - 0 1", "7k/PPPPPP2/8/8/8/8/2pppppp/K7 w - - 0 1"}) {
        auto pos = board(fen);
        const int v = full(*pos);
        EXPECT_GE(v, -32767) << fen;
        EXPECT_LE(v, 32767) << fen;
        std::fflush(stdout);
        testing::internal::CaptureStdout();
        print_eval_trace(fresh_evaluator(), *pos);
        EXPECT_FALSE(testing::internal::GetCapturedStdout().empty());
    }
}

}  // namespace
}  // namespace pelmoth_test

namespace pelmoth_test {
namespace {

std::string report(const char* fen) {
    auto pos = board(fen);
    const std::string before = fen_of(*pos);
    const u64 key = pos->state->key;
    std::fflush(stdout);
    testing::internal::CaptureStdout();
    print_eval_report(fresh_evaluator(), *pos);
    const std::string out = testing::internal::GetCapturedStdout();
    // The position is left exactly as it was: en-passant square and clocks too.
    EXPECT_EQ(fen_of(*pos), before);
    EXPECT_EQ(pos->state->key, key);
    return out;
}

TEST(EvalReport, ScoreTraceOrEndgameNote) {
    const std::string start = report(START_FEN);
    EXPECT_EQ(start.substr(0, start.find('\n')), "eval = +0.00");
    EXPECT_NE(start.find(" final score |"), std::string::npos);
    EXPECT_EQ(start.find("assymetry"), std::string::npos);
    const std::string kpk = report("8/8/8/8/8/k7/6P1/6K1 w - - 0 1");
    EXPECT_NE(kpk.find("evaluated by endgame knowledge\n"), std::string::npos);
    EXPECT_EQ(kpk.find(" final score |"), std::string::npos);
    // An en-passant square and a late half-move clock: still one symmetric score.
    for (const char* fen : {"rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3",
                            "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 60 3"}) {
        const std::string text = report(fen);
        EXPECT_EQ(text.find("assymetry"), std::string::npos) << fen << "\n" << text;
        EXPECT_NE(text.find(" final score |"), std::string::npos) << fen;
    }
}

// The report works on a copy: the moves played before it still count for
// repetitions afterwards.
TEST(EvalReport, KeepsTheMoveHistory) {
    auto pos = board(START_FEN);
    std::deque<PositionState> states;
    play(*pos, states, {"g1f3", "g8f6", "f3g1", "f6g8"});
    std::fflush(stdout);
    testing::internal::CaptureStdout();
    print_eval_report(fresh_evaluator(), *pos);
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(is_draw(*pos));
}

TEST(Evaluate, MissingTablesAreNeverRead) {
    init_tables();
    Evaluator bare;
    evaluator_init(bare);
    auto pos = board(START_FEN);
    EXPECT_FALSE(evaluator_ready(bare));
    EXPECT_EQ(evaluate(bare, *pos, -32767, 32767), 0);
    EXPECT_EQ(pos->state->checkers, 0u);
}

}  // namespace
}  // namespace pelmoth_test

namespace pelmoth_test {
namespace {

TEST(Evaluate, GainsLearnOnlyFromQuietMoves) {
    Evaluator& ev = fresh_evaluator();
    auto pos = board(START_FEN);
    evaluate(ev, *pos, -32767, 32767);
    const Move knight = find_move(*pos, "g1f3");
    const i32 before = history.gain[knight & 0xFFFF];
    PositionState nullState;
    do_null_move(*pos, nullState);
    evaluate(ev, *pos, -32767, 32767);
    undo_null_move(*pos);
    PositionState st;
    do_move(*pos, knight, st);
    evaluate(ev, *pos, -32767, 32767);
    const int d = pos->state->positional - pos->state->previous->positional;
    EXPECT_EQ(history.gain[knight & 0xFFFF], before + ((d + 8 - before) >> 4));
    undo_move(*pos, knight);
    // A set-up (no move) leaves every gain alone.
    const HistoryTable copy = history;
    board("r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 0 1");
    EXPECT_EQ(0, std::memcmp(copy.gain, history.gain, sizeof copy.gain));
    init_history(history, 128);
}

}  // namespace
}  // namespace pelmoth_test
