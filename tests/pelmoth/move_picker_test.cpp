// The staged move picker and its list helpers.
#include <algorithm>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "board/check_info.h"
#include "board/history.h"
#include "search/move_picker.h"
#include "pelmoth_test_util.h"

namespace pelmoth_test {
namespace {

struct Picked {
    Move move;
    int stage;  // the picker's stage right after handing out the move
};

std::vector<Picked> drain(MovePicker& mp) {
    std::vector<Picked> out;
    while (const Move m = picker_next(mp)) {
        out.push_back({m, mp.stage});
        if (out.size() > 2 * MAX_MOVES) break;  // a picker that never ends
    }
    return out;
}

std::vector<Move> moves_of(const std::vector<Picked>& picked) {
    std::vector<Move> out;
    for (const Picked& p : picked) out.push_back(p.move);
    return out;
}

std::vector<Move> run(const Position& pos, const SearchStackEntry& ss) {
    auto mp = std::make_unique<MovePicker>();
    picker_init(*mp, pos, ss, in_check(pos) ? PICK_EVASIONS : PICK_NORMAL);
    return moves_of(drain(*mp));
}

SearchStackEntry entry(Move hash, Move k1 = 0, Move k2 = 0, Move mate = 0) {
    SearchStackEntry ss{};
    ss.hash_move = hash;
    ss.killers[0] = k1;
    ss.killers[1] = k2;
    ss.mate_killer = mate;
    return ss;
}

std::string texts(const std::vector<Move>& moves) {
    std::string out;
    for (Move m : moves) out += move_text(m) + " ";
    return out;
}

std::vector<Move> sorted(std::vector<Move> v) {
    std::sort(v.begin(), v.end());
    return v;
}

// History scores of zero for the duration of a test, so quiet moves and
// evasions order by move word alone.
class QuietHistory {
public:
    QuietHistory() : saved_((init_tables(), std::make_unique<HistoryTable>(history))) {
        std::fill(&history.score[0][0], &history.score[0][0] + 16 * 64, u16{0});
    }
    ~QuietHistory() { history = *saved_; }

private:
    std::unique_ptr<HistoryTable> saved_;
};

// Killers are only ever quiet moves: no capture, promotion or en passant.
constexpr Move QUIET_MASK = 0x2FF0000;

// Along random games, the picker hands out every legal move exactly once and
// nothing else, whatever hash move, killers and mate killer it is given:
// moves of this position, quiet moves remembered from earlier positions, or nothing. Once done it
// stays done.
TEST(MovePicker, EveryLegalMoveOnceOnWalks) {
    u64 seed = 11;
    for (const char* fen : {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
                            "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
                            "rnbqkb1r/pp1p1ppp/2p5/4P3/2B5/8/PPP1NnPP/RNBQK2R w KQkq - 0 6", START_FEN}) {
        auto pos = board(fen);
        std::deque<PositionState> states;
        std::vector<Move> earlier;
        for (int ply = 0; ply < 60; ++ply) {
            const std::vector<Move> legal = legal_moves(*pos);
            std::vector<Move> quiet;
            for (Move m : legal)
                if (!(m & QUIET_MASK)) quiet.push_back(m);
            std::vector<SearchStackEntry> tries = {entry(0)};
            if (!legal.empty()) {
                const Move a = legal[seed % legal.size()], b = legal[(seed >> 8) % legal.size()];
                const Move k = quiet.empty() ? 0 : quiet[seed % quiet.size()];
                tries.push_back(entry(a, k, k, b));
                tries.push_back(entry(k, k, 0, a));
            }
            if (earlier.size() >= 4)
                tries.push_back(entry(earlier[earlier.size() - 1], earlier[earlier.size() - 2], earlier[earlier.size() - 3],
                                      earlier[earlier.size() - 4]));
            for (const SearchStackEntry& ss : tries) {
                auto mp = std::make_unique<MovePicker>();
                picker_init(*mp, *pos, ss, in_check(*pos) ? PICK_EVASIONS : PICK_NORMAL);
                const std::vector<Move> got = moves_of(drain(*mp));
                ASSERT_EQ(sorted(got), sorted(legal)) << fen_of(*pos) << " hash " << move_text(ss.hash_move) << " got "
                                                      << texts(got) << " legal " << texts(legal);
                EXPECT_EQ(picker_next(*mp), 0u);
                EXPECT_EQ(picker_next(*mp), 0u);
            }
            for (Move m : quiet) earlier.push_back(m);
            if (!random_step(*pos, states, seed)) break;
        }
    }
}

TEST(MovePicker, HashMoveAndKillers) {
    const char* fen = "4k3/8/8/3n4/4P3/8/8/4K3 w - - 0 1";
    auto pos = board(fen);
    const Move capture = find_move(*pos, "e4d5"), push = find_move(*pos, "e4e5"), king = find_move(*pos, "e1d2");
    // A capture as hash move comes first and never again.
    const std::vector<Move> withHash = run(*pos, entry(capture));
    ASSERT_FALSE(withHash.empty());
    EXPECT_EQ(withHash.front(), capture);
    EXPECT_EQ(std::count(withHash.begin(), withHash.end(), capture), 1);
    // A quiet hash move is not repeated from the quiet list.
    const std::vector<Move> quietHash = run(*pos, entry(push));
    EXPECT_EQ(quietHash.front(), push);
    EXPECT_EQ(std::count(quietHash.begin(), quietHash.end(), push), 1);
    // A move that cannot be played here changes nothing.
    EXPECT_EQ(run(*pos, entry(make_move(sq("a1"), sq("a8"), WHITE_ROOK))), run(*pos, entry(0)));
    // Killer 2 equal to killer 1 comes once, right after the good capture.
    const std::vector<Move> killers = run(*pos, entry(0, king, king));
    ASSERT_GE(killers.size(), 2u);
    EXPECT_EQ(killers[0], capture);
    EXPECT_EQ(killers[1], king);
    EXPECT_EQ(std::count(killers.begin(), killers.end(), king), 1);
    // The mate killer precedes the captures.
    EXPECT_EQ(run(*pos, entry(0, 0, 0, king)).front(), king);
}

TEST(MovePicker, LosingCapturesComeLast) {
    QuietHistory quiet;
    // Knight and rook can each take d5, which c6 and e6 defend: both lose.
    auto pos = board("4k3/8/2p1p3/3p4/8/4N3/8/3RK3 w - - 0 1");
    const Move nxd5 = find_move(*pos, "e3d5"), rxd5 = find_move(*pos, "d1d5"), killer = find_move(*pos, "e1f2");
    auto mp = std::make_unique<MovePicker>();
    const SearchStackEntry ss = entry(0, killer);
    picker_init(*mp, *pos, ss, PICK_NORMAL);
    const std::vector<Picked> got = drain(*mp);
    ASSERT_EQ(got.size(), legal_moves(*pos).size());
    EXPECT_EQ(got.front().move, killer);
    EXPECT_EQ(got.front().stage, 5);
    for (size_t i = 1; i + 2 < got.size(); ++i) EXPECT_EQ(got[i].stage, PICK_QUIETS) << move_text(got[i].move);
    // The cheaper attacker first, as the capture order ranks them.
    EXPECT_EQ(got[got.size() - 2].move, nxd5);
    EXPECT_EQ(got[got.size() - 1].move, rxd5);
    EXPECT_EQ(got.back().stage, 8);

    // The same knight shielding the rook's check on e8 is not put aside.
    auto disc = board("4k3/8/2p5/3p4/8/4N3/8/4R1K1 w - - 0 1");
    picker_init(*mp, *disc, ss, PICK_NORMAL);
    EXPECT_EQ(picker_next(*mp), find_move(*disc, "e3d5"));
    EXPECT_EQ(mp->stage, 3);
}

// Ke1 in check from a5: Rxa5 captures, Nc3 and Nd2 block, the king has four squares.
constexpr const char* CHECKED = "4k3/8/8/q7/8/8/8/RN2K3 w - - 0 1";

TEST(MovePicker, EvasionOrder) {
    QuietHistory quiet;
    auto pos = board(CHECKED);
    auto m = [&](const char* t) { return find_move(*pos, t); };
    // Capture, killer 1, killer 2, then the rest by move word: knight code above king code,
    // king moves by target square.
    const std::vector<Move> expected = {m("a1a5"), m("e1f2"), m("b1d2"), m("b1c3"), m("e1e2"), m("e1f1"), m("e1d1")};
    EXPECT_EQ(run(*pos, entry(0, m("e1f2"), m("b1d2"))), expected);
    // The hash move first, then the others without it.
    std::vector<Move> withHash = {m("e1d1")};
    withHash.insert(withHash.end(), expected.begin(), expected.end() - 1);
    EXPECT_EQ(run(*pos, entry(m("e1d1"), m("e1f2"), m("b1d2"))), withHash);

    // The pre-sorted list puts an evading hash move first and knows the count at once.
    auto mp = std::make_unique<MovePicker>();
    const SearchStackEntry ss = entry(m("b1c3"), m("e1f2"), m("b1d2"));
    picker_init_pv_evasions(*mp, *pos, ss);
    EXPECT_EQ(mp->evasion_count, 7);
    const std::vector<Move> pv = moves_of(drain(*mp));
    const std::vector<Move> pvExpected = {m("b1c3"), m("a1a5"), m("e1f2"), m("b1d2"), m("e1e2"), m("e1f1"), m("e1d1")};
    EXPECT_EQ(pv, pvExpected);
    // A hash move that is no evasion does not appear.
    const SearchStackEntry stale = entry(make_move(sq("e1"), sq("e2"), WHITE_KING, 0, 0, MOVE_DOUBLE));
    picker_init_pv_evasions(*mp, *pos, stale);
    EXPECT_EQ(drain(*mp).size(), 7u);
}

// The capture-and-check sequence: the hash move, captures of the target pieces
// only (best capture order first), then checks that do not take a target.
TEST(MovePicker, CapturesAndChecks) {
    auto pos = board("3rk3/8/8/3p4/8/8/8/3QK3 w - - 0 1");
    auto m = [&](const char* t) { return find_move(*pos, t); };
    auto mp = std::make_unique<MovePicker>();
    const SearchStackEntry ss = entry(m("d1a4"));
    picker_init(*mp, *pos, ss, PICK_NORMAL);
    mp->stage = PICK_CAPTURES_AND_CHECKS;
    mp->target = squares({"d5", "d8"});
    const std::vector<Move> got = moves_of(drain(*mp));
    ASSERT_GE(got.size(), 2u);
    EXPECT_EQ(got[0], m("d1a4"));  // a check, as hash move first
    EXPECT_EQ(got[1], m("d1d5"));  // d8 is behind d5: the only capture
    for (size_t i = 2; i < got.size(); ++i) {
        EXPECT_EQ(move_captured(got[i]), 0u) << move_text(got[i]);
        EXPECT_TRUE(move_gives_check(*pos, got[i])) << move_text(got[i]);
    }
    EXPECT_EQ(std::count(got.begin(), got.end(), m("d1a4")), 1);
    EXPECT_NE(std::find(got.begin(), got.end(), m("d1h5")), got.end());
    EXPECT_NE(std::find(got.begin(), got.end(), m("d1e2")), got.end());
}

TEST(MovePicker, SharedPickerEndsAtStageZero) {
    auto pos = board("7k/8/8/8/8/8/8/K7 w - - 0 1");
    auto mp = std::make_unique<MovePicker>();
    const SearchStackEntry ss = entry(0);
    picker_init(*mp, *pos, ss, PICK_NORMAL);
    EXPECT_EQ(picker_next_locked(*mp), 0u);  // stage 0: not yet started counts as exhausted
    picker_init(*mp, *pos, ss, PICK_NORMAL);
    ASSERT_NE(picker_next(*mp), 0u);
    int rest = 0;
    while (picker_next_locked(*mp)) ++rest;
    EXPECT_EQ(rest, 2);  // Ka1 has three moves
    EXPECT_EQ(mp->stage, 0);
    EXPECT_EQ(picker_next_locked(*mp), 0u);
}

TEST(MoveLists, SortAndPickBest) {
    // Score first, then the higher move word; the terminator stays.
    MoveEntry list[] = {{5, 1}, {9, 3}, {7, 3}, {2, 8}, {0, 0}};
    sort_move_list(list);
    const Move order[] = {2, 9, 7, 5};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(list[i].move, order[i]) << i;
    EXPECT_EQ(list[4].move, 0u);

    MoveEntry empty[] = {{0, 0}};
    sort_move_list(empty);
    EXPECT_EQ(pick_best(empty), 0u);

    MoveEntry pick[] = {{5, 1}, {9, 3}, {7, 3}, {2, 8}, {0, 0}};
    std::vector<Move> taken;
    for (MoveEntry* c = pick; const Move mv = pick_best(c); ++c) taken.push_back(mv);
    EXPECT_EQ(taken, std::vector<Move>(std::begin(order), std::end(order)));
}

}  // namespace
}  // namespace pelmoth_test
