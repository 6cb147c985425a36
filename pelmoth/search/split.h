// Shared nodes: a node deep enough offers its remaining moves to idle helper
// threads, and every thread booked there, the owner (master) included, takes
// moves from the node's one move picker until none is left or one of them
// reaches beta.
#pragma once

#include <atomic>
#include <mutex>

#include "search/move_picker.h"
#include "search/search_context.h"

namespace pelmoth {

enum : int { NODE_CUT = 0, NODE_ALL = 1, NODE_PV = 2 };

// The stack entries a worker copies: two plies above the node, the node's
// own and its child's.
constexpr int SPLIT_ENTRIES = 4;
constexpr int MAX_SPLIT_HELPERS = 5;

struct SplitPoint {
    // The stop test walks the `parent` chain: a cut-off anywhere on it stops
    // every thread working below.
    std::atomic<SplitPoint*> parent{nullptr};
    std::atomic<bool> cutoff{false};
    std::atomic<i32> node_type{NODE_CUT};
    std::atomic<u8> workers[MAX_THREADS]{};  // 1 while that thread works here
    std::atomic<i32> working{0};             // threads still at work, the master included

    // Set by the master before any helper is booked, read-only afterwards.
    const Position* master_position = nullptr;
    i32 depth = 0, beta = 0, master_thread = 0;
    Move threat = 0;
    MovePicker* picker = nullptr;
    SearchStackEntry entries[MAX_THREADS][SPLIT_ENTRIES]{};

    // Quick tests read these without the lock; writers hold it and test again.
    std::atomic<i32> alpha{0};
    std::atomic<i32> best{0};

    std::mutex lock;  // guards the picker, move_count and best_move
    i32 move_count = 0;
    Move best_move = 0;
};

// Shares the node's remaining moves; true when it did, and then best,
// best_move and count hold the node's result.
bool split(SearchContext& ctx, SearchStackEntry* ss, int depth, int alpha, int beta, int& best, Move& best_move,
           int& count, MovePicker& picker, Move threat, int node_type);

// The booking step of `split`, made under the split lock once `sp` is filled:
// up to MAX_SPLIT_HELPERS idle threads, lowest numbers first, each given the
// node's stack entries (from `ss`) and the state "booked"; returns how many,
// their numbers in `booked`.
int book_helpers(SplitPoint& sp, int master, const SearchStackEntry* ss, int booked[MAX_SPLIT_HELPERS]);

// Whether a node of this kind at this depth may be offered.
bool split_allowed(const SearchContext& ctx, int depth, int node_type);

// One thread's share of the work at `sp`; returns when it has left the node.
void work_at_split_point(int thread, SplitPoint& sp);

// The worker loops of the three node kinds, on the worker's own context
// whose root entry is the node's.
void search_split_pv(SearchContext& ctx, SplitPoint& sp);
void search_split_cut(SearchContext& ctx, SplitPoint& sp);
void search_split_all(SearchContext& ctx, SplitPoint& sp);

// Takes the next move under the node's lock: 0 once the picker is used up,
// else the move with its number and the picker's stage.
Move take_split_move(SplitPoint& sp, int& count, int& stage);
// The thread leaves the node: it no longer counts as working there.
void leave_split_point(SplitPoint& sp, int thread);
// Thread 0's time check while it waits for its helpers.
void poll_clock_while_waiting();
// Raises the node's best score to at least `score`.
void raise_split_best(SplitPoint& sp, int score);

enum class Offer { none, raised, cutoff };
// Merges a worker's score for `m`: a new best; at a PV node (`pv`) also a new
// alpha and best move (raised); at beta the cut-off that stops the node.
Offer offer_score(SplitPoint& sp, const SearchContext& ctx, int score, Move m, bool pv);

}  // namespace pelmoth
