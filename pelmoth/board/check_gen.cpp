/*
 * Generates the checking moves of the side to move and, for the quiescence search, the quiet moves
 * whose recorded history gain reaches a margin. checks<Us> fills its list in a fixed order. First
 * come moves of our pieces in pos.state->blockers[Us], then direct checks by queens, rooks,
 * bishops and knights, then pawn pushes, then pawn captures onto squares from which a pawn attacks
 * the enemy king. The rook, bishop, knight and pawn-capture steps leave out the blocker pieces.
 * Piece moves and captures take their targets from allowed: squares outside excluded that hold
 * none of our pieces.
 */
#include "board/check_gen.h"

#include <cstdlib>

#include "board/history.h"
#include "board/move_list.h"

namespace pelmoth {

namespace {

template <u32 Us>
struct Dir {
    static constexpr int Up = Us == WHITE ? 8 : -8;
    static constexpr int UpWest = Us == WHITE ? 7 : -9;  // a capture toward the a-file
    static constexpr int UpEast = Us == WHITE ? 9 : -7;  // toward the h-file
    static constexpr int LastRank = Us == WHITE ? 7 : 0;
    static constexpr int SeventhRank = Us == WHITE ? 6 : 1;
    static constexpr int StartRank = Us == WHITE ? 1 : 6;
    static constexpr int ThirdRank = Us == WHITE ? 2 : 5;
};

template <u32 Us>
MoveEntry* pawn_captures_onto(const Position& pos, MoveEntry* list, int from, Bitboard targets) {
    using D = Dir<Us>;
    const u32 pawn = make_piece(PAWN, Us);
    // The file test stops a capture from the a- or h-file wrapping onto the far side of the board;
    // the captured code is read from the target square.
    if (file_of(from) != 0 && (targets & square_bb(from + D::UpWest)))
        list = emit(list, make_move(from, from + D::UpWest, pawn, pos.board[from + D::UpWest]));
    if (file_of(from) != 7 && (targets & square_bb(from + D::UpEast)))
        list = emit(list, make_move(from, from + D::UpEast, pawn, pos.board[from + D::UpEast]));
    return list;
}

template <u32 Us>
MoveEntry* discovered_checks(const Position& pos, MoveEntry* list, Bitboard candidates, Bitboard allowed, int K) {
    using D = Dir<Us>;
    const Bitboard occ = occupied(pos);
    for (; candidates; candidates = pop_lsb(candidates)) {
        const int s = lsb(candidates);
        const u32 piece = pos.board[s];
        Bitboard to = 0;
        switch (piece_type(piece)) {
            case PAWN:
                // Pawns on the seventh rank are skipped, so this step never emits a promotion.
                if (rank_of(s) == D::SeventhRank) break;
                // A push is emitted only off the king's file, and a double push only when both
                // squares ahead are empty.
                if (file_of(s) != file_of(K) && !pos.board[s + D::Up]) {
                    list = emit(list, make_move(s, s + D::Up, piece));
                    if (rank_of(s) == D::StartRank && !pos.board[s + 2 * D::Up])
                        list = emit(list, make_move(s, s + 2 * D::Up, piece, 0, 0, MOVE_DOUBLE));
                }
                list = pawn_captures_onto<Us>(pos, list, s, allowed & pos.pieces[Us ^ 1]);
                break;
            // The king may not step onto a square the opponent attacks, nor onto any square on a
            // rank, file or diagonal through the enemy king.
            case KING: to = king_attacks_bb[s] & allowed & ~pos.state->attacked[Us ^ 1] & ~queen_pseudo_bb[K]; break;
            case KNIGHT: to = knight_attacks_bb[s] & allowed; break;
            case BISHOP: to = bishop_attacks(s, occ) & allowed; break;
            case ROOK: to = rook_attacks(s, occ) & allowed; break;
            default: break;
        }
        for (; to; to = pop_lsb(to)) list = emit(list, make_move(s, lsb(to), piece, pos.board[lsb(to)]));
    }
    return list;
}

template <u32 Us>
MoveEntry* piece_checks(const Position& pos, MoveEntry* list, u32 type, Bitboard movers, Bitboard lines, Bitboard checks) {
    const Bitboard occ = occupied(pos);
    const u32 piece = make_piece(type, Us);
    for (; movers; movers = pop_lsb(movers)) {
        const int s = lsb(movers);
        // A cheap test on the empty-board attack set skips a piece that shares no square with
        // lines before its real attacks are computed; lines is 0 for knights, which turns the test
        // off.
        if (lines && !((type == QUEEN ? queen_pseudo_bb[s] : type == ROOK ? rook_pseudo_bb[s] : bishop_pseudo_bb[s]) & lines))
            continue;
        const Bitboard attacks = type == KNIGHT ? knight_attacks_bb[s] : type == QUEEN ? queen_attacks(s, occ)
                                                  : type == ROOK ? rook_attacks(s, occ) : bishop_attacks(s, occ);
        // checks holds the squares from which this piece type would attack the enemy king, so
        // every emitted move lands on one of them.
        for (Bitboard to = attacks & checks; to; to = pop_lsb(to)) list = emit(list, make_move(s, lsb(to), piece, pos.board[lsb(to)]));
    }
    return list;
}

template <u32 Us>
MoveEntry* pawn_push_checks(const Position& pos, MoveEntry* list, int K) {
    using D = Dir<Us>;
    const u32 pawn = make_piece(PAWN, Us);
    const int kingRank = rank_of(K);
    // A White push check needs the king on the fourth rank or higher (Black: fifth or lower),
    // since the pawn starts two ranks below the king.
    if (Us == WHITE ? kingRank < 3 : kingRank > 4) return list;
    for (int side = 0; side < 2; ++side) {
        if (file_of(K) == (side == 0 ? 0 : 7)) continue;
        // t is the square diagonally in front of the king from our side. With Black's king on e5
        // and White to move, t is d4, then f4, reached from d3 or f3, or by a double push from d2
        // or f2, which needs the king on the fifth rank.
        const int t = Us == WHITE ? K - (side == 0 ? 9 : 7) : K + (side == 0 ? 7 : 9);
        if (pos.board[t]) continue;
        if (pos.board[t - D::Up] == pawn) {
            list = emit(list, make_move(t - D::Up, t, pawn));
        } else if (kingRank == (Us == WHITE ? 4 : 3) && !pos.board[t - D::Up] && pos.board[t - 2 * D::Up] == pawn) {
            list = emit(list, make_move(t - 2 * D::Up, t, pawn, 0, 0, MOVE_DOUBLE));
        }
    }
    return list;
}

template <u32 Us>
MoveEntry* checks(const Position& pos, MoveEntry* list, Bitboard excluded) {
    using D = Dir<Us>;
    const int K = static_cast<int>(pos.kingSquare[Us ^ 1]);
    const Bitboard occ = occupied(pos);
    const Bitboard allowed = ~excluded & ~pos.pieces[Us];
    const Bitboard candidates = pos.state->blockers[Us] & pos.pieces[Us];
    list = discovered_checks<Us>(pos, list, candidates, allowed, K);
    // A piece on a square that a rook or bishop on the king's square would reach gives that check,
    // since slider attacks run both ways.
    const Bitboard rookChecks = rook_attacks(K, occ) & allowed, bishopChecks = bishop_attacks(K, occ) & allowed;
    list = piece_checks<Us>(pos, list, QUEEN, pos.pieces[make_piece(QUEEN, Us)], rookChecks | bishopChecks, rookChecks | bishopChecks);
    list = piece_checks<Us>(pos, list, ROOK, pos.pieces[make_piece(ROOK, Us)] & ~candidates, rookChecks, rookChecks);
    list = piece_checks<Us>(pos, list, BISHOP, pos.pieces[make_piece(BISHOP, Us)] & ~candidates, bishopChecks, bishopChecks);
    list = piece_checks<Us>(pos, list, KNIGHT, pos.pieces[make_piece(KNIGHT, Us)] & ~candidates, 0,
                            knight_attacks_bb[K] & allowed);
    list = pawn_push_checks<Us>(pos, list, K);
    // Captures that land where a pawn of ours attacks the king.
    const Bitboard targets = pawn_attacks_bb[Us ^ 1][K] & allowed & pos.pieces[Us ^ 1] & ~rank_bb(D::LastRank);
    const Bitboard pawns = pos.pieces[make_piece(PAWN, Us)] & ~candidates;
    for (int side = 0; side < 2; ++side) {
        const int step = side == 0 ? D::UpWest : D::UpEast;
        for (Bitboard t = targets; t; t = pop_lsb(t)) {
            const int to = lsb(t), from = to - step;
            // from = to - step may leave the board or wrap to the other edge; the bound and file
            // tests drop those.
            if (from < 0 || from > 63 || std::abs(file_of(from) - file_of(to)) != 1) continue;
            if (pawns & square_bb(from)) list = emit(list, make_move(from, to, make_piece(PAWN, Us), pos.board[to]));
        }
    }
    return terminate(list);
}

template <u32 Us>
MoveEntry* extras(const Position& pos, MoveEntry* list, int margin) {
    using D = Dir<Us>;
    const Bitboard occ = occupied(pos), empty = pos.pieces[15];
    // A quiet move is kept only when its history gain, indexed by the move's low 16 bits (from, to
    // and mover), is at least margin, and that gain becomes its ordering score.
    auto consider = [&](Move m) {
        const int v = load_shared(history.gain[m & 0xFFFF]);
        if (margin <= v) {
            list->move = m;
            list->score = static_cast<u32>(v);
            ++list;
        }
    };
    for (u32 type = KNIGHT; type <= QUEEN; ++type) {
        const u32 piece = make_piece(type, Us);
        // pieceList entries for a piece code start at list_base and run until a negative square.
        for (int i = list_base(piece); pos.pieceList[i] >= 0; ++i) {
            const int s = pos.pieceList[i];
            const Bitboard a = type == KNIGHT ? knight_attacks_bb[s] : type == BISHOP ? bishop_attacks(s, occ)
                                 : type == ROOK ? rook_attacks(s, occ) : queen_attacks(s, occ);
            for (Bitboard to = a & empty; to; to = pop_lsb(to)) consider(make_move(s, lsb(to), piece));
        }
    }
    const int k = static_cast<int>(pos.kingSquare[Us]);
    for (Bitboard to = king_attacks_bb[k] & empty & ~pos.state->attacked[Us ^ 1]; to; to = pop_lsb(to))
        consider(make_move(k, lsb(to), make_piece(KING, Us)));
    const u32 pawn = make_piece(PAWN, Us);
    const Bitboard pawns = pos.pieces[pawn];
    // Single pushes onto our last rank are dropped, so no promotion appears here.
    const Bitboard pushes = (Us == WHITE ? pawns << 8 : pawns >> 8) & empty & ~rank_bb(D::LastRank);
    for (Bitboard b = pushes; b; b = pop_lsb(b)) {
        const int to = lsb(b);
        // A push target on the third rank means the pawn stands on its start rank; the double push
        // is tried first, when the square beyond is also empty.
        if (rank_of(to) == D::ThirdRank && !pos.board[to + D::Up])
            consider(make_move(to - D::Up, to + D::Up, pawn, 0, 0, MOVE_DOUBLE));
        consider(make_move(to - D::Up, to, pawn));
    }
    return terminate(list);
}

}  // namespace

MoveEntry* generate_checks(const Position& pos, MoveEntry* list, Bitboard excluded) {
    return pos.sideToMove == WHITE ? checks<WHITE>(pos, list, excluded) : checks<BLACK>(pos, list, excluded);
}

MoveEntry* generate_qsearch_extras(const Position& pos, MoveEntry* list, int margin) {
    return pos.sideToMove == WHITE ? extras<WHITE>(pos, list, margin) : extras<BLACK>(pos, list, margin);
}

}  // namespace pelmoth
