// Developer views of the evaluation: the list of terms with the corrections
// applied after them, and pages of captioned 8 x 8 square-set panels.
#pragma once

#include <cstdio>

#include "board/position.h"

namespace dravona {

// One panel: the caption line, then ranks 8 down to 1 ("o" in the set, "-"
// not), each square followed by a blank.
struct bc_panel {
    char line[9][17];
};

constexpr u32 BC_PANELS_MAX = 50;

struct bc_set {
    bc_panel panel[BC_PANELS_MAX];
    u32 count = 0;
};

// Panels per output line; the other arguments leave the layout unchanged.
void set_dbg_format(int per_line, int a, int b, int c);
void transfbb(bc_panel* panel, u64 squares, const char* caption);
void bc_add(bc_set* set, u64 squares, const char* caption);
void bc_show(std::FILE* out, const bc_set* set);

void eval_print_items(std::FILE* out, position_record* pos);
void show_passers_candidates_helpers_tacklers(position_record* pos);
void show_internals(position_record* pos);

}  // namespace dravona
