#include "eval/endgame.h"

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
