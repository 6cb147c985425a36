// Move-ordering memory of the node searches: history counters, killers with
// their tried records, the late-move reduction table and cutoff statistics.
#pragma once

#include <atomic>

#include "base/sysport.h"
#include "base/types.h"

namespace dravona {

// Remaining depth in 1/64 ply.
using draft = i32;
constexpr draft PLY = 64;

constexpr u32 KILLER_PLIES = 64;

struct killer_entry {
    std::atomic<u32> move1;
    std::atomic<i32> score1;
    std::atomic<u32> move2;
    std::atomic<i32> score2;
};
struct tried_entry {
    u32 first;
    u32 second;
};
// One per search thread; cache-line aligned so that no two threads' blocks
// share a line.
struct alignas(64) killer_block {
    killer_entry entry[KILLER_PLIES];
    tried_entry tried[KILLER_PLIES];
};

extern killer_block kt[THREAD_SLOTS];
extern alone_on_line<mythread_spinx_t> Klock;
extern std::atomic<u32>* white_hhtab;
extern std::atomic<u32>* black_hhtab;
extern int histheur_initialized;
extern u32 Draftweight[64];
extern u32 omegafactor_age[65];
extern u32 Redukt[64][64];

void histheur_table_init();
void histheur_table_done();
void histheur_table_clear();
void histheur_table_reduce();
void histheur_table_addmove(u32 move, i32 depth);
void histheur_storelosers(const u32* moves, i32 n, i32 depth);
u32 histheur_table_frequency(u32 move);

void killer_table_clear_all();
void killer_table_shift_all();
void killer_table_shift(i32 thread);
void killer_table_addmove(i32 thread, i32 ply, u32 move);
int killer_able(i32 pick_mode, i32 phase);

void redukt_init();
u32 get_redukt(draft d, i32 k);

void cutoff_stats_store(i32 thread, i32 ply, i32 move_number);

}  // namespace dravona
