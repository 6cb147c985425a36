// The queen-against-pawn bitbase (Black's pawn on a2 and on c2) against a
// solver of its own at every index: the solver's draw bit in legal positions,
// 0 in impossible ones. The endings a game can leave into are solved here as
// well: a lone man against a king once the queen or the pawn falls, and queen
// against queen, rook, bishop or knight after each promotion. No fifty-move
// rule. Slow: Release only.
#include <utility>
#include <vector>

#include "eval/bitbase.h"
#include "lone_man_solver.h"

namespace pelmoth_test {
namespace {

// Values for the side to move; a position still UNKNOWN at the fixed point is a draw.
constexpr u8 UNKNOWN = 0, WINS = 1, LOSES = 2, IMPOSSIBLE = 3;

struct LoneMen {
    LoneManSolver queen{WHITE_QUEEN, nullptr, nullptr};
    LoneManSolver rook{WHITE_ROOK, nullptr, nullptr};
    LoneManSolver pawn{WHITE_PAWN, &queen, &rook};

    // King and queen against the king with Black to move: White wins.
    bool white_queen_wins(int wk, int wq, int bk) const { return queen.win(wk, wq, bk, 1); }
    // Black's king and one man of `type` against the white king with White to
    // move (the board mirrored, so Black's man becomes White's): Black wins.
    bool black_wins(u32 type, int bk, int man, int wk) const {
        const LoneManSolver* t = type == QUEEN ? &queen : type == ROOK ? &rook : type == PAWN ? &pawn : nullptr;
        return t && t->win(bk ^ 56, man ^ 56, wk ^ 56, 1);
    }
};

// Without pawns the board has eight symmetries: map[k] carries every square
// along with the one that brings a white king on k into the triangle a1-d1-d4.
struct Symmetry {
    u8 map[64][64];
    int slot[64];  // 0..9 on the triangle, else -1
    int square[10];

    Symmetry() {
        int n = 0;
        for (int s = 0; s < 64; ++s) {
            slot[s] = -1;
            if (file_of(s) <= 3 && rank_of(s) <= file_of(s)) {
                slot[s] = n;
                square[n++] = s;
            }
        }
        for (int k = 0; k < 64; ++k) {
            const bool fileFlip = file_of(k) > 3, rankFlip = rank_of(k) > 3;
            const int kf = fileFlip ? 7 - file_of(k) : file_of(k), kr = rankFlip ? 7 - rank_of(k) : rank_of(k);
            for (int s = 0; s < 64; ++s) {
                int f = fileFlip ? 7 - file_of(s) : file_of(s), r = rankFlip ? 7 - rank_of(s) : rank_of(s);
                if (kr > kf) std::swap(f, r);
                map[k][s] = static_cast<u8>(make_square(f, r));
            }
        }
    }
};

int transposed(int s) { return make_square(rank_of(s), file_of(s)); }

// White's king and queen against Black's king and one piece. A position's value
// follows from its moves: the side to move wins when a move leaves the other
// side lost, and loses when it is mated or every move leaves the other side
// winning. That rule is iterated to its fixed point: a work list re-examines
// the positions one move before each newly settled one, and full sweeps repeat
// until one settles nothing, so a gap in the work list costs time, not truth.
class QueenAgainstPiece {
public:
    QueenAgainstPiece(u32 type, const LoneMen& lone, const Symmetry& sym)
        : type_(type), lone_(lone), sym_(sym), value_(size_t{10} << 19, UNKNOWN) {
        for (u32 i = 0; i < value_.size(); ++i)
            if (!valid(decode(i))) value_[i] = IMPOSSIBLE;
        for (bool settled = true; settled;) {
            settled = false;
            for (u32 i = 0; i < value_.size(); ++i) {
                if (value_[i] != UNKNOWN) continue;
                const u8 v = rule(decode(i), false);
                if (v != UNKNOWN) {
                    settle(i, v);
                    settled = true;
                }
            }
            drain();
        }
    }

    // Side 0: White to move.
    u8 value(int wk, int wq, int bk, int piece, int side) const { return value_[index({wk, wq, bk, piece, side})]; }

private:
    struct Men {
        int wk, wq, bk, piece, side;
        Bitboard occupied() const { return square_bb(wk) | square_bb(wq) | square_bb(bk) | square_bb(piece); }
    };

