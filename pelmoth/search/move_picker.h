// Staged move selection: each kind of move is generated only once the kinds
// before it are used up, so an early cut-off costs no further generation.
#pragma once

#include "board/position.h"
#include "search/search_stack.h"

namespace pelmoth {

// Stages a search reads back: 7 marks a move from the quiet list; 9 starts the
// capture-and-check sequence of the zero-window searches; 14 starts evasions.
constexpr int PICK_NORMAL = 0;
constexpr int PICK_QUIETS = 7;
constexpr int PICK_CAPTURES_AND_CHECKS = 9;
constexpr int PICK_EVASIONS = 14;

struct MovePicker {
    const Position* position;
    i32 stage;
    i32 evasion_count;
    Bitboard target;
    MoveEntry* cursor;
    i32 deferred_count;
    const SearchStackEntry* stack;
    MoveEntry moves[MAX_MOVES];
    // Every capture of a position fits (fewer than MAX_MOVES), plus the terminator.
    MoveEntry deferred[MAX_MOVES];
};

void picker_init(MovePicker& mp, const Position& pos, const SearchStackEntry& ss, int first_stage);
void picker_init_pv_evasions(MovePicker& mp, const Position& pos, const SearchStackEntry& ss);
Move picker_next(MovePicker& mp);
// For a picker shared at a split point; the caller holds the split point's lock.
Move picker_next_locked(MovePicker& mp);

// Zero-terminated lists: sort best first by (score, move word) as unsigned pairs.
void sort_move_list(MoveEntry* list);
// Takes the best entry at or after `cursor` into the cursor's slot and returns
// its move (0 at the terminator); the caller advances the cursor by one.
Move pick_best(MoveEntry* cursor);

}  // namespace pelmoth
