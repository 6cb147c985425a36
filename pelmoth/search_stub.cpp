// Stand-in for the root search until the real one is merged: scores the root
// moves by their static evaluation and reports that as one iteration.
#include <chrono>
#include <thread>

#include "book.h"
#include "check_info.h"
#include "evaluate.h"
#include "iterative_deepening.h"
#include "movegen.h"
#include "platform.h"
#include "root_moves.h"
#include "search_signals.h"

namespace pelmoth {

// Filled by build_root_moves and scored in order by iterative_deepening.
RootMoveList root_move_list;

void root_move_list_init(RootMoveList& list) { list.count = 0; }

// With searchmoves, the zero-terminated list is copied as given and the legal moves go unused.
// Without it, the legal moves fill the list. Both stop at 256 entries.
void build_root_moves(RootMoveList& list, Position& pos, const Move* searchmoves) {
    list.count = 0;
    MoveEntry legal[MAX_MOVES];
    const int n = generate_legal(pos, legal);
    for (int i = 0; searchmoves ? searchmoves[i] != 0 : i < n; ++i) {
        if (list.count >= 256) break;
        RootMove& r = list.moves[list.count++];
        r = RootMove{};
        r.move = searchmoves ? searchmoves[i] : legal[i].move;
    }
}

// Resets the totals first, then sums node and tablebase-hit counters and keeps the deepest ply
// over the threads in use.
SearchStats gather_thread_stats(RootContext& ctx) {
    ctx.stats = SearchStats{};
    for (int i = 0; i < threads_in_use; ++i) {
        ctx.stats.nodes += thread_records[i].stats.counters[0];
        ctx.stats.tb_hits += thread_records[i].stats.counters[6];
        if (thread_records[i].stats.max_ply > ctx.stats.max_ply) ctx.stats.max_ply = thread_records[i].stats.max_ply;
    }
    return ctx.stats;
}

Move iterative_deepening(RootContext& ctx, Position& root) {
    PositionState base;
    position_copy(ctx.position, root, &base);
    ctx.best_move = ctx.ponder_move = 0;
    ctx.start_time = now_ms();
    ctx.elapsed = 0;
    // Each call raises the counter and a book hit resets it to 0, so after five calls in a row
    // without a hit the book is no longer tried.
    if (++out_of_book <= 5 && book_open && own_book && current_book) {
        if (const Move m = book_pick(*current_book, ctx.position)) {
            out_of_book = 0;
            ctx.best_move = m;
            while (pondering && !stop_search_flag) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            stop_search_flag = false;
            return m;
        }
    }
    int best = -32768;
    for (int i = 0; i < root_move_list.count; ++i) {
        RootMove& r = root_move_list.moves[i];
        PositionState st;
        do_move(ctx.position, r.move, st);
        // The score is negated because the evaluation after the move is from the opponent's side.
        const int s = -evaluate(*ctx.evaluator, ctx.position, -32767, 32767);
        undo_move(ctx.position, r.move);
        thread_records[0].stats.counters[0] += 1;
        // A strict comparison keeps the first of equal scores; with no root moves best_move stays
        // 0 and nothing is reported.
        if (s > best) best = s, ctx.best_move = r.move;
    }
    if (ctx.best_move) {
        const Move pv[2] = {ctx.best_move, 0};
        ctx.progress(1, best, 4, pv);
    }
    while (pondering && !stop_search_flag) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    stop_search_flag = false;
    ctx.elapsed = elapsed_since(ctx.start_time, now_ms());
    return ctx.best_move;
}

}  // namespace pelmoth
