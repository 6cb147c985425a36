// Solves king and pawn against king by retrograde iteration and writes the
// win bits, FastLZ-compressed, as pelmoth/bitbase_streams.inc. The promotions
// are followed into king and queen, and king and rook, against king, which are
// solved the same way first; bishop and knight promotions draw.
// Run: pelmoth_gen_bitbases > pelmoth/bitbase_streams.inc
#include <cstdio>
#include <vector>

#include "bitbase.h"
#include "bitboard.h"
#include "fastlz.h"
#include "init.h"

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
    std::printf("// Generated by pelmoth/tools/gen_bitbases.cpp; do not edit.\n");
    print_stream("kpk_stream", kpk);
    return 0;
}
