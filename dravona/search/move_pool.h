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
    u32 list_open;   // 1 once a loader got the pool's list from the move stack
    u32 overflow;    // 1 when the move stack had no room for a phase
};

// Pick modes.
constexpr i32 PICK_PLAIN = 0;
constexpr i32 PICK_REGULAR = 1;
constexpr i32 PICK_QUIES = 2;
constexpr i32 PICK_EVASION = 3;
constexpr i32 PICK_QUIES_CHECKS = 4;
constexpr i32 PICK_KRK = 5;
constexpr i32 PICK_PVNODES = 6;
constexpr i32 PICK_QUIES_FIRST = 7;
constexpr i32 PICK_QUIES_LAST = 16;
constexpr i32 PICK_KBNK = 17;

// Quiescence modes by victim class (0 X .. 4 all), +5 with checks.
extern const i32 Picks[10];

// A ply outside the killer table: the pool neither reads nor writes the
// per-thread ordering records. Legality checks use it, so the command loop
// may run them on the game while thread 0 searches.
constexpr i32 NO_ORDERING_PLY = -1;

i64 pool_init(move_pool* pool, position_record* pos, i32 mode, i32 plies, i32 ply);
int pool_pick(u32* out, move_pool* pool, position_record* pos, i32 ply);
void pool_done(move_pool* pool, position_record* pos);
i32 get_pickmode();

// The mode pool_init settles on for a requested mode, and its loaders.
void pool_choose_mode(move_pool* pool, const position_record* pos, i32 mode, i32 plies);

u32 get_sortcode_KRK(const position_record* pos, u32 move);
int KBNK_nicemove(const position_record* pos, u32 move);
u32 taxidist(u32 a, u32 b);
u32 kingdist(u32 a, u32 b);
u32 combidist(u32 a, u32 b);
int NC_retrieve(u32 key, u32 move, u64* out);
int NC_tab_fetch(u32 word, u32* out);

}  // namespace dravona
