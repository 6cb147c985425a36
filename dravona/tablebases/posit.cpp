/*
 * Generates and plays moves on a small piece-list position so that tablebase probes can look one
 * ply ahead. gen_allmoves checks king moves against enemy attacks but makes no pin tests for other
 * men, so the callers here play each move through posit_makemove_verify, which rejects it if the
 * mover's king is then attacked. best_successor probes every legal successor with castling and en
 * passant cleared, and bestfromposit and bestfromposit_move wrap it. moves_avail tries a cheap
 * empty-board test before the full generation. Lists are king-first, with squares ended by NO_SQ
 * and piece codes by 0.
 */
#include "tablebases/posit.h"

#include <cstdio>
#include <initializer_list>

#include "board/geometry.h"
#include "tablebases/tb_glue.h"
#include "tablebases/tb_probe.h"

namespace dravona {

namespace {

u64 occupancy_of(const u32* ws, const u32* bs) {
    u64 occ = 0;
    for (u32 i = 0; ws[i] != NO_SQ; ++i) occ |= sq_bit(ws[i]);
    for (u32 i = 0; bs[i] != NO_SQ; ++i) occ |= sq_bit(bs[i]);
    return occ;
}

inline bool is_slider(u32 kind) { return kind == BISHOP || kind == ROOK || kind == QUEEN; }

// Whether a man of the colour on `from` attacks `to` on this occupancy.
bool man_attacks(u32 from, u32 kind, u32 side, u32 to, u64 occ) {
    if (from == to || !possible_attack(from, to, side_colour(side) | kind)) return false;
    return !is_slider(kind) || isopenpath(occ, from, to);
}

// Whether any man of `side` (but the one on `skip`) attacks the square.
bool side_attacks(u32 side, const u32* sq, const u8* pc, u32 target, u64 occ, u32 skip = NO_SQ) {
    // The list includes the king at index 0; skip leaves out a man that is about to be captured.
    for (u32 i = 0; pc[i]; ++i)
        if (sq[i] != skip && man_attacks(sq[i], pc[i], side, target, occ)) return true;
    return false;
}

// The mover's lists come first, whatever its colour.
struct side_view {
    const u32* mine;
    const u8* mine_pc;
    const u32* theirs;
    const u8* theirs_pc;
};

side_view view_of(const posit* p) {
    return p->side == 0 ? side_view{p->ws, p->wp, p->bs, p->bp} : side_view{p->bs, p->bp, p->ws, p->wp};
}

struct move_writer {
    u32* moves;
    u32 n;
    void add(u32 m) {
        // The last slot is kept for the 0 end mark the generators write, and moves beyond
        // POSIT_MOVES-1 are dropped.
        if (n < POSIT_MOVES - 1) moves[n++] = m;
    }
};

// These are rank indices: a pawn moving from seventh promotes, and one on second may double-step.
inline u32 seventh(u32 side) { return side == 0 ? 6 : 1; }
inline u32 second(u32 side) { return side == 0 ? 1 : 6; }
inline int forward(u32 side) { return side == 0 ? 8 : -8; }

void add_pawn_move(move_writer& w, u32 side, u32 from, u32 to, u32 kind, u32 captured) {
    u32 colour = side_colour(side);
    if (sq_rank(from) == seventh(side) && kind != MV_EP) {
        for (u32 promo : {QUEEN, ROOK, BISHOP, KNIGHT})
            w.add(make_move(from, to, MV_PROMO, colour, PAWN, promo, captured));
        return;
    }
    w.add(make_move(from, to, kind, colour, PAWN, 0, captured));
}

void gen_king(move_writer& w, const posit* p, const side_view& v, u64 occ) {
    u32 k = v.mine[0], other = p->side ^ 1;
    // Removing the king lets sliders see through its square, so stepping back along a checking
    // line still counts as attacked.
    u64 without_king = occ & ~sq_bit(k);
    u32 list[64];
    tolist_rev(occ, KING, k, list);
    for (u32 i = 0; list[i] != NO_SQ; ++i)
        if (!side_attacks(other, v.theirs, v.theirs_pc, list[i], without_king))
            w.add(make_move(k, list[i], MV_NORMAL, side_colour(p->side), KING));
    // King captures start at 1, so the enemy king is never taken. The captured man does not count
    // as its own defender, but any other defender stops the capture.
    for (u32 i = 1; v.theirs_pc[i]; ++i) {
        u32 t = v.theirs[i];
        if (!man_attacks(k, KING, p->side, t, occ)) continue;
        if (!side_attacks(other, v.theirs, v.theirs_pc, t, without_king, t))
            w.add(make_move(k, t, MV_NORMAL, side_colour(p->side), KING, 0, v.theirs_pc[i]));
    }
}

// Quiet moves of the man (pawns: advances) that land on a square of `targets`.
void gen_quiet(move_writer& w, const posit* p, u32 from, u32 kind, u64 occ, u64 targets) {
    if (kind == PAWN) {
        // The unsigned cast turns a step past the board into a value of 64 or more, which the next
        // test rejects.
        u32 one = static_cast<u32>(static_cast<int>(from) + forward(p->side));
        if (one >= 64 || (occ & sq_bit(one))) return;
        if (targets & sq_bit(one)) add_pawn_move(w, p->side, from, one, MV_NORMAL, 0);
        // The double step needs only the single-step square to be empty, not listed in targets, so
        // a double step can still block a check.
        if (sq_rank(from) != second(p->side)) return;
        u32 two = static_cast<u32>(static_cast<int>(one) + forward(p->side));
        if (!(occ & sq_bit(two)) && (targets & sq_bit(two)))
            w.add(make_move(from, two, MV_NORMAL, side_colour(p->side), PAWN));
        return;
    }
    u32 list[64];
    tolist_rev(occ, kind, from, list);
    for (u32 i = 0; list[i] != NO_SQ; ++i)
        if (targets & sq_bit(list[i])) w.add(make_move(from, list[i], MV_NORMAL, side_colour(p->side), kind));
}

void gen_captures(move_writer& w, const posit* p, const side_view& v, u32 from, u32 kind, u64 occ,
                  u32 only = NO_SQ) {
    for (u32 i = 1; v.theirs_pc[i]; ++i) {
        u32 t = v.theirs[i];
        if (only != NO_SQ && t != only) continue;
        if (!man_attacks(from, kind, p->side, t, occ)) continue;
        if (kind == PAWN)
            add_pawn_move(w, p->side, from, t, MV_NORMAL, v.theirs_pc[i]);
        else
            w.add(make_move(from, t, MV_NORMAL, side_colour(p->side), kind, 0, v.theirs_pc[i]));
    }
}

void gen_ep(move_writer& w, const posit* p, const side_view& v, u64 occ) {
    // Values of 64 or more mean no en passant square. The attack test works on the empty target
    // square.
    if (p->ep >= 64) return;
    for (u32 i = 1; v.mine_pc[i]; ++i)
        if (v.mine_pc[i] == PAWN && man_attacks(v.mine[i], PAWN, p->side, p->ep, occ))
            w.add(make_move(v.mine[i], p->ep, MV_EP, side_colour(p->side), PAWN, 0, PAWN));
}

struct castle_rule {
    u32 right;
    u64 empty;       // squares between king and rook
    u32 path[3];     // squares the king crosses, which no enemy may attack
    u32 from, to;
};
// Indexed [side][king side, queen side]. The path includes the king's own square, so castling out
// of check is never generated.
constexpr castle_rule CASTLES[2][2] = {
    {{CASTLE_WK, (1ull << F1) | (1ull << G1), {E1, F1, G1}, E1, G1},
     {CASTLE_WQ, (1ull << B1) | (1ull << C1) | (1ull << D1), {E1, D1, C1}, E1, C1}},
    {{CASTLE_BK, (1ull << F8) | (1ull << G8), {E8, F8, G8}, E8, G8},
     {CASTLE_BQ, (1ull << B8) | (1ull << C8) | (1ull << D8), {E8, D8, C8}, E8, C8}},
};

void gen_castle(move_writer& w, const posit* p, const side_view& v, u64 occ) {
    for (const castle_rule& r : CASTLES[p->side]) {
        if (!(p->castling & r.right) || v.mine[0] != r.from || (occ & r.empty)) continue;
        bool safe = true;
        for (u32 s : r.path) safe = safe && !side_attacks(p->side ^ 1, v.theirs, v.theirs_pc, s, occ);
        if (safe) w.add(make_move(r.from, r.to, MV_CASTLE, side_colour(p->side), KING));
    }
}

void remove_at(u32* sq, u8* pc, u32 k) {
    // Shifts every later entry down by one, the end marks included.
    for (; pc[k]; ++k) {
        sq[k] = sq[k + 1];
        pc[k] = pc[k + 1];
    }
}

// Moving from or onto a king or rook home square removes the matching rights, which also covers
// captured rooks.
u32 lost_castling(u32 s) {
    switch (s) {
        case E1: return CASTLE_WK | CASTLE_WQ;
        case H1: return CASTLE_WK;
        case A1: return CASTLE_WQ;
        case E8: return CASTLE_BK | CASTLE_BQ;
        case H8: return CASTLE_BK;
        case A8: return CASTLE_BQ;
        default: return 0;
    }
}

dtm_value probe_posit(const posit* p) {
    tb_info_code info;
    u32 plies;
    // The probe gets no en passant square and no castling rights; a failed probe yields
    // TBI_FORBIDDEN.
    if (!tb_probe_hard(p->side, NO_SQ, 0, p->ws, p->bs, p->wp, p->bp, &info, &plies)) {
        std::fprintf(stderr, "Tablebase not available\n");
        return TBI_FORBIDDEN;
    }
    return packdist(info, plies);
}

// The loop of both one-ply searches: the best successor value, and the last
// move that reached it.
dtm_value best_successor(const posit* p, u32* best_move) {
    u32 moves[POSIT_MOVES];
    gen_allmoves(moves, p);
    dtm_value best = TBI_FORBIDDEN;
    for (u32* m = moves; *m; ++m) {
        posit next = *p;
        if (!posit_makemove_verify(&next, *m)) continue;
        u32 ep = next.ep;
        // Successors are probed with castling and en passant cleared.
        next.castling = 0;
        next.ep = NO_SQ;
        dtm_value value = probe_posit(&next);
        // If the move left an en passant capture, the successor's own one-ply best, passed through
        // adjust_up, competes through bestx for the side then to move.
        if (ep != NO_SQ) {
            next.ep = ep;
            value = bestx(next.side, adjust_up(bestfromposit(&next)), value);
        }
        best = bestx(p->side, best, value);
        // Ties overwrite, so the last best move is kept; values tagged TBI_FORBIDDEN are never
        // recorded, and with no legal move best stays TBI_FORBIDDEN.
        if (best_move && value == best && (value & 7) != TBI_FORBIDDEN) *best_move = *m;
    }
    return best;
}

}  // namespace

void posit_load(posit* p, u32 side, u32 castling, u32 ep, const u32* ws, const u32* bs,
                const u8* wp, const u8* bp) {
    p->side = side;
    p->castling = castling;
    // Any ep of 64 or more is stored as NO_SQ.
    p->ep = ep < 64 ? ep : NO_SQ;
    u32 i = 0;
    // Copying stops at piece code 0 or after TB_LIST-1 men, leaving room for the end marks.
    for (; wp[i] && i < TB_LIST - 1; ++i) {
        p->ws[i] = ws[i];
        p->wp[i] = wp[i];
    }
    p->ws[i] = NO_SQ;
    p->wp[i] = 0;
    for (i = 0; bp[i] && i < TB_LIST - 1; ++i) {
        p->bs[i] = bs[i];
        p->bp[i] = bp[i];
    }
    p->bs[i] = NO_SQ;
    p->bp[i] = 0;
}

void position_to_posit(const position_record* pos, posit* p) {
    tb_piece_lists l;
    position_export_list(pos, &l);
    posit_load(p, l.side, l.castling, l.ep, l.ws, l.bs, l.wp, l.bp);
}

bool pieceoverlap(const u32* ws, const u32* bs) {
    u64 seen = 0;
    for (const u32* list : {ws, bs})
        for (u32 i = 0; list[i] != NO_SQ; ++i) {
            // A square of 64 or more also counts as overlap.
            if (list[i] >= 64 || (seen & sq_bit(list[i]))) return true;
            seen |= sq_bit(list[i]);
        }
    return false;
}

bool side_isincheck(u32 side, const u32* ws, const u32* bs, const u8* wp, const u8* bp) {
    u64 occ = occupancy_of(ws, bs);
    return side == 0 ? side_attacks(1, bs, bp, ws[0], occ) : side_attacks(0, ws, wp, bs[0], occ);
}

u32 gen_allmoves(u32* moves, const posit* p) {
    move_writer w{moves, 0};
    side_view v = view_of(p);
    u64 occ = occupancy_of(p->ws, p->bs);
    gen_king(w, p, v, occ);
    u32 other = p->side ^ 1, checkers = 0, checker = NO_SQ, checker_kind = 0;
    // Enemy men are counted from index 0, the king included.
    for (u32 i = 0; v.theirs_pc[i]; ++i)
        if (man_attacks(v.theirs[i], v.theirs_pc[i], other, v.mine[0], occ)) {
            ++checkers;
            checker = v.theirs[i];
            checker_kind = v.theirs_pc[i];
        }
    // In double check only the king moves already written remain.
    if (checkers >= 2) {
        moves[w.n] = 0;
        return w.n;
    }
    // In single check the choices are to capture the checker, block a slider's line, or capture en
    // passant.
    if (checkers == 1) {
        for (u32 i = 1; v.mine_pc[i]; ++i) gen_captures(w, p, v, v.mine[i], v.mine_pc[i], occ, checker);
        if (is_slider(checker_kind)) {
            u64 between = squares_between(checker, v.mine[0]);
            for (u32 i = 1; v.mine_pc[i]; ++i) gen_quiet(w, p, v.mine[i], v.mine_pc[i], occ, between);
        }
        if (v.mine_pc[1]) gen_ep(w, p, v, occ);
        moves[w.n] = 0;
        return w.n;
    }
    // With a lone king, only castling is left to add.
    if (!v.mine_pc[1]) {
        gen_castle(w, p, v, occ);
        moves[w.n] = 0;
        return w.n;
    }
    for (u32 i = 1; v.mine_pc[i]; ++i) {
        gen_quiet(w, p, v.mine[i], v.mine_pc[i], occ, ~u64{0});
        if (v.mine_pc[i] == PAWN && p->ep < 64 && man_attacks(v.mine[i], PAWN, p->side, p->ep, occ))
            w.add(make_move(v.mine[i], p->ep, MV_EP, side_colour(p->side), PAWN, 0, PAWN));
        gen_captures(w, p, v, v.mine[i], v.mine_pc[i], occ);
    }
    gen_castle(w, p, v, occ);
    moves[w.n] = 0;
    return w.n;
}

void posit_makemove(posit* p, u32 move) {
    u32 from = mv_from(move), to = mv_to(move), kind = mv_kind(move);
    bool white = p->side == 0;
    u32* mine = white ? p->ws : p->bs;
    u8* mine_pc = white ? p->wp : p->bp;
    u32* theirs = white ? p->bs : p->ws;
    u8* theirs_pc = white ? p->bp : p->wp;
    // The en passant victim stands behind the target: E6 (44)^8 = 36, E5.
    u32 victim_sq = kind == MV_EP ? (to ^ 8) : to;
    // The loop starts at 1, so the enemy king is never removed.
    for (u32 i = 1; theirs_pc[i]; ++i)   // never the king
        if (theirs[i] == victim_sq) {
            remove_at(theirs, theirs_pc, i);
            break;
        }
    u32 moved = 0;
    for (u32 i = 0; mine_pc[i]; ++i)
        if (mine[i] == from) {
            mine[i] = to;
            moved = mine_pc[i];
            if (kind == MV_PROMO) mine_pc[i] = static_cast<u8>(mv_promo(move));
            break;
        }
    p->ep = NO_SQ;
    // Castling also moves the rook: G1 takes it H1 to F1, C1 takes it A1 to D1. A double step
    // (E2=12 to E4=28, 12^28 = 16) sets ep to E3 (28^8 = 20).
    if (kind == MV_CASTLE) {
        u32 rook_from = to > from ? to + 1 : to - 2, rook_to = to > from ? to - 1 : to + 1;
        for (u32 i = 0; mine_pc[i]; ++i)
            if (mine[i] == rook_from) mine[i] = rook_to;
        p->castling &= white ? ~(CASTLE_WK | CASTLE_WQ) : ~(CASTLE_BK | CASTLE_BQ);
    } else if (kind == MV_NORMAL && moved == PAWN && (from ^ to) == 16) {
        // A double step opens en passant only to an enemy pawn beside it.
        for (u32 i = 1; theirs_pc[i]; ++i)
            if (theirs_pc[i] == PAWN && sq_rank(theirs[i]) == sq_rank(to) &&
                (sq_file(theirs[i]) + 1 == sq_file(to) || sq_file(to) + 1 == sq_file(theirs[i])))
                p->ep = to ^ 8;
    }
    p->castling &= ~(lost_castling(from) | lost_castling(to));
    p->side ^= 1;
}

bool posit_makemove_verify(posit* p, u32 move) {
    u32 mover = p->side;
    posit_makemove(p, move);
    // The side has already flipped, so the mover is passed explicitly.
    return !side_isincheck(mover, p->ws, p->bs, p->wp, p->bp);
}

// These only count which path moves_avail took, so relaxed order is enough.
std::atomic<u64> Moves_avail_quick{0};
std::atomic<u64> Moves_avail_full{0};

bool moves_avail_easy(u32 side, const u32* ws, const u32* bs, const u8* wp, const u8* bp) {
    const u32* mine = side == 0 ? ws : bs;
    const u32* theirs = side == 0 ? bs : ws;
    const u8* theirs_pc = side == 0 ? bp : wp;
    u64 own = 0, reached = 0;
    for (u32 i = 0; mine[i] != NO_SQ; ++i) own |= sq_bit(mine[i]);
    for (u32 i = 0; theirs_pc[i]; ++i) {
        // Pawns reach by colour: row 1 holds White's captures, row 0 Black's.
        const u32 row = theirs_pc[i] == PAWN ? (side == 0 ? 0 : 1) : theirs_pc[i];
        // Reach is read on an empty board, so it covers at least the squares the enemy really
        // attacks.
        reached |= Reach[row][theirs[i]];
    }
    // A square beside the king that no enemy man reaches even on an empty
    // board can be stepped on (or its man taken) whatever stands between.
    return (Reach[KING][mine[0]] & ~own & ~reached) != 0;
}

bool moves_avail_full2(u32 side, const u32* ws, const u32* bs, const u8* wp, const u8* bp) {
    posit p;
    // No castling and no en passant, so those moves never count here.
    posit_load(&p, side, 0, NO_SQ, ws, bs, wp, bp);
    u32 moves[POSIT_MOVES];
    gen_allmoves(moves, &p);
    for (u32* m = moves; *m; ++m) {
        posit next = p;
        if (posit_makemove_verify(&next, *m)) return true;
    }
    return false;
}

bool moves_avail(u32 side, const u32* ws, const u32* bs, const u8* wp, const u8* bp) {
    if (moves_avail_easy(side, ws, bs, wp, bp)) {
        Moves_avail_quick.fetch_add(1, std::memory_order_relaxed);
        return true;
    }
    Moves_avail_full.fetch_add(1, std::memory_order_relaxed);
    return moves_avail_full2(side, ws, bs, wp, bp);
}

dtm_value bestfromposit(const posit* p) { return best_successor(p, nullptr); }

bool bestfromposit_move(const posit* p, u32* move) {
    *move = 0;
    dtm_value best = best_successor(p, move);
    // True only when a move with a real, non-forbidden value was found.
    return (best & 7) != TBI_FORBIDDEN && *move != 0;
}

}  // namespace dravona
