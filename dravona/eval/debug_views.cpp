/*
 * Renders square sets as captioned text panels and prints the evaluation's terms for inspection.
 * transfbb draws one bitboard into a panel, bc_add appends panels to a fixed-size bc_set, and
 * bc_show prints them in rows of Panels_per_line, which each show_ function sets through
 * set_dbg_format before filling its set. eval_print_items sums White-relative terms, then reports
 * the exception adjustment, the side bonus and the cut made when the leading side lacks winning
 * material.
 */
#include "eval/debug_views.h"

#include <cstring>
#include <memory>

#include "base/gui_output.h"
#include "board/attacks.h"
#include "eval/endgame.h"
#include "eval/material.h"
#include "eval/params.h"
#include "eval/passers.h"
#include "eval/pawn_bits.h"
#include "eval/pawn_structure.h"
#include "eval/pieces.h"

namespace dravona {

namespace {
// A panel row is eight squares of two characters each, so 16 characters, with two blanks between
// panels.
constexpr int PANEL_WIDTH = 16, PANEL_GAP = 2;
int Panels_per_line = 4;   // written only by the console thread's views
}  // namespace

// Values below 1 become 1 so that bc_show's row loop always advances.
void set_dbg_format(int per_line, int, int, int) { Panels_per_line = per_line > 0 ? per_line : 1; }

void transfbb(bc_panel* panel, u64 squares, const char* caption) {
    // Captions keep at most 15 characters; a null caption becomes empty.
    std::snprintf(panel->line[0], sizeof panel->line[0], "%.15s", caption ? caption : "");
    for (u32 rank = 0; rank < 8; ++rank) {
        char* l = panel->line[8 - rank];
        for (u32 file = 0; file < 8; ++file) {
            l[2 * file] = ((squares >> (8 * rank + file)) & 1) ? 'o' : '-';
            l[2 * file + 1] = ' ';
        }
        l[16] = '\0';
    }
}

void bc_add(bc_set* set, u64 squares, const char* caption) {
    // Panels past the fiftieth are dropped without notice.
    if (set->count >= BC_PANELS_MAX) return;
    transfbb(&set->panel[set->count++], squares, caption);
}

void bc_show(std::FILE* out, const bc_set* set) {
    const int w = PANEL_WIDTH + PANEL_GAP;
    // Panels print in groups; eight panels at three per line give rows of 3, 3 and 2.
    for (u32 first = 0; first < set->count; first += static_cast<u32>(Panels_per_line)) {
        const u32 last = std::min<u32>(set->count, first + static_cast<u32>(Panels_per_line));
        // Each cell is padded to 18 columns and cut to 16.
        for (u32 i = first; i < last; ++i) std::fprintf(out, "%-*.*s", w, PANEL_WIDTH, set->panel[i].line[0]);
        std::fprintf(out, "\n\n");
        for (u32 l = 1; l <= 8; ++l) {
            for (u32 i = first; i < last; ++i) std::fprintf(out, "%-*.*s", w, PANEL_WIDTH, set->panel[i].line[l]);
            std::fprintf(out, "\n");
        }
        std::fprintf(out, "\n\n");
    }
}

void eval_print_items(std::FILE* out, position_record* pos) {
    const u32 c = side_to_move(*pos);
    const pawntab_entry& e = *position_pawn_entry(pos);
    update_threat_bb(pos);
    const struct {
        const char* label;
        i32 value;
    } items[] = {
        {"pin_wscore", pin_wscore(pos)},
        {"pressure_wscore", pressure_wscore(pos)},
        {"badbishop_wscore", badbishop_wscore(pos)},
        {"piece_wscore", piece_wscore(pos, e)},
        {"king_location_wscore", king_location_wscore(pos)},
        {"pawn_passed_wscore_stat", pawn_passed_wscore_stat(pos)},
        {"pec->score_o", pe_score_o(e)},
        {"material_eval", material_eval(pos, 0)},
    };
    i32 sum = 0;
    for (const auto& item : items) {
        // The sum uses the values as given; only the printout is negated when c is set, so lines
        // read from the side to move.
        std::fprintf(out, "%25s = %6d\n", item.label, c ? -item.value : item.value);
        sum += item.value;
    }
    // adjust_exceptions_w takes the White-relative sum; its result is turned to the mover's view
    // before the side bonus is added.
    i32 x = adjust_exceptions_w(pos, sum);
    if (c) x = -x;
    std::fprintf(out, "%25s\n", "total after...");
    std::fprintf(out, "%25s = %6d\n", "exceptions", x);
    i32 t = x + EV_side_bonus;
    std::fprintf(out, "%25s = %6d\n", "turn bonus", t);
    // A lead held by a side that side_couldwin says cannot win is cut to a 32nd, e.g. 320 to 10;
    // integer division truncates toward zero.
    if (t > 0 && !side_couldwin(pos, c)) t /= 32;
    if (t < 0 && !side_couldwin(pos, c ^ 1)) t /= 32;
    std::fprintf(out, "%25s = %6d\n", "potential corrected", t);
}

void show_passers_candidates_helpers_tacklers(position_record* pos) {
    set_dbg_format(4, 2, 16, 2);
    // The set holds 50 panels of 153 bytes, about 7.6 KB, so it is placed on the heap.
    auto set = std::make_unique<bc_set>();
    const u64 w = pos->pieces[0].bb[PAWN], b = pos->pieces[1].bb[PAWN];
    u64 helpers, tacklers;
    bc_add(set.get(), bb_white_passers(w, b), "white passers");
    // candidates_w fills helpers and tacklers, which are added before candidates_b overwrites them
    // for Black.
    bc_add(set.get(), candidates_w(w, b, &helpers, &tacklers), "white candidates");
    bc_add(set.get(), helpers, "white helpers");
    bc_add(set.get(), tacklers, "white tacklers");
    bc_add(set.get(), bb_black_passers(w, b), "black passers");
    bc_add(set.get(), candidates_b(w, b, &helpers, &tacklers), "black candidates");
    bc_add(set.get(), helpers, "black helpers");
    bc_add(set.get(), tacklers, "black tacklers");
    xbsnd_block([&](std::FILE* f) { bc_show(f, set.get()); });
}

void show_internals(position_record* pos) {
    set_dbg_format(3, 2, 16, 2);
    auto set = std::make_unique<bc_set>();
    static const char* const names[2][7] = {
        {"white pawns", "white knights", "white bishops", "white rooks", "white queens", "white king", "white pieces"},
        {"black pawns", "black knights", "black bishops", "black rooks", "black queens", "black king", "black pieces"},
    };
    for (u32 s = 0; s < 2; ++s) {
        const side_pieces& me = pos->pieces[s];
        // Captions are indexed by kind - 1; bb[7] then gets the seventh, the side's "pieces"
        // caption.
        for (u32 kind = PAWN; kind <= KING; ++kind) bc_add(set.get(), me.bb[kind], names[s][kind - 1]);
        bc_add(set.get(), me.bb[7], names[s][6]);
    }
    xbsnd_block([&](std::FILE* f) { bc_show(f, set.get()); });
}

}  // namespace dravona
