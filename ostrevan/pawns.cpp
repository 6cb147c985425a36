// Pawn structure (kept in the pawn table) and the passed-pawn terms.
#include <cstdlib>

#include "eval.h"
#include "memory.h"
#include "output.h"

namespace ostrevan {

// Indexed by rank counted from the pawn's own side; entries 0, 1, 2 and 7 are zero.
const int passed_bonus[8] = {0, 0, 0, 13, 34, 77, 128, 0};

namespace {

const int unsupported_file[8] = {0, 2, 3, 3, 3, 3, 2, 0};
const int unsupported_rank[8] = {0, 0, 2, 4, 6, 8, 10, 0};
const int king_distance_penalty[8] = {0, 22, 12, 5, 3, 1, 0, 0};

// Two zeroed entries with pawn_mask 1 let pawn_probe work before any allocation and after every
// allocation size has failed.
pawn_entry fallback_entries[2];
pawn_entry* pawn_table = fallback_entries;
u64 pawn_mask = 1;

u64 neighbour_files(int sq) {
    const u64 f = file_mask(sq);
    return ((f << 1) & ~FILE_A) | ((f >> 1) & ~FILE_H);
}

void add(i32& mid_acc, i32& end_acc, int mid, int end) {
    mid_acc += mid;
    end_acc += end;
}

// A pawn with nothing ahead on its file that enemy pawns could still attack scores when own pawns
// beside or behind it on adjacent files at least match the enemy pawns ahead on those files, and
// its defenders at least match its attackers; relative rank 4 (bonus 34) gives 33 and 16.
void candidate_passers(int s, const eval_info& ei, u64 open, u64 own, u64 enemy, i32& mid, i32& end) {
    u64 candidates = open & ei.pawn_attack_span[s ^ 1];
    while (candidates) {
        const int sq = pop_lsb(candidates);
        const int sentries = popcount(fill_up(pawn_attacks[sq][s], s) & enemy);
        const int supporters = popcount(fill_up(beside(sq), s ^ 1) & own);
        const int defenders = popcount(pawn_attacks[sq][s ^ 1] & own);
        const int attackers = popcount(pawn_attacks[sq][s] & enemy);
        if (supporters >= sentries && defenders >= attackers) {
            const int b = passed_bonus[relative_rank(s, sq)];
            add(mid, end, b * 90 / 128 + 10, b * 45 / 128 + 5);
        }
    }
}

// A zone pawn counts only if no other zone pawn stands ahead of it, so a stacked pair adds one;
// each own pawn in shelter_front adds one more.
int shelter_count(int s, u64 own, int k) {
    const u64 zone = own & shelter_zone[s][k];
    const u64 covered = zone & front_span(zone, s ^ 1);   // pawns with a zone pawn in front
    return popcount(zone & ~covered) + popcount(own & shelter_front[s][k]);
}

}  // namespace

bool alloc_pawn_table(u64 megabytes) {
    if (megabytes < 4) megabytes = 4;
    if (pawn_table != fallback_entries) free_table_memory(pawn_table, (pawn_mask + 1) * sizeof(pawn_entry));
    pawn_table = fallback_entries;
    pawn_mask = 1;
    u64 n = 2;
    while (64 * n < megabytes * (u64{1} << 20)) n *= 2;
    for (; n >= 2; n /= 2) {
        void* mem = alloc_table_memory(n * sizeof(pawn_entry));
        if (mem) {
            // Fresh memory is zero: every lock is 0, no entry matches.
            pawn_table = static_cast<pawn_entry*>(mem);
            pawn_mask = n - 1;
            return true;
        }
    }
    send_message(TO_GUI, "info string Not enough memory to allocate pawn table.\n");
    clear_pawn_table();
    return false;
}

u64 pawn_table_entries() { return pawn_mask + 1; }

void clear_pawn_table() {
    for (u64 i = 0; i <= pawn_mask; ++i) pawn_table[i] = pawn_entry{};
}

// The mask is always a power of two minus one, so the key's low 32 bits always index inside the
// table.
pawn_entry* pawn_probe(u64 pawn_key) { return &pawn_table[u32(pawn_key) & pawn_mask]; }

void eval_pawn_structure(int s, eval_info& ei, const position& p, i32& mid, i32& end) {
    const int e = s ^ 1;
    const u64 own = ei.pawns[s], enemy = ei.pawns[e], all = own | enemy;
    // open holds own pawns with no pawn of either side ahead on the file, and doubled holds those
    // with an own pawn ahead.
    const u64 open = own & ~front_span(all, e);
    const u64 doubled = own & front_span(own, e);
    u64 isolated = 0;
    for (u64 b = own; b;) {
        const int sq = pop_lsb(b);
        if (!(neighbour_files(sq) & own)) isolated |= bit(sq);
    }
    candidate_passers(s, ei, open, own, enemy, mid, end);
    add(mid, end, -2 * popcount(doubled), -4 * popcount(doubled));
    add(mid, end, -5 * popcount(isolated), -8 * popcount(isolated));
    add(mid, end, -10 * popcount(isolated & open), -12 * popcount(isolated & open));
    add(mid, end, -2 * popcount(isolated & doubled), -4 * popcount(isolated & doubled));
    const int enemy_king = p.king_sq[e];
    for (u64 b = own; b;) {
        const int sq = pop_lsb(b);
        // A pawn with no own pawn beside or defending it pays file plus rank terms in the
        // middlegame, doubled when open: file index 1 at relative rank 3 costs 2+4 = 6, or 12 when
        // open.
        if ((beside(sq) & own) || (pawn_attacks[sq][e] & own)) continue;
        end -= king_distance_penalty[distance(sq, enemy_king)];
        const int penalty = unsupported_file[file_of(sq)] + unsupported_rank[relative_rank(s, sq)];
        mid -= (open & bit(sq)) ? 2 * penalty : penalty;
    }
    pawn_entry& entry = *ei.pawn;
    entry.shelter[s] = u8(shelter_count(s, own, p.king_sq[s]));
    // Castle shelter is measured around the castled king square only while the matching right
    // remains, and is stored as 0 otherwise.
    const int short_right = s == WHITE ? 1 : 4, long_right = s == WHITE ? 2 : 8;
    entry.shelter_short[s] = (p.castle & short_right) ? u8(shelter_count(s, own, s == WHITE ? 6 : 62)) : 0;
    entry.shelter_long[s] = (p.castle & long_right) ? u8(shelter_count(s, own, s == WHITE ? 2 : 58)) : 0;
    entry.passed |= open & ~ei.pawn_attack_span[e];
}

namespace {

// Bonus from who controls the squares in front of a passed pawn.
int front_control(u64 F, u64 enemy_pieces_in_front, u64 enemy_ctrl, u64 own_ctrl) {
    // With enemy pieces on the path, the bonus is 10 only if own control covers them and every
    // enemy-controlled square. With no enemy control, it is 80 when own control covers the whole
    // path and 70 otherwise. In all other cases it is 60 if own control covers the
    // enemy-controlled squares and 40 if not.
    if (enemy_pieces_in_front) return ((enemy_pieces_in_front | enemy_ctrl) & ~own_ctrl) ? 0 : 10;
    if (!enemy_ctrl) return own_ctrl == F ? 80 : 70;
    return (enemy_ctrl & ~own_ctrl) ? 40 : 60;
}

}  // namespace

void eval_passed_pawns(int s, eval_info& ei, const position& p, u64 passed) {
    const int e = s ^ 1;
    const int own_king = p.king_sq[s], enemy_king = p.king_sq[e];
    const u64 all_passed = passed;
    for (u64 b = passed; b;) {
        const int sq = pop_lsb(b);
        const int t = s == WHITE ? sq + 8 : sq - 8;
        const u64 F = front_span(bit(sq), s), behind = front_span(bit(sq), e);
        const int rr = relative_rank(s, sq), B = passed_bonus[rr];
        ei.mid[s] += B * 120 / 128 + 20;
        // An enemy king 3 steps and an own king 1 step from the square ahead give 120 - 20 + 60 =
        // 160, and B 34 then adds 34*160/128 + 10 = 52 to the endgame score.
        int N = 40 * distance(enemy_king, t) - 20 * distance(own_king, t) + 60;
        const u64 rooks_behind = p.pieces[ROOK] & behind;
        // A rook of either side behind the pawn on its file gives its owner the whole path.
        const u64 enemy_ctrl = (rooks_behind & p.occ[e]) ? F : (ei.attacks[e] & F);
        const u64 own_ctrl = (rooks_behind & p.occ[s]) ? F : (ei.attacks[s] & F);
        N += front_control(F, F & p.occ[e], enemy_ctrl, own_ctrl);
        if (!(F & p.occ[s])) N += 10;
        if (pawn_attacks[sq][e] & ei.pawns[s]) N += 10;
        if (ei.by_pawns[s] & bit(t)) N += 15;
        const u64 neighbours = beside(sq) | pawn_attacks[sq][s];
        const int enemy_pieces = popcount(p.occ[e] & ~p.pieces[PAWN] & ~p.pieces[KING]);
        if ((neighbours & all_passed & ~bit(sq)) && !(pieces_of(p, e, QUEEN) | pieces_of(p, e, BISHOP)) && rr > 4 &&
            !ei.decided && enemy_pieces <= 1) {
            // Race: at relative rank 5 with this side to move, 1 move remains; an enemy king 3
            // away and not to move cannot catch the pawn, so 1165 is added and decided blocks any
            // repeat.
            const int to_go = 7 - rr - (p.side == s ? 1 : 0);
            if (to_go < distance(enemy_king, promotion_square(s, sq)) - (p.side != s ? 1 : 0)) {
                ei.decided = 1;
                N += 1165;
            }
        }
        ei.end[s] += B * N / 128 + 10;
    }
}

void eval_passed_pawns_no_pieces(int s, eval_info& ei, const position& p, u64 passed) {
    const int e = s ^ 1;
    const int own_king = p.king_sq[s], enemy_king = p.king_sq[e];
    const bool s_to_move = p.side == s;
    int L1 = 8, f1 = 7, L2 = 8, f2 = 0;
    for (u64 b = passed; b;) {
        const int sq = pop_lsb(b);
        const int t = s == WHITE ? sq + 8 : sq - 8;
        const u64 F = front_span(bit(sq), s);
        const int rr = relative_rank(s, sq), B = passed_bonus[rr];
        const int L = 7 - rr - (s_to_move ? 1 : 0);
        ei.mid[s] += B * 120 / 128 + 20;
        const int C = front_control(F, F & p.occ[e], ei.attacks[e] & F, ei.attacks[s] & F);
        int Fp = C + (!(F & p.occ[s]) ? 10 : 0) - (!(pawn_attacks[sq][e] & ei.pawns[s]) ? 10 : 0) + 10;
        int S = Fp + ((ei.by_pawns[s] & bit(t)) ? 15 : 0) + 40 * distance(enemy_king, t) - 20 * distance(own_king, t) + 60;
        if (!(F & p.occ[2])) {
            const int promo = promotion_square(s, sq);
            const int V = distance(enemy_king, promo);
            // With this side to move at relative rank 4, L is 2; an enemy king 4 from the
            // promotion square loses the race since 2 < 3.
            if (L < V - 1) {
                ei.decided = 1;
                S += 700;
            } else if (L <= 2) {
                const int W = distance(own_king, promo);
                const bool rook_file = file_of(sq) == 0 || file_of(sq) == 7;
                // Within two moves of promoting, the own king can escort the pawn: on a rook file
                // it counts a tempo slower when not to move, and elsewhere a tempo faster when to
                // move.
                const int X = rook_file ? W + (s_to_move ? 0 : 1) : W - (s_to_move ? 1 : 0);
                if (X < V || (X == V && s_to_move)) {
                    ei.decided = 1;
                    S += 700;
                }
            }
        }
        ei.end[s] += B * S / 128 + 10;
        const int f = file_of(sq);
        if (L + f < L1 + f1) L1 = L, f1 = f;
        if (L - f < L2 - f2) L2 = L, f2 = f;
    }
    const int x = L1 > L2 ? L1 : L2;
    // L1 and L2 come from the pawns minimizing L plus file and L minus file. L1 2 on file 0 and L2
    // 3 on file 7 give x 3 < 7, which adds 34*700/128 = 185; a lone pawn has a gap of 0 and gets
    // nothing.
    if (x < f2 - f1 && 7 - x >= 0) {
        ei.end[s] += passed_bonus[7 - x] * 700 / 128;
        ei.decided = 1;
    }
}

}  // namespace ostrevan
