// The move pool: hands out the moves of a position one at a time, in phases
// whose loaders generate and key each group only when the previous one is
// used up.
#pragma once

#include "board/position.h"

namespace dravona {

struct move_pool;
using phase_loader = i64 (*)(move_pool*, position_record*);

constexpr u32 POOL_MAGIC = 0x1234;

struct move_pool {
    phase_loader loader[4];
    i64 deferred_count;
    i64 left;
    move_entry* list_start;
    move_entry* list_end;
    move_entry* deferred_start;
    move_entry* deferred_end;
    i32 phase;
    i32 phases;
    i32 mode;
    u32 magic;
    i32 ply;
};

// Pick modes.
enum : i32 {
    PICK_PLAIN = 0,
    PICK_REGULAR = 1,
    PICK_QUIES = 2,
    PICK_EVASION = 3,
    PICK_QUIES_CHECKS = 4,
    PICK_KRK = 5,
    PICK_PVNODES = 6,
    PICK_KBNK = 17,
};

// Quiescence modes by victim class (0 X .. 4 all), +5 with checks.
extern const i32 Picks[10];

i64 pool_init(move_pool* pool, position_record* pos, i32 mode, i32 plies, i32 ply);
int pool_pick(u32* out, move_pool* pool, position_record* pos, i32 ply);
void pool_done(move_pool* pool, position_record* pos);
i32 get_pickmode();

u32 get_sortcode_KRK(const position_record* pos, u32 move);
int KBNK_nicemove(const position_record* pos, u32 move);
u32 taxidist(u32 a, u32 b);
u32 kingdist(u32 a, u32 b);
u32 combidist(u32 a, u32 b);
int NC_retrieve(u32 key, u32 move, u64* out);
int NC_tab_fetch(u32 word, u32* out);

}  // namespace dravona
