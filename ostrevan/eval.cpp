/*
 * Computes the static score from White's view, then returns it from the mover's view, clamped to
 * ±32000. evaluate checks a direct-mapped cache indexed by the position key's low bits and locked
 * by its high 32 bits. On a miss, evaluate_uncached fills eval_info in a fixed order: material,
 * piece-square sums and tempo, king rings, pawn attacks, cached pawn structure, flags, piece
 * terms, then the per-side passed-pawn, threat, king-safety and trapped-piece terms. Later steps
 * read fields that earlier steps store. init_evaluation must run first so the tables and masks
 * exist.
 */
#include "eval.h"

#include <algorithm>
#include <cstdlib>

#include "material.h"
#include "memory.h"
#include "psqt.h"

namespace ostrevan {

// Only White's entry is read here, as D in the draw blend.
i32 draw_score[2] = {0, 0};
i32 centre_table[64];
u64 home_half[2];
u64 enemy_zone[2];

namespace {

// lock holds the high 32 bits of the position key, and the slot index comes from its low bits.
struct eval_cache_entry {
    u32 lock;
    i32 score;
};
eval_cache_entry* eval_cache = nullptr;
u64 eval_cache_mask = 0;

void king_fields(eval_info& ei, const position& p) {
    for (int c = 0; c < 2; ++c) {
        const u64 ring = king_steps[p.king_sq[c]];
        ei.king_ring[c] = ring;
        // The ring plus the same ring shifted one rank each way, so a king on e1 covers its
        // neighbours and all of rank 3 from d to f. Shifts past the board edge fall away.
        ei.king_zone[c] = ring | (ring << 8) | (ring >> 8);
    }
}

void pawn_fields(eval_info& ei, const position& p) {
    for (int c = 0; c < 2; ++c) {
        ei.pawns[c] = pieces_of(p, c, PAWN);
        ei.by_pawns[c] = pawn_attack_set(ei.pawns[c], c);
        ei.pawn_attack_span[c] = fill_up(ei.by_pawns[c], c);
    }
    // Each king_attack entry counts squares in that king's ring that enemy pawns attack;
    // king_fields must have filled the rings first.
    for (int c = 0; c < 2; ++c) ei.king_attack[c ^ 1] += popcount(ei.by_pawns[c] & ei.king_ring[c ^ 1]);
}

void pawn_terms(eval_info& ei, const position& p) {
    pawn_entry* e = pawn_probe(p.pawn_key);
    // On a miss, passed is cleared and ei.pawn is set before scoring, so eval_pawn_structure can
    // record passers into this entry. The stored White-minus-Black sums are then added to White
    // only.
    if (e->lock != u32(p.pawn_key >> 32)) {
        e->passed = 0;
        i32 mid[2] = {0, 0}, end[2] = {0, 0};
        ei.pawn = e;
        eval_pawn_structure(WHITE, ei, p, mid[WHITE], end[WHITE]);
        eval_pawn_structure(BLACK, ei, p, mid[BLACK], end[BLACK]);
        e->lock = u32(p.pawn_key >> 32);
        e->mid = mid[WHITE] - mid[BLACK];
        e->end = end[WHITE] - end[BLACK];
    }
    ei.pawn = e;
    ei.mid[WHITE] += e->mid;
    ei.end[WHITE] += e->end;
}

void material_flags(eval_info& ei, const position& p) {
    const u64 pawns = p.pieces[PAWN];
    // FLAG_ONE_WING is set when the pawns lie only inside or only outside QUEEN_SIDE, which
    // includes having no pawns.
    if (!(pawns & ~QUEEN_SIDE) || !(pawns & QUEEN_SIDE)) ei.flags |= FLAG_ONE_WING;
    const u64 wb = pieces_of(p, WHITE, BISHOP), bb = pieces_of(p, BLACK, BISHOP);
    if (popcount(wb) == 1 && popcount(bb) == 1 && (((wb & DARK_SQUARES) != 0) != ((bb & DARK_SQUARES) != 0))) {
        ei.flags |= FLAG_OPPOSITE_BISHOPS;
        ei.scale[WHITE] += 12;
        ei.scale[BLACK] += 12;
    }
    // A material index of 252 or more sets that side's flag; side_against then scores the other
    // king's safety.
    if (ei.material_index[BLACK] >= 252) ei.flags |= FLAG_BLACK_QUEEN_PLUS;
    if (ei.material_index[WHITE] >= 252) ei.flags |= FLAG_WHITE_QUEEN_PLUS;
}

// Passed pawns of the defender, then the attacker's threats, the defender's
// king safety and the attacker's trapped pieces.
void side_against(eval_info& ei, const position& p, int attacker) {
    const int defender = attacker ^ 1;
    const u64 passed = ei.pawn->passed & p.occ[defender];
    // When the attacker has no piece, only the defender's passers are scored, by the no-pieces
    // variant.
    if (has_piece(p, attacker)) {
        if (passed) eval_passed_pawns(defender, ei, p, passed);
        eval_threats(ei, p, attacker);
        const int flag = attacker == WHITE ? FLAG_WHITE_QUEEN_PLUS : FLAG_BLACK_QUEEN_PLUS;
        if (ei.flags & flag) eval_king_safety(ei, defender, p);
        eval_trapped_pieces(ei, attacker, p);
    } else if (passed) {
        eval_passed_pawns_no_pieces(defender, ei, p, passed);
    }
}

}  // namespace

void init_eval_masks() {
    // home_half covers the four ranks nearest each side. enemy_zone adds to the far half the a, b,
    // g and h squares of the middle rank on the near side.
    home_half[WHITE] = 0x00000000FFFFFFFFULL;
    home_half[BLACK] = 0xFFFFFFFF00000000ULL;
    enemy_zone[WHITE] = home_half[BLACK] | bit(24) | bit(25) | bit(30) | bit(31);
    enemy_zone[BLACK] = home_half[WHITE] | bit(32) | bit(33) | bit(38) | bit(39);
}

void init_centre_table() {
    static const int v[8] = {50, 30, 10, 0, 0, 10, 30, 50};
    for (int s = 0; s < 64; ++s) {
        const int r = v[rank_of(s)], f = v[file_of(s)];
        // Sum of the rank and file edge values plus the larger of the two: a corner gives 150, b1
        // gives 30+50+50 = 130, the centre gives 0.
        centre_table[s] = r + f + std::max(r, f);
    }
}

bool alloc_eval_cache() {
    if (eval_cache) free_table_memory(eval_cache, (eval_cache_mask + 1) * sizeof(eval_cache_entry));
    u64 n = 1;
    while (16 * n < (u64{32} << 20) + 16) n *= 2;
    eval_cache = static_cast<eval_cache_entry*>(alloc_table_memory(n * sizeof(eval_cache_entry)));
    eval_cache_mask = eval_cache ? n - 1 : 0;
    return eval_cache != nullptr;
}

i32 evaluate_uncached(position& p, eval_info& ei) {
    ei = eval_info{};
    ei.material_index[WHITE] = p.material[WHITE];
    ei.material_index[BLACK] = p.material[BLACK];
    i32 material_score;
    // Indexes past the table use material_fallback, which sets only the phase; scale and special
    // stay zero from the reset.
    if (p.material[WHITE] >= MATERIAL_INDEXES || p.material[BLACK] >= MATERIAL_INDEXES) {
        material_score = material_fallback(p.material[WHITE], p.material[BLACK], ei.phase);
    } else {
        const material_entry& m = material_lookup(p.material[WHITE], p.material[BLACK]);
        material_score = m.score;
        ei.phase = m.phase;
        for (int c = 0; c < 2; ++c) ei.scale[c] = m.scale[c], ei.special[c] = m.special[c];
    }
    for (int c = 0; c < 2; ++c) ei.mid[c] = p.psq_mid[c], ei.end[c] = p.psq_end[c];
    // Tempo: the side to move gets +20 middlegame and +10 endgame.
    ei.mid[p.side] += 20;
    ei.end[p.side] += 10;
    king_fields(ei, p);
    pawn_fields(ei, p);
    pawn_terms(ei, p);
    material_flags(ei, p);
    eval_pieces(ei, WHITE, p);
    eval_pieces(ei, BLACK, p);
    side_against(ei, p, WHITE);
    side_against(ei, p, BLACK);
    // phase 32 is pure middlegame and 0 is pure endgame. Phase 16 with a mid difference of 40 and
    // an end difference of 20 gives (20*16+40*16)/32 = 30.
    i32 V = material_score +
            ((ei.end[WHITE] - ei.end[BLACK]) * (32 - ei.phase) + (ei.mid[WHITE] - ei.mid[BLACK]) * ei.phase) / 32;
    if (!ei.decided) {
        const i32 D = draw_score[WHITE];
        // The side on or above the draw score supplies the scale and the special id. The blend
        // with S=50, D=0 and V=200 gives 100.
        const int r = V < D ? BLACK : WHITE;
        i32 S = ei.scale[r];
        const int id = ei.special[r];
        if (id >= 1 && id <= 14) eval_special_case(id, p, r, V, S, ei);
        S = std::min(S, 100);
        V = (D * S + (100 - S) * V) / 100;
    }
    // Negated for Black to move, so the result is from the mover's view.
    if (p.side == BLACK) V = -V;
    return std::clamp(V, -32000, 32000);
}

i32 evaluate(position& p) {
    eval_cache_entry* slot = eval_cache ? &eval_cache[u32(p.key) & eval_cache_mask] : nullptr;
    // A hit returns the stored score with no eval_info filled; a miss overwrites the slot
    // regardless of what it held.
    if (slot && slot->lock == u32(p.key >> 32)) return slot->score;
    eval_info ei;
    const i32 v = evaluate_uncached(p, ei);
    if (slot) *slot = {u32(p.key >> 32), v};
    return v;
}

void init_evaluation() {
    init_attack_tables();
    init_piece_square_tables();
    init_eval_masks();
    init_material_table();
    init_centre_table();
    // After every table evaluate depends on is built, evaluate is installed as dump_evaluator.
    dump_evaluator = evaluate;
}

}  // namespace ostrevan
