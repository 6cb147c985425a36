// Parallel search: helper threads that share the remaining moves of a
// null-window node through split slots, while the thread that split waits.
#pragma once

#include <atomic>
#include <cstdio>

#include "search/move_pool.h"
#include "board/position.h"
#include "search/history.h"

namespace dravona {

constexpr i32 SPLIT_SLOTS = 32;
constexpr i32 SPLIT_MOVES = 256;
constexpr u32 SFLAG_IN_SPLIT = 0x4000;
constexpr i32 MAX_HELPERS = 32;
static_assert(THREAD_SLOTS == MAX_HELPERS + 1, "a record slot for thread 0 and each helper");

struct split_entry {
    u32 move;
    draft d;
    draft reduction;
    u32 killer_ok;
};

struct split_slot {
    u32 timed_out;
    i32 alpha;
    u32 flags;
    i32 plies;
    i32 pv_distance;
    i32 best_score;
    u32 best_move;
    u32 best_killer;
    u32 searched;
    i32 next;
    i32 count;
    split_entry moves[SPLIT_MOVES];
    u32 in_use;
    // Read at every node of the searches below, without the lock: on a cache
    // line of its own, apart from the fields the lock guards.
    alignas(64) std::atomic<u32> finished;
    alignas(64) u32 open;
    i32 reserved;
    i32 rejoins;
    i32 children;
    u8 parent;
    u8 child[SPLIT_SLOTS];
    position_record pos;
};

extern split_slot SmpQ[SPLIT_SLOTS];

// Readies n helper threads for one search, starting them unless the helpers
// of an earlier search with the same number still wait; the number running.
i32 searchers_init(i32 n);
// The helpers that have begun to run (taken their ids) so far.
i32 searchers_started();
// Ends a search's splits; the helpers wait for the next search.
void searchers_done();
// Ends and joins the helpers; no search may be running.
void searchers_release();
// Helpers reserved for a split at this depth in plies (0: no split).
i32 smp_reserve_xtra_special(i32 depth, i32 pv_distance);
// Searches the pool's remaining moves with `wake` threads; 1 when a move beat
// alpha (its score, move and killer-able flag are given back). SPLIT_NO_SLOT
// when no split slot was free: nothing was drawn from the pool and nothing
// given back, and the caller searches the moves itself.
constexpr i32 SPLIT_NO_SLOT = -1;
i32 parallel_search(position_record* pos, move_pool* pool, i32 alpha, draft d, i32 plies, u32 flags,
                    i32 pv_distance, i32 skip_flag, u32 skip_move, i32 wake, i32* searched, i32* stop, u32* best_move,
                    i32* best_score, i32* draw, u32* killer_ok);
void finish_signal_nolock(i32 slot);
i32 Sflag_isboss(u32 flags);
// Whether the split this position works in has finished.
bool split_finished(const position_record* pos);
void profile_output_SMP(std::FILE* out);

// What the parallel search did since the figures were last cleared, summed
// over all searches: where helpers spent their time and how the splits went.
// Times are in seconds of the wall clock, summed over the threads concerned.
struct smp_figures {
    u64 splits;           // splits made
    u64 no_slot;          // splits given up for want of a free slot
    u64 moves_listed;     // moves put into split lists
    u64 moves_searched;   // moves helpers took and searched
    u64 fail_highs;       // splits ended by a move above alpha
    u64 joins;            // helper arrivals at a slot
    u64 empty_joins;      // arrivals that found the slot finished or used up
    u64 passed_on;        // helpers sent on to a deeper split
    double helper_busy;   // helpers searching moves of a slot
    double owner_wait;    // threads that split, waiting for their helpers
    double listing;       // threads that split, listing their moves
    double idle_wait;     // helpers waiting to be woken
    double queue_wait;    // waiting for the slot lock
    double reserve_wait;  // waiting for the reservation lock
    double killer_wait;   // waiting for the killer-copy lock
    double handover;      // helpers copying the position and killers on arrival
    double arrival_delay; // from a slot's opening to each helper's arrival there
};
smp_figures smp_figures_get();
void smp_figures_clear();
void smp_profile_reset();

}  // namespace dravona