    u32 index(const Men& m) const {
        const u8* t = sym_.map[m.wk];
        return raw_index({t[m.wk], t[m.wq], t[m.bk], t[m.piece], m.side});
    }
    u32 raw_index(const Men& m) const {
        return (((static_cast<u32>(sym_.slot[m.wk]) * 64 + static_cast<u32>(m.wq)) * 64 + static_cast<u32>(m.bk)) * 64 +
                static_cast<u32>(m.piece)) * 2 + static_cast<u32>(m.side);
    }
    Men decode(u32 i) const {
        return {sym_.square[i >> 19], static_cast<int>((i >> 13) & 63), static_cast<int>((i >> 7) & 63),
                static_cast<int>((i >> 1) & 63), static_cast<int>(i & 1)};
    }

    Bitboard reach(int sq, Bitboard occ) const {
        switch (type_) {
            case QUEEN: return queen_attacks(sq, occ);
            case ROOK: return rook_attacks(sq, occ);
            case BISHOP: return bishop_attacks(sq, occ);
            default: return knight_attacks_bb[sq];
        }
    }
    bool checked(const Men& m, int side) const {
        return side == WHITE ? (reach(m.piece, m.occupied()) & square_bb(m.wk)) != 0
                             : (queen_attacks(m.wq, m.occupied()) & square_bb(m.bk)) != 0;
    }
    bool valid(const Men& m) const {
        const int s[4] = {m.wk, m.wq, m.bk, m.piece};
        for (int a = 0; a < 4; ++a)
            for (int b = a + 1; b < 4; ++b)
                if (s[a] == s[b]) return false;
        return !(king_attacks_bb[m.wk] & square_bb(m.bk)) && !checked(m, m.side ^ 1);
    }

    // Calls f(value after the move, for the side then to move) for each legal
    // move until f returns false.
    template <typename F>
    void each_move(const Men& m, F f) const {
        const Bitboard occ = m.occupied();
        if (m.side == WHITE) {
            for (Bitboard b = king_attacks_bb[m.wk] & ~king_attacks_bb[m.bk] & ~square_bb(m.wq); b; b = pop_lsb(b)) {
                const int to = lsb(b);
                if (to == m.piece) {
                    if (!f(lone_.white_queen_wins(to, m.wq, m.bk) ? LOSES : UNKNOWN)) return;
                } else if (!(reach(m.piece, occ ^ square_bb(m.wk) ^ square_bb(to)) & square_bb(to))) {
                    if (!f(value_[index({to, m.wq, m.bk, m.piece, BLACK})])) return;
                }
            }
            for (Bitboard b = queen_attacks(m.wq, occ) & ~square_bb(m.wk) & ~square_bb(m.bk); b; b = pop_lsb(b)) {
                const int to = lsb(b);
                if (to == m.piece) {
                    if (!f(lone_.white_queen_wins(m.wk, to, m.bk) ? LOSES : UNKNOWN)) return;
                } else if (!(reach(m.piece, occ ^ square_bb(m.wq) ^ square_bb(to)) & square_bb(m.wk))) {
                    if (!f(value_[index({m.wk, to, m.bk, m.piece, BLACK})])) return;
                }
            }
            return;
        }
        for (Bitboard b = king_attacks_bb[m.bk] & ~king_attacks_bb[m.wk] & ~square_bb(m.piece); b; b = pop_lsb(b)) {
            const int to = lsb(b);
            if (to == m.wq) {
                if (!f(lone_.black_wins(type_, to, m.piece, m.wk) ? LOSES : UNKNOWN)) return;
            } else if (!(queen_attacks(m.wq, occ ^ square_bb(m.bk) ^ square_bb(to)) & square_bb(to))) {
                if (!f(value_[index({m.wk, m.wq, to, m.piece, WHITE})])) return;
            }
        }
        for (Bitboard b = reach(m.piece, occ) & ~square_bb(m.bk) & ~square_bb(m.wk); b; b = pop_lsb(b)) {
            const int to = lsb(b);
            if (to == m.wq) {
                if (!f(lone_.black_wins(type_, m.bk, to, m.wk) ? LOSES : UNKNOWN)) return;
            } else if (!(queen_attacks(m.wq, occ ^ square_bb(m.piece) ^ square_bb(to)) & square_bb(m.bk))) {
                if (!f(value_[index({m.wk, m.wq, m.bk, to, WHITE})])) return;
            }
        }
    }

    // The value the moves give. lossOnly stops at the first move that does not
    // lose (enough once no move is known to win).
    u8 rule(const Men& m, bool lossOnly) const {
        bool moved = false, win = false, allLose = true;
        each_move(m, [&](u8 v) {
            moved = true;
            if (v == LOSES) {
                win = true;
                return false;
            }
            if (v != WINS) {
                allLose = false;
                return !lossOnly;
            }
            return true;
        });
        if (win) return WINS;
        if (!moved) return checked(m, m.side) ? LOSES : UNKNOWN;
        return allLose ? LOSES : UNKNOWN;
    }

