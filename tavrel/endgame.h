// The material table: known material balances mapped to a scale factor and a
// bonus, or handed whole to a special endgame evaluator; the two evaluators and
// the square distances they use.
#pragma once

#include "position.h"

namespace tavrel {

// Score in centipawns from White's point of view.
using endgame_evaluator = int (*)(const position&);

struct material_entry {
    u64 key;                      // full material key; 1 in an empty entry
    i32 filled;                   // -1 empty, 1 holds a rule
    double scale;                 // factor on the evaluation (1.0 when empty)
    i32 bonus;                    // added to the phase-weighted sum, White's view
    endgame_evaluator evaluator;  // when set, the evaluation of this material
};

// One rule: pieces other than kings ("PNBRQ" White's, "pnbrq" Black's, other
// characters ignored). A rule whose text begins with "-" ends a list.
struct endgame_rule {
    const char* material;
    double scale;
    int bonus;
    endgame_evaluator evaluator;
};

constexpr int MATERIAL_TABLE_SIZE = 4096;
extern material_entry material_table[MATERIAL_TABLE_SIZE];
extern const endgame_rule endgame_rules[];

// Fills the table from `endgame_rules`. A rule landing on a filled entry ends the
// process with "Hash conflict in ending tables" (exit code 1).
void endgame_table_init();
// The same from any rule list (the table is emptied first).
void endgame_table_fill(const endgame_rule* rules);
// Sum of material_random over a rule's letters.
u64 material_text_key(const char* text, bool swap_colours);
// The entry holding `material_key`, or null.
const material_entry* material_probe(u64 material_key);

int eval_kbnk(const position& pos);
int eval_kpk(const position& pos);

// 1 for a dark square (a1, c1, ..., h8), 0 for a light one.
extern const u8 square_colour[64];

inline int square_distance(int a, int b) {
    int df = a % 8 - b % 8, dr = a / 8 - b / 8;
    df = df < 0 ? -df : df;
    dr = dr < 0 ? -dr : dr;
    return df > dr ? df : dr;
}
inline int manhattan_distance(int a, int b) {
    int df = a % 8 - b % 8, dr = a / 8 - b / 8;
    return (df < 0 ? -df : df) + (dr < 0 ? -dr : dr);
}

}  // namespace tavrel
