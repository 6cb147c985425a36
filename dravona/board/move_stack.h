// Per-position stack of move lists: every move pool on a position keeps its
// moves in one list here, opened and dropped in strict nesting order.
#pragma once

#include "base/types.h"

namespace dravona {

struct move_entry {
    u32 move;
    u32 sort_key;
};

constexpr u32 MVSTACK_LISTS = 63;
constexpr u32 MVSTACK_ENTRIES = 1920;

struct move_stack {
    u32 lists;
    move_entry* mark[MVSTACK_LISTS + 1];
    move_entry entry[MVSTACK_ENTRIES];
};

// Empties the stack: no open list, mark[0] at the first entry.
void move_stack_setup(move_stack* ms);

// Opens a new top list of n entries; returns its first entry, or nullptr
// (nothing opened) when 63 lists are open or the entries would not fit.
move_entry* reserve_mvmem(move_stack* ms, i64 n);
// Re-sizes the newest list to n entries, keeping where it begins; gives that
// beginning back, or nullptr (size kept) with no list open or no room left.
move_entry* resize_mvmem(move_stack* ms, i64 n);
// Drops the top list (nothing when no list is open).
void release_mvmem(move_stack* ms);

// Copies the open lists of src into dst's own storage, at the same distances
// from its first entry.
void move_stack_copy(move_stack* dst, const move_stack* src);

}  // namespace dravona
