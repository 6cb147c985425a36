/*
 * Builds the material table from a rule list and supplies the two special endgame evaluators.
 * endgame_table_fill empties the table, then stores each rule twice: once under the sum of its
 * letters' material randoms, and once under the colour-swapped key with the bonus negated.
 * material_probe later finds a rule only by its full key. eval_kbnk and eval_kpk score their
 * material in centipawns from White's side.
 */
#include "endgame.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "keys.h"
#include "kpk.h"

namespace tavrel {

material_entry material_table[MATERIAL_TABLE_SIZE];

// Rules are read until the "-" entry. The empty text is the bare-kings rule and keys to 0. Because
// a key is a sum, the order of letters within a text does not change it.
const endgame_rule endgame_rules[] = {
    {"", 0.0, 0, nullptr},
    {"B", 0.0, 0, nullptr},
    {"BBb", 0.2, -3000, nullptr},
    {"BBn", 0.5, -3000, nullptr},
    {"BN", 1.0, 0, eval_kbnk},
    {"BNb", 0.15, -3000, nullptr},
    {"BNn", 0.2, -3000, nullptr},
    {"Bb", 0.01, 0, nullptr},
    {"Bn", 0.01, 0, nullptr},
    {"Bp", 0.2, -3200, nullptr},
    {"N", 0.0, 0, nullptr},
    {"NN", 0.2, -7000, nullptr},
    {"NNb", 0.05, -3000, nullptr},
    {"NNn", 0.05, -3000, nullptr},
    {"Nn", 0.01, 0, nullptr},
    {"Np", 0.3, -3200, nullptr},
    {"P", 1.0, 0, eval_kpk},
    {"Q", 0.7, 0, nullptr},
    {"Qb", 0.8, 0, nullptr},
    {"Qn", 0.7, 0, nullptr},
    {"Qq", 0.05, 0, nullptr},
    {"Qr", 0.5, -1000, nullptr},
    {"R", 0.8, 0, nullptr},
    {"RNr", 0.2, -2000, nullptr},
    {"Rb", 0.3, -1500, nullptr},
    {"Rn", 0.2, -1500, nullptr},
    {"Rr", 0.05, 0, nullptr},
    {"-", 0.0, 0, nullptr},
};

const u8 square_colour[64] = {
    1, 0, 1, 0, 1, 0, 1, 0,  0, 1, 0, 1, 0, 1, 0, 1,  1, 0, 1, 0, 1, 0, 1, 0,  0, 1, 0, 1, 0, 1, 0, 1,
    1, 0, 1, 0, 1, 0, 1, 0,  0, 1, 0, 1, 0, 1, 0, 1,  1, 0, 1, 0, 1, 0, 1, 0,  0, 1, 0, 1, 0, 1, 0, 1,
};

// An uppercase letter takes colour 0 and a lowercase one colour 1, flipped when swap_colours is
// set; idx % 5 + PAWN picks the kind. A repeated letter adds its random again, so "NN" and "N"
// give different keys.
u64 material_text_key(const char* text, bool swap_colours) {
    static const char LETTERS[] = "PNBRQpnbrq";
    u64 key = 0;
    for (const char* p = text; *p; ++p) {
        const char* l = std::strchr(LETTERS, *p);
        if (!l) continue;
        const int idx = static_cast<int>(l - LETTERS);
        const int colour = (idx / 5) ^ (swap_colours ? 1 : 0);
        key += material_random[colour][idx % 5 + PAWN];
    }
    return key;
}

namespace {

// The slot is the key's low 12 bits. A second rule landing there, even one with an identical key,
// ends the process.
void store_rule(u64 key, const endgame_rule& rule, int bonus) {
    material_entry& e = material_table[key & (MATERIAL_TABLE_SIZE - 1)];
    if (e.filled == 1) {
        std::fputs("Hash conflict in ending tables\n", stderr);
        std::exit(1);
    }
    e = {key, 1, rule.scale, bonus, rule.evaluator};
}

}  // namespace

void endgame_table_fill(const endgame_rule* rules) {
    // Every slot is reset to key 1, empty and scale 1.0 before any rule is stored, so refilling
    // from another list leaves no rule behind.
    for (material_entry& e : material_table) e = {1, -1, 1.0, 0, nullptr};
    for (const endgame_rule* r = rules; r->material[0] != '-'; ++r) {
        const u64 key = material_text_key(r->material, false);
        store_rule(key, *r, r->bonus);
        // Symmetric material is its own colour swap and keeps a single entry;
        // any other swap is stored, so that a clash of the low bits is reported
        // rather than leaving one colour without its rule.
        const u64 swapped = material_text_key(r->material, true);
        if (swapped != key) store_rule(swapped, *r, -r->bonus);
    }
}

void endgame_table_init() { endgame_table_fill(endgame_rules); }

// Only a full key match counts. Another material that shares the low bits gets null and falls back
// to the default scaling.
const material_entry* material_probe(u64 material_key) {
    const material_entry& e = material_table[material_key & (MATERIAL_TABLE_SIZE - 1)];
    return e.key == material_key ? &e : nullptr;
}

int eval_kbnk(const position& pos) {
    // The strong side is whichever side has the knight. If neither side has a knight, Black is
    // picked and the check below returns 0.
    const int strong = pos.pieces[WHITE][KNIGHT] ? WHITE : BLACK;
    const u64 bishops = pos.pieces[strong][BISHOP], knights = pos.pieces[strong][KNIGHT];
    // Only this material reaches here; a stray key match gets a neutral score.
    if (!bishops || !knights) return 0;
    const int sign = strong == WHITE ? 1 : -1;
    const int weak_king = bit_scan_forward(pos.pieces[strong ^ 1][KING]);
    const int strong_king = bit_scan_forward(pos.pieces[strong][KING]);
    const int bishop = bit_scan_forward(bishops), knight = bit_scan_forward(knights);
    // Mate can only be forced in a corner of the bishop's colour.
    const int corner_a = square_colour[bishop] ? 0 : 7, corner_b = square_colour[bishop] ? 63 : 56;
    const int c = std::min(manhattan_distance(weak_king, corner_a), manhattan_distance(weak_king, corner_b));
    const int d1 = square_distance(strong_king, weak_king);
    const int d2 = square_distance(weak_king, knight);
    // Example: weak king in its mating corner, strong king two squares away and knight three
    // squares away gives 400 - 0 - 8 - 6 = 386, negated when Black is the strong side.
    return sign * (400 - 20 * c - 4 * d1 - 2 * d2);
}

int eval_kpk(const position& pos) {
    const int wk = bit_scan_forward(pos.pieces[WHITE][KING]), bk = bit_scan_forward(pos.pieces[BLACK][KING]);
    const int black_to_move = side_to_move(pos);
    if (pos.pieces[WHITE][PAWN]) {
        const int pawn = bit_scan_forward(pos.pieces[WHITE][PAWN]);
        // The bitbase's pawn runs toward rank 1: flip White's board top to bottom.
        if (kpk_probe(wk ^ 56, pawn ^ 56, bk ^ 56, black_to_move)) return 450 + 16 * (pawn / 8);
        // Reached when kpk_probe returns zero, giving a token 3. A nonzero probe scores 450 plus
        // 16 per rank index instead, so a pawn on e5 (rank index 4) gets 514.
        return 3;
    }
    if (pos.pieces[BLACK][PAWN]) {
        const int pawn = bit_scan_forward(pos.pieces[BLACK][PAWN]);
        // Black's pawn already runs toward rank 1, so no flip is needed. The side-to-move flag is
        // inverted because White is the side without the pawn. A Black pawn on e4 (rank index 3)
        // scores -(450 + 16 × 4) = -514.
        if (kpk_probe(bk, pawn, wk, !black_to_move)) return -(450 + 16 * (7 - pawn / 8));
        return -3;
    }
    // Neither side has a pawn; only a stray key match reaches here.
    return 0;
}

}  // namespace tavrel
