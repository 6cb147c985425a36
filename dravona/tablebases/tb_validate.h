// Checking installed tables: each endgame is loaded whole and every entry of
// both sides is compared with the rules and a one-ply search over the tables.
#pragma once

#include "base/types.h"

namespace dravona {

// Both side tables of n values (unless present); false with a message when
// memory is short. Freeing applies to endgames held in memory by these.
bool egtb_reservemem(i32 id, u32 n);
void egtb_freemem(i32 id);

bool egtb_load(i32 id);
bool egtb_confirm(i32 id);
// Validates the endgames of up to n men in table order; stops at the first
// that is missing or wrong. n outside 3-5 passes at once.
bool tb_set_validate(int n);
bool tb_individual_validate(const char* name);

// Prints a position of lists the way the reports show it.
void output_state(u32 side, const u32* ws, const u32* bs, const u8* wp, const u8* bp);

void timer_reset(int slot);
double timer_get(int slot);

}  // namespace dravona
