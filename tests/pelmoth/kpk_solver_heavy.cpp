// The king-and-pawn bitbase against a plain fixed-point solver over the
// engine's own legal moves, in every legal position (slow: Release only).
#include <memory>
#include <string>
#include <vector>

#include "bitbase.h"
#include "pelmoth_test_util.h"
#include "tables.h"

namespace pelmoth_test {
namespace {

// White king and one white man against the black king, solved by iterating
// over the engine's legal moves until nothing changes.
class PlainSolver {
public:
    // Promotions lead to the queen and rook tables (bishop and knight draw).
    PlainSolver(u32 manCode, const PlainSolver* queen, const PlainSolver* rook)
        : man_(manCode), queen_(queen), rook_(rook), win_(64 * 64 * 64 * 2, 0), edges_(64 * 64 * 64 * 2) {
        build_graph();
        iterate();
    }
    bool win(int wk, int man, int bk, int side) const { return win_[at(wk, man, bk, side)] != 0; }
    bool legal(int wk, int man, int bk, int side) const { return legal_[at(wk, man, bk, side)] != 0; }

private:
    struct Edge {
        const PlainSolver* table;  // null: a draw (capture, minor promotion)
        u32 index;
    };
    static size_t at(int wk, int man, int bk, int side) {
        return ((static_cast<size_t>(wk) * 64 + static_cast<size_t>(man)) * 64 + static_cast<size_t>(bk)) * 2 +
               static_cast<size_t>(side);
    }

    void build_graph() {
        legal_.assign(win_.size(), 0);
        mated_.assign(win_.size(), 0);
        auto pos = std::make_unique<Position>();
        for (int wk = 0; wk < 64; ++wk)
            for (int man = 0; man < 64; ++man)
                for (int bk = 0; bk < 64; ++bk)
                    for (int side = 0; side < 2; ++side) {
                        if (wk == man || wk == bk || man == bk) continue;
                        if (piece_type(man_) == PAWN && (man < 8 || man > 55)) continue;
                        char fen[100];
                        std::string rows;
                        for (int r = 7; r >= 0; --r) {
                            int run = 0;
                            for (int f = 0; f < 8; ++f) {
                                const int s = r * 8 + f;
                                const char c = s == wk ? 'K' : s == bk ? 'k' : s == man ? piece_char(man_) : 0;
                                if (!c) { ++run; continue; }
                                if (run) rows += static_cast<char>('0' + run);
                                run = 0;
                                rows += c;
                            }
                            if (run) rows += static_cast<char>('0' + run);
                            if (r) rows += '/';
                        }
                        std::snprintf(fen, sizeof fen, "%s %c - - 0 1", rows.c_str(), side ? 'b' : 'w');
                        if (!set_position_from_fen(*pos, fen)) continue;
                        const size_t me = at(wk, man, bk, side);
                        legal_[me] = 1;
                        const std::vector<Move> moves = legal_moves(*pos);
                        if (moves.empty()) mated_[me] = in_check(*pos);
                        for (Move m : moves) edges_[me].push_back(edge_of(*pos, m, side));
                    }
    }

    Edge edge_of(Position& pos, Move m, int side) const {
        PositionState st;
        do_move(pos, m, st);
        Edge e{nullptr, 0};
        const int wk = static_cast<int>(pos.kingSquare[WHITE]), bk = static_cast<int>(pos.kingSquare[BLACK]);
        const Bitboard men = pos.pieces[WHITE] & ~square_bb(wk);
        if (men) {
            const int man = lsb(men);
            const u32 code = pos.board[man];
            const PlainSolver* t = code == man_ ? this : code == WHITE_QUEEN ? queen_ : code == WHITE_ROOK ? rook_ : nullptr;
            if (t) e = {t, static_cast<u32>(at(wk, man, bk, side ^ 1))};
        }
        undo_move(pos, m);
        return e;
    }

    void iterate() {
        for (bool changed = true; changed;) {
            changed = false;
            for (size_t i = 0; i < win_.size(); ++i) {
                if (!legal_[i] || win_[i]) continue;
                const bool whiteToMove = (i & 1) == 0;
                bool w;
                if (edges_[i].empty()) {
                    w = !whiteToMove && mated_[i];
                } else if (whiteToMove) {
                    w = false;
                    for (const Edge& e : edges_[i]) w = w || (e.table && e.table->win_[e.index]);
                } else {
                    w = true;
                    for (const Edge& e : edges_[i]) w = w && e.table && e.table->win_[e.index];
                }
                if (w) {
                    win_[i] = 1;
                    changed = true;
                }
            }
        }
    }

    u32 man_;
    const PlainSolver* queen_;
    const PlainSolver* rook_;
    std::vector<std::uint8_t> win_, legal_, mated_;
    std::vector<std::vector<Edge>> edges_;
};

TEST(KpkBitbase, AgreesWithAPlainSolverEverywhere) {
    init_tables();
    ASSERT_TRUE(init_bitbases());
    const PlainSolver queen(WHITE_QUEEN, nullptr, nullptr);
    const PlainSolver rook(WHITE_ROOK, nullptr, nullptr);
    const PlainSolver pawn(WHITE_PAWN, &queen, &rook);
    int checked = 0;
    for (int p = 8; p < 56; ++p) {
        if (file_of(p) > 3) continue;
        for (int wk = 0; wk < 64; ++wk)
            for (int bk = 0; bk < 64; ++bk)
                for (int side = 0; side < 2; ++side) {
                    if (!pawn.legal(wk, p, bk, side)) continue;
                    ++checked;
                    ASSERT_EQ(probe_kpk(wk, bk, p, side), pawn.win(wk, p, bk, side) ? 1 : 0)
                        << "wk " << wk << " bk " << bk << " p " << p << " side " << side;
                }
    }
    EXPECT_GT(checked, 150000);
}

}  // namespace
}  // namespace pelmoth_test
