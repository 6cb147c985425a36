/*
 * Recognises and scores endings with little material. A king-and-pawn-versus-king bitbase is
 * solved by repeated passes over a temporary table and packed into Kpk, one bit per position;
 * kpk_isawin reads it after turning the pawn side into White with the pawn on files a-d. Until
 * kpk_build_bbt finishes, Kpk is all zero and every lookup reports no win. Queen-versus-pawn
 * positions are normalised into a frame and adjusted by pattern tests, and the remaining functions
 * score four-man endings, mating a bare king and pawn-only endings, or test material.
 */
#include "eval/endgame.h"

#include <algorithm>
#include <cstdlib>
#include <new>

#include "board/attacks.h"
#include "board/geometry.h"
#include "eval/derived_tables.h"
#include "eval/evaluation.h"
#include "eval/material.h"
#include "eval/params.h"
#include "eval/passers.h"
#include "eval/pawn_bits.h"
#include "eval/pawn_structure.h"
#include "eval/pieces.h"

namespace dravona {

// Set only after the bitbase is built; a failed allocation leaves it 0.
int kpk_initialized = 0;

namespace {

// The bitbase: bit i set when the pawn side wins position i.
u32 Kpk[6144];

// Cell states of the build table; IMPOSSIBLE marks illegal placements, which the searches skip.
enum : u32 { KPK_UNKNOWN = 0, KPK_DRAW = 1, KPK_WIN = 2, KPK_IMPOSSIBLE = 3 };
// 24 pawn squares times 64 x 64 king squares times two movers: 196608 entries, packed into 6144
// words of 32 bits.
constexpr u32 KPK_ENTRIES = 24 * 8192;

constexpr u32 kpk_index(u32 P, u32 w, u32 b, u32 t) { return P * 8192 + w * 128 + b * 2 + t; }

// Maps a pawn on files a-d, ranks 2-7, to 0-23; c4 (file 2, rank index 3) gives 2 + 4 x 2 = 10.
u32 p_sq2index(u32 p) { return sq_file(p) + 4 * (sq_rank(p) - 1); }

bool adjacent(u32 a, u32 b) { return (Reach[KING][a] >> b) & 1; }

// a1 has file + rank = 0 and counts as dark; b1 counts as light, matching the bishop mask used
// below.
bool light_square(u32 sq) { return ((sq_file(sq) + sq_rank(sq)) & 1) != 0; }

// The pawn side's king is w, the lone king b, the pawn p (White, files a-d,
// ranks 2-7); t = 1 when the lone king is to move.
u32 kpk_classify(u32 p, u32 w, u32 b, u32 t) {
    if (p == w || p == b || w == b || adjacent(w, b)) return KPK_IMPOSSIBLE;
    const u64 pawn_att = wp_attacks(sq_bit(p));
    // With the pawn side to move, a lone king attacked by the pawn would be in check on the wrong
    // turn.
    if (t == 0 && ((pawn_att >> b) & 1)) return KPK_IMPOSSIBLE;
    const u32 pr = sq_rank(p), pf = sq_file(p);
    // The lone king to move takes a pawn that its opponent's king does not guard.
    if (t == 1 && adjacent(b, p) && !adjacent(w, p)) return KPK_DRAW;
    if (t == 1 && pr == 6 && w == p - 8 && b == p + 8) return KPK_DRAW;
    if (t == 1 && b == A8 && (((p == A7 || p == C7) && (w == A6 || w == B6)) || (p == B6 && (w == C8 || w == C7))))
        return KPK_DRAW;
    if (p == A7 && w == A8 && (b == C8 || b == C7)) return KPK_DRAW;
    if (pr <= 5 && b == p + 8) return KPK_DRAW;
    if (pr <= 4 && b == p + 16) return KPK_DRAW;
    const bool king_leads = w == p + 8 && w + 16 < 64 && b == w + 16 && sq_rank(w) <= 4;
    if (king_leads && t == 0) return KPK_DRAW;
    // A seventh-rank pawn with its side to move wins when the lone king stands neither on nor next
    // to the square ahead.
    if (!king_leads && t == 0 && pr == 6 && b != p + 8 && !adjacent(b, p + 8)) return KPK_WIN;
    if (pr == 6 && ((sq_rank(w) == 6 && (w == p - 1 || w == p + 1)) || w == p + 7 || w == p + 9) &&
        std::abs(static_cast<int>(sq_file(w)) - static_cast<int>(pf)) == 1)
        return KPK_WIN;
    const int br = static_cast<int>(sq_rank(b)), bf = static_cast<int>(sq_file(b));
    const int rp = static_cast<int>(pr), fp = static_cast<int>(pf), ti = static_cast<int>(t);
    const bool ahead_on_file = sq_file(w) == pf && sq_rank(w) > pr;
    // Square rule: the lone king is behind the pawn's rank, or its file distance exceeds the moves
    // left to promotion. Pawn on c5 (rank index 4), t = 0, lone king on the g-file: 4 > 3, a win,
    // unless the pawn side's king stands ahead on the pawn's file.
    if ((br + ti < rp || 7 + ti - rp < std::abs(bf - fp)) && !ahead_on_file) return KPK_WIN;
    return KPK_UNKNOWN;
}

// Lone king to move: a draw if any move reaches a draw or takes an unguarded pawn, unknown if any
// move is still unknown, and a win when every legal move loses; moves onto illegal placements are
// skipped.
u32 lone_king_to_move(const u32* table, u32 P, u32 p, u32 w, u32 b) {
    bool unknown = false;
    for (u64 steps = Reach[KING][b]; steps; steps &= steps - 1) {
        const u32 to = bitscan(steps);
        if (to == p && !adjacent(w, p)) return KPK_DRAW;
        const u32 v = table[kpk_index(P, w, to, 0)];
        if (v == KPK_IMPOSSIBLE) continue;
        if (v == KPK_DRAW) return KPK_DRAW;
        if (v == KPK_UNKNOWN) unknown = true;
    }
    return unknown ? KPK_UNKNOWN : KPK_WIN;
}

// Pawn side to move: a win if any king move or pawn push reaches a win with the lone king to move,
// and a draw once all are settled otherwise. Pushes are tried only below rank index 6, so
// promotions are not tried; the double step needs both kings off the square it crosses.
u32 pawn_side_to_move(const u32* table, u32 P, u32 p, u32 w, u32 b) {
    bool unknown = false;
    for (u64 steps = Reach[KING][w]; steps; steps &= steps - 1) {
        const u32 v = table[kpk_index(P, bitscan(steps), b, 1)];
        if (v == KPK_WIN) return KPK_WIN;
        if (v == KPK_UNKNOWN) unknown = true;
    }
    if (sq_rank(p) < 6) {
        const u32 v = table[kpk_index(p_sq2index(p + 8), w, b, 1)];
        if (v == KPK_WIN) return KPK_WIN;
        if (v == KPK_UNKNOWN) unknown = true;
        if (sq_rank(p) == 1 && p + 8 != w && p + 8 != b) {
            const u32 v2 = table[kpk_index(p_sq2index(p + 16), w, b, 1)];
            if (v2 == KPK_WIN) return KPK_WIN;
            if (v2 == KPK_UNKNOWN) unknown = true;
        }
    }
    return unknown ? KPK_UNKNOWN : KPK_DRAW;
}

void kpk_build_compacted(const u32* table) {
    // Positions still unknown after the passes pack as 0, the same as a draw.
    std::fill(Kpk, Kpk + 6144, 0u);
    for (u32 i = 0; i < KPK_ENTRIES; ++i)
        if (table[i] == KPK_WIN) Kpk[i / 32] |= 1u << (i % 32);
}

bool peek_a_win_compacted(u32 P, u32 w, u32 b, u32 t) {
    const u32 i = kpk_index(P, w, b, t);
    return (Kpk[i / 32] >> (i % 32)) & 1;
}

u32 count_of(const position_record* pos, u32 c, u32 kind) { return pos->pieces[c].count[kind]; }

bool two_men_each(const position_record* pos) { return pos->pieces[0].men == 2 && pos->pieces[1].men == 2; }

u32 lone_piece_kind(const position_record* pos, u32 c) {
    for (u32 kind = PAWN; kind <= QUEEN; ++kind)
        if (pos->pieces[c].count[kind]) return kind;
    return 0;
}

// Knight squares that help drive the bare king to the bishop's corner.
constexpr u64 sqset(std::initializer_list<u32> list) {
    u64 b = 0;
    for (u32 s : list) b |= u64{1} << s;
    return b;
}
const u64 Kbnk_knight_light = sqset({C2, E2, G2, B3, C3, E3, D4, F4, G4, B5, C5, E5, D6, F6, G6, B7, D7, F7});
const u64 Kbnk_knight_dark = sqset({B2, D2, F2, D3, F3, G3, B4, C4, E4, D5, F5, G5, B6, C6, E6, C7, E7, G7});

bool is_kbnk(const position_record* pos, u32 s) {
    const side_pieces& me = pos->pieces[s];
    return me.count[KNIGHT] == 1 && me.count[BISHOP] == 1 && me.men == 3;
}

}  // namespace

void kpk_build_bbt() {
    // The full table is 768 KiB of 32-bit cells, used only during the build; if it cannot be
    // allocated, the function returns with kpk_initialized still 0.
    u32* table = new (std::nothrow) u32[KPK_ENTRIES];
    if (!table) return;
    for (u32 P = 0; P < 24; ++P) {
        // P counts a2, b2, c2, d2, a3 and so on, up to d7 at P = 23.
        const u32 p = (P % 4) + 8 * (P / 4 + 1);
        for (u32 w = 0; w < 64; ++w)
            for (u32 b = 0; b < 64; ++b)
                for (u32 t = 0; t < 2; ++t) table[kpk_index(P, w, b, t)] = kpk_classify(p, w, b, t);
    }
    // Passes repeat until one resolves nothing, so each pass builds on the results of the last.
    for (u32 changed = 1; changed;) {
        changed = 0;
        for (u32 P = 0; P < 24; ++P) {
            const u32 p = (P % 4) + 8 * (P / 4 + 1);
            for (u32 w = 0; w < 64; ++w)
                for (u32 b = 0; b < 64; ++b)
                    for (u32 t = 0; t < 2; ++t) {
                        u32& v = table[kpk_index(P, w, b, t)];
                        if (v != KPK_UNKNOWN) continue;
                        v = t ? lone_king_to_move(table, P, p, w, b) : pawn_side_to_move(table, P, p, w, b);
                        if (v != KPK_UNKNOWN) ++changed;
                    }
        }
    }
    kpk_build_compacted(table);
    delete[] table;
    kpk_initialized = 1;
}

bool kpk_isawin(u32 c, u32 w, u32 p, u32 b, u32 stm) {
    // t is 0 when the pawn's side moves, matching the table's layout.
    u32 t = stm == c ? 0 : 1;
    // A Black pawn side is turned into White by flipping ranks, then files e-h are mirrored onto
    // d-a.
    if (c == 1) {
        w ^= 56;
        p ^= 56;
        b ^= 56;
    }
    if (sq_file(p) >= 4) {
        w ^= 7;
        p ^= 7;
        b ^= 7;
    }
    // A pawn on rank 1 or 8 after normalising has no entry and counts as no win.
    if (sq_rank(p) < 1 || sq_rank(p) > 6) return false;
    return peek_a_win_compacted(p_sq2index(p), w, b, t);
}

int po_is_kpk(position_record* pos, i32* score) {
    // More than three men cannot be king and pawn against king; three men without a single pawn on
    // either side also return 0.
    if (pos->pieces[0].men + pos->pieces[1].men > 3) return 0;
    const u32 stm = side_to_move(*pos);
    u32 c;
    if (count_of(pos, stm, PAWN) == 1) c = stm;
    else if (count_of(pos, stm ^ 1, PAWN) == 1) c = stm ^ 1;
    else return 0;
    const side_pieces& me = pos->pieces[c];
    const u32 p = bitscan(me.bb[PAWN]);
    i32 s = 0;
    if (kpk_isawin(c, me.king_sq, p, pos->pieces[c ^ 1].king_sq, stm))
        s = ROOK_VALUE + 32 * static_cast<i32>(sq_rank(c ? p ^ 56 : p));
    *score = c == stm ? s : -s;
    return 1;
}

bool isQvsP(const position_record* pos) {
    if (!two_men_each(pos)) return false;
    const u32 a = lone_piece_kind(pos, 0), b = lone_piece_kind(pos, 1);
    return (a == QUEEN && b == PAWN) || (a == PAWN && b == QUEEN);
}

namespace {
// Queen against pawn in a frame where the queen side plays north and the pawn,
// on files a-d, runs down to rank 1.
struct qvp_frame {
    // p is the pawn, Q the queen, K the queen side's king and k the pawn side's king. f is the
    // pawn's file; read as a square number, it is also the promotion square on rank 1.
    u32 p, f, Q, K, k;
    bool qtm;
    u64 occ;
};

u32 turn(u32 sq, bool flip, bool mirror) { return (flip ? sq ^ 56 : sq) ^ (mirror ? 7 : 0); }


bool queen_sees(const qvp_frame& F, u32 x) {
    // Only the pawn and the queen side's king block the line; the pawn side's king does not.
    if (F.Q == x || !((Reach[QUEEN][F.Q] >> x) & 1)) return false;
    return !(squares_between(F.Q, x) & (sq_bit(F.p) | sq_bit(F.K)));
}

bool qvp_winning_signs(const qvp_frame& F) {
    // The queen stands on the pawn's file below it, between the pawn and its promotion square.
    if (sq_file(F.Q) == sq_file(F.p) && sq_rank(F.Q) < sq_rank(F.p)) return true;
    if (F.qtm && queen_sees(F, F.f) && !(adjacent(F.k, F.f) && !adjacent(F.K, F.f))) return true;
    // Reaching the pawn counts only when, after the queen takes it, the pawn side's king keeps a
    // square covered by neither the queen nor the other king, so the capture is not stalemate.
    if (F.qtm && queen_sees(F, F.p) && !(adjacent(F.k, F.p) && !adjacent(F.K, F.p))) {
        const u64 queen_on_p = Q_attacks(F.p, sq_bit(F.K));
        if (Reach[KING][F.k] & ~queen_on_p & ~Reach[KING][F.K]) return true;
    }
    return F.p == C2 && F.k == D1 && queen_sees(F, E2) && adjacent(F.K, E2) && F.K != E3;
}

i32 qvp_tempo(const qvp_frame& F, bool pawn_to_move) {
    // Tempi for the pawn side: one when it moves, minus one when its king blocks the pawn or
    // stands on a queen line shielded by pawn or king, and minus one more when its king is away
    // from the promotion square and the queen reaches c1, sits on the pawn's file, or the other
    // king is within a step of c1.
    i32 d = pawn_to_move ? 1 : 0;
    const bool line = (Reach[QUEEN][F.Q] >> F.k) & 1;
    if (F.k == F.p - 8 || (line && (squares_between(F.Q, F.k) & (sq_bit(F.p) | sq_bit(F.K))))) d -= 1;
    if (!adjacent(F.k, F.f)) {
        const bool reaches_c1 = F.Q == C1 || ((Reach[QUEEN][F.Q] >> C1) & 1);
        const bool on_file = sq_file(F.Q) == sq_file(F.p) &&
                             (sq_file(F.K) != sq_file(F.p) || sq_rank(F.Q) < sq_rank(F.K));
        if (reaches_c1 || on_file || kingdist(F.K, C1) <= 1) d -= 1;
    }
    return d;
}

bool qvp_drawn(const qvp_frame& F, i32 d) {
    const u32 K = F.K, k = F.k;
    auto kd = [K](u32 sq) { return kingdist(K, sq); };
    // Only pawns on a2 and c2, one step from promotion, can be judged drawn; an a-pawn draws when
    // its king is in the corner and the other king is more than two steps from b3, counting d.
    if (F.p == A2) return (k == A1 || k == B1 || k == B2) && kd(B3) + d > 2;
    if (F.p != C2) return false;
    if (k == C1) {
        if (!F.qtm) {
            if (queen_sees(F, B1)) return kd(D3) > (F.Q == A2 ? 2 : 1) && kd(E2) > 2 && kd(B3) > 2;
            return kd(D2) > 1 && kd(B3) > 2;
        }
        // Thresholds on the queen side's king distance to d3, e2, b3 and d2 rise with where the
        // queen stands.
        i32 A = 1, B = 2, C = 2, E = 0;
        if (F.Q == A2) A = 3, B = 3, C = 3;
        else if (sq_file(F.Q) == 1) A = 2, B = 3, C = 3;
        else if (queen_sees(F, A2)) A = 2, B = 2, C = 3;
        else if (F.Q == E2) A = 1, B = 2, C = 3, E = 2;
        return kd(D3) > A && kd(E2) > B && kd(B3) > C && kd(D2) > E;
    }
    if (k == B2 || k == B1 || k == A1) return kd(B3) + d > 1 && kd(D2) + d > 1;
    if (k == D2 || k == D1) return kd(B3) + d > 2 && kd(E2) + d > 2;
    if (k == E1) return kd(B3) + d > 2 && kd(D3) + d > 1 && kd(E2) + d > 2;
    return false;
}
}  // namespace

i32 eval_QvsP(position_record* pos, u32 stm) {
    const u32 qs = pos->pieces[0].count[QUEEN] ? 0 : 1;
    const bool flip = qs == 1;
    const u32 raw_p = bitscan(pos->pieces[qs ^ 1].bb[PAWN]);
    const bool mirror = sq_file(turn(raw_p, flip, false)) >= 4;
    qvp_frame F;
    F.p = turn(raw_p, flip, mirror);
    F.f = sq_file(F.p);
    F.Q = turn(bitscan(pos->pieces[qs].bb[QUEEN]), flip, mirror);
    F.K = turn(pos->pieces[qs].king_sq, flip, mirror);
    F.k = turn(pos->pieces[qs ^ 1].king_sq, flip, mirror);
    F.qtm = stm == qs;
    F.occ = sq_bit(F.p) | sq_bit(F.K) | sq_bit(F.k) | sq_bit(F.Q);
    const i32 reg = eval_regular(pos, stm, -EV_INFINITY, EV_INFINITY);

    const u64 covered = Q_attacks(F.Q, F.occ) | Reach[KING][F.K];
    // When every square next to the pawn side's king is covered by the queen or the other king,
    // the score is 0.
    if (!(Reach[KING][F.k] & ~covered)) return 0;
    // The queen side to move gets reg plus two pawns, otherwise reg minus two pawns.
    if (qvp_winning_signs(F)) return F.qtm ? reg + 2 * PAWN_VALUE : reg - 2 * PAWN_VALUE;
    const i32 d = qvp_tempo(F, !F.qtm);
    const bool drawn = qvp_drawn(F, d);
    if (!drawn && F.p == C2 && F.k == E2) {
        const i32 u = F.Q == A2 ? d - 2 : (queen_sees(F, A2) ? d - 1 : d);
        if (kingdist(F.K, B3) + u > 2 && kingdist(F.K, D3) + u > 1)
            return kingdist(F.K, E2) + u < 3 ? reg : reg / 128;
    }
    if (F.p == C2) {
        if (F.k == B1 && F.Q == E2 && kingdist(F.K, B3) < 3 - d) return reg;
        if (F.k == D1 && F.Q == A2 && kingdist(F.K, D3) < 3 - d) return reg;
    }
    return drawn ? reg / 128 : reg;
}

int eval4pc(position_record* pos, i32* score) {
    if (!two_men_each(pos)) return 0;
    const u32 a = lone_piece_kind(pos, 0), b = lone_piece_kind(pos, 1);
    const auto minor = [](u32 k) { return k == KNIGHT || k == BISHOP; };
    // Queen against queen, rook against rook and minor against minor score 0.
    if ((a == QUEEN && b == QUEEN) || (a == ROOK && b == ROOK) || (minor(a) && minor(b))) {
        *score = 0;
        return 1;
    }
    if ((a == QUEEN && b == ROOK) || (a == ROOK && b == QUEEN)) {
        const u32 q = a == QUEEN ? 0 : 1;
        const i32 v = kqkr_eval(pos, q);
        *score = side_to_move(*pos) == q ? v : -v;
        return 1;
    }
    return 0;
}

i32 kqkr_eval(position_record* pos, u32 q) {
    const u32 K = pos->pieces[q].king_sq, k = pos->pieces[q ^ 1].king_sq;
    const u32 Q = bitscan(pos->pieces[q].bb[QUEEN]);
    // Twice the material from q's side, minus 32 times the lone king's centre value, plus 16 and 4
    // times the k_closeness of the queen side's king and queen to it.
    i32 s = 2 * material_eval(pos, q) - 32 * center_tropic[k] + 16 * k_closeness(K, k) + 4 * k_closeness(Q, k);
    if (side_to_move(*pos) != q && pos->pieces[q ^ 1].bb[ROOK]) {
        const u64 occ = occupancy(*pos);
        const u32 r = bitscan(pos->pieces[q ^ 1].bb[ROOK]);
        const u64 queen_att = Q_attacks(Q, occ);
        // With the rook side to move, each square on a rook line from both the queen side's king
        // and the rook is a checking post; one that neither queen nor king guards, or that exactly
        // one guards while the lone king stands next to it, costs 30, once.
        for (u64 b = R_attacks(K, occ) & R_attacks(r, occ); b; b &= b - 1) {
            const u32 x = bitscan(b);
            const bool qa = (queen_att >> x) & 1, ka = adjacent(x, K);
            if ((!qa && !ka) || (qa != ka && adjacent(x, k))) {
                s -= 30;
                break;
            }
        }
    }
    return s;
}

bool bareking(const position_record* pos, u32 c) { return pos->pieces[c].men == 1; }

bool my_bareking_dead(position_record* pos, u32 c, i32* score) {
    if (side_to_move(*pos) != c) return false;
    update_threat_bb(pos);
    const u32 k = pos->pieces[c].king_sq;
    const u64 attacked = pos->threat_bb[c ^ 1].all_att;
    // Only the bare king's own moves are looked at: with no safe square it is mate when attacked,
    // otherwise stalemate scored 0.
    if (Reach[KING][k] & ~attacked) return false;
    *score = ((attacked >> k) & 1) ? -EV_MATE : 0;
    return true;
}

bool isgoodBP(u32 pawn_files, u32 bishop_sq, u32 c) {
    if (pawn_files != 1 && pawn_files != 128) return true;
    // Promotion corner of side c: rank 8 for White, rank 1 for Black, on the a-file for 1 and the
    // h-file for 128; any other pawn file pattern counts as good.
    const u32 corner = (c ? 0 : 56) + (pawn_files == 1 ? 0 : 7);
    return light_square(corner) == light_square(bishop_sq);
}

bool isBrP(const position_record* pos) {
    for (const side_pieces& s : pos->pieces)
        if (s.count[KNIGHT] | s.count[ROOK] | s.count[QUEEN]) return false;
    for (u32 c = 0; c < 2; ++c) {
        const side_pieces& me = pos->pieces[c];
        // Only the first side found with one bishop against none decides.
        if (me.count[BISHOP] != 1 || pos->pieces[c ^ 1].count[BISHOP] != 0) continue;
        return !isgoodBP(bb_blend_rows(me.bb[PAWN]), bitscan(me.bb[BISHOP]), c);
    }
    return false;
}

i32 eval_BrP(position_record* pos, u32 s) {
    u32 k = pos->pieces[s ^ 1].king_sq;
    if (s == 0) k ^= 56;
    // The lone king is moved into a frame whose promotion corner is a1; a king on a1, b1, a2 or b2
    // scores 0.
    if (bb_blend_rows(pos->pieces[s].bb[PAWN]) != 1) k ^= 7;
    if (k == A1 || k == B1 || k == A2 || k == B2) return 0;
    return eval_killbareking(pos, s);
}

i32 eval_killbareking(position_record* pos, u32 s) {
    const u32 o = s ^ 1;
    const u32 K = pos->pieces[s].king_sq, k = pos->pieces[o].king_sq;
    i32 m = material_eval(pos, s);
    if (pos->pieces[s].count[QUEEN]) m += 2560;
    i32 l = k_closeness(K, k) + locaweighted(pos, o, k);
    if (is_kbnk(pos, s)) {
        // The mask equals LIGHT_SQUARES; a knight on the listed squares for the bishop's colour
        // adds 20.
        const bool light = (pos->pieces[s].bb[BISHOP] & 0x55AA55AA55AA55AAULL) != 0;
        if (pos->pieces[s].bb[KNIGHT] & (light ? Kbnk_knight_light : Kbnk_knight_dark)) l += 20;
    }
    const i32 passers = pawn_passed_wscore_stat(pos);
    // The passer term is White's view and is negated when s is Black.
    return m + l + (s ? -passers : passers);
}

i32 locaweighted(position_record* pos, u32 b, u32 k) {
    const u32 strong = b ^ 1;
    update_threat_bb(pos);
    const bool kbnk = is_kbnk(pos, strong);
    const bool light = (pos->pieces[strong].bb[BISHOP] & 0x55AA55AA55AA55AAULL) != 0;
    auto value = [&](u32 x) {
        // In KBNK, h1a8_tropic read as is favours a1 and h8, the dark corners, and read mirrored
        // favours a8 and h1 for a light bishop; value rises toward the edges and those corners.
        const i32 h = kbnk ? (light ? h1a8_tropic[x ^ 7] : h1a8_tropic[x]) : 0;
        return -8 * h - center_tropic[x];
    };
    i32 m = side_to_move(*pos) == b ? EV_INFINITY : value(k);
    for (u64 M = Reach[KING][k] & ~pos->threat_bb[strong].all_att; M; M &= M - 1) m = std::min(m, value(bitscan(M)));
    // The current square counts a quarter and the lowest value among safe moves three quarters;
    // e.g. 20 now and a best escape of 8 give (20 + 24) / 4 = 11. With the bare side to move and
    // no safe move, m stays EV_INFINITY.
    return (value(k) + 3 * m) / 4;
}

i32 eval_pawn_endgame(position_record* pos, u32 stm, const pawntab_entry& entry) {
    update_threat_bb(pos);
    i32 co, ce;
    pawn_colstruct_wscore(pos, &co, &ce);
    const i32 h = popcnt(pe_holes(entry, 0)) - popcnt(pe_holes(entry, 1));
    // The sum is White's view and is turned to the mover at the end.
    i32 sum = material_eval(pos, 0) + weighted_score(pe_score_o(entry), pe_score_e(entry), getphase(pos)) +
              pawn_passed_wscore_stat(pos) + king_location_endgame_wscore(pos) + (co + ce) / 2 +
              (-EV_HOLES_PENALTY_ope * h - EV_HOLES_PENALTY_end * h) / 2;
    i32 wb, bb;
    runaway_pawn(pos, 1, &wb);
    runaway_pawn(pos, 0, &bb);
    const i32 r = ROOK_VALUE / 4;
    // win(x) gives a rook's value at x = 0 and 3r + r / 8 at x = 7; 8 is read as no runaway.
    auto win = [r](i32 x) { return 3 * r + ((8 - x) * r) / 8; };
    if (wb < 8 && bb == 8) sum += win(wb);
    else if (bb < 8 && wb == 8) sum -= win(bb);
    else if (wb < 8 && bb < 8) {
        // One tempo for the mover plus two per step of difference; White to move needing 3 against
        // Black's 5 gives 1 + 4 = 5, a White win bonus.
        const i32 d = (stm == 0 ? 1 : -1) + 2 * (bb - wb);
        if (d >= 3) sum += win(wb);
        else if (d <= -3) sum -= win(bb);
        else if (d == 1) sum += PAWN_VALUE / 4;
        else if (d == -1) sum -= PAWN_VALUE / 4;
    }
    const u64 wp = pos->pieces[0].bb[PAWN], bp = pos->pieces[1].bb[PAWN];
    const u32 wf = bb_blend_rows(wp), bf = bb_blend_rows(bp);
    const u64 bk = sq_bit(pos->pieces[1].king_sq), wk = sq_bit(pos->pieces[0].king_sq);
    // A White lead with pawn file pattern 1 or 128 and the Black king in that corner's 2 x 2 box
    // is cut to a 64th; the next test mirrors this for Black.
    if (sum > 0 && ((wf == 1 && (bk & sqset({A7, B7, A8, B8}))) || (wf == 128 && (bk & sqset({G7, H7, G8, H8})))))
        sum /= 64;
    if (sum < 0 && ((bf == 1 && (wk & sqset({A2, B2, A1, B1}))) || (bf == 128 && (wk & sqset({G2, H2, G1, H1})))))
        sum /= 64;
    return stm == 0 ? sum : -sum;
}

i32 pouncing_eval(const position_record* pos, u32 s) {
    const u32 own = pos->pieces[s].king_sq, other = pos->pieces[s ^ 1].king_sq;
    // The other king's centre value is subtracted and king closeness added, both times 8.
    return 8 * (k_closeness(own, other) - center_tropic[other]);
}

bool side_couldwin(const position_record* pos, u32 c) {
    const u32* n = pos->pieces[c].count;
    if (n[PAWN] || n[QUEEN] || n[ROOK]) return true;
    // Two bishops count without a check of their square colours; without a bishop, three knights
    // are needed.
    if (n[BISHOP] >= 2) return true;
    if (n[BISHOP] == 1) return n[KNIGHT] >= 1;
    return n[KNIGHT] >= 3;
}

bool consider_kendgame(const position_record* pos, u32 c) {
    const u32* n = pos->pieces[c].count;
    const u32 others = n[KNIGHT] + n[BISHOP] + n[ROOK];
    if (n[QUEEN] > 1) return false;
    // One queen allows at most one other knight, bishop or rook; with no queen, up to four; pawns
    // are not counted.
    return n[QUEEN] == 1 ? others <= 1 : others <= 4;
}

int is_pawn_endgame(const position_record* pos) {
    for (const side_pieces& s : pos->pieces)
        if (s.count[KNIGHT] | s.count[BISHOP] | s.count[ROOK] | s.count[QUEEN]) return 0;
    return 1;
}

int is_dead_draw(const position_record* pos) {
    u32 minors = 0;
    for (const side_pieces& s : pos->pieces) {
        if (s.count[PAWN] | s.count[ROOK] | s.count[QUEEN]) return 0;
        minors += s.count[KNIGHT] + s.count[BISHOP];
    }
    // No pawns, rooks or queens on either side, and at most one minor piece in all.
    return minors <= 1;
}

}  // namespace dravona
