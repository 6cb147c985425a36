// Endgame special cases chosen by the material table's ids: each may move the
// running score (White's view) and the draw scale of the side it is used for.
#include <algorithm>
#include <cstdlib>

#include "eval.h"

namespace ostrevan {

namespace {

// The caller blends V toward the draw score with weight S/100, so a scale of 100 yields exactly
// the draw score.
constexpr i32 DRAWN = 100;

// Working set for one side s and its enemy e. sigma is +1 for White and -1 for Black, so adding
// sigma*n to the White-view V favours s. K is s's king and k is e's king. V and S refer to the
// caller's score and scale, so handlers write straight back to them.
struct eg {
    const position& p;
    const eval_info& ei;
    int s, e, sigma, K, k;
    bool s_to_move, e_to_move;
    i32& V;
    i32& S;
    eg(const position& pos, const eval_info& info, int side, i32& v, i32& sc)
        : p(pos), ei(info), s(side), e(side ^ 1), sigma(side == WHITE ? 1 : -1), K(pos.king_sq[side]),
          k(pos.king_sq[side ^ 1]), s_to_move(pos.side == side), e_to_move(pos.side != side), V(v), S(sc) {}
    u64 own(int kind) const { return pieces_of(p, s, kind); }
    u64 theirs(int kind) const { return pieces_of(p, e, kind); }
    int rr(int sq) const { return relative_rank(s, sq); }
    // Moves n ranks toward s's promotion rank: +8 per rank for White, -8 for Black. forward(sq,
    // -1) is the square behind.
    int forward(int sq, int n) const { return sq + 8 * n * sigma; }
    // Square of the same file on the given relative rank of s.
    int on_rank(int file, int relrank) const { return make_square(file, s == WHITE ? relrank : 7 - relrank); }
    bool in_front_of(int sq, int pawn) const { return rr(sq) > rr(pawn); }
};

bool same_colour(int a, int b) { return ((DARK_SQUARES >> a) & 1) == ((DARK_SQUARES >> b) & 1); }

void kbn_vs_k(eg& g) {
    // Drives e's king toward corner squares 0 and 63 when s's bishop is on DARK_SQUARES, otherwise
    // toward 7 and 56. With the king one step from such a corner (c=1), s gains 50*6 = 300. S=0
    // removes any pull toward the draw score.
    const bool dark = (g.own(BISHOP) & DARK_SQUARES) != 0;
    const int c = dark ? std::min(distance(g.k, 0), distance(g.k, 63)) : std::min(distance(g.k, 56), distance(g.k, 7));
    g.V += g.sigma * 50 * (7 - c);
    g.S = 0;
}

void kr_vs_kn(eg& g) {
    const u64 knights = g.theirs(KNIGHT);
    if (!knights) return;
    // Only the first knight counts. At distance 3 it adds 9 for s and lowers the scale by 9.
    const int d = distance(lsb(knights), g.k);
    g.V += g.sigma * d * d;
    g.S -= d * d;
}

// centre_table is largest at the edges (150 in a corner, 0 in the centre), and each step the kings
// are closer than 7 adds another 10.
void mop_up(eg& g) { g.V += g.sigma * (centre_table[g.k] + 10 * (7 - distance(g.K, g.k))); }

void opposite_bishops_rooks(eg& g) {
    // Opposite bishops raise the draw scale by +5 if s has a passed pawn, +15 otherwise, and by
    // another +30 with at most one pawn.
    if (!(g.ei.flags & FLAG_OPPOSITE_BISHOPS)) return;
    g.S += (g.ei.pawn->passed & g.own(PAWN)) ? 5 : 15;
    if (popcount(g.own(PAWN)) <= 1) g.S += 30;
}

void kq_vs_kp(eg& g) {
    const u64 pawns = g.theirs(PAWN);
    if (!pawns) return;
    const int P = lsb(pawns);
    const int f = file_of(P);
    // Only e's lowest pawn is tested, and only on its seventh relative rank on the a, c, f or h
    // file.
    if (relative_rank(g.e, P) != 6 || !(f == 0 || f == 2 || f == 5 || f == 7)) return;
    const int j = distance(g.k, P);
    const u64 queens = g.own(QUEEN);
    bool draw = false;
    // A draw is found when e's king touches the pawn and s's queen is more than a step away from
    // it. It is also found when a square next to e's king is on the pawn's promotion rank and the
    // king is within two steps of the pawn.
    if (j == 1 && queens && distance(lsb(queens), P) > 1) {
        draw = true;
    } else {
        const u64 promotion_rank = g.e == WHITE ? RANK_8 : RANK_1;
        draw = (king_steps[g.k] & promotion_rank) && j <= 2;
    }
    if (!draw) return;
    const int u = distance(g.K, P);
    g.V /= 5;
    // S grows with s's king distance u: 80 when u<3, otherwise u+94, so u=4 gives 98.
    g.S = u < 3 ? 80 : u + 94;
}

void kq_vs_krp(eg& g) {
    const u64 rooks = g.theirs(ROOK);
    if (!rooks) return;
    const int R = lsb(rooks);
    for (u64 b = g.theirs(PAWN); b;) {
        const int pawn = pop_lsb(b);
        const int l = g.rr(pawn);
        // l is the pawn's rank seen from s. l<3 raises S to at least 90-5l and quarters V. V is
        // quartered again for each pawn that qualifies.
        if (l < 3) {
            g.S = std::max(g.S, 90 - 5 * l);
            g.V /= 4;
        } else if (l == 6) {
            // For a pawn on s's relative seventh rank, the scale is set when e's rook is defended
            // by an e pawn, no pawn shares the rook's rank, e's king touches the pawn, and s's
            // king has not reached the pawn's rank.
            const bool defended = g.ei.by_pawns[g.e] & bit(R);
            const bool rank_clear = !(g.p.pieces[PAWN] & (RANK_1 << (8 * rank_of(R))));
            if (defended && rank_clear && distance(g.k, pawn) == 1 &&
                g.sigma * rank_of(g.K) < g.sigma * rank_of(pawn)) {
                g.S = 95;
                g.V /= 4;
            }
        }
    }
}

void kr_vs_kp(eg& g) {
    const u64 rooks = g.own(ROOK);
    if (!rooks) return;
    const int rook = lsb(rooks);
    const int v = g.s == WHITE ? 0 : 7;   // the rank on which the enemy pawns promote
    // late is the tempo e gains when s is not to move; it lets e's king be 3 steps from the pawn
    // instead of 2 and cuts one from m.
    const int late = g.s_to_move ? 0 : 1;
    for (u64 b = g.theirs(PAWN); b;) {
        const int P = pop_lsb(b);
        if (distance(g.k, P) - late > 2) continue;
        // A is s's king distance to the promotion square, D is the ranks the pawn still has to go,
        // and m is e's king reach to the promotion rank. f=0 when s's rook already stands on that
        // rank on another file.
        const int A = distance(g.K, promotion_square(g.e, P));
        const int D = std::abs(rank_of(P) - v);
        const int m = std::max(file_gap(g.k, P), std::abs(rank_of(g.k) - v)) - late;
        const int f = (rank_of(rook) == v && file_of(rook) != file_of(P)) ? 0 : 1;
        const int I = f + A - m - D;
        // When m+D < A+f, the pawn side is quick: V is quartered and S is at least 2I+82, so I=3
        // gives 88. Otherwise, if m < A, V is halved and S is at least 2I+65.
        if (m + D < A + f) {
            g.V /= 4;
            g.S = std::max(g.S, 2 * I + 82);
        } else if (m < A) {
            g.V /= 2;
            g.S = std::max(g.S, 2 * I + 65);
        }
    }
}

void knp_ending(eg& g) {
    const u64 pawns = g.own(PAWN);
    if (!pawns) return;
    const int P = lsb(pawns);
    // s's lowest pawn on its seventh relative rank on an edge file, with e's king within a step of
    // that file's promotion corner, sets the scale to DRAWN.
    if (g.rr(P) == 6 && file_of(P) == 0 && distance(g.k, g.on_rank(0, 7)) <= 1) g.S = DRAWN;
    if (g.rr(P) == 6 && file_of(P) == 7 && distance(g.k, g.on_rank(7, 7)) <= 1) g.S = DRAWN;
    // This test runs separately from the corner tests. With e's material above 8 and e's king on
    // or beside the pawn's file ahead of it, S becomes 95 and overrides any DRAWN set above.
    if (g.p.material[g.e] > 8 && file_gap(g.k, P) <= 1 && g.in_front_of(g.k, P)) g.S = 95;
}

// King and one pawn against king (and possibly pieces).
void kp_vs_k(eg& g) {
    const u64 pawns = g.own(PAWN);
    if (!pawns) return;
    const int P = lsb(pawns);
    const int t = g.forward(P, 1);
    const int l = g.rr(P);
    const bool e_material = g.p.material[g.e] != 0;
    // bonus adds n for s, but the 400 bonus is skipped when e has any material; 500 and 450 always
    // apply.
    auto bonus = [&](int n) {
        if (e_material && n == 400) return;
        g.V += g.sigma * n;
    };
    auto draw = [&] { g.S = DRAWN; };
    const int behind = g.forward(P, -1);
    // Pawn on the seventh, with t as its promotion square. s's king touching t wins. If e's king
    // is not on t, s to move with its king within two of t also wins. e to move, with e's king
    // beside the pawn and s's king not beside it, draws. Otherwise e's king distance to the pawn
    // (less one if e moves) is raced against s's king distance to t.
    if (l == 6) {
        if (distance(g.K, t) == 1) return bonus(500);
        if (g.k != t) {
            if (g.s_to_move && distance(g.K, t) <= 2) return bonus(450);
            const bool k_beside = rank_gap(g.k, P) == 0 && file_gap(g.k, P) == 1;
            const bool K_beside = rank_gap(g.K, P) == 0 && file_gap(g.K, P) == 1;
            if (g.e_to_move && k_beside && !K_beside) return draw();
            if (distance(g.k, P) - (g.e_to_move ? 1 : 0) >= distance(g.K, t)) return bonus(400);
            return draw();
        }
        // e's king is on t. It is a draw when e moves and s's king is right behind the pawn, or
        // when s moves and its king touches the pawn from elsewhere.
        if (g.e_to_move && g.K == behind) return draw();
        if (g.s_to_move && g.K != behind && distance(g.K, P) == 1) return draw();
        return bonus(400);
    }
    // The two draw tests shared by steps 2 and 3: opposition in front of the king.
    auto opposition_draw = [&] {
        // True when e's king already stands two squares in front of s's king with s to move, or is
        // one step from that square with e to move. A White king on e4 with s to move and e's king
        // on e6 gives true.
        if (g.rr(g.K) + 2 > 7) return false;
        const int two_ahead = g.forward(g.K, 2);
        if (g.s_to_move && g.k == two_ahead) return true;
        return g.e_to_move && distance(g.k, two_ahead) == 1;
    };
    // A pawn reaching here is on its sixth relative rank or lower, so t2 is two squares ahead of
    // it.
    const int t2 = l <= 5 ? g.forward(P, 2) : t;
    const bool c = distance(g.K, t2) <= 1;
    if (c) {
        // s's king beside t2 and already past t wins. A pawn on the fifth relative rank or beyond
        // gets 400, reduced to a flat +100 when e has material. Lower pawns are decided by
        // opposition.
        if (g.rr(g.K) > g.rr(t)) return bonus(400);
        if (l > 3) {
            if (e_material) g.V += g.sigma * 100;
            else bonus(400);
            return;
        }
        if (opposition_draw()) return draw();
        return bonus(400);
    }
    if (l == 5 && distance(g.K, t) == 1) {
        if (opposition_draw()) return draw();
        return bonus(400);
    }
    // Otherwise, if e's king reaches t no later than s's king (one step credited when e moves),
    // the scale goes to DRAWN; s gets +100 only when e has no material.
    if (distance(g.K, t) >= distance(g.k, t) - (g.e_to_move ? 1 : 0)) return draw();
    if (!e_material) g.V += g.sigma * 100;
}

// Bishops of s that may stand on the corner's colour.
bool bishop_unlike_corner(const eg& g, int corner) {
    // True when no bishop of s shares the corner's colour, including when s has no bishop.
    for (u64 b = g.own(BISHOP); b;)
        if (same_colour(pop_lsb(b), corner)) return false;
    return true;
}

bool promotion_rank_near(const eg& g, int sq) {
    // Ranks left to s's relative eighth rank, less one when e moves; 1 or fewer counts as near. A
    // square on relative rank 6 with e to move gives 0.
    const int gap = 7 - relative_rank(g.s, sq) - (g.e_to_move ? 1 : 0);
    return gap <= 1;
}

void rook_pawn_draw(eg& g) {
    const u64 pawns = g.own(PAWN);
    if (!pawns) return;
    const bool no_bishop = g.own(BISHOP) == 0;
    // Applies only when every s pawn is on the a-file. e's king nearer the corner (with one step
    // credited when e moves) and no bishop of the corner's colour gives a draw.
    if (!(pawns & ~FILE_A)) {
        const int corner = g.on_rank(0, 7);
        if (distance(g.k, corner) - (g.e_to_move ? 1 : 0) < distance(g.K, corner) && bishop_unlike_corner(g, corner)) {
            g.S = DRAWN;
            return;
        }
        if (!no_bishop) return;
        // With s's king off the a-file, the only draw is e's king on the c-file square of s's
        // eighth rank with no pawn next to the corner.
        if (file_of(g.K) != 0) {
            if (g.k == g.on_rank(2, 7) && !(king_steps[corner] & pawns)) g.S = DRAWN;
            return;
        }
        // With s's king on the a-file, aside is two files over on the same rank. e's king on
        // aside, one step from it with e to move, or on the c-file either nearer its eighth-rank
        // square than s's king is to the corner or near the eighth rank, draws.
        const int aside = g.K + 2;
        if (g.k == aside || (g.e_to_move && distance(g.k, aside) == 1) ||
            (file_of(g.k) == 2 && (distance(g.k, g.on_rank(2, 7)) < distance(g.K, corner) || promotion_rank_near(g, g.k))))
            g.S = DRAWN;
        return;
    }
    // The h-file branch differs in three ways: the corner race gives e no tempo credit, a draw
    // there does not stop the later tests, and the f-file eighth-rank test runs whatever file s's
    // king is on.
    if (!(pawns & ~FILE_H)) {
        const int corner = g.on_rank(7, 7);
        if (distance(g.k, corner) < distance(g.K, corner) && bishop_unlike_corner(g, corner)) g.S = DRAWN;
        if (!no_bishop) return;
        if (file_of(g.K) == 7) {
            const int aside = g.K - 2;
            if (g.k == aside || (g.e_to_move && distance(g.k, aside) == 1) ||
                (file_of(g.k) == 5 &&
                 (distance(g.k, g.on_rank(5, 7)) < distance(g.K, corner) || promotion_rank_near(g, g.k))))
                g.S = DRAWN;
        }
        if (g.k == g.on_rank(5, 7) && !(king_steps[corner] & pawns)) g.S = DRAWN;
    }
}

bool king_guards_passers(const eg& g, u64 passers) {
    // True when e's king is on or beside each passer's file and ahead of it from s's view; with no
    // passers it is vacuously true.
    for (u64 b = passers; b;) {
        const int sq = pop_lsb(b);
        if (!(file_gap(g.k, sq) <= 1 && g.in_front_of(g.k, sq))) return false;
    }
    return true;
}

void bishop_ending(eg& g) {
    const u64 pawns = g.own(PAWN);
    const int n_pawns = popcount(pawns);
    const bool one_bishop = popcount(g.own(BISHOP)) == 1;
    if (g.ei.flags & FLAG_OPPOSITE_BISHOPS) {
        // With opposite bishops, a lone bishop with one pawn is drawn. So is an edge corner held
        // by e's king when at most one s pawn is off that file and s has no bishop of the corner's
        // colour.
        if (one_bishop && n_pawns == 1) {
            g.S = DRAWN;
            return;
        }
        for (int side_file : {0, 7}) {
            const u64 edge = side_file == 0 ? FILE_A : FILE_H;
            const int corner = g.on_rank(side_file, 7);
            if (popcount(pawns & ~edge) <= 1 && distance(g.k, corner) < distance(g.K, corner) &&
                bishop_unlike_corner(g, corner)) {
                g.S = DRAWN;
                return;
            }
        }
        const u64 passers = g.ei.pawn->passed & pawns;
        if (popcount(passers) == 1) g.S += 20;
        else if (!passers) g.S += 30;
        const int diff = g.p.material[g.s] - g.p.material[g.e];
        // A material lead of 1 or 2 pulls V toward zero by 50 per unit but not below half of V.
        // For White, V=60 with diff 1 gives max(10, 30) = 30.
        if (diff == 1 || diff == 2) {
            if (g.s == WHITE) g.V = std::max(g.V - 50 * diff, g.V / 2);
            else g.V = std::min(g.V + 50 * diff, g.V / 2);
        }
        g.S += king_guards_passers(g, passers) ? 40 : 10;
        return;
    }
    // With same-coloured bishops, one bishop and one pawn with e's king ahead on or beside the
    // pawn's file gives S=95.
    if (one_bishop && n_pawns == 1) {
        const int P = lsb(pawns);
        if (file_gap(g.k, P) <= 1 && g.in_front_of(g.k, P)) g.S = 95;
    }
}

// The a-file (or h-file) test of the pawn ending; true when it set the scale.
bool pawn_ending_edge(eg& g, int edge_file) {
    const u64 edge = FILE_A << edge_file;
    const u64 own = g.own(PAWN), theirs = g.theirs(PAWN);
    // Needs pawns of both sides on the edge file, exactly one s pawn Q elsewhere, no s pawn ahead
    // of e's edge pawn P in s's direction, and P on e's fourth relative rank or beyond.
    if (!(own & edge) || !(theirs & edge)) return false;
    const int P = lsb(theirs & edge);
    if (popcount(own & ~edge) != 1) return false;
    const int Q = lsb(own & ~edge);
    const u64 beyond = front_span(bit(P), g.s) & edge;
    if (own & beyond) return false;
    if (relative_rank(g.e, P) < 3) return false;
    // A is s's king distance to P plus one. F is e's king distance to Q, less one when e moves.
    // The scale is set if s's king is no faster than e's king reaching Q and then walking on to
    // the square two files in from P or to the eighth-rank fallback square.
    const int A = distance(g.K, P) + 1;
    const int F = distance(g.k, Q) - (g.e_to_move ? 1 : 0);
    const int aside = edge_file == 0 ? P + 2 : P - 2;
    const int fallback = g.on_rank(edge_file == 0 ? 2 : 5, 7);
    if (A >= F + distance(Q, aside) || A >= F + distance(Q, fallback)) {
        g.S = edge_file == 0 ? 90 : 95;
        return true;
    }
    return false;
}

void pawn_ending(eg& g) {
    // The h-file test runs only when the a-file test did not set the scale.
    if (pawn_ending_edge(g, 0)) return;
    pawn_ending_edge(g, 7);
}

bool weak_pawn(const eg& g, int sq) {
    // An e pawn is weak when no e pawn is in beside(sq), no e pawn defends it, and e's king is
    // more than one step away.
    if (g.theirs(PAWN) & beside(sq)) return false;
    if (g.ei.by_pawns[g.e] & bit(sq)) return false;
    return distance(sq, g.k) > 1;
}

// Measure of a king's distance from a pawn's promotion path.
int race_gap(const eg& g, int king, int pawn) {
    const int promo_rank = g.s == WHITE ? 7 : 0;
    // Larger of the file gap and the ranks left to s's promotion rank. For White, a king on d6
    // against a b-file pawn gives max(2, 2) = 2.
    return std::max(file_gap(king, pawn), std::abs(rank_of(king) - promo_rank));
}

bool krp_decisive(eg& g, u64 passers) {
    const u64 pawns = g.own(PAWN);
    // Returns true once it has settled the scale. With material[s] exactly 82, e's king nearer the
    // promotion square than s's king gives 95, and edge-file pawns get two further corner tests.
    const bool one_pawn = g.p.material[g.s] == 82;
    const int k_first_two = relative_rank(g.e, g.k) <= 1;
    if (one_pawn) {
        const int P = lsb(pawns);
        const int promo = promotion_square(g.s, P);
        if (distance(g.k, promo) < distance(g.K, promo)) return g.S = 95, true;
        if (file_of(P) == 0 || file_of(P) == 7) {
            const int needs = 7 - g.rr(P);
            if (needs == 1 && g.K == promo && k_first_two && distance(g.k, P) <= 4) return g.S = 95, true;
            if (needs >= distance(g.k, promo) && file_of(g.K) == file_of(P)) return g.S = 95, true;
        }
    }
    const u64 rooks = g.own(ROOK);
    if (rooks) {
        const int r = lsb(rooks);
        const int P = g.forward(r, -1);
        // s's rook on its eighth relative rank in an edge-file corner with an s pawn just behind
        // it. With e's king on e's first two relative ranks: with material 82, a king distance d<3
        // or d>5 to the pawn gives 95; otherwise the pawns must fit one of the listed file shapes
        // and d must exceed 5.
        if (g.rr(r) == 7 && (file_of(r) == 0 || file_of(r) == 7) && (pawns & bit(P))) {
            const int d = distance(g.k, P);
            if (one_pawn) {
                if (k_first_two && (d < 3 || d > 5)) return g.S = 95, true;
            } else {
                const u64 a = FILE_A, b = FILE_A << 1, gf = FILE_A << 6, h = FILE_H;
                const bool shape = file_of(r) == 0 ? (!(pawns & ~(a | gf)) || !(pawns & ~(a | h)))
                                                   : (!(pawns & ~(b | h)) || !(pawns & ~(a | h)));
                if (shape && k_first_two && d > 5) return g.S = 95, true;
            }
        }
    }
    for (u64 b = passers; b;) {
        const int sq = pop_lsb(b);
        if (file_gap(sq, g.K) > 1) continue;
        // A passer within one file of s's king, with e's king no nearer the promotion path than
        // s's king, halves S and adds 100 for s.
        if (race_gap(g, g.k, sq) >= race_gap(g, g.K, sq)) {
            g.S /= 2;
            g.V += g.sigma * 100;
            return true;
        }
    }
    return false;
}

void krp_vs_kr(eg& g) {
    const u64 pawns = g.own(PAWN);
    const u64 passers = g.ei.pawn->passed & pawns;
    // The decisive tests run only when e's material is exactly 81 and s has a passer.
    if (g.p.material[g.e] == 81 && passers && krp_decisive(g, passers)) return;
    if (popcount(pawns) == 1) {
        const int P = lsb(pawns);
        if (file_gap(g.k, P) <= 1 && g.in_front_of(g.k, P)) {
            // A lone pawn blocked by e's king gives 160 or 190. Both exceed 100, so the caller's
            // cap turns either into the full draw score.
            g.S = g.rr(g.k) == 7 ? 160 : 190;
            return;
        }
    }
    const int up = popcount(pawns) - popcount(g.theirs(PAWN));
    // Below this point, s leads by at most one pawn and has no passer. If e's pawns and king span
    // both sides of QUEEN_SIDE, only the +10 applies.
    if (up > 1 || passers) return;
    g.S += 10;
    const u64 group = g.theirs(PAWN) | bit(g.k);
    if ((group & QUEEN_SIDE) && (group & ~QUEEN_SIDE)) return;
    const int n = popcount(pawns);
    // x is 4 with more than four s pawns, otherwise 8-n. Three s pawns and no weak e pawn give x=5
    // and S+=60.
    const int x = n > 4 ? 4 : 8 - n;
    int weak = 0;
    for (u64 b = g.theirs(PAWN); b;) weak += weak_pawn(g, pop_lsb(b));
    g.S += weak == 0 ? 12 * x : weak == 1 ? 8 * x : 4 * x;
}

}  // namespace

// Runs the handlers for the material table's id. Other ids, including 12, change nothing. Where
// rook_pawn_draw follows kp_vs_k or bishop_ending, it runs second, so its DRAWN can replace the
// earlier scale.
void eval_special_case(int id, const position& p, int s, i32& V, i32& S, const eval_info& ei) {
    eg g(p, ei, s, V, S);
    switch (id) {
        case 1: kp_vs_k(g), rook_pawn_draw(g); break;
        case 2: krp_vs_kr(g); break;
        case 3: bishop_ending(g), rook_pawn_draw(g); break;
        case 4: kr_vs_kp(g); break;
        case 5: knp_ending(g); break;
        case 6: kq_vs_krp(g); break;
        case 7: kbn_vs_k(g); break;
        case 8: opposite_bishops_rooks(g); break;
        case 9: rook_pawn_draw(g); break;
        case 10: rook_pawn_draw(g), pawn_ending(g); break;
        case 11: kr_vs_kn(g); break;
        case 13: kq_vs_kp(g); break;
        case 14: mop_up(g); break;
        default: break;
    }
}

}  // namespace ostrevan
