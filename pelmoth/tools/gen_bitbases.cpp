// Solves two endings exactly and writes their bits, FastLZ-compressed, as
// pelmoth/eval/bitbase_streams.inc:
// - king and pawn against king (win bits). The promotions are followed into
//   king and queen, and king and rook, against king, solved the same way first;
//   bishop and knight promotions draw.
// - king and queen against king and pawn on a2 or c2 (draw bits). Black's
//   promotions lead into queen against queen, rook, bishop or knight, solved
//   by retrograde analysis with move counters; captures lead into the endings
//   above, seen from either side. No fifty-move rule.
// Run: pelmoth_gen_bitbases > pelmoth/eval/bitbase_streams.inc
#include <cstdio>
#include <initializer_list>
#include <vector>

#include "eval/bitbase.h"
#include "board/bitboard.h"
#include "base/fastlz.h"
#include "interface/init.h"

using namespace pelmoth;

namespace {

// White king, one white man, black king; side 0 White to move.
struct Table {
    std::vector<std::uint8_t> win = std::vector<std::uint8_t>(64 * 64 * 64 * 2, 0);
    static size_t at(int wk, int man, int bk, int side) {
        return ((static_cast<size_t>(wk) * 64 + static_cast<size_t>(man)) * 64 + static_cast<size_t>(bk)) * 2 +
               static_cast<size_t>(side);
    }
};

enum class Man { Queen, Rook, Pawn };

Bitboard man_attacks(Man kind, int sq, Bitboard occ) {
    switch (kind) {
        case Man::Queen: return queen_attacks(sq, occ);
        case Man::Rook: return rook_attacks(sq, occ);
        default: return pawn_attacks_bb[WHITE][sq];
    }
}

bool placeable(Man kind, int wk, int man, int bk) {
    if (wk == man || wk == bk || man == bk || distance[wk][bk] <= 1) return false;
    return kind != Man::Pawn || (rank_of(man) >= 1 && rank_of(man) <= 6);
}

// Black to move: the position is won when Black has moves and every one loses,
// or when Black is mated.
bool black_loses(const Table& t, Man kind, int wk, int man, int bk) {
    const Bitboard occ = square_bb(wk) | square_bb(man);  // the king steps off its square
    const Bitboard covered = king_attacks_bb[wk] | man_attacks(kind, man, occ);
    bool anyMove = false;
    for (Bitboard b = king_attacks_bb[bk] & ~covered & ~square_bb(wk); b; b = pop_lsb(b)) {
        const int to = lsb(b);
        anyMove = true;
        if (to == man) return false;  // the last white man falls: a draw
        if (!t.win[Table::at(wk, man, to, 0)]) return false;
    }
    if (anyMove) return true;
    return (man_attacks(kind, man, square_bb(wk) | square_bb(bk)) & square_bb(bk)) != 0;  // mate, else stalemate
}

// White to move: won when some move reaches a won position.
bool white_wins(const Table& t, const Table* promoted[2], Man kind, int wk, int man, int bk) {
    const Bitboard occ = square_bb(wk) | square_bb(man) | square_bb(bk);
    for (Bitboard b = king_attacks_bb[wk] & ~king_attacks_bb[bk] & ~square_bb(man); b; b = pop_lsb(b))
        if (t.win[Table::at(lsb(b), man, bk, 1)]) return true;
    if (kind != Man::Pawn) {
        for (Bitboard b = man_attacks(kind, man, occ) & ~occ; b; b = pop_lsb(b))
            if (t.win[Table::at(wk, lsb(b), bk, 1)]) return true;
        return false;
    }
    const int push = man + 8;
    if (occ & square_bb(push)) return false;
    if (rank_of(push) == 7) {
        for (int i = 0; i < 2; ++i)
            if (promoted[i]->win[Table::at(wk, push, bk, 1)]) return true;
        return false;
    }
    if (t.win[Table::at(wk, push, bk, 1)]) return true;
    return rank_of(man) == 1 && !(occ & square_bb(man + 16)) && t.win[Table::at(wk, man + 16, bk, 1)];
}

void solve(Table& t, Man kind, const Table* promoted[2]) {
    for (bool changed = true; changed;) {
        changed = false;
        for (int wk = 0; wk < 64; ++wk)
            for (int man = 0; man < 64; ++man)
                for (int bk = 0; bk < 64; ++bk) {
                    if (!placeable(kind, wk, man, bk)) continue;
                    const bool blackInCheck =
                        (man_attacks(kind, man, square_bb(wk) | square_bb(bk)) & square_bb(bk)) != 0;
                    const size_t w = Table::at(wk, man, bk, 0), b = Table::at(wk, man, bk, 1);
                    if (!t.win[w] && !blackInCheck && white_wins(t, promoted, kind, wk, man, bk)) {
                        t.win[w] = 1;
                        changed = true;
                    }
                    if (!t.win[b] && black_loses(t, kind, wk, man, bk)) {
                        t.win[b] = 1;
                        changed = true;
                    }
                }
    }
}

// King and queen against king and one black piece; results for the side to
// move: 0 draw (or not decided), 1 win, 2 loss.
constexpr std::uint8_t kWin = 1, kLoss = 2;

Bitboard piece_reach(u32 type, int sq, Bitboard occ) {
    switch (type) {
        case QUEEN: return queen_attacks(sq, occ);
        case ROOK: return rook_attacks(sq, occ);
        case BISHOP: return bishop_attacks(sq, occ);
        case KNIGHT: return knight_attacks_bb[sq];
        default: return king_attacks_bb[sq];
    }
}

struct FourMen {
    u32 black;  // type of the black piece
    std::vector<std::uint8_t> result, count;
    explicit FourMen(u32 type) : black(type), result(size_t{1} << 25, 0), count(size_t{1} << 25, 0) {}
    static u32 at(int wk, int wq, int bk, int bp, int stm) {
        return static_cast<u32>((((wk * 64 + wq) * 64 + bk) * 64 + bp) * 2 + stm);
    }
};

// The lone-piece endings seen from either side: does the side with the piece win?
const Table* g_queen = nullptr;
const Table* g_rook = nullptr;
const Table* g_pawn = nullptr;

bool white_piece_wins(u32 type, int wk, int piece, int bk, int stm) {
    const Table* t = type == QUEEN ? g_queen : type == ROOK ? g_rook : nullptr;
    return t && t->win[Table::at(wk, piece, bk, stm)];
}
bool black_piece_wins(u32 type, int bk, int piece, int wk, int stm) {
    return white_piece_wins(type, bk ^ 56, piece ^ 56, wk ^ 56, stm ^ 1);
}

bool four_valid(const FourMen& t, int wk, int wq, int bk, int bp, int stm) {
    if (wk == wq || wk == bk || wk == bp || wq == bk || wq == bp || bk == bp || distance[wk][bk] <= 1) return false;
    const Bitboard occ = square_bb(wk) | square_bb(wq) | square_bb(bk) | square_bb(bp);
    if (stm == 0) return !(queen_attacks(wq, occ) & square_bb(bk));
    return !(piece_reach(t.black, bp, occ) & square_bb(wk));
}

// Calls f(child index or -1, capture result for the mover) for every legal move.
template <typename F>
void four_moves(const FourMen& t, int wk, int wq, int bk, int bp, int stm, F f) {
    const Bitboard occ = square_bb(wk) | square_bb(wq) | square_bb(bk) | square_bb(bp);
    if (stm == 0) {
        for (Bitboard b = king_attacks_bb[wk] & ~king_attacks_bb[bk] & ~square_bb(wq); b; b = pop_lsb(b)) {
            const int to = lsb(b);
            const Bitboard after = (occ ^ square_bb(wk)) | square_bb(to);
            if (to == bp) {
                if (king_attacks_bb[bk] & square_bb(bp)) continue;
                f(-1, white_piece_wins(QUEEN, to, wq, bk, 1) ? kWin : 0);
            } else if (!(piece_reach(t.black, bp, after) & square_bb(to))) {
                f(static_cast<long>(FourMen::at(to, wq, bk, bp, 1)), 0);
            }
        }
        for (Bitboard b = queen_attacks(wq, occ) & ~square_bb(wk) & ~square_bb(bk); b; b = pop_lsb(b)) {
            const int to = lsb(b);
            const Bitboard after = (occ ^ square_bb(wq)) | square_bb(to);
            if (to == bp)
                f(-1, white_piece_wins(QUEEN, wk, to, bk, 1) ? kWin : 0);
            else if (!(piece_reach(t.black, bp, after) & square_bb(wk)))
                f(static_cast<long>(FourMen::at(wk, to, bk, bp, 1)), 0);
        }
        return;
    }
    for (Bitboard b = king_attacks_bb[bk] & ~king_attacks_bb[wk] & ~square_bb(bp); b; b = pop_lsb(b)) {
        const int to = lsb(b);
        const Bitboard after = (occ ^ square_bb(bk)) | square_bb(to);
        if (to == wq) {
            if (king_attacks_bb[wk] & square_bb(wq)) continue;
            f(-1, black_piece_wins(t.black, to, bp, wk, 0) ? kWin : 0);
        } else if (!(queen_attacks(wq, after) & square_bb(to))) {
            f(static_cast<long>(FourMen::at(wk, wq, to, bp, 0)), 0);
        }
    }
    for (Bitboard b = piece_reach(t.black, bp, occ) & ~square_bb(wk) & ~square_bb(bk); b; b = pop_lsb(b)) {
        const int to = lsb(b);
        const Bitboard after = (occ ^ square_bb(bp)) | square_bb(to);
        if (to == wq)
            f(-1, black_piece_wins(t.black, bk, to, wk, 0) ? kWin : 0);
        else if (!(queen_attacks(wq, after) & square_bb(bk)))
            f(static_cast<long>(FourMen::at(wk, wq, bk, to, 0)), 0);
    }
}

void solve_four(FourMen& t) {
    std::vector<u32> queue;
    for (int wk = 0; wk < 64; ++wk)
        for (int wq = 0; wq < 64; ++wq)
            for (int bk = 0; bk < 64; ++bk)
                for (int bp = 0; bp < 64; ++bp)
                    for (int stm = 0; stm < 2; ++stm) {
                        if (!four_valid(t, wk, wq, bk, bp, stm)) continue;
                        const u32 me = FourMen::at(wk, wq, bk, bp, stm);
                        int moves = 0;
                        bool escape = false, won = false;
                        four_moves(t, wk, wq, bk, bp, stm, [&](long child, std::uint8_t capture) {
                            if (child >= 0) ++moves;
                            else if (capture == kWin) won = true;
                            else escape = true;  // a capture that does not lose: a draw at worst
                        });
                        if (won) {
                            t.result[me] = kWin;
                            queue.push_back(me);
                        } else if (moves == 0 && !escape) {
                            const Bitboard occ = square_bb(wk) | square_bb(wq) | square_bb(bk) | square_bb(bp);
                            const bool check = stm == 0 ? (piece_reach(t.black, bp, occ) & square_bb(wk)) != 0
                                                        : (queen_attacks(wq, occ) & square_bb(bk)) != 0;
                            if (check) {
                                t.result[me] = kLoss;
                                queue.push_back(me);
                            }
                        } else {
                            t.count[me] = static_cast<std::uint8_t>(moves + (escape ? 1 : 0));
                        }
                    }
    // Each decided position settles its predecessors: a loss makes every parent
    // a win; a win takes one move off each parent, and a parent out of moves is lost.
    for (size_t head = 0; head < queue.size(); ++head) {
        const u32 me = queue[head];
        const int stm = static_cast<int>(me & 1);
        const int bp = static_cast<int>((me >> 1) & 63), bk = static_cast<int>((me >> 7) & 63);
        const int wq = static_cast<int>((me >> 13) & 63), wk = static_cast<int>((me >> 19) & 63);
        const bool lost = t.result[me] == kLoss;
        const Bitboard occ = square_bb(wk) | square_bb(wq) | square_bb(bk) | square_bb(bp);
        auto settle = [&](int a, int b, int c, int d) {
            const u32 parent = FourMen::at(a, b, c, d, stm ^ 1);
            if (t.result[parent] || !four_valid(t, a, b, c, d, stm ^ 1)) return;
            if (lost) {
                t.result[parent] = kWin;
                queue.push_back(parent);
            } else if (--t.count[parent] == 0) {
                t.result[parent] = kLoss;
                queue.push_back(parent);
            }
        };
        if (stm == 1) {  // White made the last move
            for (Bitboard b = king_attacks_bb[wk] & ~occ; b; b = pop_lsb(b)) settle(lsb(b), wq, bk, bp);
            for (Bitboard b = queen_attacks(wq, occ) & ~occ; b; b = pop_lsb(b)) settle(wk, lsb(b), bk, bp);
        } else {
            for (Bitboard b = king_attacks_bb[bk] & ~occ; b; b = pop_lsb(b)) settle(wk, wq, lsb(b), bp);
            for (Bitboard b = piece_reach(t.black, bp, occ) & ~occ; b; b = pop_lsb(b)) settle(wk, wq, bk, lsb(b));
        }
    }
}

// King and queen against king and pawn on a2 or c2; results for the side to move.
struct QueenPawn {
    std::vector<std::uint8_t> result = std::vector<std::uint8_t>(2 * 64 * 64 * 64 * 2, 0);
    static size_t at(int half, int wk, int wq, int bk, int stm) {
        return (((static_cast<size_t>(half) * 64 + static_cast<size_t>(wk)) * 64 + static_cast<size_t>(wq)) * 64 +
                static_cast<size_t>(bk)) * 2 + static_cast<size_t>(stm);
    }
};

bool qp_valid(int wk, int wq, int bk, int p, int stm) {
    if (wk == wq || wk == bk || wk == p || wq == bk || wq == p || bk == p || distance[wk][bk] <= 1) return false;
    const Bitboard occ = square_bb(wk) | square_bb(wq) | square_bb(bk) | square_bb(p);
    if (stm == 0) return !(queen_attacks(wq, occ) & square_bb(bk));
    return !(pawn_attacks_bb[BLACK][p] & square_bb(wk));
}

// The result for the side to move from its moves' results (0 when undecided).
std::uint8_t qp_value(const QueenPawn& t, const FourMen* const promoted[4], int half, int wk, int wq, int bk, int stm) {
    const int p = half == 0 ? 8 : 10;
    const Bitboard occ = square_bb(wk) | square_bb(wq) | square_bb(bk) | square_bb(p);
    int moves = 0, lost = 0;
    bool win = false;
    auto child = [&](std::uint8_t r) {  // r: result for the side to move after the move
        ++moves;
        if (r == kLoss) win = true;
        if (r == kWin) ++lost;
    };
    if (stm == 0) {
        const bool check = (pawn_attacks_bb[BLACK][p] & square_bb(wk)) != 0;
        for (Bitboard b = king_attacks_bb[wk] & ~king_attacks_bb[bk] & ~square_bb(wq) & ~pawn_attacks_bb[BLACK][p]; b; b = pop_lsb(b)) {
            const int to = lsb(b);
            if (to == p) {
                if (king_attacks_bb[bk] & square_bb(p)) continue;
                child(white_piece_wins(QUEEN, to, wq, bk, 1) ? kLoss : 0);
            } else {
                child(t.result[QueenPawn::at(half, to, wq, bk, 1)]);
            }
        }
        for (Bitboard b = queen_attacks(wq, occ) & ~square_bb(wk) & ~square_bb(bk); b; b = pop_lsb(b)) {
            const int to = lsb(b);
            if (to == p) child(white_piece_wins(QUEEN, wk, to, bk, 1) ? kLoss : 0);
            else if (!check) child(t.result[QueenPawn::at(half, wk, to, bk, 1)]);
        }
    } else {
        for (Bitboard b = king_attacks_bb[bk] & ~king_attacks_bb[wk] & ~square_bb(p); b; b = pop_lsb(b)) {
            const int to = lsb(b);
            const Bitboard after = (occ ^ square_bb(bk)) | square_bb(to);
            if (to == wq) {
                if (king_attacks_bb[wk] & square_bb(wq)) continue;
                // King and pawn against king, White to move.
                child(g_pawn->win[Table::at(to ^ 56, p ^ 56, wk ^ 56, 1)] ? kLoss : 0);
            } else if (!(queen_attacks(wq, after) & square_bb(to))) {
                child(t.result[QueenPawn::at(half, wk, wq, to, 0)]);
            }
        }
        const int push = p - 8;
        if (!(occ & square_bb(push)) && !(queen_attacks(wq, occ ^ square_bb(p) ^ square_bb(push)) & square_bb(bk)))
            for (int i = 0; i < 4; ++i) {
                child(promoted[i]->result[FourMen::at(wk, wq, bk, push, 0)]);
            }
        for (Bitboard b = pawn_attacks_bb[BLACK][p] & square_bb(wq); b; b = pop_lsb(b))
            for (u32 type : {QUEEN, ROOK, BISHOP, KNIGHT})
                child(black_piece_wins(type, bk, wq, wk, 0) ? kLoss : 0);
    }
    if (win) return kWin;
    if (moves > 0 && lost == moves) return kLoss;
    if (moves == 0) {
        const bool check = stm == 0 ? (pawn_attacks_bb[BLACK][p] & square_bb(wk)) != 0
                                    : (queen_attacks(wq, occ) & square_bb(bk)) != 0;
        return check ? kLoss : 0;
    }
    return 0;
}

void solve_queen_pawn(QueenPawn& t, const FourMen* const promoted[4]) {
    for (bool changed = true; changed;) {
        changed = false;
        for (int half = 0; half < 2; ++half)
            for (int wk = 0; wk < 64; ++wk)
                for (int wq = 0; wq < 64; ++wq)
                    for (int bk = 0; bk < 64; ++bk)
                        for (int stm = 0; stm < 2; ++stm) {
                            const size_t me = QueenPawn::at(half, wk, wq, bk, stm);
                            if (t.result[me] || !qp_valid(wk, wq, bk, half == 0 ? 8 : 10, stm)) continue;
                            const std::uint8_t r = qp_value(t, promoted, half, wk, wq, bk, stm);
                            if (r) {
                                t.result[me] = r;
                                changed = true;
                            }
                        }
    }
}

void print_stream(const char* name, const std::vector<std::uint8_t>& bytes) {
    std::vector<std::uint8_t> packed(bytes.size() + bytes.size() / 32 + 16);
    const size_t n = fastlz_compress(bytes.data(), bytes.size(), packed.data());
    std::printf("constexpr std::uint8_t %s[%zu] = {", name, n);
    for (size_t i = 0; i < n; ++i) std::printf("%s%u,", i % 24 == 0 ? "\n   " : "", packed[i]);
    std::printf("\n};\n");
}

}  // namespace

