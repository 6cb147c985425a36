/*
 * Builds the root list from a plain pool's legal moves. Each key is a mating flag plus the
 * quiescence sort code; the list is then sorted and renumbered.
 */
#include "search/root_list.h"

#include <utility>

#include "board/makemove.h"
#include "board/movegen.h"
#include "search/move_pool.h"
#include "search/sortkeys.h"

namespace dravona {

void root_generate(position_record* pos, root_list* rl) {
    root_entry* e = rl->base;
    move_pool pool;
    pool_init(&pool, pos, PICK_PLAIN, 0, NO_ORDERING_PLY);
    u32 m = 0;
    while (pool_pick(&m, &pool, pos, NO_ORDERING_PLY) && e < rl->base + ROOT_LIST_ENTRIES) {
        if (!makemovepseudo_verify(pos, m)) continue;
        // A move that mates goes first.
        u32 key = 0;
        // After the move, a side in check with no legal reply is mated, so the top bit is set.
        if (current_undo(*pos).in_check && !legal_avail_fast(pos)) key = 0x80000000u;
        unmakemove(pos, m);
        e->move = m;
        e->key = key | get_sortcode_quies(pos, m);
        ++e;
    }
    pool_done(&pool, pos);
    const i32 count = static_cast<i32>(e - rl->base);
    rl->count = count;
    rl->top = e;
    // Selection sort into ascending keys: 5, 9, 2 become 2, 5, 9, leaving the highest key at the
    // top index. Keys are then replaced by positions 0..count-1.
    for (i32 i = count - 1; i >= 1; --i) {
        i32 best = i;
        for (i32 j = i - 1; j >= 0; --j)
            if (rl->base[j].key > rl->base[best].key) best = j;
        std::swap(rl->base[best], rl->base[i]);
    }
    for (i32 i = 0; i < count; ++i) rl->base[i].key = static_cast<u32>(i);
}

}  // namespace dravona
