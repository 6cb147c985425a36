/*
 * Hands out a position's moves from a list reserved on its move stack. pool_init clears the pool
 * and runs plain_loader, which generates every move and pairs it with get_sortcode_quies.
 * pool_pick then returns the moves from the end of the list backwards, without looking at the sort
 * codes. pool_done releases the reservation, so init and done must pair up.
 */
#include "board/move_pool.h"

#include "board/movegen.h"
#include "board/sortkeys.h"

namespace dravona {

const i32 Picks[10] = {7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

// Least body until the phase loaders exist: every mode hands out the plain
// list in one phase.
namespace {
i64 plain_loader(move_pool* pool, position_record* pos) {
    u32 moves[GEN_MOVES_MAX];
    u32* end = generate_plain(moves, pos);
    const i64 n = end - moves;
    move_entry* e = reserve_mvmem(pos->move_stack, n);
    // When the reservation fails, the pool keeps the zeroed state pool_init gave it, with left at
    // 0, so the first pick returns 0.
    if (!e) return 0;
    pool->list_start = pool->list_end = e;
    for (u32* m = moves; m < end; ++m) *pool->list_end++ = {*m, get_sortcode_quies(pos, *m)};
    pool->left = n;
    pool->deferred_start = pool->deferred_end = pool->list_end;
    pool->deferred_count = 0;
    return n;
}
}  // namespace

i64 pool_init(move_pool* pool, position_record* pos, i32 mode, i32, i32 ply) {
    *pool = move_pool{};
    pool->magic = POOL_MAGIC;
    pool->ply = ply;
    pool->mode = mode;
    pool->phases = 1;
    pool->loader[0] = plain_loader;
    return plain_loader(pool, pos);
}

int pool_pick(u32* out, move_pool* pool, position_record*, i32) {
    if (pool->left <= 0) {
        *out = 0;
        return 0;
    }
    --pool->left;
    *out = (--pool->list_end)->move;
    return 1;
}

void pool_done(move_pool* pool, position_record* pos) {
    release_mvmem(pos->move_stack);
    pool->magic = 0;
}

i32 get_pickmode() { return PICK_REGULAR; }
u32 get_sortcode_KRK(const position_record* pos, u32 move) { return get_sortcode_quies(pos, move); }
int KBNK_nicemove(const position_record*, u32) { return 1; }
// From a1 to c2 the file and rank gaps are 2 and 1, so taxidist is 3, kingdist is 2 and combidist
// is 5.
u32 taxidist(u32 a, u32 b) {
    const int df = static_cast<int>(sq_file(a)) - static_cast<int>(sq_file(b));
    const int dr = static_cast<int>(sq_rank(a)) - static_cast<int>(sq_rank(b));
    return static_cast<u32>((df < 0 ? -df : df) + (dr < 0 ? -dr : dr));
}
u32 kingdist(u32 a, u32 b) {
    const int df = static_cast<int>(sq_file(a)) - static_cast<int>(sq_file(b));
    const int dr = static_cast<int>(sq_rank(a)) - static_cast<int>(sq_rank(b));
    const int x = df < 0 ? -df : df, y = dr < 0 ? -dr : dr;
    return static_cast<u32>(x > y ? x : y);
}
u32 combidist(u32 a, u32 b) { return taxidist(a, b) + kingdist(a, b); }
int NC_retrieve(u32, u32, u64*) { return 0; }
int NC_tab_fetch(u32, u32* out) { *out = 0; return 0; }

}  // namespace dravona
