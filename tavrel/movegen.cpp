#include "movegen.h"

#include "geometry.h"

namespace tavrel {

u64 history_good[2][8][64];
u64 history_bad[2][8][64];

namespace {

constexpr u64 NOT_A = ~FILE_A;
constexpr u64 NOT_H = ~FILE_H;
constexpr u64 EDGE = FILE_A | FILE_H | RANK_1 | (RANK_1 << 56);

// Piece values of the exchange evaluation: the first mover, and every later capturer.
constexpr int SEE_VALUE[8] = {0, 1, 3, 3, 5, 9, 999, 0};
constexpr int SEE_CAPTURER_VALUE[8] = {0, 1, 3, 3, 5, 10, 999, 0};

constexpr int KEY_PROMOTION = 29998;
constexpr int KEY_EN_PASSANT = 14;

constexpr u64 shift_forward(u64 b, int side) { return side == WHITE ? b << 8 : b >> 8; }
constexpr int forward(int side) { return side == WHITE ? 8 : -8; }

// The two capture directions in the order the generators use them: toward the
// a-file first (s+7 for White, s-9 for Black), then toward the h-file.
constexpr u64 pawn_capture_targets(int side, u64 pawns, int dir) {
    if (dir == 0) return side == WHITE ? (pawns & NOT_A) << 7 : (pawns & NOT_A) >> 9;
    return side == WHITE ? (pawns & NOT_H) << 9 : (pawns & NOT_H) >> 7;
}
constexpr int pawn_capture_delta(int side, int dir) {
    return side == WHITE ? (dir == 0 ? 7 : 9) : (dir == 0 ? -9 : -7);
}

inline int pop_lowest(u64& b) {
    const int sq = bit_scan_forward(b);
    b &= b - 1;
    return sq;
}

inline u64 occupancy(const position& pos) { return pos.pieces[WHITE][0] | pos.pieces[BLACK][0]; }

// The highest kind of `colour` on `sq`, 0 for none.
inline int highest_kind(const position& pos, int colour, int sq) {
    for (int k = KING; k >= PAWN; --k)
        if (pos.pieces[colour][k] & bit(sq)) return k;
    return 0;
}

// A bounded writer into a move list: entries past the capacity are not written.
struct move_sink {
    u32* list;
    int count;
    int capacity;

