/*
 * Keeps nested move lists in one entry array: mark[i] is where list i starts and mark[lists] is
 * where free space begins. reserve_mvmem opens a list on top, resize_mvmem moves the end of the
 * top list, and release_mvmem drops it.
 */
#include "board/move_stack.h"

#include <cstring>

namespace dravona {

void move_stack_setup(move_stack* ms) {
    ms->lists = 0;
    ms->mark[0] = ms->entry;
}

static bool fits(const move_stack* ms, const move_entry* start, i64 n) {
    // n must be non-negative and fit between start and the end of the array.
    return n >= 0 && n <= ms->entry + MVSTACK_ENTRIES - start;
}

move_entry* reserve_mvmem(move_stack* ms, i64 n) {
    move_entry* start = ms->mark[ms->lists];
    if (ms->lists >= MVSTACK_LISTS || !fits(ms, start, n)) return nullptr;
    ms->lists += 1;
    ms->mark[ms->lists] = start + n;
    return start;
}

move_entry* resize_mvmem(move_stack* ms, i64 n) {
    if (ms->lists == 0) return nullptr;
    move_entry* start = ms->mark[ms->lists - 1];
    if (!fits(ms, start, n)) return nullptr;
    ms->mark[ms->lists] = start + n;
    return start;
}

void release_mvmem(move_stack* ms) {
    if (ms->lists > 0) ms->lists -= 1;
}

void move_stack_copy(move_stack* dst, const move_stack* src) {
    dst->lists = src->lists;
    for (u32 i = 0; i <= src->lists; ++i) dst->mark[i] = dst->entry + (src->mark[i] - src->entry);
    std::memcpy(dst->entry, src->entry,
                static_cast<std::size_t>(src->mark[src->lists] - src->entry) * sizeof(move_entry));
}

}  // namespace dravona
