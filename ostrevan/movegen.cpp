/*
 * Generates moves for the side to move in separate sets: captures (with pawn promotions to queen
 * and knight), quiet moves, check evasions, quiet checks, and quiets filtered by gain_table. Each
 * generator clears its list and appends moves built by make_move_word. generate_legal_moves
 * filters the pseudo-legal captures and quiets through move_is_legal and adds the rook and bishop
 * promotions the others leave out. castle_allowed and castle_move also serve movecheck.
 * move_from_text maps coordinate text onto a generated list.
 */
#include "movegen.h"

#include "attacks.h"
#include "movecheck.h"

namespace ostrevan {

// Indexed by side_kind_to of a side and a move; generate_gain_quiets keeps the quiets whose entry
// reaches a margin.
i32 gain_table[1024];

namespace {

// Square 0 is a1 and each rank is 8 bits, so rank 1 shifted by 48 is rank 7, the last rank before
// White promotes.
constexpr u64 seventh_rank(int side) { return side == WHITE ? RANK_1 << 48 : RANK_1 << 8; }
constexpr u64 start_rank(int side) { return side == WHITE ? RANK_1 << 8 : RANK_1 << 48; }
constexpr u64 last_rank(int side) { return side == WHITE ? RANK_8 : RANK_1; }

u64 piece_attacks(int kind, int sq, u64 occ) {
    switch (kind) {
        case KNIGHT: return knight_steps[sq];
        case BISHOP: return bishop_attacks(sq, occ);
        case ROOK: return rook_attacks(sq, occ);
        case QUEEN: return queen_attacks(sq, occ);
        default: return king_steps[sq];
    }
}

// The captured kind is read from the board, so the same routine serves both captures and quiet
// moves.
void add_targets(move_list& l, const position& p, int kind, int from, u64 targets) {
    while (targets) {
        const int to = pop_lsb(targets);
        list_push(l, make_move_word(from, to, kind, p.board[to]));
    }
}

// Moves of the pieces of kinds [first, last] of the side to move onto `target`.
void add_piece_moves(move_list& l, const position& p, int first, int last, u64 target, u64 exclude = 0) {
    for (int kind = first; kind <= last; ++kind) {
        // exclude removes pieces of every kind, such as pinned ones during evasions.
        u64 pieces = pieces_of(p, p.side, kind) & ~exclude;
        while (pieces) {
            const int from = pop_lsb(pieces);
            add_targets(l, p, kind, from, piece_attacks(kind, from, p.occ[2]) & target);
        }
    }
}

void add_promotions(move_list& l, int from, int to, int captured, const int* kinds, int n) {
    for (int i = 0; i < n; ++i) list_push(l, make_move_word(from, to, PAWN, captured, MF_PROMO, kinds[i]));
}

const int queen_knight[2] = {QUEEN, KNIGHT};
const int all_promotions[4] = {QUEEN, KNIGHT, ROOK, BISHOP};

int push_step(int side) { return side == WHITE ? 8 : -8; }

// Pushes of `pawns` landing in `target`: one-square pushes short of promotion first, two-square pushes after.
void add_pawn_pushes(move_list& l, const position& p, u64 pawns, u64 target) {
    const int us = p.side, step = push_step(us);
    const u64 empty = ~p.occ[2];
    // Pushes onto the last rank are left out here; promotions come from generate_captures and the
    // evasion code.
    u64 single = (us == WHITE ? pawns << 8 : pawns >> 8) & empty & ~last_rank(us);
    u64 s = single & target;
    while (s) {
        const int to = pop_lsb(s);
        list_push(l, make_move_word(to - step, to, PAWN));
    }
    const u64 from_start = pawns & start_rank(us);
    // A double push needs both the square passed over and the landing square empty. For example, a
    // white pawn on e2 (12) passes 20 and lands on 28.
    u64 dbl = (us == WHITE ? (((from_start << 8) & empty) << 8) : (((from_start >> 8) & empty) >> 8)) & empty & target;
    while (dbl) {
        const int to = pop_lsb(dbl);
        list_push(l, make_move_word(to - 2 * step, to, PAWN, 0, MF_DOUBLE));
    }
}

// Per right (White short, White long, Black short, Black long): the king's
// squares, the squares that must be empty and those the enemy must not attack.
struct castle_rule {
    int from, to;
    u64 empty, safe;
};
// Squares count from a1 = 0, so 4 is e1 and 60 is e8. Long castling needs b1 empty but not safe,
// because the king never crosses it.
const castle_rule castle_rules[4] = {
    {4, 6, bit(5) | bit(6), bit(4) | bit(5) | bit(6)},
    {4, 2, bit(1) | bit(2) | bit(3), bit(2) | bit(3) | bit(4)},
    {60, 62, bit(61) | bit(62), bit(60) | bit(61) | bit(62)},
    {60, 58, bit(57) | bit(58) | bit(59), bit(58) | bit(59) | bit(60)},
};

}  // namespace

// right is 0..3 as in castle_rules and is meant for the side to move, whose enemy is p.side ^ 1.
// The king's start, crossed and landing squares must all be free of attack.
bool castle_allowed(const position& p, int right) {
    const castle_rule& r = castle_rules[right];
    if (!(p.castle & (1 << right))) return false;
    if (p.occ[2] & r.empty) return false;
    return !any_square_attacked(p, p.side ^ 1, r.safe);
}

// Encodes only the king's step, with the castle flag set.
packed_move castle_move(int right) {
    return make_move_word(castle_rules[right].from, castle_rules[right].to, KING, 0, MF_CASTLE);
}

void generate_captures(const position& p, move_list& l) {
    l.count = 0;
    const int us = p.side, them = us ^ 1;
    // Kings are never capture targets.
    const u64 targets = p.occ[them] & ~p.pieces[KING];
    const u64 pawns = pieces_of(p, us, PAWN);
    // Pawns one step from promotion produce queen and knight promotions here, pushes included, so
    // a promoting push belongs to the capture set.
    u64 promoting = pawns & seventh_rank(us);
    while (promoting) {
        const int from = pop_lsb(promoting);
        const int ahead = from + push_step(us);
        if (!(p.occ[2] & bit(ahead))) add_promotions(l, from, ahead, 0, queen_knight, 2);
        u64 caps = pawn_attacks[from][us] & targets;
        while (caps) {
            const int to = pop_lsb(caps);
            add_promotions(l, from, to, p.board[to], queen_knight, 2);
        }
    }
    u64 others = pawns & ~seventh_rank(us);
    while (others) {
        const int from = pop_lsb(others);
        add_targets(l, p, PAWN, from, pawn_attacks[from][us] & targets);
    }
    if (p.ep >= 0) {
        // Our pawns able to take en passant stand exactly where an enemy pawn on the en passant
        // square would attack, hence the reversed side.
        u64 takers = pawn_attacks[p.ep][them] & pawns;
        while (takers) list_push(l, make_move_word(pop_lsb(takers), p.ep, PAWN, PAWN, MF_EP));
    }
    add_piece_moves(l, p, KNIGHT, KING, targets);
}

// Castles first, then non-promoting pushes, then piece moves to empty squares.
void generate_quiets(move_list& l, const position& p) {
    l.count = 0;
    const int us = p.side;
    for (int right = us * 2; right < us * 2 + 2; ++right)
        if (castle_allowed(p, right)) list_push(l, castle_move(right));
    add_pawn_pushes(l, p, pieces_of(p, us, PAWN), ~u64{0});
    add_piece_moves(l, p, KNIGHT, KING, ~p.occ[2]);
}

// King steps are tested here against every enemy attacker, with the king lifted from the occupancy
// so that a step back along a slider's line is refused. Masking with ~bit(to) lets the king
// capture a slider standing on to.
void generate_evasions(const position& p, move_list& l) {
    l.count = 0;
    const int us = p.side, them = us ^ 1;
    const int k = p.king_sq[us];
    const u64 occ = p.occ[2];
    const u64 checkers = attackers_of(p, k, occ) & p.occ[them];
    u64 steps = king_steps[k] & ~p.occ[us];
    const u64 without_king = occ ^ bit(k);
    while (steps) {
        const int to = pop_lsb(steps);
        if (pawn_attacks[to][us] & pieces_of(p, them, PAWN)) continue;
        if (knight_steps[to] & pieces_of(p, them, KNIGHT)) continue;
        if (king_steps[to] & pieces_of(p, them, KING)) continue;
        const u64 o = without_king | bit(to);
        if (bishop_attacks(to, o) & (p.pieces[BISHOP] | p.pieces[QUEEN]) & p.occ[them] & ~bit(to)) continue;
        if (rook_attacks(to, o) & (p.pieces[ROOK] | p.pieces[QUEEN]) & p.occ[them] & ~bit(to)) continue;
        list_push(l, make_move_word(k, to, KING, p.board[to]));
    }
    // Against two checkers only the king can move.
    if (popcount(checkers) != 1) return;
    const int c = lsb(checkers);
    // A pinned piece can never legally capture or block a lone checker, so pinned pieces are left
    // out of the remaining moves.
    const u64 pinned = pinned_pieces(p, us);
    const u64 pawns = pieces_of(p, us, PAWN) & ~pinned;
    u64 takers = pawn_attacks[c][them] & pawns;
    while (takers) {
        const int from = pop_lsb(takers);
        // Capturing the checker from the seventh rank yields all four promotions here.
        if (bit(from) & seventh_rank(us)) add_promotions(l, from, c, p.board[c], all_promotions, 4);
        else list_push(l, make_move_word(from, c, PAWN, p.board[c]));
    }
    // En passant answers the check only when the checker is the pawn that just moved two squares,
    // whose passed square is c plus our push step.
    if (p.ep >= 0 && p.board[c] == PAWN && p.ep == c + push_step(us)) {
        u64 ep_takers = pawn_attacks[p.ep][them] & pawns;
        while (ep_takers) list_push(l, make_move_word(pop_lsb(ep_takers), p.ep, PAWN, PAWN, MF_EP));
    }
    add_piece_moves(l, p, KNIGHT, QUEEN, checkers, pinned);
    // Only a bishop, rook or queen can be blocked; between is empty when the slider stands next to
    // the king.
    if (p.board[c] < BISHOP || p.board[c] > QUEEN) return;
    const u64 block = between[k][c];
    if (!block) return;
    const int step = push_step(us);
    // Blocking pushes onto the last rank promote to queen or knight only; generate_legal_moves
    // adds rook and bishop.
    u64 single = (us == WHITE ? pawns << 8 : pawns >> 8) & ~occ & block;
    while (single) {
        const int to = pop_lsb(single);
        if (bit(to) & last_rank(us)) add_promotions(l, to - step, to, 0, queen_knight, 2);
        else list_push(l, make_move_word(to - step, to, PAWN));
    }
    const u64 from_start = pawns & start_rank(us);
    u64 dbl = (us == WHITE ? (((from_start << 8) & ~occ) << 8) : (((from_start >> 8) & ~occ) >> 8)) & ~occ & block;
    while (dbl) {
        const int to = pop_lsb(dbl);
        list_push(l, make_move_word(to - 2 * step, to, PAWN, 0, MF_DOUBLE));
    }
    add_piece_moves(l, p, KNIGHT, QUEEN, block, pinned);
}

// Quiet moves that give check. Pieces in D can uncover a check from behind them, so they may move
// to any empty square; the rest must land where their own attack reaches the enemy king.
void generate_quiet_checks(const position& p, move_list& l) {
    l.count = 0;
    const int us = p.side, them = us ^ 1;
    const int K = p.king_sq[them];
    const u64 occ = p.occ[2], empty = ~occ;
    const u64 D = discovered_check_candidates(us, p);
    const u64 king_file = FILE_A << file_of(K);
    // Pawns on the king's file are skipped: a push keeps them on that file, so it neither opens
    // that line nor lets them attack the king.
    const u64 pawns = pieces_of(p, us, PAWN) & ~king_file;
    add_pawn_pushes(l, p, pawns & D, ~u64{0});
    // pawn_attacks[K][them] holds the squares from which one of our pawns attacks K.
    add_pawn_pushes(l, p, pawns & ~D, pawn_attacks[K][them]);
    const u64 kn = pieces_of(p, us, KNIGHT);
    u64 pieces = kn & D;
    while (pieces) {
        const int from = pop_lsb(pieces);
        add_targets(l, p, KNIGHT, from, knight_steps[from] & empty);
    }
    pieces = kn & ~D;
    while (pieces) {
        const int from = pop_lsb(pieces);
        add_targets(l, p, KNIGHT, from, knight_steps[from] & knight_steps[K] & empty);
    }
    const u64 bishop_lines = bishop_attacks(K, occ), rook_lines = rook_attacks(K, occ);
    for (int kind : {BISHOP, ROOK}) {
        const u64 lines = kind == BISHOP ? bishop_lines : rook_lines;
        u64 all = pieces_of(p, us, kind);
        u64 disc = all & D;
        while (disc) {
            const int from = pop_lsb(disc);
            add_targets(l, p, kind, from, piece_attacks(kind, from, occ) & empty);
        }
        u64 direct = all & ~D;
        while (direct) {
            const int from = pop_lsb(direct);
            add_targets(l, p, kind, from, piece_attacks(kind, from, occ) & empty & lines);
        }
    }
    add_piece_moves(l, p, QUEEN, QUEEN, empty & (bishop_lines | rook_lines));
    const int ks = p.king_sq[us];
    // A king shielding a line to K gives discovered check by leaving that line; the ray from K
    // through the king marks the squares it must avoid.
    if (D & bit(ks)) add_targets(l, p, KING, ks, king_steps[ks] & empty & ~ray[direction_of[K][ks]][K]);
    for (int right = us * 2; right < us * 2 + 2; ++right) {
        if (!castle_allowed(p, right)) continue;
        const packed_move m = castle_move(right);
        const int from = move_from(m), to = move_to(m);
        // Castling gives check when the rook, landing beside the king's start, sees K once the
        // king has moved from its start to its target.
        const int rook_to = to > from ? from + 1 : from - 1;
        if (rook_attacks(K, occ ^ bit(from) ^ bit(to)) & bit(rook_to)) list_push(l, m);
    }
}

void generate_gain_quiets(const position& p, i32 margin, move_list& l) {
    generate_quiets(l, p);
    int kept = 0;
    for (int i = 0; i < l.count; ++i)
        if (gain_table[side_kind_to(p.side, l.moves[i].move)] >= margin) l.moves[kept++] = l.moves[i];
    l.count = kept;
}

// In check only evasions are made. Otherwise captures and quiets are filtered through
// move_is_legal, with the pins computed once.
void generate_legal_moves(const position& p, move_list& l, bool underpromotions) {
    l.count = 0;
    if (in_check(p)) {
        generate_evasions(p, l);
        if (!underpromotions) return;
        const int n = l.count;
        for (int i = 0; i < n; ++i) {
            const packed_move m = l.moves[i].move;
            if (!move_is_promo(m) || move_promo(m) != QUEEN) continue;
            bool has_rook = false;
            // Bits 22 to 24 hold the promotion kind; clearing them and setting ROOK or BISHOP
            // gives the underpromotions.
            const packed_move base = m & ~(7u << 22);
            // Captures of the checker already carry all four promotions, so only queen promotions
            // without a rook twin, the blocking pushes, get the extra two. n is taken before the
            // loop so the appended moves are not revisited.
            for (int j = 0; j < l.count; ++j) has_rook |= l.moves[j].move == (base | (u32(ROOK) << 22));
            if (!has_rook) {
                list_push(l, base | (u32(ROOK) << 22));
                list_push(l, base | (u32(BISHOP) << 22));
            }
        }
        return;
    }
    const u64 pinned = pinned_pieces(p, p.side);
    move_list scratch;
    generate_captures(p, scratch);
    for (int i = 0; i < scratch.count; ++i) {
        const packed_move m = scratch.moves[i].move;
        if (!move_is_legal(m, p, pinned)) continue;
        list_push(l, m);
        // Knight promotions come from generate_captures; rook and bishop promotions are placed
        // right after each legal queen promotion.
        if (underpromotions && move_is_promo(m) && move_promo(m) == QUEEN) {
            const packed_move base = m & ~(7u << 22);
            list_push(l, base | (u32(ROOK) << 22));
            list_push(l, base | (u32(BISHOP) << 22));
        }
    }
    generate_quiets(scratch, p);
    for (int i = 0; i < scratch.count; ++i)
        if (move_is_legal(scratch.moves[i].move, p, pinned)) list_push(l, scratch.moves[i].move);
}

// Parses coordinate text such as e2e4: from = 4 + 8*1 = 12 and to = 4 + 8*3 = 28. The first list
// move with those squares is returned, or 0 if none matches.
packed_move move_from_text(const move_list& l, const char* text) {
    for (int i = 0; i < 4; ++i)
        if (!text[i]) return 0;
    if (text[0] < 'a' || text[0] > 'h' || text[1] < '1' || text[1] > '8' || text[2] < 'a' || text[2] > 'h' ||
        text[3] < '1' || text[3] > '8')
        return 0;
    const int from = (text[0] - 'a') + 8 * (text[1] - '1');
    const int to = (text[2] - 'a') + 8 * (text[3] - '1');
    // With no letter, or any letter but n, b or r, the promotion defaults to queen, so e7e8
    // matches the queen promotion. The letter is ignored for moves that do not promote.
    int promo = QUEEN;
    switch (text[4]) {
        case 'n': case 'N': promo = KNIGHT; break;
        case 'b': case 'B': promo = BISHOP; break;
        case 'r': case 'R': promo = ROOK; break;
        default: break;
    }
    for (int i = 0; i < l.count; ++i) {
        const packed_move m = l.moves[i].move;
        if (move_from(m) != from || move_to(m) != to) continue;
        if (move_is_promo(m) && move_promo(m) != promo) continue;
        return m;
    }
    return 0;
}

}  // namespace ostrevan