    // Positions whose side to move could have reached m with a move that takes nothing.
    template <typename F>
    void each_predecessor(const Men& m, F f) const {
        const Bitboard occ = m.occupied();
        if (m.side == BLACK) {
            for (Bitboard b = king_attacks_bb[m.wk] & ~occ; b; b = pop_lsb(b)) f(Men{lsb(b), m.wq, m.bk, m.piece, WHITE});
            for (Bitboard b = queen_attacks(m.wq, occ) & ~occ; b; b = pop_lsb(b))
                f(Men{m.wk, lsb(b), m.bk, m.piece, WHITE});
        } else {
            for (Bitboard b = king_attacks_bb[m.bk] & ~occ; b; b = pop_lsb(b)) f(Men{m.wk, m.wq, lsb(b), m.piece, BLACK});
            for (Bitboard b = reach(m.piece, occ) & ~occ; b; b = pop_lsb(b)) f(Men{m.wk, m.wq, m.bk, lsb(b), BLACK});
        }
    }

    void settle(u32 i, u8 v) {
        value_[i] = v;
        queue_.push_back(i);
    }

    void reconsider(u32 i, bool childLost) {
        if (value_[i] != UNKNOWN) return;
        const u8 v = rule(decode(i), !childLost);
        if (v != UNKNOWN) settle(i, v);
    }

    void drain() {
        for (size_t head = 0; head < queue_.size(); ++head) {
            const u32 me = queue_[head];
            const bool lost = value_[me] == LOSES;
            each_predecessor(decode(me), [&](const Men& p) {
                const u32 i = index(p);
                reconsider(i, lost);
                // With the king on the long diagonal a position and its mirror
                // image across it are kept apart; both lead here.
                const Men c = decode(i);
                if (rank_of(c.wk) == file_of(c.wk))
                    reconsider(raw_index({c.wk, transposed(c.wq), transposed(c.bk), transposed(c.piece), c.side}), lost);
            });
        }
        queue_.clear();
    }

    u32 type_;
    const LoneMen& lone_;
    const Symmetry& sym_;
    std::vector<u8> value_;
    std::vector<u32> queue_;
};

// King and queen against king and pawn on a2 or c2. Every position is set up
// from its FEN and played through the engine's legal moves; a move that leaves
// the table (a capture, a promotion) takes its value from the endings above.
class QueenAgainstPawn {
public:
    static constexpr int PAWN_SQUARES[2] = {8, 10};  // a2, c2

    QueenAgainstPawn(const LoneMen& lone, const QueenAgainstPiece* const (&promoted)[7])
        : lone_(lone), promoted_(promoted), value_(SIZE, UNKNOWN), legal_(SIZE, 0), exits_(SIZE, 0), first_(SIZE + 1, 0) {
        build();
        iterate();
    }

    bool legal(int half, int wk, int wq, int bk, int side) const { return legal_[at(half, wk, wq, bk, side)] != 0; }
    u8 value(int half, int wk, int wq, int bk, int side) const { return value_[at(half, wk, wq, bk, side)]; }

private:
    static constexpr size_t SIZE = size_t{2} << 19;
    // Summary of the moves that leave the table.
    static constexpr u8 EXIT_WINS = 1, EXIT_HOLDS = 2, NO_MOVE = 4, MATED = 8;

    static size_t at(int half, int wk, int wq, int bk, int side) {
        return ((((static_cast<size_t>(half) * 64 + static_cast<size_t>(wk)) * 64 + static_cast<size_t>(wq)) * 64 +
                 static_cast<size_t>(bk)) * 2) + static_cast<size_t>(side);
    }

    void build() {
        auto pos = std::make_unique<Position>();
        for (int half = 0; half < 2; ++half)
            for (int wk = 0; wk < 64; ++wk)
                for (int wq = 0; wq < 64; ++wq)
                    for (int bk = 0; bk < 64; ++bk)
                        for (int side = 0; side < 2; ++side) {
                            const size_t me = at(half, wk, wq, bk, side);
                            first_[me] = static_cast<u32>(child_.size());
                            const int p = PAWN_SQUARES[half];
                            if (wk == wq || wk == bk || wk == p || wq == bk || wq == p || bk == p) continue;
                            const std::string fen = fen_of_men({{wk, 'K'}, {wq, 'Q'}, {bk, 'k'}, {p, 'p'}}, side);
                            if (!set_position_from_fen(*pos, fen.c_str())) continue;
                            legal_[me] = 1;
                            const std::vector<Move> moves = legal_moves(*pos);
                            if (moves.empty()) exits_[me] = in_check(*pos) ? MATED : NO_MOVE;
                            for (Move m : moves) follow(*pos, m, half, me);
                        }
        first_[SIZE] = static_cast<u32>(child_.size());
    }

