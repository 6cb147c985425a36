#include "kpk.h"

#include <cstring>
#include <vector>

#include "endgame.h"

namespace tavrel {

namespace {

// One bit per (pawn on a2-d7 of the frame, strong king, weak king, side to move).
constexpr int KPK_POSITIONS = 24 * 64 * 64 * 2;
unsigned char kpk_bits[KPK_POSITIONS / 8];
bool kpk_ready = false;

int kpk_index(int pawn, int strong_king, int weak_king, int strong_to_move) {
    const int pawn_index = (pawn / 8 - 1) * 4 + pawn % 8;
    return ((pawn_index * 4096 + strong_king * 64 + weak_king) * 2) + strong_to_move;
}

bool adjacent(int a, int b) { return square_distance(a, b) <= 1; }

// In the frame the pawn moves toward rank 1, so it takes diagonally downward.
bool pawn_attacks(int pawn, int sq) {
    const int df = sq % 8 - pawn % 8;
    return sq / 8 == pawn / 8 - 1 && (df == 1 || df == -1);
}

// Whether a queen (diagonals too) or rook on `from` reaches `to` with `blocker` as
// the only other piece on the board (the weak king never blocks its own escape).
bool slider_reaches(int from, int to, int blocker, bool diagonals) {
    if (from == to) return false;
    const int df = to % 8 - from % 8, dr = to / 8 - from / 8;
    const bool straight = df == 0 || dr == 0;
    const bool diagonal = df == dr || df == -dr;
    if (!straight && !(diagonals && diagonal)) return false;
    const int sf = (df > 0) - (df < 0), sr = (dr > 0) - (dr < 0);
    for (int f = from % 8 + sf, r = from / 8 + sr; r * 8 + f != to; f += sf, r += sr)
        if (r * 8 + f == blocker) return false;
    return true;
}

// A queen or rook newly arrived on `q` with the weak king to move: the ending is
// won unless the weak king can take the piece or has been stalemated.
bool promotion_wins(int strong_king, int q, int weak_king) {
    if (adjacent(q, weak_king) && !adjacent(q, strong_king)) return false;
    for (bool queen : {true, false}) {
        bool has_move = false;
        for (int to = 0; to < 64 && !has_move; ++to) {
            if (square_distance(to, weak_king) != 1 || adjacent(to, strong_king) || to == q) continue;
            if (!slider_reaches(q, to, strong_king, queen)) has_move = true;
        }
        if (has_move || slider_reaches(q, weak_king, strong_king, queen)) return true;
    }
    return false;
}

struct kpk_solver {
    std::vector<unsigned char> win = std::vector<unsigned char>(KPK_POSITIONS, 0);
    int neighbours[64][9];  // king steps of each square, ended by -1

    kpk_solver() {
        for (int sq = 0; sq < 64; ++sq) {
            int n = 0;
            for (int to = 0; to < 64; ++to)
                if (square_distance(sq, to) == 1) neighbours[sq][n++] = to;
            neighbours[sq][n] = -1;
        }
    }

    static bool valid(int pawn, int strong_king, int weak_king, int strong_to_move) {
        if (strong_king == pawn || weak_king == pawn || adjacent(strong_king, weak_king)) return false;
        // With the pawn's side to move, the weak king may not stand in check.
        return !(strong_to_move && pawn_attacks(pawn, weak_king));
    }

    bool strong_wins(int pawn, int sk, int wk) const {
        for (const int* to = neighbours[sk]; *to >= 0; ++to)
            if (*to != pawn && !adjacent(*to, wk) && win[kpk_index(pawn, *to, wk, 0)]) return true;
        const int one = pawn - 8;
        if (one == sk || one == wk) return false;
        if (one / 8 == 0) return promotion_wins(sk, one, wk);
        if (win[kpk_index(one, sk, wk, 0)]) return true;
        const int two = pawn - 16;
        return pawn / 8 == 6 && two != sk && two != wk && win[kpk_index(two, sk, wk, 0)];
    }

    bool weak_loses(int pawn, int sk, int wk) const {
        bool any_move = false;
        for (const int* to = neighbours[wk]; *to >= 0; ++to) {
            if (adjacent(*to, sk) || pawn_attacks(pawn, *to)) continue;
            if (*to == pawn) return false;  // takes the undefended pawn
            any_move = true;
            if (!win[kpk_index(pawn, sk, *to, 1)]) return false;
        }
        // No move at all: mate when the pawn gives check, else stalemate.
        return any_move || pawn_attacks(pawn, wk);
    }

    // A pawn move only leads to pawn squares nearer rank 1, so the pawn squares
    // are solved from rank 2 upward, each to its fixed point.
    void solve() {
        for (int rank = 1; rank <= 6; ++rank) {
            for (int file = 0; file < 4; ++file) {
                const int pawn = rank * 8 + file;
                for (bool changed = true; changed;) {
                    changed = false;
                    for (int sk = 0; sk < 64; ++sk)
                        for (int wk = 0; wk < 64; ++wk)
                            for (int stm = 0; stm < 2; ++stm) {
                                const int idx = kpk_index(pawn, sk, wk, stm);
                                if (win[idx] || !valid(pawn, sk, wk, stm)) continue;
                                if (stm ? strong_wins(pawn, sk, wk) : weak_loses(pawn, sk, wk)) {
                                    win[idx] = 1;
                                    changed = true;
                                }
                            }
                }
            }
        }
    }
};

}  // namespace

void kpk_init() {
    if (kpk_ready) return;
    kpk_solver solver;
    solver.solve();
    std::memset(kpk_bits, 0, sizeof kpk_bits);
    for (int i = 0; i < KPK_POSITIONS; ++i)
        if (solver.win[i]) kpk_bits[i / 8] |= static_cast<unsigned char>(1u << (i & 7));
    kpk_ready = true;
}

int kpk_probe(int strong_king, int pawn, int weak_king, int weak_to_move) {
    strong_king &= 63;
    pawn &= 63;
    weak_king &= 63;
    if (pawn % 8 >= 4) {
        strong_king ^= 7;
        pawn ^= 7;
        weak_king ^= 7;
    }
    if (pawn / 8 < 1 || pawn / 8 > 6) return 0;
    const int idx = kpk_index(pawn, strong_king, weak_king, weak_to_move ? 0 : 1);
    return (kpk_bits[idx / 8] >> (idx & 7)) & 1;
}

}  // namespace tavrel
