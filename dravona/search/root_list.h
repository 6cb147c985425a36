// The root-move list of one search.
#pragma once

#include "base/types.h"

namespace dravona {

struct position_record;

struct root_entry {
    u32 move;
    u32 key;
};

constexpr u32 ROOT_LIST_ENTRIES = 256;

struct root_list {
    i32 count;
    root_entry* base;      // a buffer of ROOT_LIST_ENTRIES entries
    root_entry* top;
    i32 moves_searched;
    i32 plies_completed;
    u32 current;
    i32 alpha;
    i32 best;
    i32 fail_low;
    u32* excluded;
    u32* included;
};

// Fills the list with the legal moves of the position, a mating move first,
// then by their capture keys.
void root_generate(position_record* pos, root_list* list);

}  // namespace dravona
