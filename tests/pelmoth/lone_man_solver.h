// White king and one white man (queen, rook or pawn) against the black king,
// solved by iterating over the engine's own legal moves until nothing changes.
// The bitbase cross-checks build on it; it shares nothing with the generator.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "pelmoth_test_util.h"
#include "board/tables.h"

namespace pelmoth_test {

// A man's square, numbered rank * 8 + file, with its FEN letter.
struct PlacedMan {
    int square;
    char letter;  // FEN letter
};

// The FEN of a position holding only `men`, with White (side 0) or Black to move.
inline std::string fen_of_men(std::initializer_list<PlacedMan> men, int side) {
    // Ranks run from 7 down to 0 and files from 0 to 7, as FEN orders them, and each run of empty
    // squares is written as one digit. If two men share a square, the later one in the list is
    // written.
    std::string rows;
    for (int r = 7; r >= 0; --r) {
        int run = 0;
        for (int f = 0; f < 8; ++f) {
            char c = 0;
            for (const PlacedMan& m : men)
                if (m.square == r * 8 + f) c = m.letter;
            if (!c) {
                ++run;
                continue;
            }
            if (run) rows += static_cast<char>('0' + run);
            run = 0;
            rows += c;
        }
        if (run) rows += static_cast<char>('0' + run);
        if (r) rows += '/';
    }
    // No castling rights, no en passant square, and counters 0 and 1.
    return rows + (side ? " b - - 0 1" : " w - - 0 1");
}

class LoneManSolver {
public:
    // Promotions lead to the queen and rook tables (bishop and knight draw).
    LoneManSolver(u32 manCode, const LoneManSolver* queen, const LoneManSolver* rook)
        : man_(manCode), queen_(queen), rook_(rook), win_(64 * 64 * 64 * 2, 0), edges_(64 * 64 * 64 * 2) {
        // The order matters: iterate reads the edges build_graph makes. The queen and rook tables
        // must already be solved, since their results are read as they stand.
        build_graph();
        iterate();
        // Clearing the edges frees their memory.
        edges_ = {};  // only the results are read from here on
    }
    // Side 0: White to move. True when White wins.
    bool win(int wk, int man, int bk, int side) const { return win_[at(wk, man, bk, side)] != 0; }
    bool legal(int wk, int man, int bk, int side) const { return legal_[at(wk, man, bk, side)] != 0; }

private:
    struct Edge {
        const LoneManSolver* table;  // null: a draw (capture, minor promotion)
        u32 index;
    };
    // Side is the lowest bit, then the black king, the man and the white king: wk 1, man 2, bk 3,
    // side 1 gives ((1 * 64 + 2) * 64 + 3) * 2 + 1 = 8455.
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
                        // A pawn on the first or last rank cannot stand there, so those entries
                        // stay illegal.
                        if (piece_type(man_) == PAWN && (man < 8 || man > 55)) continue;
                        const std::string fen = fen_of_men({{wk, 'K'}, {man, piece_char(man_)}, {bk, 'k'}}, side);
                        // Positions the parser rejects stay illegal and get no edges.
                        if (!set_position_from_fen(*pos, fen.c_str())) continue;
                        const size_t me = at(wk, man, bk, side);
                        legal_[me] = 1;
                        const std::vector<Move> moves = legal_moves(*pos);
                        // With no moves, only a check makes the entry a mate; a stalemate leaves
                        // it 0.
                        if (moves.empty()) mated_[me] = in_check(*pos);
                        for (Move m : moves) edges_[me].push_back(edge_of(*pos, m, side));
                    }
    }

    Edge edge_of(Position& pos, Move m, int side) const {
        PositionState st;
        do_move(pos, m, st);
        Edge e{nullptr, 0};
        const int wk = static_cast<int>(pos.kingSquare[WHITE]), bk = static_cast<int>(pos.kingSquare[BLACK]);
        // With the white king removed, at most the one man is left. None means Black has just
        // captured it, and the null edge marks a draw.
        const Bitboard men = pos.pieces[WHITE] & ~square_bb(wk);
        if (men) {
            const int man = lsb(men);
            const u32 code = pos.board[man];
            // A promotion to a queen or rook points to that solver's table; a minor promotion
            // keeps the null edge.
            const LoneManSolver* t = code == man_           ? this
                                     : code == WHITE_QUEEN ? queen_
                                     : code == WHITE_ROOK  ? rook_
                                                           : nullptr;
            // The move passes the turn, hence side ^ 1.
            if (t) e = {t, static_cast<u32>(at(wk, man, bk, side ^ 1))};
        }
        // Undoing the move lets the same position serve every move of the loop.
        undo_move(pos, m);
        return e;
    }

    void iterate() {
        // Wins are only ever added, so the passes end once a pass adds none. Whatever still holds
        // 0 at that point is a draw.
        for (bool changed = true; changed;) {
            changed = false;
            for (size_t i = 0; i < win_.size(); ++i) {
                if (!legal_[i] || win_[i]) continue;
                const bool whiteToMove = (i & 1) == 0;
                bool w;
                if (edges_[i].empty()) {
                    // With no moves, the entry is a win only when Black is to move and mated.
                    w = !whiteToMove && mated_[i];
                } else if (whiteToMove) {
                    w = false;
                    // White needs just one move into a won entry.
                    for (const Edge& e : edges_[i]) w = w || (e.table && e.table->win_[e.index]);
                } else {
                    w = true;
                    // Black is lost only if every reply leads to a win. A single capture or minor
                    // promotion, which is a null edge, saves him.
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
    const LoneManSolver* queen_;
    const LoneManSolver* rook_;
    // One byte per index from at, 1 meaning true.
    std::vector<std::uint8_t> win_, legal_, mated_;
    std::vector<std::vector<Edge>> edges_;
};

}  // namespace pelmoth_test
