// Static evaluation: weights, derived tables (the piece-square table among
// them), and the evaluation and pawn caches.
#pragma once

#include "packed.h"
#include "position.h"
#include "pst.h"

namespace tavrel {

// The larger half of each piece value in centipawns, by kind.
extern int eval_piece_value[8];
// King-safety curve by attack counter (rebuilt by king_safety_curve_init).
extern int king_safety_curve[100];

// Derived term tables, by count.
extern packed_score knight_mobility[16];
extern packed_score bishop_mobility[16];
extern packed_score rook_mobility[16];
extern packed_score queen_mobility[32];
extern packed_score pawn_islands[256];

// Pawn-hash statistics: probes and hits since start-up.
extern u64 pawn_hash_probes;
extern u64 pawn_hash_hits;

// The pawn-and-king part of the evaluation, kept in the pawn hash.
struct pawn_entry {
    u64 key;               // pawn_key; 0 when empty
    packed_score score;    // White minus Black
    u8 passed[2][8];       // each side's passed-pawn squares, ascending, ended by 0 when fewer than 8
};

// The static score in centipawns, positive when the side to move stands better.
// Trusts the position's incremental pst_sum and phase to be up to date.
int evaluate(const position& pos);

// The stages of one evaluation, for inspection.
struct eval_breakdown {
    bool from_evaluator;   // an endgame evaluator gave the score: nothing else below is set
    packed_score total;    // the packed sum of all terms, White minus Black
    long long blended;     // phase-weighted sum plus the material bonus (24 units make one)
    double factor;         // opposite-bishop factor (0.9 or 1.0)
    double scale;          // the scale that applied afterwards (1.0 when none)
    long long scaled;      // the sum after both
    int weight[2];         // piece weights: 24 knight, 28 bishop, 40 rook, 72 queen
    int tempo;
    int result;
};
// The evaluation without the evaluation cache (neither read nor written).
int evaluate_uncached(const position& pos, eval_breakdown& out);
// The last step: the scaled sum (24ths of evaluation units, White's view) and
// the tempo become centipawns for `side`, each division rounding halves away
// from zero.
int eval_final_score(long long scaled, int tempo, int side);

// The pawn-hash entry of the position, computed on a miss.
const pawn_entry& pawn_probe(const position& pos);

void eval_init();
void king_safety_curve_init(int millik, int multiplier);
void eval_tables_init();
void pawn_hash_clear();

}  // namespace tavrel