    void add(int from, int to, int kind = MK_NORMAL) {
        if (count < capacity) list[count++] = make_move_word(from, to, kind);
    }
    // The promotions of one pawn move: queen, then knight, rook, bishop, as many as asked.
    void add_promotions(int from, int to, int how_many) {
        for (int i = 0; i < how_many; ++i) add(from, to, MK_PROMO_QUEEN + i);
    }
};

// Moves of the piece on `from` along one line, onto squares in `targets`.
inline void add_line(move_sink& out, int from, int line, u64 occ, u64 targets) {
    const u8* l = line_list(line, from, occ);
    for (int i = 1; i <= l[0]; ++i)
        if (targets & bit(l[i])) out.add(from, l[i]);
}
inline void add_diagonals(move_sink& out, int from, u64 occ, u64 targets) {
    add_line(out, from, LINE_DIAG_A1H8, occ, targets);
    add_line(out, from, LINE_DIAG_A8H1, occ, targets);
}
inline void add_orthogonals(move_sink& out, int from, u64 occ, u64 targets) {
    add_line(out, from, LINE_FILE, occ, targets);
    add_line(out, from, LINE_RANK, occ, targets);
}
inline void add_targets(move_sink& out, int from, u64 targets) {
    while (targets) out.add(from, pop_lowest(targets));
}

// ---- pawn moves ----

// Single pushes onto `targets` (empty squares) of those of `pawns` (own pawns)
// that are not about to promote.
void gen_single_pushes(const position& pos, move_sink& out, u64 pawns, u64 targets) {
    const int us = side_to_move(pos);
    u64 to_set = shift_forward(pawns & ~relative_rank(us, 6), us) & ~occupancy(pos) & targets;
    while (to_set) {
        const int to = pop_lowest(to_set);
        out.add(to - forward(us), to);
    }
}

// Double pushes of `pawns` (own pawns) onto `targets`, both squares ahead empty.
void gen_double_pushes(const position& pos, move_sink& out, u64 pawns, u64 targets) {
    const int us = side_to_move(pos);
    const u64 empty = ~occupancy(pos);
    const u64 once = shift_forward(pawns & relative_rank(us, 1), us) & empty;
    u64 to_set = shift_forward(once, us) & empty & targets;
    while (to_set) {
        const int to = pop_lowest(to_set);
        out.add(to - 2 * forward(us), to, MK_DOUBLE_PUSH);
    }
}

// Pushes onto the last rank, each with `promotions` promotion moves.
void gen_promotion_pushes(const position& pos, move_sink& out, int promotions) {
    const int us = side_to_move(pos);
    u64 to_set = shift_forward(pos.pieces[us][PAWN] & relative_rank(us, 6), us) & ~occupancy(pos);
    while (to_set) {
        const int to = pop_lowest(to_set);
        out.add_promotions(to - forward(us), to, promotions);
    }
}

// Pawn captures, toward the a-file first, the en-passant square included; a
// capture onto the last rank gives `promotions` promotion moves.
void gen_pawn_captures(const position& pos, move_sink& out, int promotions) {
    const int us = side_to_move(pos);
    const u64 last = relative_rank(us, 7);
    const u64 victims = pos.pieces[us ^ 1][0] | pos.ep;
    for (int dir = 0; dir < 2; ++dir) {
        u64 to_set = pawn_capture_targets(us, pos.pieces[us][PAWN], dir) & victims;
        while (to_set) {
            const int to = pop_lowest(to_set);
            const int from = to - pawn_capture_delta(us, dir);
            if (bit(to) & pos.ep)
                out.add(from, to, MK_EN_PASSANT);
            else if (bit(to) & last)
                out.add_promotions(from, to, promotions);
            else
                out.add(from, to);
        }
    }
}

// ---- piece moves ----

// Knights, bishops, rooks, queens and king, kind by kind, onto `targets`.
void gen_piece_moves(const position& pos, move_sink& out, u64 targets) {
    const int us = side_to_move(pos);
    const u64 occ = occupancy(pos);
    for (u64 b = pos.pieces[us][KNIGHT]; b;) {
        const int from = pop_lowest(b);
        add_targets(out, from, knight_attacks[from] & targets);
    }
    for (u64 b = pos.pieces[us][BISHOP]; b;) add_diagonals(out, pop_lowest(b), occ, targets);
    for (u64 b = pos.pieces[us][ROOK]; b;) add_orthogonals(out, pop_lowest(b), occ, targets);
    for (u64 b = pos.pieces[us][QUEEN]; b;) {
        const int from = pop_lowest(b);
        add_diagonals(out, from, occ, targets);
        add_orthogonals(out, from, occ, targets);
    }
    for (u64 b = pos.pieces[us][KING]; b;) {
        const int from = pop_lowest(b);
        add_targets(out, from, king_attacks[from] & targets);
    }
}

void gen_castling(const position& pos, int side, move_sink& out) {
    const int base = side == WHITE ? 0 : 56;
    const int e = base + 4;
    const u64 occ = occupancy(pos);
    const bool king_side = !(pos.moved & (bit(e) | bit(base + 7))) && !(occ & (bit(base + 5) | bit(base + 6)));
    const bool queen_side =
        !(pos.moved & (bit(e) | bit(base))) && !(occ & (bit(base + 1) | bit(base + 2) | bit(base + 3)));
    if (!king_side && !queen_side) return;
    const u64 attacked = attack_map(pos, side ^ 1);
    if (king_side && !(attacked & (bit(e) | bit(base + 5) | bit(base + 6)))) out.add(e, base + 6, MK_CASTLING);
    if (queen_side && !(attacked & (bit(base + 2) | bit(base + 3) | bit(e)))) out.add(e, base + 2, MK_CASTLING);
}

// Every move of the side to move onto `target`: pawns (a capture onto the last
// rank gives the queen and knight promotions), knights, king, then bishops and
// queens on an open diagonal, rooks and queens on an open rank or file.
void gen_captures_to(const position& pos, move_sink& out, int target) {
    const int us = side_to_move(pos);
    const u64 occ = occupancy(pos);
    const u64* own = pos.pieces[us];
    const bool last = relative_rank(us, 7) & bit(target);
    for (u64 b = pawn_attack_set(us ^ 1, bit(target)) & own[PAWN]; b;) {
        const int from = pop_lowest(b);
        if (last)
            out.add_promotions(from, target, 2);
        else
            out.add(from, target);
    }
    for (u64 b = knight_attacks[target] & own[KNIGHT]; b;) out.add(pop_lowest(b), target);
    for (u64 b = king_attacks[target] & own[KING]; b;) out.add(pop_lowest(b), target);
    for (u64 b = diagonal_rays[target] & (own[BISHOP] | own[QUEEN]); b;) {
        const int from = pop_lowest(b);
        if (!(between[from][target] & occ)) out.add(from, target);
    }
    for (u64 b = orthogonal_rays[target] & (own[ROOK] | own[QUEEN]); b;) {
        const int from = pop_lowest(b);
        if (!(between[from][target] & occ)) out.add(from, target);
    }
}

// Quiet moves onto the empty squares `targets`, for blocking a check (the king
// has its own stage): pawn pushes (only the queen promotion on the last rank),
// double pushes, knights, then diagonal and straight sliders whose way is clear.
void gen_moves_to(const position& pos, move_sink& out, u64 targets) {
    const int us = side_to_move(pos);
    const u64 occ = occupancy(pos);
    const u64* own = pos.pieces[us];
    gen_single_pushes(pos, out, own[PAWN], targets);
    u64 promo = shift_forward(own[PAWN] & relative_rank(us, 6), us) & ~occ & targets;
    while (promo) {
        const int to = pop_lowest(promo);
        out.add(to - forward(us), to, MK_PROMO_QUEEN);
    }
    gen_double_pushes(pos, out, own[PAWN], targets);
    for (u64 b = own[KNIGHT]; b;) {
        const int from = pop_lowest(b);
        add_targets(out, from, knight_attacks[from] & targets);
    }
    for (int orth = 0; orth < 2; ++orth) {
        const u64 sliders = orth ? own[ROOK] | own[QUEEN] : own[BISHOP] | own[QUEEN];
        for (u64 b = sliders; b;) {
            const int from = pop_lowest(b);
            for (u64 t = (orth ? orthogonal_rays[from] : diagonal_rays[from]) & targets; t;) {
                const int to = pop_lowest(t);
                if (!(between[from][to] & occ)) out.add(from, to);
            }
        }
    }
}

void gen_ep_captures(const position& pos, move_sink& out) {
    if (!pos.ep) return;
    const int us = side_to_move(pos);
    const int to = bit_scan_forward(pos.ep);
    for (u64 b = pawn_attack_set(us ^ 1, pos.ep) & pos.pieces[us][PAWN]; b;) out.add(pop_lowest(b), to, MK_EN_PASSANT);
}

// The captures of the capture stage: pawn captures (queen and knight promotions),
// pushes onto the last rank (queen, knight), knights, bishops and queens along
// the diagonals, rooks and queens along files and ranks, king.
void gen_captures(const position& pos, move_sink& out) {
    const int us = side_to_move(pos);
    const u64 occ = occupancy(pos);
    const u64* own = pos.pieces[us];
    const u64 enemy = pos.pieces[us ^ 1][0];
    gen_pawn_captures(pos, out, 2);
    gen_promotion_pushes(pos, out, 2);
    for (u64 b = own[KNIGHT]; b;) {
        const int from = pop_lowest(b);
        add_targets(out, from, knight_attacks[from] & enemy);
    }
    for (u64 b = own[BISHOP] | own[QUEEN]; b;) add_diagonals(out, pop_lowest(b), occ, enemy);
    for (u64 b = own[ROOK] | own[QUEEN]; b;) add_orthogonals(out, pop_lowest(b), occ, enemy);
    for (u64 b = own[KING]; b;) {
        const int from = pop_lowest(b);
        add_targets(out, from, king_attacks[from] & enemy);
    }
}

void gen_quiet(const position& pos, move_sink& out) {
    const int us = side_to_move(pos);
    const u64 empty = ~occupancy(pos);
    gen_castling(pos, us, out);
    gen_single_pushes(pos, out, pos.pieces[us][PAWN], empty);
    gen_piece_moves(pos, out, empty);
    gen_double_pushes(pos, out, pos.pieces[us][PAWN], empty);
}

// Check evasions of the side to move: king moves, then captures of the checker
// and, against a slider, the moves onto the squares between it and the king.
void gen_evasions(const position& pos, move_sink& out) {
    const int us = side_to_move(pos), them = us ^ 1;
    const int k = bit_scan_forward(pos.pieces[us][KING]);
    const u64 occ = occupancy(pos);
    const u64* enemy = pos.pieces[them];
    add_targets(out, k, king_attacks[k] & ~pos.pieces[us][0]);
    if (u64 knights = knight_attacks[k] & enemy[KNIGHT]) {
        while (knights) gen_captures_to(pos, out, pop_lowest(knights));
    } else if (u64 pawns = pawn_attack_set(us, bit(k)) & enemy[PAWN]) {
        while (pawns) gen_captures_to(pos, out, pop_lowest(pawns));
        gen_ep_captures(pos, out);
    } else {
        for (int orth = 0; orth < 2; ++orth) {
            const u64 sliders = orth ? enemy[ROOK] | enemy[QUEEN] : enemy[BISHOP] | enemy[QUEEN];
            for (u64 b = (orth ? orthogonal_rays[k] : diagonal_rays[k]) & sliders; b;) {
                const int sq = pop_lowest(b);
                if (between[k][sq] & occ) continue;
                gen_captures_to(pos, out, sq);
                gen_moves_to(pos, out, between[k][sq]);
            }
        }
    }
}

// Captures plus the quiet moves that might check the enemy king, for the
// quiescence search. The check test is cheap and loose: the caller verifies.
void gen_captures_and_checks(const position& pos, move_sink& out) {
    const int us = side_to_move(pos), them = us ^ 1;
    const u64* own = pos.pieces[us];
    const u64 enemy = pos.pieces[them][0];
    const u64 occ = occupancy(pos);
    const u64 empty = ~occ;
    const int k = bit_scan_forward(pos.pieces[them][KING]);
    const u64 diag_aligned = diagonal_rays[k] & (own[BISHOP] | own[QUEEN]);
    const u64 orth_aligned = orthogonal_rays[k] & (own[ROOK] | own[QUEEN]);
    const bool aligned = diag_aligned || orth_aligned;
    // Squares from which a pawn of ours would attack the king.
    const u64 pawn_checks = pawn_attack_set(them, bit(k));

    gen_pawn_captures(pos, out, 1);
    gen_single_pushes(pos, out, own[PAWN], pawn_checks);
    if (relative_rank(us, 4) & bit(k)) gen_double_pushes(pos, out, own[PAWN], pawn_checks);
    if (aligned) {
        // Pushes that may uncover a check; those onto checking squares are listed already.
        const u64 on_rays = own[PAWN] & queen_rays[k];
        gen_single_pushes(pos, out, on_rays, empty & ~pawn_checks);
        gen_double_pushes(pos, out, on_rays, empty & ~pawn_checks);
    }
    gen_promotion_pushes(pos, out, 1);

    for (u64 b = own[KNIGHT]; b;) {
        const int from = pop_lowest(b);
        const u64 targets = (aligned && (queen_rays[k] & bit(from))) ? ~own[0] : (enemy | knight_attacks[k]) & ~own[0];
        add_targets(out, from, knight_attacks[from] & targets);
    }
    for (u64 b = own[QUEEN]; b;) {
        const int from = pop_lowest(b);
        const u64 targets = (enemy | queen_rays[k]) & ~own[0];
        add_diagonals(out, from, occ, targets);
        add_orthogonals(out, from, occ, targets);
    }
    for (u64 b = own[BISHOP]; b;) {
        const int from = pop_lowest(b);
        const u64 targets =
            (orth_aligned && (orthogonal_rays[k] & bit(from))) ? ~own[0] : (enemy | diagonal_rays[k]) & ~own[0];
        add_diagonals(out, from, occ, targets);
    }
    for (u64 b = own[ROOK]; b;) {
        const int from = pop_lowest(b);
        const u64 targets =
            (diag_aligned && (diagonal_rays[k] & bit(from))) ? ~own[0] : (enemy | orthogonal_rays[k]) & ~own[0];
        add_orthogonals(out, from, occ, targets);
    }
    for (u64 b = own[KING]; b;) {
        const int from = pop_lowest(b);
        const u64 targets = (aligned && !(EDGE & bit(from))) ? ~own[0] : (enemy | king_attacks[k]) & ~own[0];
        add_targets(out, from, king_attacks[from] & targets);
    }
}

// ---- ordering keys ----

constexpr u32 with_key(move m, int key) { return (m & 0xffff) | (static_cast<u32>(key) << 16); }
constexpr int key_of(u32 entry) { return static_cast<i32>(entry) >> 16; }

// Key of a move of the capture, evasion and captures-and-checks stages.
int tactical_key(const position& pos, move m, const move_picker& p) {
    const int mk = move_kind(m);
    if (mk >= MK_PROMO_QUEEN) return KEY_PROMOTION;
    if (mk == MK_EN_PASSANT) return KEY_EN_PASSANT;
    const int us = side_to_move(pos);
    const int victim = highest_kind(pos, us ^ 1, move_to(m));
    if (victim) return 16 * victim - 2 * highest_kind(pos, us, move_from(m));
    if (p.stage == STAGE_EVASIONS) {
        if (m == p.killer1) return 2;
        if (m == p.killer2) return 1;
    }
    return 0;
}

int quiet_key(const position& pos, move m) {
    const int us = side_to_move(pos);
    const int kind = highest_kind(pos, us, move_from(m));
    const double good = static_cast<double>(history_good[us][kind][move_to(m)]);
    const double bad = static_cast<double>(history_bad[us][kind][move_to(m)]);
    return static_cast<int>(32000.0 * good / (good + bad + 0.1));
}

// Keys the entries [first, last) and sorts them by key, highest first; equal
// keys keep their order.
void key_and_sort(move_picker& p, int first, int last) {
    const position& pos = *p.pos;
    for (int i = first; i < last; ++i) {
        const move m = p.list[i];
        p.list[i] = with_key(m, p.stage == STAGE_QUIET ? quiet_key(pos, m) : tactical_key(pos, m, p));
    }
    for (int i = first + 1; i < last; ++i) {
        const u32 e = p.list[i];
        int j = i - 1;
        while (j >= first && key_of(p.list[j]) < key_of(e)) {
            p.list[j + 1] = p.list[j];
            --j;
        }
        p.list[j + 1] = e;
    }
}

constexpr int STAGE_SEQUENCE[5][8] = {
    {STAGE_HASH, STAGE_CAPTURES, STAGE_KILLER1, STAGE_KILLER2, STAGE_QUIET, STAGE_DEFERRED, STAGE_END},
    {STAGE_HASH, STAGE_TACTICAL, STAGE_DEFERRED, STAGE_END},
    {STAGE_HASH, STAGE_TACTICAL, STAGE_END},
    {STAGE_HASH, STAGE_CAPTURES, STAGE_END},
    {STAGE_HASH, STAGE_EVASIONS, STAGE_DEFERRED, STAGE_END},
};

bool was_tried(const move_picker& p, move m) {
    for (int i = 0; i < p.tried_count; ++i)
        if (p.tried[i] == m) return true;
    return false;
}

// The hash move and killer stages: the move to hand out, or 0.
move take_outside_move(move_picker& p, move m, bool killer) {
    if (m == 0 || move_kind(m) == MK_EN_PASSANT) return 0;
    if (killer) {
        if (was_tried(p, m)) return 0;
        // A killer that captures or promotes here belongs to the capture stage,
        // which has handed it out already (or, for a rook or bishop promotion,
        // never does).
        if (move_kind(m) >= MK_PROMO_QUEEN || (p.pos->pieces[side_to_move(*p.pos) ^ 1][0] & bit(move_to(m))))
            return 0;
    }
    if (p.tried_count < 4) p.tried[p.tried_count++] = m;
    return move_is_pseudo_legal(*p.pos, m) ? m : 0;
}

// Runs the stage p.stage: fills the list, or returns a move at once.
move run_stage(move_picker& p) {
    const position& pos = *p.pos;
    move_sink out{p.list, 0, MAX_MOVES};
    switch (p.stage) {
        case STAGE_HASH: return take_outside_move(p, p.hash_move, false);
        case STAGE_KILLER1: return take_outside_move(p, p.killer1, true);
        case STAGE_KILLER2: return take_outside_move(p, p.killer2, true);
        case STAGE_CAPTURES: gen_captures(pos, out); break;
        case STAGE_EVASIONS: gen_evasions(pos, out); break;
        case STAGE_TACTICAL: gen_captures_and_checks(pos, out); break;
        case STAGE_QUIET: {
            // Above the deferred captures, however many there are.
            const int start = p.deferred_count > QUIET_START ? p.deferred_count : QUIET_START;
            out = move_sink{p.list + start, 0, MAX_MOVES - start};
            gen_quiet(pos, out);
            p.cursor = start;
            p.count = start + out.count;
            key_and_sort(p, start, p.count);
            return 0;
        }
        case STAGE_DEFERRED:
            p.count = p.deferred_count;
            return 0;
        default: return 0;
    }
    p.count = out.count;
    key_and_sort(p, 0, p.count);
    return 0;
}

}  // namespace

int generate_moves(const position& pos, move* list) {
    const int us = side_to_move(pos);
    move_sink out{list, 0, MAX_MOVES};
    gen_promotion_pushes(pos, out, 4);
    gen_castling(pos, us, out);
    gen_pawn_captures(pos, out, 4);
    gen_single_pushes(pos, out, pos.pieces[us][PAWN], ~u64{0});
    gen_piece_moves(pos, out, ~pos.pieces[us][0]);
    gen_double_pushes(pos, out, pos.pieces[us][PAWN], ~u64{0});
    return out.count;
}

void picker_init(const position& pos, move_picker& p, int kind, move hash_move, move killer1, move killer2,
                 int depth) {
    p.pos = &pos;
    p.kind = (kind >= PICK_ALL && kind <= PICK_EVASIONS) ? kind : PICK_ALL;
    p.stage_index = 0;
    p.stage = 0;
    p.count = 0;
    p.cursor = 0;
    p.hash_move = hash_move;
    p.killer1 = killer1;
    p.killer2 = killer2;
    p.deferred_count = 0;
    p.tried_count = 0;
    p.depth = depth;
}

move picker_next(move_picker& p) {
    for (;;) {
        while (p.cursor >= p.count) {
            if (p.stage == STAGE_END) return 0;
            p.stage = STAGE_SEQUENCE[p.kind][p.stage_index++];
            p.count = 0;
            p.cursor = 0;
            if (const move m = run_stage(p)) return m;
        }
        const move m = p.list[p.cursor++] & 0xffff;
        if (was_tried(p, m)) continue;
        if ((p.stage == STAGE_CAPTURES || p.stage == STAGE_EVASIONS || p.stage == STAGE_TACTICAL) &&
            move_kind(m) <= MK_DOUBLE_PUSH && see(*p.pos, m, 0) < 0) {
            // Handed out later, after everything else, or never; the slot written
            // has been handed out already.
            p.list[p.deferred_count++] = m;
            continue;
        }
        return m;
    }
}

int move_is_pseudo_legal(const position& pos, move m) {
    if (m == 0 || m > 0x7fff) return 0;
    const int mk = move_kind(m);
    if (mk == MK_EN_PASSANT) return 0;
    const int us = side_to_move(pos), them = us ^ 1;
    if (mk == MK_CASTLING) {
        u32 list[2];
        move_sink out{list, 0, 2};
        gen_castling(pos, us, out);
        for (int i = 0; i < out.count; ++i)
            if (list[i] == m) return 1;
        return 0;
    }
    const int from = move_from(m), to = move_to(m);
    if (!(pos.pieces[us][0] & bit(from)) || (pos.pieces[us][0] & bit(to))) return 0;
    const int mover = highest_kind(pos, us, from);
    const bool capture = pos.pieces[them][0] & bit(to);
    const u64 occ = occupancy(pos);
    if (mover != PAWN) {
        // Double pushes and promotions are pawn moves; every other piece moves with kind 0.
        if (mk != MK_NORMAL) return 0;
        switch (mover) {
            case KNIGHT: return (knight_attacks[from] & bit(to)) ? 1 : 0;
            case BISHOP: return (diagonal_rays[from] & bit(to)) && !(between[from][to] & occ);
            case ROOK: return (orthogonal_rays[from] & bit(to)) && !(between[from][to] & occ);
            case QUEEN: return (queen_rays[from] & bit(to)) && !(between[from][to] & occ);
            default: return (king_attacks[from] & bit(to)) ? 1 : 0;
        }
    }
    // A pawn move onto the last rank must promote, and only such a move may.
    if (((relative_rank(us, 7) & bit(to)) != 0) != (mk >= MK_PROMO_QUEEN)) return 0;
    if (capture) return mk != MK_DOUBLE_PUSH && (pawn_attack_set(us, bit(from)) & bit(to));
    const int one = from + forward(us);
    if (mk == MK_DOUBLE_PUSH)
        return (relative_rank(us, 1) & bit(from)) && to == one + forward(us) && !(occ & (bit(one) | bit(to)));
    return to == one;   // the to square is free of own pieces and of enemy ones
}

int see_swap(const position& pos, int side, int from, int to, int captured_value, int mover_value) {
    const int s = side, o = side ^ 1;
    u64 occ = occupancy(pos) & ~bit(from) & ~bit(to);
    u64 attackers[2][7];
    for (int c = 0; c < 2; ++c) {
        const u64* pc = pos.pieces[c];
        attackers[c][PAWN] = pawn_attack_set(c ^ 1, bit(to)) & pc[PAWN];
        attackers[c][KNIGHT] = knight_attacks[to] & pc[KNIGHT];
        attackers[c][BISHOP] = diagonal_rays[to] & pc[BISHOP];
        attackers[c][ROOK] = orthogonal_rays[to] & pc[ROOK];
        attackers[c][QUEEN] = queen_rays[to] & pc[QUEEN];
        attackers[c][KING] = king_attacks[to] & pc[KING];
    }
    for (int k = PAWN; k <= KING; ++k) {
        attackers[s][k] &= ~bit(from);
        attackers[o][k] &= ~bit(to);
    }
    int g = captured_value;   // gain of the last capture, seen by its maker
    int v = mover_value;      // value of the piece now standing on `to`
    int best[2] = {-9999, -9999};
    int u = s;
    for (;;) {
        u ^= 1;
        const int w = u ^ 1;
        const int a = -g;   // what u keeps by stopping now
        if (best[u] <= a) {
            if (g <= best[w]) {
                best[u] = -best[w];
                return best[s];
            }
            best[u] = a;
        }
        // u's cheapest attacker: only the lowest-numbered piece of each kind is
        // looked at, and a blocked slider passes the turn to the next kind.
        int sq = -1, kind = 0;
        for (int k = PAWN; k <= KING && sq < 0; ++k) {
            if (!attackers[u][k]) continue;
            const int cand = bit_scan_forward(attackers[u][k]);
            const bool slider = k == BISHOP || k == ROOK || k == QUEEN;
            if (slider && (between[cand][to] & occ)) continue;
            sq = cand;
            kind = k;
        }
        if (sq < 0) {
            if (best[w] <= g) best[w] = best[u] < -g ? g : -best[u];
            return best[s];
        }
        g = a + v;
        v = SEE_CAPTURER_VALUE[kind];
        attackers[u][kind] &= ~bit(sq);
        occ &= ~bit(sq);
    }
}

int see(const position& pos, move m, int flip) {
    const int s = side_to_move(pos) ^ (flip & 1);
    const int from = move_from(m), to = move_to(m);
    const int captured = kind_on(pos, s ^ 1, to);
    const int mover = kind_on(pos, s, from);
    return see_swap(pos, s, from, to, SEE_VALUE[captured], SEE_VALUE[mover]);
}

int last_move_threat(const position& pos) {
    if (pos.last_move == 0 || pos.ply == 0) return 0;
    const int s = side_to_move(pos), o = s ^ 1;
    const int t = move_to(pos.last_move);
    const u64* mine = pos.pieces[s];
    const u64 occ = occupancy(pos);
    // 1 when one of the pieces on `victims` is won by the piece on t.
    auto wins_one = [&](u64 victims) {
        for (u64 b = victims; b;)
            if (see(pos, make_move_word(t, pop_lowest(b)), 1) > 0) return 1;
        return 0;
    };
    // The squares of `set` the piece on t reaches along open rays.
    auto open = [&](u64 rays, u64 set) {
        u64 reached = 0;
        for (u64 b = rays & set; b;) {
            const int sq = pop_lowest(b);
            if (!(between[t][sq] & occ)) reached |= bit(sq);
        }
        return reached;
    };
    switch (kind_on(pos, o, t)) {
        case PAWN: return (pawn_attack_set(o, bit(t)) & mine[0] & ~mine[PAWN]) ? 2 : 0;
        case KNIGHT:
            if (knight_attacks[t] & (mine[ROOK] | mine[QUEEN])) return 2;
            return wins_one(knight_attacks[t] & (mine[PAWN] | mine[BISHOP]));
        case BISHOP:
            if (open(diagonal_rays[t], mine[ROOK] | mine[QUEEN])) return 2;
            return wins_one(open(diagonal_rays[t], mine[PAWN] | mine[KNIGHT]));
        case ROOK:
            if (open(orthogonal_rays[t], mine[QUEEN])) return 2;
            return wins_one(open(orthogonal_rays[t], mine[PAWN] | mine[KNIGHT] | mine[BISHOP]));
        case QUEEN: return wins_one(open(queen_rays[t], mine[0] & ~mine[QUEEN]));
        case KING: return wins_one(king_attacks[t] & mine[0]);
        default: return 0;
    }
}

}  // namespace tavrel
