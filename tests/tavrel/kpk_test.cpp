// Checks the KPK bitbase against a separate solver written straight from the rules
// of chess: it works on the real board (White's pawn moving up), solves the four
// endings a promotion can reach first, and propagates results backward over an
// explicit move graph instead of sweeping to a fixed point.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "kpk.h"

namespace {

enum Piece { QUEEN, ROOK, BISHOP, KNIGHT, PAWN };

constexpr int STATES = 64 * 64 * 64 * 2;

int state(int wk, int x, int bk, int black_to_move) { return ((wk * 64 + x) * 64 + bk) * 2 + black_to_move; }
int file_of(int s) { return s & 7; }
int rank_of(int s) { return s >> 3; }
int king_distance(int a, int b) {
    return std::max(std::abs(file_of(a) - file_of(b)), std::abs(rank_of(a) - rank_of(b)));
}

const int KING_STEPS[8][2] = {{1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}};
const int KNIGHT_JUMPS[8][2] = {{1, 2}, {2, 1}, {2, -1}, {1, -2}, {-1, -2}, {-2, -1}, {-2, 1}, {-1, 2}};

// Whether White's piece on `from` attacks `to` when `blocker` is the only other
// piece that can stand between them.
bool attacks(Piece kind, int from, int to, int blocker) {
    const int df = file_of(to) - file_of(from), dr = rank_of(to) - rank_of(from);
    if (kind == KNIGHT) return std::abs(df) * std::abs(dr) == 2;
    if (kind == PAWN) return dr == 1 && std::abs(df) == 1;
    const bool straight = (df == 0) != (dr == 0);
    const bool diagonal = df != 0 && std::abs(df) == std::abs(dr);
    if (!((kind != BISHOP && straight) || (kind != ROOK && diagonal))) return false;
    const int sf = (df > 0) - (df < 0), sr = (dr > 0) - (dr < 0);
    for (int f = file_of(from) + sf, r = rank_of(from) + sr; r * 8 + f != to; f += sf, r += sr)
        if (r * 8 + f == blocker) return false;
    return true;
}

bool legal(Piece kind, int wk, int x, int bk, int black_to_move) {
    if (wk == x || bk == x || king_distance(wk, bk) <= 1) return false;
    if (kind == PAWN && (rank_of(x) == 0 || rank_of(x) == 7)) return false;
    // The side that is not to move may not stand in check.
    return black_to_move || !attacks(kind, x, bk, wk);
}

struct Moves {
    std::vector<int> next;       // successor states of the same ending
    bool reaches_win = false;    // a promotion into a won ending
    bool reaches_draw = false;   // a capture of the last piece, or a promotion into a draw
};

using Table = std::vector<std::uint8_t>;

void moves_of(Piece kind, int s, const Table* promoted, Moves& m) {
    const int wk = s / 8192, x = s / 128 % 64, bk = s / 2 % 64, black_to_move = s & 1;
    m.next.clear();
    m.reaches_win = m.reaches_draw = false;
    if (black_to_move) {
        for (auto& d : KING_STEPS) {
            const int f = file_of(bk) + d[0], r = rank_of(bk) + d[1];
            if (f < 0 || f > 7 || r < 0 || r > 7) continue;
            const int to = r * 8 + f;
            if (king_distance(to, wk) <= 1) continue;
            if (to == x) {
                m.reaches_draw = true;   // the piece is not guarded: the king takes it
            } else if (!attacks(kind, x, to, wk)) {
                m.next.push_back(state(wk, x, to, 0));
            }
        }
        return;
    }
    for (auto& d : KING_STEPS) {
        const int f = file_of(wk) + d[0], r = rank_of(wk) + d[1];
        if (f < 0 || f > 7 || r < 0 || r > 7) continue;
        const int to = r * 8 + f;
        if (to != x && king_distance(to, bk) > 1) m.next.push_back(state(to, x, bk, 1));
    }
    if (kind == PAWN) {
        const int one = x + 8;
        if (one == wk || one == bk) return;
        if (rank_of(one) == 7) {
            for (int p = QUEEN; p <= KNIGHT; ++p)
                (promoted[p][state(wk, one, bk, 1)] ? m.reaches_win : m.reaches_draw) = true;
            return;
        }
        m.next.push_back(state(wk, one, bk, 1));
        const int two = x + 16;
        if (rank_of(x) == 1 && two != wk && two != bk) m.next.push_back(state(wk, two, bk, 1));
        return;
    }
    if (kind == KNIGHT) {
        for (auto& d : KNIGHT_JUMPS) {
            const int f = file_of(x) + d[0], r = rank_of(x) + d[1];
            if (f < 0 || f > 7 || r < 0 || r > 7) continue;
            const int to = r * 8 + f;
            if (to != wk && to != bk) m.next.push_back(state(wk, to, bk, 1));
        }
        return;
    }
    for (auto& d : KING_STEPS) {
        const bool diagonal = d[0] != 0 && d[1] != 0;
        if ((kind == ROOK && diagonal) || (kind == BISHOP && !diagonal)) continue;
        for (int f = file_of(x) + d[0], r = rank_of(x) + d[1]; f >= 0 && f < 8 && r >= 0 && r < 8; f += d[0], r += d[1]) {
            const int to = r * 8 + f;
            if (to == wk || to == bk) break;
            m.next.push_back(state(wk, to, bk, 1));
        }
    }
}

// 1 where White wins with best play. Won states are found from the mates and the
// winning promotions backward: a White-to-move state is won when one move reaches
// a won state, a Black-to-move state when every move does.
Table solve(Piece kind, const Table* promoted) {
    Table win(STATES, 0), escape(STATES, 0);
    std::vector<std::uint32_t> start(STATES + 1, 0);
    std::vector<std::uint8_t> remaining(STATES, 0);
    std::vector<int> queue;
    Moves m;
    for (int s = 0; s < STATES; ++s) {
        const int wk = s / 8192, x = s / 128 % 64, bk = s / 2 % 64, black_to_move = s & 1;
        if (!legal(kind, wk, x, bk, black_to_move)) continue;
        moves_of(kind, s, promoted, m);
        for (int v : m.next) ++start[v + 1];
        if (black_to_move) {
            escape[s] = m.reaches_draw;
            remaining[s] = static_cast<std::uint8_t>(m.next.size());
            if (m.next.empty() && !m.reaches_draw && attacks(kind, x, bk, wk)) win[s] = 1;   // mate
        } else {
            win[s] = m.reaches_win;
        }
        if (win[s]) queue.push_back(s);
    }
    for (int s = 0; s < STATES; ++s) start[s + 1] += start[s];
    std::vector<std::uint32_t> preds(start[STATES]);
    std::vector<std::uint32_t> fill(start.begin(), start.end() - 1);
    for (int s = 0; s < STATES; ++s) {
        if (!legal(kind, s / 8192, s / 128 % 64, s / 2 % 64, s & 1)) continue;
        moves_of(kind, s, promoted, m);
        for (int v : m.next) preds[fill[v]++] = static_cast<std::uint32_t>(s);
    }
    for (std::size_t head = 0; head < queue.size(); ++head) {
        const int v = queue[head];
        for (std::uint32_t i = start[v]; i < start[v + 1]; ++i) {
            const int u = static_cast<int>(preds[i]);
            if (win[u]) continue;
            if ((u & 1) && (escape[u] || --remaining[u] != 0)) continue;
            win[u] = 1;
            queue.push_back(u);
        }
    }
    return win;
}

TEST(KpkBitbase, AgreesWithAnIndependentSolverOnEveryPosition) {
    tavrel::kpk_init();
    Table promoted[4];
    for (int p = QUEEN; p <= KNIGHT; ++p) promoted[p] = solve(static_cast<Piece>(p), nullptr);

    // The solver's own footing: queen and rook always win with White to move; a
    // lone minor piece never wins.
    for (int p = QUEEN; p <= KNIGHT; ++p) {
        int white_to_move = 0, won = 0, any_win = 0;
        for (int s = 0; s < STATES; s += 2) {
            if (!legal(static_cast<Piece>(p), s / 8192, s / 128 % 64, s / 2 % 64, 0)) continue;
            ++white_to_move;
            won += promoted[p][s];
        }
        for (int s = 0; s < STATES; ++s) any_win += promoted[p][s];
        if (p == QUEEN || p == ROOK)
            EXPECT_EQ(won, white_to_move) << "piece " << p;
        else
            EXPECT_EQ(any_win, 0) << "piece " << p;
    }

    const Table kpk = solve(PAWN, promoted);
    int checked = 0, mismatches = 0, wins = 0;
    for (int s = 0; s < STATES; ++s) {
        const int wk = s / 8192, x = s / 128 % 64, bk = s / 2 % 64, black_to_move = s & 1;
        if (!legal(PAWN, wk, x, bk, black_to_move)) continue;
        ++checked;
        wins += kpk[s];
        // The bitbase's frame has the pawn moving toward rank 1: flip the board.
        const int probe = tavrel::kpk_probe(wk ^ 56, x ^ 56, bk ^ 56, black_to_move);
        if (probe != kpk[s] && ++mismatches <= 10)
            ADD_FAILURE() << "wk " << wk << " pawn " << x << " bk " << bk << " black to move " << black_to_move
                          << ": solver " << int(kpk[s]) << ", bitbase " << probe;
    }
    EXPECT_EQ(mismatches, 0);
    EXPECT_GT(checked, 300000);
    EXPECT_GT(wins, checked / 2);
}

}  // namespace
