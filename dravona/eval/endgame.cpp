#include "eval/endgame.h"

#include "eval/material.h"

namespace dravona {

int kpk_initialized = 0;

void kpk_build_bbt() {}

int po_is_kpk(position_record*, i32*) { return 0; }

bool side_couldwin(const position_record* pos, u32 c) {
    const u32* n = pos->pieces[c].count;
    if (n[PAWN] || n[QUEEN] || n[ROOK]) return true;
    if (n[BISHOP] >= 2) return true;
    if (n[BISHOP] == 1) return n[KNIGHT] >= 1;
    return n[KNIGHT] >= 3;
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
    return minors <= 1;
}

}  // namespace dravona

namespace dravona {

bool kpk_isawin(u32, u32, u32, u32, u32) { return false; }
bool isQvsP(const position_record*) { return false; }
i32 eval_QvsP(position_record*, u32) { return 0; }
int eval4pc(position_record*, i32*) { return 0; }
i32 kqkr_eval(position_record*, u32) { return 0; }
bool bareking(const position_record* pos, u32 c) { return pos->pieces[c].men == 1; }
bool my_bareking_dead(position_record*, u32, i32*) { return false; }
bool isBrP(const position_record*) { return false; }
bool isgoodBP(u32, u32, u32) { return true; }
i32 eval_BrP(position_record*, u32) { return 0; }
i32 eval_killbareking(position_record* pos, u32 s) { return material_eval(pos, s); }
i32 locaweighted(position_record*, u32, u32) { return 0; }
i32 eval_pawn_endgame(position_record* pos, u32 stm, const pawntab_entry&) { return material_eval(pos, stm); }
i32 pouncing_eval(const position_record*, u32) { return 0; }
bool consider_kendgame(const position_record*, u32) { return false; }

}  // namespace dravona
