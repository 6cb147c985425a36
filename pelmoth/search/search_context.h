// The search's per-thread records and thread 0's root data: what the search
// thread, the node searches and the progress printers share.
#pragma once

#include <atomic>

#include "eval/evaluate.h"
#include "board/position.h"
#include "search/search_limits.h"
#include "search/search_signals.h"
#include "search/search_stack.h"
#include "base/types.h"

namespace pelmoth {

constexpr int MAX_PV = 128;  // moves handed to a progress printer

struct SplitPoint;  // the thread pool's
struct RootContext;

// Per-thread counters; read by the progress printers while helpers run.
struct ThreadStats {
    std::atomic<u64> counters[7];  // [0] nodes ... [6] tablebase hits
    std::atomic<i32> max_ply;
};

struct ThreadRecord {
    std::atomic<SplitPoint*> split_point{nullptr};
    std::atomic<i32> active_splits{0};
    std::atomic<i32> state{0};  // thread state: 0 asleep, 1 idle, 2 booked by a master, 3 work handed over, 4 busy, 5 gone
    std::atomic<bool> stop{false};
    ThreadStats stats{};
};

inline ThreadRecord thread_records[MAX_THREADS];

// Sets the global stop byte and every thread's own.
inline void abort_all_threads() {
    stop_search_flag.store(true, std::memory_order_relaxed);
    for (ThreadRecord& t : thread_records) t.stop.store(true, std::memory_order_relaxed);
}

// Summed statistics of the threads in use.
struct SearchStats {
    u64 nodes;
    u64 counters[5];
    u64 tb_hits;
    i32 max_ply;
};

struct RootMove {
    Move move;
    i32 score;
    Move ponder_move;
    u8 tb_decided;
    u64 nodes;
    u64 total_nodes;
    Move pv[256];
};

struct RootMoveList {
    i32 count;
    i32 current;
    i32 best_index;
    i32 best_score;
    RootMove moves[256];
};

// Called as (depth, score, bound 0 exact / 1 lower / 2 upper, zero-terminated
// PV or null for the periodic node report).
using ProgressCallback = void (*)(int depth, int score, int bound, const Move* pv);

// The node of ply p works on stack[p + ROOT_STACK_INDEX]; with two entries
// in front of the root, a node near the root can still read its parent's and
// grandparent's entries. A node also clears the entry two plies ahead, so no node may
// run at MAX_SEARCH_PLY or beyond (it returns its static evaluation there).
constexpr int ROOT_STACK_INDEX = 2;
constexpr int MAX_SEARCH_PLY = 240;
static_assert(MAX_SEARCH_PLY + ROOT_STACK_INDEX + 2 < SEARCH_STACK_SIZE, "a node touches two entries ahead");

struct SearchContext {
    ThreadRecord* record = nullptr;
    int index = 0;
    Position position;
    PositionState root_state{};  // the state the copied root position starts from
    Evaluator* evaluator = nullptr;
    RootContext* root = nullptr;  // thread 0's root data, which its clock polls need; null in helpers
    SearchStackEntry stack[SEARCH_STACK_SIZE];

    SearchStackEntry* root_entry() { return stack + ROOT_STACK_INDEX; }
};

// Thread 0's context carries the root data of the search as well.
struct RootContext : SearchContext {
    RootContext() { root = this; }
    RootContext(const RootContext&) = delete;  // a copy's `root` would name the original
    RootContext& operator=(const RootContext&) = delete;
    bool uci_mode = false;
    i32 multipv = 1;
    Move best_move = 0;
    Move ponder_move = 0;
    SearchLimits limits{};
    i32 iteration = 0;
    u32 poll_mask = 0;
    i32 start_time = 0;
    i32 elapsed = 0;
    i32 last_info_time = 0;
    i32 hard_limit = 0;
    i32 extended_limit = 0;
    i32 base_limit = 0;
    i32 quick_limit = 0;
    Move current_move = 0;
    i32 current_move_number = 0;
    i32 multipv_index = 1;
    ProgressCallback progress = nullptr;
    Move easy_move = 0;
    Move previous_best = 0;
    i32 previous_score = 0;
    u8 unstable = 0;
    u8 failed_low = 0;
    RootMove* fail_high_record = nullptr;
    i32 fail_high_count = 0;
    SearchStats stats{};
};

}  // namespace pelmoth