int main() {
    init_engine_tables();
    static Table queen, rook, pawn;
    const Table* none[2] = {nullptr, nullptr};
    solve(queen, Man::Queen, none);
    solve(rook, Man::Rook, none);
    const Table* promoted[2] = {&queen, &rook};
    solve(pawn, Man::Pawn, promoted);
    std::vector<std::uint8_t> kpk(KPK_BYTES, 0);
    for (int slot = 0; slot < 24; ++slot)
        for (int wk = 0; wk < 64; ++wk)
            for (int bk = 0; bk < 64; ++bk)
                for (int side = 0; side < 2; ++side) {
                    const int p = make_square(slot % 4, slot / 4 + 1);
                    if (!placeable(Man::Pawn, wk, p, bk)) continue;
                    if (!pawn.win[Table::at(wk, p, bk, side)]) continue;
                    const u32 i = kpk_index(wk, bk, p, side);
                    kpk[i >> 3] |= static_cast<std::uint8_t>(1u << (i & 7));
                }
    g_queen = &queen;
    g_rook = &rook;
    g_pawn = &pawn;
    // Black's promotions: queen, rook, bishop or knight against king and queen.
    static FourMen endings[4] = {FourMen(QUEEN), FourMen(ROOK), FourMen(BISHOP), FourMen(KNIGHT)};
    for (FourMen& f : endings) solve_four(f);
    const FourMen* blackPromotions[4] = {&endings[0], &endings[1], &endings[2], &endings[3]};
    static QueenPawn qp;
    solve_queen_pawn(qp, blackPromotions);
    std::vector<std::uint8_t> kqkp(KQKP_BYTES, 0);
    for (int half = 0; half < 2; ++half)
        for (int wk = 0; wk < 64; ++wk)
            for (int wq = 0; wq < 64; ++wq)
                for (int bk = 0; bk < 32; ++bk)
                    for (int stm = 0; stm < 2; ++stm) {
                        if (!qp_valid(wk, wq, bk, half == 0 ? 8 : 10, stm)) continue;
                        if (qp.result[QueenPawn::at(half, wk, wq, bk, stm)]) continue;
                        const u32 i = kqkp_index(wk, bk, wq, half == 0 ? 8 : 10, stm);
                        kqkp[i >> 3] |= static_cast<std::uint8_t>(1u << (i & 7));
                    }
    std::printf("// Generated by pelmoth/tools/gen_bitbases.cpp; do not edit.\n");
    print_stream("kpk_stream", kpk);
    print_stream("kqkp_stream", kqkp);
    return 0;
}
