/*
 * Holds the root move list in the global root_move_list and searches it. build_root_moves fills
 * the list and resets its cursor and best fields. search_root then walks the list from
 * list.current, searching each move, adding its node cost to the move's counters, and storing its
 * score and line; each new best updates the context's best and ponder moves. A fail high returns
 * at once with list.current still on that move. Thread statistics are summed from per-thread
 * atomic counters into the context.
 */
#include "search/root_moves.h"

#include <cstdio>
#include <cstdlib>

#include "board/check_info.h"
#include "base/clock.h"
#include "board/move_text.h"
#include "board/movegen.h"
#include "search/node_helpers.h"
#include "search/pv_line.h"
#include "search/search.h"
#include "search/search_control.h"
#include "search/search_node.h"
#include "search/tt.h"

namespace pelmoth {

RootMoveList root_move_list;

void root_move_list_init(RootMoveList& list) { list.count = 0; }

void build_root_moves(RootMoveList& list, Position& pos, const Move* searchmoves) {
    MoveEntry legal[MAX_MOVES];
    int n = 0;
    if (searchmoves) {
        // Only moves of this position, each once: a listed move that is not
        // legal here would corrupt the board when made.
        for (int i = 0; i < MAX_MOVES && searchmoves[i]; ++i) {
            const Move m = searchmoves[i];
            bool seen = false;
            for (int j = 0; j < n; ++j) seen = seen || legal[j].move == m;
            if (!seen && move_is_possible(pos, m) && legal_here(pos, m)) legal[n++].move = m;
        }
    } else {
        n = generate_legal(pos, legal);
    }
    // Resets the cursor and best fields. Each move starts with score 0, no ponder move, no node
    // counts and an empty line.
    list.count = 0;
    list.current = list.best_index = 0;
    list.best_score = -MATE;
    for (int i = 0; i < n; ++i) {
        RootMove& r = list.moves[list.count++];
        r.move = legal[i].move;
        r.score = 0;
        r.ponder_move = 0;
        r.tb_decided = 0;
        r.nodes = r.total_nodes = 0;
        r.pv[0] = 0;
    }
}

SearchStats gather_thread_stats(RootContext& ctx) {
    SearchStats s{};
    // Only the threads in use are summed, clamped to 1..MAX_THREADS. Counter 0 is the node count,
    // counters 1 to 5 map to stats counters 0 to 4, and counter 6 is the tablebase hits. The loads
    // are relaxed, so totals taken while threads run may lag.
    int n = threads_in_use.load(std::memory_order_relaxed);
    if (n < 1) n = 1;
    if (n > MAX_THREADS) n = MAX_THREADS;
    for (int t = 0; t < n; ++t) {
        const ThreadStats& ts = thread_records[t].stats;
        s.nodes += ts.counters[0].load(std::memory_order_relaxed);
        for (int c = 0; c < 5; ++c) s.counters[c] += ts.counters[c + 1].load(std::memory_order_relaxed);
        s.tb_hits += ts.counters[6].load(std::memory_order_relaxed);
        s.max_ply = std::max(s.max_ply, ts.max_ply.load(std::memory_order_relaxed));
    }
    ctx.stats = s;
    return s;
}

void clear_thread_stats() {
    // Clears every thread record, not only those in use.
    for (ThreadRecord& t : thread_records) {
        for (auto& c : t.stats.counters) c.store(0, std::memory_order_relaxed);
        t.stats.max_ply.store(0, std::memory_order_relaxed);
    }
}

namespace {

// Stable insertion sort of records [0, n) under `before` (true: a goes first).
template <class Before>
void insertion_sort(RootMoveList& list, int n, Before before) {
    // Entries already in order with their predecessor are skipped. A strict `before` never moves
    // equal entries past each other, which keeps the sort stable.
    for (int i = 1; i < n; ++i) {
        if (!before(list.moves[i], list.moves[i - 1])) continue;
        RootMove tmp = list.moves[i];
        int j = i;
        for (; j > 0 && before(tmp, list.moves[j - 1]); --j) list.moves[j] = list.moves[j - 1];
        list.moves[j] = tmp;
    }
}

}  // namespace

void sort_root_moves(RootMoveList& list) {
    insertion_sort(list, list.count, [](const RootMove& a, const RootMove& b) {
        // Higher score first; on equal scores, the move that cost more nodes comes first.
        return a.score != b.score ? a.score > b.score : a.nodes > b.nodes;
    });
}

void sort_root_moves_by_score(RootMoveList& list, int n) {
    insertion_sort(list, std::min(n, list.count), [](const RootMove& a, const RootMove& b) { return a.score > b.score; });
}

void root_move_to_front(RootMoveList& list, Move m) {
    int k = 0;
    while (k < list.count && list.moves[k].move != m) ++k;
    // A move already first or not in the list leaves the list unchanged; otherwise the entries
    // before it shift down one.
    if (k == 0 || k == list.count) return;
    RootMove tmp = list.moves[k];
    for (int i = k; i > 0; --i) list.moves[i] = list.moves[i - 1];
    list.moves[0] = tmp;
}

namespace {

bool root_stopped(const RootContext& ctx) {
    return stopping(ctx) || stop_search_flag.load(std::memory_order_relaxed);
}

void print_current_move(RootContext& ctx) {
    ctx.elapsed = ms_since(ctx.start_time);
    char text[MOVE_TEXT_SIZE];
    const long long nodes = static_cast<long long>(ctx.stats.nodes);
    // Example: 2,000,000 nodes in 1,600 ms gives 1,250,000; with no elapsed time it gives 0.
    const int nps = ctx.elapsed > 0 ? static_cast<int>(nodes * 1000 / ctx.elapsed) : 0;
    std::printf("info currmove %s currmovenumber %d nodes %lld nps %d hashfull %d tbhits %lld\n",
                format_move(ctx.current_move, text), ctx.current_move_number, nodes, nps, tt_hashfull(),
                static_cast<long long>(ctx.stats.tb_hits));
    std::fflush(stdout);
}

// Searches one root move; the score from the root's view. `refutation` gets
// the reply the search found best, when it is a legal move of the position
// after the root move (a move read from the table need not be).
int search_root_move(RootContext& ctx, SearchStackEntry* ss, RootMove& rm, int d, int& alpha, int beta, int start,
                     Move& refutation) {
    refutation = 0;
    // A move whose result is already decided keeps its stored score and is not made.
    if (rm.tb_decided) return rm.score;
    RootMoveList& list = root_move_list;
    Position& pos = ctx.position;
    PositionState cs;
    int s;
    if (make_and_evaluate(ctx, rm.move, cs, -MATE, MATE)) {
        s = -cs.eval;
    } else {
        // The child depth is d - 2 plus the half-ply extension, so d = 20 with a capture
        // (extension 1) gives 19.
        const int nd = d - 2 + search_extension(pos, *ss, rm.move);
        // Full-window search goes to the first multipv moves, to every move of iteration 1, and to
        // the move this call started from. With MultiPV, alpha drops to -MATE so each such line
        // gets the full window.
        if (list.current < ctx.multipv || ctx.iteration == 1 || list.current == start) {
            if (ctx.multipv > 1) alpha = -MATE;
            s = -search_pv(ctx, ss + 1, nd, -beta, -alpha);
        } else {
            // Other moves first get a zero-window test at alpha. One that beats it marks the
            // iteration unstable and clears the easy move. It is then re-searched with a null PV
            // window and then the full window, each step only while it still beats alpha and the
            // search runs.
            s = -search_cut_node(ctx, ss + 1, nd, -alpha, true);
            if (s > alpha && !root_stopped(ctx)) {
                ctx.unstable = 1;
                ctx.easy_move = 0;
                s = -search_pv(ctx, ss + 1, nd, -alpha - 1, -alpha);
                if (s > alpha && !root_stopped(ctx)) s = -search_pv(ctx, ss + 1, nd, -beta, -alpha);
            }
        }
        const Move reply = ss[1].move;
        // The reply comes from the child's stack entry and may have been read from the table, so
        // it is checked against the position after the root move.
        if (reply && move_is_possible(pos, reply) && legal_here(pos, reply)) refutation = reply;
    }
    undo_move(pos, rm.move);
    return s;
}

// Reports the lines of this iteration: the new best line, or with MultiPV the
// best lines so far (moves not yet searched show the previous iteration's).
void report_lines(RootContext& ctx, int s, int& alpha) {
    // Nothing is reported in the first iteration.
    if (ctx.iteration < 2) return;
    RootMoveList& list = root_move_list;
    ctx.elapsed = ms_since(ctx.start_time);
    if (ctx.multipv <= 1) {
        ctx.multipv_index = 1;
        if (ctx.progress) ctx.progress(ctx.iteration, s, 4, list.moves[list.current].pv);
        return;
    }
    // Only entries up to the current move are sorted. Those after it keep their order and
    // previous-iteration scores, and are shown with the previous iteration number.
    sort_root_moves_by_score(list, list.current + 1);
    const int shown = std::min(ctx.multipv, list.count);
    for (int j = 0; j < shown; ++j) {
        ctx.multipv_index = j + 1;
        if (ctx.progress)
            ctx.progress(j > list.current ? ctx.iteration - 1 : ctx.iteration, list.moves[j].score, 4, list.moves[j].pv);
    }
    // Example with multipv 3: alpha is the first move's score after one move, and the third best
    // score once three are in, so later moves must beat the third line.
    alpha = list.moves[std::min(list.current, ctx.multipv - 1)].score;
}

}  // namespace

int search_root(RootContext& ctx, SearchStackEntry* ss, int d, int alpha, int beta) {
    RootMoveList& list = root_move_list;
    Position& pos = ctx.position;
    const int start = list.current;
    init_root_stack_entry(ctx, ss);
    ss->in_check = pos.state->checkers != 0;
    while (list.current < list.count) {
        RootMove& rm = list.moves[list.current];
        const Move m = rm.move;
        ss->move = m;
        ctx.current_move = m;
        ctx.current_move_number = list.current + 1;
        // In UCI mode the current move is printed once the elapsed time last stored in the context
        // exceeds 1000 ms.
        if (ctx.uci_mode && ctx.elapsed > 1000) print_current_move(ctx);
        const u64 before = ctx.stats.nodes;
        Move refutation;
        const int s = search_root_move(ctx, ss, rm, d, alpha, beta, start, refutation);
        // A stopped search returns 0 and leaves this move's score and counters as they were.
        if (root_stopped(ctx)) return 0;
        gather_thread_stats(ctx);
        const u64 spent = ctx.stats.nodes - before;
        rm.nodes += spent;
        rm.total_nodes += spent;
        // A fail low stores alpha as the move's score, a bound rather than its value.
        rm.score = s > alpha ? s : alpha;
        if (s <= alpha) {
            if (refutation) rm.ponder_move = refutation;
            // The first move failing low sets failed_low and drops the easy move and any fail-high
            // record.
            if (list.current == 0) {
                ctx.failed_low = 1;
                ctx.easy_move = 0;
                ctx.fail_high_record = nullptr;
                ctx.fail_high_count = 0;
            }
            ++list.current;
            continue;
        }
        // A decided move with a mate-range score counts as a mate line when there is no base limit
        // or at least 501 ms of it remain.
        const bool mateLine = rm.tb_decided && std::abs(s) >= MATE_BOUND &&
                              (ctx.base_limit - ctx.elapsed >= 501 || ctx.base_limit == 0);
        extract_pv(pos, rm.pv, m, mateLine);
        if (rm.pv[0] && rm.pv[1]) rm.ponder_move = rm.pv[1];
        // A fail high returns at once, with list.current on this move. Repeated fail highs of the
        // same move are counted, and a new one on a move other than the best marks the iteration
        // unstable.
        if (s >= beta) {
            if (ctx.fail_high_record == &rm) {
                ++ctx.fail_high_count;
                ctx.failed_low = 0;
            } else {
                ctx.fail_high_record = &rm;
                ctx.fail_high_count = 1;
                if (m != ctx.best_move) ctx.unstable = 1;
            }
            return s;
        }
        // Example: with a previous score of 30, s = -25 is more than 50 lower, so failed_low is
        // set and the easy move dropped.
        ctx.failed_low = s < ctx.previous_score - 50 ? 1 : 0;
        if (ctx.failed_low) ctx.easy_move = 0;
        if (s > list.best_score) {
            list.best_index = list.current;
            list.best_score = s;
            ctx.best_move = m;
            ctx.ponder_move = rm.ponder_move;
        }
        ctx.fail_high_record = nullptr;
        ctx.fail_high_count = 0;
        // alpha rises to s; with MultiPV, report_lines then resets it to the score of the last of
        // the best lines searched so far.
        alpha = s;
        report_lines(ctx, s, alpha);
        ++list.current;
    }
    return list.best_score;
}

}  // namespace pelmoth
