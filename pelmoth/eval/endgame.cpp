/*
 * Special evaluators for known endgame material, all sharing one signature: the position, a
 * material entry, a score and a pair of scale bytes. One that returns true has set score, signed
 * through sign_for so that positive favours the side to move, and some also set STATE_FINAL. One
 * that returns false leaves score alone and may have lowered scale[side] instead. The templates
 * take S as the side with the extra material and mostly view the board from S's side with
 * relative_square. Pawns are mirrored onto files a..d where the KPK and KQKP bitbases are probed,
 * and the macro at the end instantiates each for both colours.
 */
#include "eval/endgame.h"

#include <cstdlib>
#include <initializer_list>

#include "eval/bitbase.h"
#include "board/check_info.h"

namespace pelmoth {

namespace {

constexpr i8 kEdge[64] = {  // rank 8 first
    100, 90, 80, 70, 70, 80, 90, 100, 90, 70, 60, 50, 50, 60, 70, 90, 80, 60, 40, 30, 30, 40, 60, 80,
    70,  50, 30, 20, 20, 30, 50, 70,  70, 50, 30, 20, 20, 30, 50, 70, 80, 60, 40, 30, 30, 40, 60, 80,
    90,  70, 60, 50, 50, 60, 70, 90,  100, 90, 80, 70, 70, 80, 90, 100};
// Indexed by the distance between the kings: a closer attacking king scores more, from 100 at two
// squares down to 10 at seven.
constexpr i8 kProximity[8] = {0, 0, 100, 80, 60, 40, 20, 10};
// Indexed by the distance from the defending king to its knight: a knight cut off from its king
// scores more for the rook side.
constexpr i8 kKnightDistance[8] = {0, 0, 5, 10, 20, 30, 40, 80};

// The table lists rank 8 first, so a square is flipped with ^ 56 before the lookup.
int edge(int sq) { return kEdge[sq ^ 56]; }
// 15 for each step of file + rank away from the a8-h1 diagonal.
int bishop_corner(int sq) {
    // Example: a8 gives d = 0 + 7 - 7 = 0, so 0. a1 gives d = -7 and h8 gives d = 7, so both give
    // 105.
    const int d = file_of(sq) + rank_of(sq) - 7;
    return 15 * (d < 0 ? -d : d);
}

constexpr Bitboard kEdgeSquares = 0xFF818181818181FFULL;


template <u32 S>
int sign_for(const Position& pos) { return pos.sideToMove == S ? 1 : -1; }

// The lowest square holding that piece code, which is its square when the material leaves exactly
// one.
int the_one(const Position& pos, u32 code) { return lsb(pos.pieces[code]); }

void mark_final(Position& pos) { pos.state->flags |= STATE_FINAL; }

// The side to move has no king move and is not in check.
bool stalemated_king(const Position& pos) {
    const u32 us = pos.sideToMove;
    const int k = static_cast<int>(pos.kingSquare[us]);
    return !in_check(pos) && !(king_attacks_bb[k] & ~pos.pieces[us] & ~pos.state->attacked[us ^ 1]);
}

// A unit of `owner` next to `king` that no other unit of `owner` defends.
bool hanging_next_to(const Position& pos, u32 owner, int king, int sq) {
    return (king_attacks_bb[king] & square_bb(sq)) && !(pos.state->attacked[owner] & square_bb(sq));
}

// The file test is made on the pawn's square, and the same flip is then applied to every square of
// the position, so all of them stay consistent.
int mirror_to_queen_side(int sq, int pawn) { return file_of(pawn) >= 4 ? sq ^ 7 : sq; }

}  // namespace

bool eval_draw(Position&, MaterialEntry&, int& score, u8*) {
    score = 0;
    return true;
}

bool eval_minors_no_pawns(Position& pos, MaterialEntry&, int& score, u8*) {
    update_check_info(pos);
    score = 0;
    const u32 us = pos.sideToMove;
    const int k = static_cast<int>(pos.kingSquare[us]);
    if (in_check(pos) && !(king_attacks_bb[k] & ~pos.pieces[us] & ~pos.state->attacked[us ^ 1]))
        score = pos.searchPly - 32767;
    pos.state->flags |= 0x60;
    return true;
}

template <u32 S>
bool eval_mate_lone_king(Position& pos, MaterialEntry&, int& score, u8*) {
    constexpr u32 W = S ^ 1;
    update_check_info(pos);
    const int k = static_cast<int>(pos.kingSquare[W]);
    const Bitboard units = pos.pieces[S] & ~square_bb(pos.kingSquare[S]);
    const bool weakToMove = pos.sideToMove == W;
    if (weakToMove) {
        // The lone king has nothing else to move. With no check and every neighbouring square
        // attacked by S, it is stalemate.
        if (!in_check(pos) && !(king_attacks_bb[k] & ~pos.state->attacked[S])) {
            score = 0;
            mark_final(pos);
            return true;
        }
        // With a single unit next to the king and not defended, the weak side can take it and
        // leave bare kings.
        if (!more_than_one(units) && hanging_next_to(pos, S, k, lsb(units))) {
            score = 0;
            mark_final(pos);
            return true;
        }
    }
    const Bitboard bishops = pos.pieces[make_piece(BISHOP, S)];
    const bool bothColours = (bishops & light_squares_bb) && (bishops & dark_squares_bb);
    if (!pos.pieces[make_piece(PAWN, S)] && pos.count[S] == 2 &&
        (pos.count[make_piece(KNIGHT, S)] == 2 || (pos.count[make_piece(BISHOP, S)] == 2 && !bothColours))) {
        score = 0;
        mark_final(pos);
        return true;
    }
    int s = score_eg(pos.state->material[S]);
    // Example: an endgame material of 900, edge(k) of 80 and kings two apart give 900 + 80 + 100 =
    // 1080.
    s = (s < 0 ? -s : s) + edge(k) + kProximity[distance[pos.kingSquare[S]][k]];
    if (pos.pieces[make_piece(ROOK, S)] || pos.pieces[make_piece(QUEEN, S)] || bothColours) {
        bool takes = false;
        if (weakToMove)
            for (Bitboard b = units & king_attacks_bb[k]; b; b = pop_lsb(b)) takes = takes || hanging_next_to(pos, S, k, lsb(b));
        // With a rook, a queen or bishops of both colours, the 18000 bonus is added unless the
        // weak side to move can take an undefended unit beside its king. The sum is then capped at
        // 32000.
        if (!takes) s += 18000;
    }
    score = (s < 32000 ? s : 32000) * sign_for<S>(pos);
    return true;
}

template <u32 S>
bool eval_pawns_vs_bare_king(Position& pos, MaterialEntry&, int& score, u8*) {
    const Bitboard pawns = pos.pieces[make_piece(PAWN, S)];
    const int k = relative_square(S, static_cast<int>(pos.kingSquare[S ^ 1]));
    // file is 0 when every pawn is on the a-file, 7 when every pawn is on the h-file, and -1
    // otherwise, which falls back to the normal evaluation.
    const int file = !(pawns & ~file_bb(0)) ? 0 : !(pawns & ~file_bb(7)) ? 7 : -1;
    if (file < 0) return false;
    // A defending king on or next to the promotion corner draws. Otherwise it draws only on the
    // pawns' file and above every one of them.
    if (distance[k][make_square(file, 7)] > 1) {
        if (file_of(k) != file) return false;
        for (Bitboard b = pawns; b; b = pop_lsb(b))
            if (rank_of(relative_square(S, lsb(b))) > rank_of(k)) return false;
    }
    score = 0;
    return true;
}

bool scale_wrong_bishop(Position& pos, MaterialEntry&, int&, u8* scale) {
    for (u32 s = 0; s < 2; ++s) {
        const Bitboard pawns = pos.pieces[make_piece(PAWN, s)];
        // Only a side whose count is 1, with one bishop and at least one pawn, is tested.
        if (pos.count[s] != 1 || pos.count[make_piece(BISHOP, s)] != 1 || !pawns) continue;
        for (int file : {0, 7}) {
            if (pawns & ~file_bb(file)) continue;
            const int promotion = relative_square(s, make_square(file, 7));
            const Bitboard bishop = pos.pieces[make_piece(BISHOP, s)];
            const bool promotionLight = (light_squares_bb & square_bb(promotion)) != 0;
            // A bishop on the promotion square's colour controls the corner, so nothing is scaled.
            if (((bishop & light_squares_bb) != 0) == promotionLight) continue;
            const int k = static_cast<int>(pos.kingSquare[s ^ 1]);
            if (std::abs(file_of(k) - file) > 1) continue;
            int mostAdvanced = 0;
            for (Bitboard b = pawns; b; b = pop_lsb(b)) {
                const int r = rank_of(s == WHITE ? lsb(b) : lsb(b) ^ 56);
                mostAdvanced = r > mostAdvanced ? r : mostAdvanced;
            }
            const int kingRank = rank_of(s == WHITE ? k : k ^ 56);
            // Example: with the most advanced pawn on rank index 5 and the defending king on rank
            // 6 of an adjacent file, scale[s] becomes 0.
            if (distance[k][promotion] <= 1 || kingRank >= mostAdvanced) scale[s] = 0;
        }
    }
    return false;
}

template <u32 S>
bool scale_kqkrp(Position& pos, MaterialEntry&, int&, u8* scale) {
    constexpr u32 W = S ^ 1;
    const int k = relative_square(S, static_cast<int>(pos.kingSquare[W]));
    const int K = relative_square(S, static_cast<int>(pos.kingSquare[S]));
    // Applies only with the pawn side's king on ranks 6..7 and the queen side's king on ranks
    // 0..4, as S sees them.
    if (rank_of(k) < 6 || rank_of(K) > 4) return false;
    const Bitboard weakPawns = pos.pieces[make_piece(PAWN, W)];
    const Bitboard rooks = pos.pieces[make_piece(ROOK, W)] & rank_bb(S == WHITE ? 5 : 2);
    bool defended = false;
    for (Bitboard b = weakPawns & rank_bb(S == WHITE ? 6 : 1); b; b = pop_lsb(b))
        defended = defended || (pawn_attacks_bb[W][lsb(b)] & rooks);
    // scale 0 needs a seventh-rank pawn guarding a rook on the rank in front of it, plus the king
    // touching one of its pawns.
    if (defended && (king_attacks_bb[pos.kingSquare[W]] & weakPawns)) scale[S] = 0;
    return false;
}

template <u32 S>
bool eval_kpk(Position& pos, MaterialEntry&, int& score, u8*) {
    const int p0 = relative_square(S, the_one(pos, make_piece(PAWN, S)));
    const int K = mirror_to_queen_side(relative_square(S, static_cast<int>(pos.kingSquare[S])), p0);
    const int k = mirror_to_queen_side(relative_square(S, static_cast<int>(pos.kingSquare[S ^ 1])), p0);
    const int p = mirror_to_queen_side(p0, p0);
    // Example: a win with the mirrored pawn on rank index 5 scores 18280 + 40 = 18320 for S. A
    // draw scores 0 and is marked final.
    if (probe_kpk(K, k, p, pos.sideToMove == S ? 0 : 1)) {
        score = (18280 + 8 * rank_of(p)) * sign_for<S>(pos);
    } else {
        score = 0;
        mark_final(pos);
    }
    return true;
}

// Does the side `s` with pawn `p` fail to win with the other pawn ignored?
bool kpk_no_win(const Position& pos, u32 s, int pawnSq) {
    const int p0 = relative_square(s, pawnSq);
    const int K = mirror_to_queen_side(relative_square(s, static_cast<int>(pos.kingSquare[s])), p0);
    const int k = mirror_to_queen_side(relative_square(s, static_cast<int>(pos.kingSquare[s ^ 1])), p0);
    return !probe_kpk(K, k, mirror_to_queen_side(p0, p0), pos.sideToMove == s ? 0 : 1);
}

bool eval_kpkp(Position& pos, MaterialEntry&, int&, u8* scale) {
    const int wp = the_one(pos, WHITE_PAWN), bp = the_one(pos, BLACK_PAWN);
    // Pawns one step apart are left to the normal evaluation.
    if (distance[wp][bp] == 1) return false;
    const int wPromotion = make_square(file_of(wp), 7), bPromotion = make_square(file_of(bp), 0);
    // A side's scale becomes 0 when its pawn stands on rank index 4 or lower, the other pawn is
    // not between the enemy king and its promotion square, and KPK finds no win.
    if (!(between_bb[pos.kingSquare[BLACK]][wPromotion] & square_bb(bp)) && rank_of(wp) <= 4 &&
        kpk_no_win(pos, WHITE, wp))
        scale[WHITE] = 0;
    if (!(between_bb[pos.kingSquare[WHITE]][bPromotion] & square_bb(wp)) && rank_of(bp ^ 56) <= 4 &&
        kpk_no_win(pos, BLACK, bp))
        scale[BLACK] = 0;
    return false;
}

template <u32 S>
bool eval_kqkp(Position& pos, MaterialEntry&, int& score, u8*) {
    const int p0 = relative_square(S, the_one(pos, make_piece(PAWN, S ^ 1)));
    const int p = mirror_to_queen_side(p0, p0);
    const int k = mirror_to_queen_side(relative_square(S, static_cast<int>(pos.kingSquare[S ^ 1])), p0);
    // The bitbase covers only a mirrored pawn on square 8 or 10 with the pawn side's king on ranks
    // 0..3. Any other case falls back.
    if ((p != 8 && p != 10) || rank_of(k) > 3) return false;
    const int K = mirror_to_queen_side(relative_square(S, static_cast<int>(pos.kingSquare[S])), p0);
    const int q = mirror_to_queen_side(relative_square(S, the_one(pos, make_piece(QUEEN, S))), p0);
    // A set bit means a draw. Otherwise the normal evaluation goes on.
    if (!probe_kqkp(K, k, q, p, pos.sideToMove == S ? 0 : 1)) return false;
    score = 0;
    mark_final(pos);
    return true;
}

template <u32 S>
bool eval_krkn(Position& pos, MaterialEntry&, int& score, u8*) {
    const int k = static_cast<int>(pos.kingSquare[S ^ 1]);
    const int n = the_one(pos, make_piece(KNIGHT, S ^ 1));
    // Example: king and knight three squares apart give 20 plus edge(k), for the rook side.
    score = (kKnightDistance[distance[k][n]] + edge(k)) * sign_for<S>(pos);
    return true;
}

template <u32 S>
bool eval_krkp(Position& pos, MaterialEntry&, int& score, u8*) {
    const int K = relative_square(S, static_cast<int>(pos.kingSquare[S]));
    const int k = relative_square(S, static_cast<int>(pos.kingSquare[S ^ 1]));
    const int p = relative_square(S, the_one(pos, make_piece(PAWN, S ^ 1)));
    const int r = relative_square(S, the_one(pos, make_piece(ROOK, S)));
    const int tempo = pos.sideToMove == S ? 1 : 0;
    const int front = p - 8, promotion = file_of(p);
    int s;
    // In S's view the pawn moves down the board, so front is the square ahead of it and promotion
    // is its file's square on rank 0. The first case holds when S's king blocks the pawn's file,
    // or when the pawn side's king is too far from both the pawn and the rook.
    if ((file_of(K) == file_of(p) && K < p) || (distance[k][p] - 1 + tempo >= 3 && distance[k][r] >= 3)) {
        // Example: with S's king two squares from the pawn, 1458 - 16 = 1442.
        s = 1458 - 8 * distance[K][p];
    } else if (rank_of(p) <= 2 && distance[k][p] == 1 && rank_of(K) > 2 && distance[K][p] - tempo > 2) {
        s = 8 * (10 - distance[K][p]);
    } else {
        // Example: distances of 2 to the front square, 3 for the pawn to promote and 4 for S's
        // king give 8 * (2 + 3 + 25 - 4) = 208.
        s = 8 * (distance[k][front] + distance[p][promotion] + 25 - distance[K][front]);
    }
    score = s * sign_for<S>(pos);
    return true;
}

template <u32 S>
bool kbnk_drawn_with_weak_to_move(const Position& pos, int k, int bishop, int knight) {
    if (hanging_next_to(pos, S, k, bishop)) return true;
    if (hanging_next_to(pos, S, k, knight)) {
        // Taking the knight does not help while the bishop checks along the line that runs on from
        // the king to the knight.
        const bool pinnedLine = (pos.state->checkers & square_bb(bishop)) && line_direction[bishop][k] &&
                                line_direction[bishop][k] == line_direction[k][knight];
        if (!pinnedLine) return true;
    }
    return stalemated_king(pos);
}

template <u32 S>
bool kbnk_drawn_with_strong_to_move(const Position& pos, int K, int k, int bishop, int knight) {
    // Drawn when the weak king attacks both pieces and S's king is too far to guard them. The
    // knight must not guard the bishop at king distance 2, no square reached by both pieces may be
    // covered by S's king or safely reachable, and the bishop must not see the knight from off the
    // edge.
    if ((king_attacks_bb[k] & square_bb(bishop)) && (king_attacks_bb[k] & square_bb(knight))) {
        const int a = distance[K][knight], b = distance[K][bishop];
        if ((a == 2 && b > 2) || (a > 2 && b >= 2)) {
            if (!((knight_attacks_bb[knight] & square_bb(bishop)) && a == 2)) {
                bool rescue = false;
                for (Bitboard x = knight_attacks_bb[knight] & knight_attacks_bb[bishop]; x; x = pop_lsb(x)) {
                    const int sq = lsb(x);
                    if ((king_attacks_bb[K] & square_bb(sq)) || (distance[K][sq] == 2 && !(king_attacks_bb[k] & square_bb(sq))))
                        rescue = true;
                }
                if (!rescue && !((bishop_pseudo_bb[bishop] & square_bb(knight)) && !(kEdgeSquares & square_bb(bishop))))
                    return true;
            }
        }
    }
    const Bitboard corners = square_bb(0) | square_bb(7) | square_bb(56) | square_bb(63);
    const Bitboard trapSquares = square_bb(9) | square_bb(14) | square_bb(49) | square_bb(54);
    // Second drawn pattern: the knight in a corner, the weak king on the listed square touching
    // it, and S's king more than three squares from the knight. The bishop must also reach neither
    // the weak king's diagonal exits nor the knight's squares.
    if ((corners & square_bb(knight)) && (trapSquares & square_bb(k)) && (king_attacks_bb[k] & square_bb(knight)) &&
        distance[K][knight] > 3) {
        const Bitboard reach = bishop_attacks(bishop, occupied(pos));
        if (!(reach & bishop_pseudo_bb[k] & ~king_attacks_bb[k]) && !(reach & knight_attacks_bb[knight])) return true;
    }
    return false;
}

template <u32 S>
bool eval_kbnk(Position& pos, MaterialEntry&, int& score, u8*) {
    update_check_info(pos);
    const int K = static_cast<int>(pos.kingSquare[S]), k = static_cast<int>(pos.kingSquare[S ^ 1]);
    const int bishop = the_one(pos, make_piece(BISHOP, S)), knight = the_one(pos, make_piece(KNIGHT, S));
    const bool drawn = pos.sideToMove == S ? kbnk_drawn_with_strong_to_move<S>(pos, K, k, bishop, knight)
                                           : kbnk_drawn_with_weak_to_move<S>(pos, k, bishop, knight);
    if (drawn) {
        score = 0;
        return true;
    }
    const bool light = (light_squares_bb & square_bb(bishop)) != 0;
    // With a light-squared bishop both kings are mirrored by file, so bishop_corner rewards the
    // defending king for nearing a corner of the bishop's colour.
    const int Km = light ? K ^ 7 : K, km = light ? k ^ 7 : k;
    // Example: a dark-squared bishop, defending king on a1 and S's king two squares away give
    // 18000 + 2 + 105 = 18107.
    score = (18000 + distance[Km][km] + bishop_corner(km)) * sign_for<S>(pos);
    return true;
}

template <u32 S>
bool eval_knpk(Position& pos, MaterialEntry&, int& score, u8*) {
    update_check_info(pos);
    const bool strongToMove = pos.sideToMove == S;
    if (!strongToMove && stalemated_king(pos)) {
        score = 0;
        mark_final(pos);
        return true;
    }
    const int p = relative_square(S, the_one(pos, make_piece(PAWN, S)));
    // Only a pawn on a7 or h7 as S sees it is tested; other pawns fall back.
    if (p != 48 && p != 55) return false;
    // Mirror the h-file onto the a-file: a7, a8, b8, c7 stand for h7, h8, g8, f7.
    const int flip = p == 55 ? 7 : 0;
    const int K = relative_square(S, static_cast<int>(pos.kingSquare[S])) ^ flip;
    const int k = relative_square(S, static_cast<int>(pos.kingSquare[S ^ 1])) ^ flip;
    const int n = relative_square(S, the_one(pos, make_piece(KNIGHT, S))) ^ flip;
    const int a7 = 48, a8 = 56, b8 = 57, c7 = 50;
    // The defending king must be in or next to the corner. The cases that return false below leave
    // S winning chances, and every other case scores 0 without being marked final.
    if (distance[k][a8] > 1) return false;
    const Bitboard nAttacks = knight_attacks_bb[n];
    if (strongToMove) {
        if (nAttacks & square_bb(a8)) return false;
        if (distance[K][a7] <= 1 && (nAttacks & square_bb(c7))) return false;
    } else if (distance[K][a7] <= 1) {
        if (k == b8 && (n == c7 || (nAttacks & square_bb(c7)))) return false;
        if (k == a8 && (nAttacks & square_bb(a8))) return false;
    }
    score = 0;
    return true;
}

template <u32 S>
bool eval_kbbkn(Position& pos, MaterialEntry&, int& score, u8*) {
    const Bitboard bishops = pos.pieces[make_piece(BISHOP, S)];
    // Two bishops on one square colour score 0 and are marked final.
    if (!(bishops & light_squares_bb) || !(bishops & dark_squares_bb)) {
        score = 0;
        mark_final(pos);
        return true;
    }
    const int K = static_cast<int>(pos.kingSquare[S]), k = static_cast<int>(pos.kingSquare[S ^ 1]);
    const int n = the_one(pos, make_piece(KNIGHT, S ^ 1));
    const int moves = popcount(knight_attacks_bb[n] & ~pos.pieces[S ^ 1]);
    // Example: kings two apart (100), S's king three from the knight (96), and a knight with four
    // moves (32) give 100 + 96 + 866 + 32 = 1094.
    score = (kProximity[distance[K][k]] + 32 * distance[K][n] + 866 + 8 * (8 - moves)) * sign_for<S>(pos);
    return true;
}

template <u32 S>
bool eval_krpkr(Position& pos, MaterialEntry&, int&, u8* scale) {
    constexpr u32 W = S ^ 1;
    const int p0 = relative_square(S, the_one(pos, make_piece(PAWN, S)));
    auto view = [&](int sq) { return mirror_to_queen_side(relative_square(S, sq), p0); };
    const int p = mirror_to_queen_side(p0, p0);
    const int K = view(static_cast<int>(pos.kingSquare[S])), k = view(static_cast<int>(pos.kingSquare[W]));
    const int R = view(the_one(pos, make_piece(ROOK, S))), Rk = view(the_one(pos, make_piece(ROOK, W)));
    const int r = rank_of(p), q = make_square(file_of(p), 7);
    const int stm = pos.sideToMove == S ? 1 : 0;
    const bool weakToMove = !stm;
    // The cases are tried in order and only the first that matches sets a scale. They use ranks of
    // the mirrored view, with q as the pawn's promotion square.
    if (r <= 4 && distance[k][q] <= 1 && rank_of(K) <= 4 && (rank_of(Rk) == 5 || (r <= 2 && rank_of(R) != 5))) {
        scale[S] = 0;
    } else if (r == 5 && distance[k][q] <= 1 && rank_of(K) + stm < 6) {
        if (rank_of(Rk) == 0 || (weakToMove && std::abs(file_of(Rk) - file_of(p)) > 2)) scale[S] = 0;
    } else if (k == q && r >= 5 && rank_of(Rk) == 0 && (weakToMove || distance[K][p] >= 2)) {
        scale[S] = 0;
    } else if (r <= 4 && k == p + 8) {
        if (distance[K][p] - stm > 1 && distance[K][Rk] - stm > 1) scale[S] = 0;
    } else if (K < k && r <= 3) {
        if (file_of(k) == file_of(p)) scale[S] = 16;
        else if (std::abs(file_of(k) - file_of(p)) == 1 && distance[K][k] >= 3) scale[S] = static_cast<u8>(128 / (distance[K][k] + 2));
    }
    return false;
}

template <u32 S>
bool eval_kbpkb(Position& pos, MaterialEntry&, int&, u8* scale) {
    constexpr u32 W = S ^ 1;
    const int p = the_one(pos, make_piece(PAWN, S));
    const int k = static_cast<int>(pos.kingSquare[W]);
    const int strongBishop = the_one(pos, make_piece(BISHOP, S)), weakBishop = the_one(pos, make_piece(BISHOP, W));
    const bool strongLight = (light_squares_bb & square_bb(strongBishop)) != 0;
    const bool opposite = strongLight != ((light_squares_bb & square_bb(weakBishop)) != 0);
    // From six reversible moves on, the scales below drop to a quarter of their values.
    const bool late = pos.state->rule50 >= 6;
    const Bitboard span = front_span_bb[S][p];
    if (span & square_bb(k)) {
        const bool kingLight = (light_squares_bb & square_bb(k)) != 0;
        // A blocking king ends the evaluation with scale 0 when the bishops are of opposite
        // colour, the king stands below rank 6, or the king is on the other colour from the strong
        // bishop. Otherwise the default scale applies.
        if (opposite || rank_of(relative_square(S, k)) < 6 || kingLight != strongLight) {
            scale[S] = 0;
            return false;
        }
    } else if (opposite) {
        if (rank_of(relative_square(S, p)) < 5) {
            scale[S] = 0;
        } else if (!(bishop_attacks(weakBishop, occupied(pos)) & span) || distance[weakBishop][p] <= 2) {
            // The weak bishop either does not reach the pawn's path or stands within two squares
            // of the pawn.
            scale[S] = late ? 4 : 16;
        } else {
            scale[S] = 0;
        }
        return false;
    }
    scale[S] = late ? 8 : 32;
    return false;
}

template <u32 S>
bool eval_krppkrp(Position& pos, MaterialEntry&, int&, u8* scale) {
    constexpr u32 W = S ^ 1;
    const Bitboard pawns = pos.pieces[make_piece(PAWN, S)];
    const int p1 = lsb(pawns), p2 = lsb(pop_lsb(pawns));
    const Bitboard weakPawns = pos.pieces[make_piece(PAWN, W)];
    // Both pawns must have an enemy pawn in their passed-pawn mask; otherwise nothing is scaled.
    if ((passed_pawn_mask_bb[S][p1] & weakPawns) == 0 || (passed_pawn_mask_bb[S][p2] & weakPawns) == 0) return false;
    const int k = static_cast<int>(pos.kingSquare[W]);
    const int kr = rank_of(relative_square(S, k)), r1 = rank_of(relative_square(S, p1)), r2 = rank_of(relative_square(S, p2));
    if (std::abs(file_of(k) - file_of(p1)) > 1 || std::abs(file_of(k) - file_of(p2)) > 1) return false;
    if (kr <= r1 || kr <= r2) return false;
    const int top = r1 > r2 ? r1 : r2;
    // Example: the more advanced pawn on rank index 4 gives 128 / 3 = 42, and index 6 gives 128.
    scale[S] = static_cast<u8>(top <= 2 ? 16 : 128 / (7 - top));
    return false;
}

// Explicit instantiation emits both colours' versions in this file, so other files can call them
// without the template bodies.
#define PELMOTH_TWINS(name)                                                  \
    template bool name<WHITE>(Position&, MaterialEntry&, int&, u8*);       \
    template bool name<BLACK>(Position&, MaterialEntry&, int&, u8*);
PELMOTH_TWINS(eval_mate_lone_king)
PELMOTH_TWINS(eval_pawns_vs_bare_king)
PELMOTH_TWINS(scale_kqkrp)
PELMOTH_TWINS(eval_kpk)
PELMOTH_TWINS(eval_kqkp)
PELMOTH_TWINS(eval_krkn)
PELMOTH_TWINS(eval_krkp)
PELMOTH_TWINS(eval_kbnk)
PELMOTH_TWINS(eval_knpk)
PELMOTH_TWINS(eval_kbbkn)
PELMOTH_TWINS(eval_krpkr)
PELMOTH_TWINS(eval_kbpkb)
PELMOTH_TWINS(eval_krppkrp)
#undef PELMOTH_TWINS

}  // namespace pelmoth