    void follow(Position& pos, Move m, int half, size_t me) {
        PositionState st;
        do_move(pos, m, st);
        const int wk = static_cast<int>(pos.kingSquare[WHITE]), bk = static_cast<int>(pos.kingSquare[BLACK]);
        const Bitboard whiteMen = pos.pieces[WHITE] & ~square_bb(wk), blackMen = pos.pieces[BLACK] & ~square_bb(bk);
        u8 after = UNKNOWN;  // for the side then to move
        if (!blackMen) {
            after = lone_.white_queen_wins(wk, lsb(whiteMen), bk) ? LOSES : UNKNOWN;
        } else {
            const int b = lsb(blackMen);
            const u32 type = piece_type(pos.board[b]);
            if (!whiteMen)
                after = lone_.black_wins(type, bk, b, wk) ? LOSES : UNKNOWN;
            else if (type == PAWN)
                child_.push_back(static_cast<u32>(at(half, wk, lsb(whiteMen), bk, static_cast<int>(pos.sideToMove))));
            else
                after = promoted_[type]->value(wk, lsb(whiteMen), bk, b, WHITE);
        }
        const bool left = !blackMen || !whiteMen || piece_type(pos.board[lsb(blackMen)]) != PAWN;
        if (left) exits_[me] |= after == LOSES ? EXIT_WINS : after == WINS ? 0 : EXIT_HOLDS;
        undo_move(pos, m);
    }

    void iterate() {
        for (bool changed = true; changed;) {
            changed = false;
            for (size_t i = 0; i < SIZE; ++i) {
                if (!legal_[i] || value_[i] != UNKNOWN) continue;
                bool win = (exits_[i] & EXIT_WINS) != 0, allLose = (exits_[i] & EXIT_HOLDS) == 0;
                for (u32 c = first_[i]; c < first_[i + 1] && !win; ++c) {
                    win = value_[child_[c]] == LOSES;
                    allLose = allLose && value_[child_[c]] == WINS;
                }
                const u8 v = win                      ? WINS
                             : exits_[i] & MATED      ? LOSES
                             : exits_[i] & NO_MOVE    ? UNKNOWN
                             : allLose                ? LOSES
                                                      : UNKNOWN;
                if (v != UNKNOWN) {
                    value_[i] = v;
                    changed = true;
                }
            }
        }
    }

    const LoneMen& lone_;
    const QueenAgainstPiece* const (&promoted_)[7];
    std::vector<u8> value_, legal_, exits_;
    std::vector<u32> first_, child_;
};

TEST(KqkpBitbase, AgreesWithAnIndependentSolverEverywhere) {
    init_tables();
    ASSERT_TRUE(init_bitbases());
    const LoneMen lone;
    const Symmetry sym;
    const QueenAgainstPiece queen(QUEEN, lone, sym), rook(ROOK, lone, sym), bishop(BISHOP, lone, sym),
        knight(KNIGHT, lone, sym);
    const QueenAgainstPiece* const promoted[7] = {nullptr, nullptr, nullptr, &knight, &bishop, &rook, &queen};
    const QueenAgainstPawn solved(lone, promoted);

    // The solver itself on two known positions: the c-pawn with its king beside
    // it and the queen's king far away holds; with the queen's king near (Qg2
    // pins the pawn), it falls.
    EXPECT_EQ(solved.value(1, sq("h8"), sq("g3"), sq("b2"), WHITE), UNKNOWN);
    EXPECT_EQ(solved.value(1, sq("d3"), sq("g3"), sq("b2"), WHITE), WINS);

    int legal = 0, draws = 0;
    for (int half = 0; half < 2; ++half)
        for (int wk = 0; wk < 64; ++wk)
            for (int wq = 0; wq < 64; ++wq)
                for (int bk = 0; bk < 32; ++bk)
                    for (int side = 0; side < 2; ++side) {
                        const bool ok = solved.legal(half, wk, wq, bk, side);
                        const bool draw = ok && solved.value(half, wk, wq, bk, side) == UNKNOWN;
                        legal += ok;
                        draws += draw;
                        const int p = QueenAgainstPawn::PAWN_SQUARES[half];
                        ASSERT_EQ(probe_kqkp(wk, bk, wq, p, side), draw ? 1 : 0)
                            << fen_of_men({{wk, 'K'}, {wq, 'Q'}, {bk, 'k'}, {p, 'p'}}, side) << " legal " << ok;
                    }
    EXPECT_GT(legal, 300000);
    EXPECT_GT(draws, 10000);
}

}  // namespace
}  // namespace pelmoth_test
