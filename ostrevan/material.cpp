/*
 * Builds a 486 by 486 table of material entries, one for each pair of piece counts within one
 * queen, two rooks, two bishops, two knights and eight pawns a side, and answers lookups from it.
 * init_material_table computes each entry once. An entry holds a phase, a score blended across
 * four phase anchors and then corrected for endgames, a draw scale for each side and a
 * special-case id for each side. material_draw_scale is recursive: it scores the material left
 * after trades and memoises in-table results in scale_memo, which the table build releases when it
 * ends. Counts outside the table use the plain weighted sum of material_fallback.
 */
#include "material.h"

#include <algorithm>
#include <vector>

namespace ostrevan {

namespace {

// Indexed [white][black]. Only init_material_table writes it, filling both halves from the pairs
// whose first index is not below the second.
material_entry table[MATERIAL_INDEXES][MATERIAL_INDEXES];

int minors(const material_count& c) { return c.N + c.B; }
bool no_pieces(const material_count& c) { return c.Q == 0 && c.R == 0 && c.B == 0 && c.N == 0; }
int index_of(const material_count& c) { return c.Q * 243 + c.R * 81 + c.B * 27 + c.N * 9 + c.P; }

// material_draw_scale allocates this on its first in-table call, and init_material_table frees it
// once the table is built.
std::vector<short> scale_memo;   // by own index * 486 + enemy index; -32768 when unknown

// Stage scores Z, Y, O, R (phases 0, 8, 24, 32).
struct stages {
    int v[4];
    // term is usually a difference between the two sides, so a negative term subtracts the
    // weights.
    void add(int term, int z, int y, int o, int r) {
        v[0] += term * z, v[1] += term * y, v[2] += term * o, v[3] += term * r;
    }
    void bump(int z, int y, int o, int r) { v[0] += z, v[1] += y, v[2] += o, v[3] += r; }
};

// Side A's material lead at each stage, as signed sums of count differences. For example, one
// extra pawn adds 125, 115, 89 and 89.
stages stage_scores(const material_count& a, const material_count& b) {
    stages s{{0, 0, 0, 0}};
    s.add(a.Q - b.Q, 1150, 1080, 890, 890);
    s.add(a.R - b.R, 612, 580, 466, 454);
    s.add(a.B - b.B, 362, 333, 311, 311);
    s.add(a.N - b.N, 363, 333, 300, 300);
    s.add(a.P - b.P, 125, 115, 89, 89);
    s.add((a.B >= 2) - (b.B >= 2), 55, 51, 41, 34);
    // Owning exactly two rooks costs, and so does holding more than two heavy pieces; that is why
    // these terms are B's flag minus A's.
    s.add((b.R == 2) - (a.R == 2), 36, 22, 0, 0);
    s.add((b.Q + b.R > 2) - (a.Q + a.R > 2), 48, 32, 0, 0);
    // Knights gain and rooks lose for each own pawn above five. With one knight and six pawns, A's
    // stage Z gets +5; with one knight and three pawns it gets -10.
    s.add(a.N * (a.P - 5) - b.N * (b.P - 5), 5, 4, 2, 0);
    s.add(b.R * (b.P - 5) - a.R * (a.P - 5), 0, 2, 4, 5);
    return s;
}

void adjust_stages(stages& s, const material_count& a, const material_count& b) {
    // A rook facing no rook, no queen and no bishop pair is worth 12/10/6/3 more to whichever side
    // holds it.
    if (b.R > 0 && a.R == 0 && a.Q == 0 && a.B < 2) s.bump(-12, -10, -6, -3);
    else if (b.R == 0 && a.R > 0 && b.Q == 0 && b.B < 2) s.bump(12, 10, 6, 3);
    const bool equal_heavy = a.R == b.R && a.Q == b.Q;
    if (a.B == 2 && a.N == 0 && b.B == 0 && b.N == 2 && equal_heavy) s.bump(10, 10, 10, 10);
    if (a.B == 0 && a.N == 2 && b.B == 2 && b.N == 0 && equal_heavy) s.bump(-10, -10, -10, -10);
    // A queen against at least three more minors-plus-rooks, with pawns on both sides and B
    // matching or exceeding A's rooks, loses value, and loses more when B has more rooks.
    if (a.Q > 0 && b.Q == 0 && minors(b) + b.R - minors(a) - a.R >= 3 && a.P > 0 && b.P > 0 && b.R >= a.R) {
        if (a.R < b.R) s.bump(-25, -25, -25, -25);
        else s.bump(-10, -13, -16, -19);
    }
    // Heavy pieces against a side that has only king and pawns.
    if ((a.R > 0 || a.Q > 0) && b.Q == 0 && b.R == 0 && minors(b) == 0) s.bump(50, 50, 50, 50);
    if (minors(a) >= minors(b) && a.R > b.R && a.Q >= b.Q) s.bump(20, 20, 20, 20);
    if (minors(a) > minors(b) && a.R >= b.R && a.Q >= b.Q) s.bump(5, 10, 15, 20);
}

// Linear blend between neighbouring anchors. h = 16 gives (8*v[1] + 8*v[2]) / 16, the average of
// stages Y and O; h = 32 gives v[3].
int interpolate(const stages& s, int h) {
    if (h < 8) return ((8 - h) * s.v[0] + h * s.v[1]) / 8;
    if (h <= 23) return ((24 - h) * s.v[1] + (h - 8) * s.v[2]) / 16;
    return ((32 - h) * s.v[2] + (h - 24) * s.v[3]) / 8;
}

// n is from A's point of view; each rule shrinks or shifts a score that material alone would
// overstate.
int endgame_corrections(int n, const material_count& a, const material_count& b) {
    const bool no_minors = minors(a) == 0 && minors(b) == 0;
    // Queen-only or rook-only mirror endings, pawns aside, keep 90 percent of the score.
    if (a.Q == 1 && b.Q == 1 && a.R == 0 && b.R == 0 && no_minors) n = n * 9 / 10;
    if (a.Q == 0 && b.Q == 0 && a.R == 1 && b.R == 1 && no_minors) n = n * 9 / 10;
    bool skip_no_pawn_rule = false;
    if (a.Q == 0 && a.R == 0) {
        // A single minor with no pawns against king and pawns loses 181.
        if (minors(a) == 1 && a.P == 0 && no_pieces(b)) n -= 181;
        if (a.N == 2 && a.B == 0 && a.P == 0 && b.Q == 0 && b.R == 0) {
            skip_no_pawn_rule = true;
            if (n >= 1) {
                // Two knights and no pawns: a positive score loses 363 and is then halved. For
                // example, 300 gives -31, which is clamped to 0 and also skips the halving below;
                // 500 gives 68, which may still be halved.
                n = (n - 363) / 2;
                if (n < 0) n = 0;
                else skip_no_pawn_rule = false;
            }
        }
    }
    // A pawnless side ahead by at most 3 units (minor 3, rook 5, queen 9) keeps half its positive
    // score. The next rule does the same for B with the signs reversed.
    if (a.P == 0 && !skip_no_pawn_rule && n > 0 &&
        3 * (minors(a) - minors(b)) + 9 * (a.Q - b.Q) + 5 * (a.R - b.R) <= 3)
        n /= 2;
    if (b.P == 0 && n < 0 && 3 * (minors(b) - minors(a)) + 9 * (b.Q - a.Q) + 5 * (b.R - a.R) <= 3) n /= 2;
    return n;
}

bool only(const material_count& c, int Q, int R, int B, int N, int P) {
    return c.Q == Q && c.R == R && c.B == B && c.N == N && c.P == P;
}

// Gives each side an id from 1 to 14 by matching exact material patterns. Where several patterns
// match, the later assignment wins; id 14 goes only to a side still without an id.
void special_ids(const material_count& a, const material_count& b, int n, int sA, int sB, int& idA, int& idB) {
    idA = idB = 0;
    if (only(a, 0, 0, 0, 0, 1)) idA = 1;
    if (only(b, 0, 0, 0, 0, 1)) idB = 1;
    if (a.R == 1 && b.R == 1 && a.Q == 0 && b.Q == 0 && minors(a) == 0 && minors(b) == 0) {
        if (a.P > 0) idA = 2;
        if (b.P > 0) idB = 2;
    }
    if (!(a.B == 1 && b.B == 1 && a.R == 0 && b.R == 0)) {
        if (only(a, 0, 1, 0, 0, 0) && no_pieces(b) && b.P >= 1) idA = 4;
        if (only(b, 0, 1, 0, 0, 0) && no_pieces(a) && a.P >= 1) idB = 4;
    } else if (a.Q == 0 && b.Q == 0 && a.N == 0 && b.N == 0) {
        idA = idB = 3;
    }
    if (only(a, 0, 0, 0, 1, 1)) idA = 5;
    if (only(b, 0, 0, 0, 1, 1)) idB = 5;
    if (only(a, 1, 0, 0, 0, 0) && b.R == 1 && b.Q == 0 && minors(b) == 0 && b.P >= 1) idA = 6;
    if (only(b, 1, 0, 0, 0, 0) && a.R == 1 && a.Q == 0 && minors(a) == 0 && a.P >= 1) idB = 6;
    // Only A is tested for these one-sided ids. The table computes each pair with A's index not
    // below B's, and A's index is always the larger here: bishop and knight is 36 against 0, rook
    // is 81 against knight 9, queen is 243 against pawn 1. The mirrored copy therefore covers the
    // other colour.
    if (only(a, 0, 0, 1, 1, 0) && index_of(b) == 0) idA = 7;
    if (a.Q == 0 && b.Q == 0 && a.N == 0 && b.N == 0 && a.B == 1 && b.B == 1 && a.R == b.R && a.R > 0) {
        idA = idB = 8;
    } else {
        for (int side = 0; side < 2; ++side) {
            const material_count& x = side == 0 ? a : b;
            int& id = side == 0 ? idA : idB;
            if (x.Q != 0 || x.P < 1 || id != 0) continue;
            if (x.B == 1 && x.N == 0 && x.R == 0) id = 9;
            else if (no_pieces(x) && x.P >= 2) id = 10;
        }
        if (a.Q == 0) {
            if (only(a, 0, 1, 0, 0, 0) && only(b, 0, 0, 0, 1, 0)) idA = 11;
        } else if (a.Q == 1) {
            if (b.Q == 1 && a.R == 0 && b.R == 0 && minors(a) == 0 && minors(b) == 0 && a.P + b.P > 0) {
                idA = idB = 12;
                // Both sides get 12, and the return skips the id 14 checks.
                return;
            }
            if (b.Q == 0 && only(a, 1, 0, 0, 0, 0) && only(b, 0, 0, 0, 0, 1)) idA = 13;
        }
    }
    // A pawnless side more than 40 ahead whose draw scale is below 100 gets 14 if nothing else
    // matched.
    if (a.P == 0 && n > 40 && idA == 0 && sA < 100) idA = 14;
    if (b.P == 0 && n < -40 && idB == 0 && sB < 100) idB = 14;
}

// Order matters: the phase feeds the blend, the corrections act on the blended score, and the
// special ids read the final score and both scales.
material_entry compute_entry(const material_count& a, const material_count& b) {
    const int h = material_phase(minors(a) + minors(b), a.R + b.R, a.Q + b.Q);
    stages s = stage_scores(a, b);
    adjust_stages(s, a, b);
    int n = endgame_corrections(interpolate(s, h), a, b);
    // The scales are clamped to 0..100 here before being stored in a byte; material_draw_scale
    // itself does not clamp.
    const int sA = std::clamp(material_draw_scale(a, b), 0, 100);
    const int sB = std::clamp(material_draw_scale(b, a), 0, 100);
    // A full scale on one side alone pushes the score at least 10 toward the other side. A at 100
    // turns any n >= -9 into -10; B at 100 turns any n < 10 into 10.
    if (sA == 100 && sB < 100 && n >= -9) n = -10;
    if (sB == 100 && sA < 100 && n < 10) n = 10;
    int idA, idB;
    special_ids(a, b, n, sA, sB, idA, idB);
    material_entry e;
    e.score = i16(n);
    e.phase = u8(h);
    e.scale[0] = u8(sA), e.scale[1] = u8(sB);
    e.special[0] = u8(idA), e.special[1] = u8(idB);
    return e;
}

// Every caller subtracts only from counts it has first checked to be at least 1, so the results
// never go negative.
material_count with(material_count c, int dQ, int dR, int dB, int dN, int dP) {
    c.Q += dQ, c.R += dR, c.B += dB, c.N += dN, c.P += dP;
    return c;
}

int scaled(const material_count& o, const material_count& e) { return material_draw_scale(o, e); }

// Draw scale for a side with pawns. A base value is chosen from the own pieces and the enemy's.
// For a lone pawn, the result is the best of that value and the scales with the pawn gone and one
// enemy piece traded, less 20 for a minor, 5 for a rook and nothing for a queen.
int pawn_side_scale(const material_count& o, const material_count& e) {
    int v = 10, w = 0;
    const int M = minors(o);
    const bool e_minor = minors(e) > 0;
    bool straight_to_d = false;
    if (o.Q == 1 && o.R >= 1) {
        v = 0;
        if (o.R == 1 && M == 0 && e.Q >= 1 && e.R >= 1) v = 5, w = 10;
    } else if (o.Q == 1 && o.R == 0 && M == 0) {
        w = 20;
        if (e.Q == 0) v = w = 0;
    } else if (o.Q == 1 && o.R == 0) {
        v = 0;
        if (M == 1 && e.Q >= 1 && (e_minor || e.R >= 1)) v = 5, w = 10;
    } else if (o.Q >= 2) {
        v = 0;
    } else if (o.R != 1) {
        v = 0;
        if (o.R == 2 && M == 0 && e.R == 2) v = 5, w = 10;
    } else if (M >= 1) {
        v = 0;
        if (M == 1 && e.R == 2) v = 5, w = 10;
        else if (M == 1 && e.R == 1 && e_minor) v = 5, w = 10;
    } else {
        v = 0;
        if (e.R >= 1) {
            w = 20;
            if (o.P == 2) v = e.P == 0 ? 10 : 15, w = 0;
            else if (o.P == 3) v = e.P < 2 ? 10 : 13, straight_to_d = true;
            else if (o.P >= 4) v = w = 10;
        }
    }
    // For example, rook and pawn against rook sets w = 20, so v starts at 20 and rises only if
    // rook alone against the enemy without its rook scores above 25.
    if (!straight_to_d && o.P == 1) {
        v = w;
        const material_count bare = with(o, 0, 0, 0, 0, -1);
        // A knight trade is tried in preference to a bishop trade, never both.
        if (e.N >= 1) v = std::max(v, scaled(bare, with(e, 0, 0, 0, -1, 0)) - 20);
        else if (e.B >= 1) v = std::max(v, scaled(bare, with(e, 0, 0, -1, 0, 0)) - 20);
        if (e.R >= 1) v = std::max(v, scaled(bare, with(e, 0, -1, 0, 0, 0)) - 5);
        if (e.Q >= 1) v = std::max(v, scaled(bare, with(e, -1, 0, 0, 0, 0)));
    }
    return v;
}

// Trades of minor pieces when the own side has no pawn.
int minor_trades(int v, const material_count& o, const material_count& e) {
    const int penalty = (minors(o) > 1 || minors(e) > 1) ? 8 : 20;
    for (int enemy_kind : {BISHOP, KNIGHT}) {
        const int count = enemy_kind == BISHOP ? e.B : e.N;
        if (count < 1) continue;
        const material_count e2 = enemy_kind == BISHOP ? with(e, 0, 0, -1, 0, 0) : with(e, 0, 0, 0, -1, 0);
        if (o.B >= 1) v = std::max(v, scaled(with(o, 0, 0, -1, 0, 0), e2) - penalty);
        else if (o.N >= 1) v = std::max(v, scaled(with(o, 0, 0, 0, -1, 0), e2) - penalty);
    }
    return v;
}

// Draw scale for a side with no pawns. F is set from the own piece set and the enemy's. It is then
// raised to the best result after the enemy trades its queen or a rook for the first own piece
// available, and finally the minor trades are weighed.
int no_pawn_scale(const material_count& o, const material_count& e) {
    const int M = minors(o);
    const bool e_minor = minors(e) > 0;
    const bool e_heavy = e.R >= 1 || e.Q >= 1;
    int F = 0;
    if (o.Q == 1 && o.R == 0 && M == 0) {
        F = e.R == 2 ? 90 : (e.R == 1 && e_minor) ? 75 : 0;
    } else if (o.Q >= 1) {
        F = 0;
    } else if (o.R == 2) {
        F = (M == 0 && e.Q == 1) ? 90 : 0;
    } else if (o.R == 1 && M == 0) {
        F = e_heavy ? 100 : 0;
        if (e.B >= 1) F += 90;
        if (e.N >= 1) F += 90;
    } else if (o.R == 1 && o.N == 1 && o.B == 0 && e_heavy) {
        F = 95;
    } else if (o.R == 1 && M == 1) {
        F = e.Q == 1 ? 60 : 0;
    } else if (o.R >= 1) {
        F = 0;
    } else if (M <= 1) {
        F = 100;
    } else if (o.N == 2 && o.B == 0) {
        // These minor-piece sets skip the queen and rook trades and go straight to the minor
        // trades with a fixed start value.
        if (e.P >= 1 && !e_minor && e.R == 0 && e.Q == 0) return minor_trades(90, o, e);
        F = 100;
    } else if (o.B == 2 && o.N == 0) {
        if (e.R == 0 && e.Q == 0 && e.N == 1) return minor_trades(17, o, e);
        if (e.R == 0 && e.Q == 0 && !e_minor) return minor_trades(0, o, e);
        F = 90;
    } else if (o.B == 1 && o.N == 1) {
        if (e.R == 0 && e.Q == 0 && !e_minor) return minor_trades(0, o, e);
        F = 90;
    }
    if (e.Q >= 1) {
        // The enemy queen is traded for the own queen, or else a rook, bishop or knight, whichever
        // the own side has first.
        const material_count e2 = with(e, -1, 0, 0, 0, 0);
        bool traded = true;
        material_count o2 = o;
        if (o.Q >= 1) o2 = with(o, -1, 0, 0, 0, 0);
        else if (o.R >= 1) o2 = with(o, 0, -1, 0, 0, 0);
        else if (o.B >= 1) o2 = with(o, 0, 0, -1, 0, 0);
        else if (o.N >= 1) o2 = with(o, 0, 0, 0, -1, 0);
        else traded = false;
        if (traded) F = std::max(F, scaled(o2, e2) - 5);
    }
    int v = F;
    if (e.R >= 1) {
        const material_count e2 = with(e, 0, -1, 0, 0, 0);
        // Rook for rook costs 5 when either side had two rooks, and 8 otherwise; rook for a minor
        // costs 10. Each is weighed against F, which already includes the queen trade.
        if (o.R >= 1) v = std::max(F, scaled(with(o, 0, -1, 0, 0, 0), e2) - ((o.R > 1 || e.R > 1) ? 5 : 8));
        else if (o.B >= 1) v = std::max(F, scaled(with(o, 0, 0, -1, 0, 0), e2) - 10);
        else if (o.N >= 1) v = std::max(F, scaled(with(o, 0, 0, 0, -1, 0), e2) - 10);
    }
    return minor_trades(v, o, e);
}

}  // namespace

// Inverse of index_of; for example, 84 gives one rook and three pawns.
material_count decode_material(int index) {
    return {index / 243, (index % 243) / 81, (index % 81) / 27, (index % 27) / 9, index % 9};
}

// m counts pieces missing from the fourteen of full table material. Full material gives 32. With
// the queens off, m = 2 and h = 32 - 2 - 0 - 4 - 4 = 22. Bare kings give -6, which is clamped to
// 0.
int material_phase(int minor_total, int rooks, int queens) {
    const int m = 14 - queens - rooks - minor_total;
    const int h = 32 - m - std::max(0, m - 6) - 2 * (6 - queens - rooks) - 2 * (2 - queens);
    return std::clamp(h, 0, 32);
}

// Results are memoised only for counts inside the table's ranges, because the memo is indexed like
// the table. Each recursion goes to material with fewer pieces or pawns, so it always ends.
int material_draw_scale(const material_count& o, const material_count& e) {
    const bool in_table = o.Q <= 1 && o.R <= 2 && o.B <= 2 && o.N <= 2 && o.P <= 8 && e.Q <= 1 && e.R <= 2 &&
                          e.B <= 2 && e.N <= 2 && e.P <= 8;
    short* memo = nullptr;
    if (in_table) {
        if (scale_memo.empty()) scale_memo.assign(MATERIAL_INDEXES * MATERIAL_INDEXES, -32768);
        memo = &scale_memo[index_of(o) * MATERIAL_INDEXES + index_of(e)];
        if (*memo != -32768) return *memo;
    }
    int v;
    if (o.P >= 1) {
        v = pawn_side_scale(o, e);
        // With pawns on both sides and two to four own pawns, also tries half the scale after each
        // side loses a pawn, less 10 when the enemy has fewer pawns.
        if (e.P >= 1 && o.P >= 2 && o.P <= 4)
            v = std::max(v, scaled(with(o, 0, 0, 0, 0, -1), with(e, 0, 0, 0, 0, -1)) / 2 - (e.P < o.P ? 10 : 0));
    } else {
        v = no_pawn_scale(o, e);
    }
    if (memo) *memo = short(v);
    return v;
}

// Runs once; any later call returns at once.
void init_material_table() {
    static bool done = false;
    if (done) return;
    done = true;
    for (int a = 0; a < MATERIAL_INDEXES; ++a)
        for (int b = 0; b <= a; ++b) {
            const material_entry e = compute_entry(decode_material(a), decode_material(b));
            table[a][b] = e;
            material_entry m = e;
            m.score = i16(-e.score);
            m.scale[0] = e.scale[1], m.scale[1] = e.scale[0];
            m.special[0] = e.special[1], m.special[1] = e.special[0];
            if (a != b) table[b][a] = m;
        }
    // Swapping with an empty vector releases the memo's storage, which clear() would keep.
    std::vector<short>().swap(scale_memo);
}

const material_entry& material_lookup(int white_index, int black_index) { return table[white_index][black_index]; }

// The phase here counts queen 6, rook 3 and each minor 1, capped at 32; full material gives 12 +
// 12 + 8 = 32.
i32 material_fallback(int white_index, int black_index, int& phase) {
    const material_count w = decode_material(white_index), b = decode_material(black_index);
    phase = std::min(32, 6 * (w.Q + b.Q) + 3 * (w.R + b.R) + (w.B + b.B) + (w.N + b.N));
    return 985 * (w.Q - b.Q) + 523 * (w.R - b.R) + 322 * (w.B - b.B) + 316 * (w.N - b.N) + 102 * (w.P - b.P);
}

}  // namespace ostrevan
