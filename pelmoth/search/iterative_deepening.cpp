/*
 * Runs one "go" on the search thread. The root context is reset and the position copied, and a
 * book move may answer at once. Otherwise the root moves are ordered by static evaluation and
 * searched iteration by iteration. Each iteration repeats inside an aspiration window, widened
 * after each fail, until its score falls inside; then the list is re-sorted with the best move in
 * front and iteration_ends_search weighs the clock. Every path ends by waiting out pondering and
 * clearing the stop flag.
 */
#include "search/iterative_deepening.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "book/book.h"
#include "base/clock.h"
#include "search/root_moves.h"
#include "search/search_control.h"
#include "search/search_node.h"
#include "search/search_tables.h"
#include "search/thread_pool.h"
#include "search/tt.h"

namespace pelmoth {
namespace {

constexpr int MAX_ITERATION = 56;

// The result waits while pondering (and during "go infinite") until "stop" or
// "ponderhit" comes, so that it is never sent early.
void wait_while_pondering(const RootContext& ctx) {
    // Sleeps in 1 ms steps; only the stop flag ends an infinite search here.
    while ((pondering.load(std::memory_order_relaxed) || ctx.limits.infinite) &&
           !stop_search_flag.load(std::memory_order_relaxed))
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void prepare_root(RootContext& ctx, Position& root) {
    std::memset(ctx.stack, 0, sizeof ctx.stack);
    ctx.stack[ROOT_STACK_INDEX - 1].move = root.state->move;
    ctx.easy_move = 0;
    ctx.ponder_move = 0;
    ctx.previous_score = -MATE;  // nothing to fall below in the first iteration
    ctx.start_time = now_ms();
    ctx.elapsed = 0;
    if (!ctx.record) ctx.record = &thread_records[0];
    if (!ctx.evaluator) ctx.evaluator = &evaluators[0];
    position_copy(ctx.position, root, &ctx.root_state);
    ctx.position.searchPly = 0;
    evaluate(*ctx.evaluator, ctx.position, -MATE, MATE);
    const int threads = std::min(std::max(threads_in_use.load(std::memory_order_relaxed), 1), MAX_THREADS);
    for (int t = 0; t < threads; ++t) {
        Evaluator& ev = evaluators[t];
        ev.pawnProbes = ev.pawnHits = ev.evaluations = ev.cacheHits = ev.lazyExits = ev.endgameHits = 0;
    }
    // A stop left over from the previous search is not ours; one that came
    // for this search already stands in the global byte.
    ctx.record->stop.store(stop_search_flag.load(std::memory_order_relaxed), std::memory_order_relaxed);
}

// A book move for the root while the game is fresh from the book, or 0.
Move book_move(Position& root) {
    // out_of_book counts calls since the last book move. Past 5 the book is not probed, and a hit
    // sets the count back to 0.
    const int counter = ++out_of_book;
    if (!book_open.load() || !own_book.load() || !current_book || counter > 5) return 0;
    const Move m = book_pick(*current_book, root);
    if (m) out_of_book = 0;
    return m;
}

// Polls often enough for a small node budget or a short hard limit.
u32 first_poll_mask(const RootContext& ctx) {
    const int nodes = ctx.limits.nodes;
    u64 x;
    // Example: a 5000-node budget polls for 5000 nodes, a 1000 ms hard limit polls for 1005, and
    // anything else polls for 2053.
    if (nodes >= 1 && nodes <= 29999)
        x = static_cast<u64>(nodes);
    else if (ctx.hard_limit > 0 && ctx.hard_limit < 2048)
        x = static_cast<u64>(ctx.hard_limit) + 5;
    else
        x = 2053;
    return poll_mask_for_nodes(x);
}

void score_root_moves_statically(RootContext& ctx) {
    RootMoveList& list = root_move_list;
    Position& pos = ctx.position;
    for (int i = 0; i < list.count; ++i) {
        RootMove& rm = list.moves[i];
        PositionState st;
        make_and_evaluate(ctx, rm.move, st, -MATE, MATE);
        // The evaluation after the move is from the opponent's side, so it is negated into the
        // mover's score.
        rm.score = -st.eval;
        undo_move(pos, rm.move);
    }
    sort_root_moves_by_score(list, list.count);
}

void report(RootContext& ctx, int depth, int score, int bound, const Move* pv) {
    if (ctx.progress) ctx.progress(depth, score, bound, pv);
}

// One iteration with its aspiration re-searches; false when stopped.
bool run_iteration(RootContext& ctx, AspirationWindow& w) {
    RootMoveList& list = root_move_list;
    for (int i = 0; i < list.count; ++i) list.moves[i].nodes = 0;
    list.current = 0;
    list.best_score = w.alpha;
    ctx.fail_high_count = 0;
    ctx.fail_high_record = nullptr;
    ctx.multipv_index = 1;
    ctx.unstable = 0;
    ctx.failed_low = 0;
    for (;;) {
        const int s = search_root(ctx, ctx.root_entry(), 2 * ctx.iteration, w.alpha, w.beta);
        if (stop_search_flag.load(std::memory_order_relaxed) || stopping(ctx)) return false;
        ctx.elapsed = ms_since(ctx.start_time);
        if (s > w.alpha && s < w.beta) {
            ctx.fail_high_record = nullptr;
            ctx.fail_high_count = 0;
            return true;
        }
        if (s >= w.beta) {
            // A full window cannot fail; a score at the window's end stands.
            if (w.beta >= MATE) return true;
            // Reports the window edge as a lower bound with the current move's line; list.current
            // is kept for the re-search, unlike after a fail low.
            report(ctx, ctx.iteration, w.beta, 1, list.moves[list.current].pv);
            widen_after_fail_high(w, s);
            continue;
        }
        // A fail low at -MATE cannot widen further, so the score stands.
        if (w.alpha <= -MATE) return true;
        report(ctx, ctx.iteration, w.alpha, 2, list.moves[0].pv);
        widen_after_fail_low(w, s);
        list.best_score = w.alpha;
        // A fail low drops the easy move and the fail-high record, and the list is searched again
        // from its first move.
        ctx.easy_move = 0;
        ctx.fail_high_record = nullptr;
        ctx.fail_high_count = 0;
        list.current = 0;
    }
}

// The aspiration window of the next iteration around the last score.
AspirationWindow next_window(const RootContext& ctx) {
    AspirationWindow w{-MATE, MATE, 0, 0};
    const int last = root_move_list.best_score;
    // The full window is used for multi-PV, before iteration 8, and at scores of 18000 or more on
    // either side.
    if (ctx.multipv != 1 || ctx.iteration < 8 || std::abs(last) >= 18000) return w;
    // Example: a last score of 100 gives a window of 78 to 122; a score of 400 gives delta 25, so
    // 375 to 425.
    const int delta = std::abs(last) < 368 ? 22 : std::abs(last) >> 4;
    return AspirationWindow{last - delta, last + delta, delta, delta};
}

}  // namespace

void widen_after_fail_high(AspirationWindow& w, int s) {
    // Steps grow by half each time: 22, 33, 49, 73 and on to 1234. A step of 1075 or more sends
    // beta to MATE_BOUND, and a beta already there goes to MATE.
    if (w.beta >= MATE_BOUND) {
        w.beta = MATE;
    } else if (w.dh >= 1075) {
        w.beta = MATE_BOUND;
    } else {
        w.beta = std::min(s + w.dh, MATE);
        w.dh += w.dh / 2;
    }
}

void widen_after_fail_low(AspirationWindow& w, int s) {
    // Mirrors the fail-high side, except that any alpha below -31999 goes straight to -MATE.
    if (w.alpha < -31999) {
        w.alpha = -MATE;
    } else if (w.dl < 1075) {
        w.alpha = std::max(s - w.dl, -MATE);
        w.dl += w.dl / 2;
    } else {
        w.alpha = -MATE_BOUND;
    }
}

bool iteration_ends_search(RootContext& ctx) {
    RootMoveList& list = root_move_list;
    // After the first iteration the best move becomes easy when out_of_book exceeds 3, a second
    // move exists, and that second move scores over 512 below the first.
    if (ctx.iteration == 1 && out_of_book > 3 && list.count >= 2 && list.moves[1].score + 512 < list.moves[0].score)
        ctx.easy_move = list.moves[0].move;
    if (ctx.iteration >= MAX_ITERATION) return true;
    if (ctx.limits.fixed == 1 || ctx.iteration < MIN_SEARCHED_ITERATIONS) return false;
    const bool ponder = pondering.load(std::memory_order_relaxed);
    // From iteration 11, an easy best move ends the search past quick_limit, or past half of it
    // once that move's nodes exceed 90% of all nodes.
    if (ctx.iteration >= 11 && ctx.best_move == ctx.easy_move && !ponder) {
        if (ctx.elapsed > ctx.quick_limit) return true;
        if (list.moves[0].total_nodes * 100 > ctx.stats.nodes * 90 && ctx.elapsed > ctx.quick_limit / 2) return true;
    }
    // Time never ends a ponder search.
    if (ponder) return false;
    // A target of 0 asks for the first iterations alone. The clock counts
    // whole milliseconds and reads 0 until its next tick, so the rule below
    // would let every such answer run on for up to a millisecond.
    if (ctx.base_limit <= 0) return true;
    const long long p = ctx.unstable || ctx.failed_low ? 85 : 65;
    // Example: a base limit of 10000 ms ends the search after 6500 ms, or after 8500 ms if the
    // iteration was unstable or failed low.
    return ctx.elapsed > static_cast<long long>(ctx.base_limit) * p / 100;
}

Move settle_best_move(RootContext& ctx) {
    wait_while_pondering(ctx);
    stop_search_flag.store(false, std::memory_order_relaxed);
    ctx.elapsed = ms_since(ctx.start_time);
    if (ctx.fail_high_record && ctx.fail_high_count > 1) {
        ctx.best_move = ctx.fail_high_record->move;
        ctx.ponder_move = ctx.fail_high_record->ponder_move;
    }
    return ctx.best_move;
}

Move iterative_deepening(RootContext& ctx, Position& root) {
    prepare_root(ctx, root);
    ctx.fail_high_record = nullptr;
    ctx.fail_high_count = 0;
    if (const Move m = book_move(root)) {
        ctx.best_move = m;
        wait_while_pondering(ctx);
        // The book answer also waits out pondering and clears the stop flag; ponder_move stays 0
        // from prepare_root.
        stop_search_flag.store(false, std::memory_order_relaxed);
        return m;
    }
    // Just out of book, with room under the hard limit, the base and extended limits grow by half;
    // for example, 2000 ms becomes 3000 ms.
    if (out_of_book < 2 && ctx.limits.fixed != 1 && 2LL * ctx.extended_limit < ctx.hard_limit) {
        ctx.base_limit += ctx.base_limit / 2;
        ctx.extended_limit += ctx.extended_limit / 2;
    }
    tt_new_search();
    ctx.iteration = 1;
    ctx.poll_mask = first_poll_mask(ctx);
    RootMoveList& list = root_move_list;
    if (list.count == 0) {
        ctx.best_move = 0;
        return settle_best_move(ctx);
    }
    draw_value[0] = draw_value[1] = 0;
    wake_helpers();
    list.best_index = 0;
    ctx.best_move = list.moves[0].move;
    if (list.count == 1) ctx.easy_move = ctx.best_move;
    score_root_moves_statically(ctx);

    AspirationWindow window{-MATE, MATE, 0, 0};
    for (;;) {
        if (!run_iteration(ctx, window)) break;
        if (ctx.limits.depth > 0 && ctx.iteration >= ctx.limits.depth) break;
        sort_root_moves(list);
        root_move_to_front(list, ctx.best_move);
        list.best_index = 0;
        if (iteration_ends_search(ctx)) break;
        ++ctx.iteration;
        // After a second of search, UCI front ends hear each new depth as it starts.
        if (ctx.uci_mode && ctx.elapsed > 1000) {
            std::printf("info depth %d\n", ctx.iteration);
            std::fflush(stdout);
        }
        ctx.previous_score = list.best_score;
        ctx.previous_best = ctx.best_move;
        window = next_window(ctx);
    }
    return settle_best_move(ctx);
}

}  // namespace pelmoth
