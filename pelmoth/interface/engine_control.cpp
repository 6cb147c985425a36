/*
 * Runs searches on one dedicated thread driven by two events: done is set whenever that thread is
 * at rest, and start wakes it to read search_command. start_search waits on done, writes the
 * command and sets start. stop_search raises the stop flags and waits on done, and callers that
 * wait on done set it again so the next caller still finds the thread at rest. think copies the
 * front-end settings and limits into root_context, allots time, runs iterative deepening and
 * prints the best move.
 */
#include "interface/engine_control.h"

#include <cstdio>
#include <cstdlib>

#include "book/book.h"
#include "interface/game.h"
#include "search/iterative_deepening.h"
#include "board/move_text.h"
#include "base/platform.h"
#include "search/root_moves.h"
#include "search/search_signals.h"
#include "interface/tablebase.h"
#include "search/time_allotment.h"
#include "search/thread_pool.h"
#include "search/tt.h"

namespace pelmoth {

EngineState engine;
RootContext root_context;
SearchLimits search_limits{};

namespace {

bool thread_started = false;

void clear_stop_flags() {
    stop_search_flag = false;
    for (ThreadRecord& r : thread_records) r.stop = false;
}

void search_thread_main() {
    std::srand(wall_clock_ms());
    for (;;) {
        // Stop flags are cleared before done is set, so the next search never sees the previous
        // stop.
        clear_stop_flags();
        engine.done.set();
        engine.start.wait();
        const i32 command = search_command;
        if (command == COMMAND_QUIT) return;
        // Any other command just returns the thread to rest.
        if (command == COMMAND_SEARCH || command == COMMAND_PONDER) think();
    }
}

void clear_statistics(RootContext& ctx) {
    ctx.stats = SearchStats{};
    clear_thread_stats();  // the evaluators' counters are cleared as the root is set up
    split_count = 0;
}

// A zero whole gives 0 instead of dividing by zero.
double percent(u64 part, u64 whole) { return whole ? 100.0 * static_cast<double>(part) / static_cast<double>(whole) : 0.0; }

void print_console_result(RootContext& ctx) {
    Position pos;
    PositionState st;
    // A copy of the root lets format_san work without touching the game's root position.
    position_copy(pos, game.root, &st);
    char san[MOVE_TEXT_SIZE];
    std::printf("bestmove %s\n", format_san(ctx.best_move, pos, san));
    u64 evals = 0, cacheHits = 0, pawnProbes = 0, pawnHits = 0, lazy = 0, endgame = 0;
    for (int i = 0; i < threads_in_use; ++i) {
        const Evaluator& ev = evaluators[i];
        evals += ev.evaluations, cacheHits += ev.cacheHits, pawnProbes += ev.pawnProbes;
        pawnHits += ev.pawnHits, lazy += ev.lazyExits, endgame += ev.endgameHits;
    }
    const SearchStats stats = gather_thread_stats(ctx);
    // The evaluations counted here exclude cache hits, and the lazy rate is taken over those same
    // evaluations.
    std::printf("\ntime: %d nodes: %lld evals: %lld\n", ctx.elapsed, static_cast<long long>(stats.nodes),
                static_cast<long long>(evals - cacheHits));
    std::printf("phash: %2.2f%% evalcache: %2.2f%% lazy: %2.2f%% eg_recog: %lld\n", percent(pawnHits, pawnProbes),
                percent(cacheHits, evals), percent(lazy, evals - cacheHits), static_cast<long long>(endgame));
    if (const u64 splits = split_count.load()) std::printf("splits: %lld\n", static_cast<long long>(splits));
}

void print_result(RootContext& ctx) {
    if (!ctx.uci_mode) {
        print_console_result(ctx);
        return;
    }
    char best[MOVE_TEXT_SIZE], ponder[MOVE_TEXT_SIZE];
    // The ponder move is printed only when the search gave one.
    if (ctx.ponder_move)
        std::printf("bestmove %s ponder %s\n", format_move(ctx.best_move, best), format_move(ctx.ponder_move, ponder));
    else
        std::printf("bestmove %s\n", format_move(ctx.best_move, best));
}

}  // namespace

void think() {
    RootContext& ctx = root_context;
    ctx.limits = search_limits;
    // The ponder byte was set by start_search; setting it again here could
    // undo a "ponderhit" that arrived in between.
    engine.idle = false;
    // uciMode and multiPV are read once here, so a change made during a search takes effect from
    // the next search.
    ctx.uci_mode = engine.uciMode;
    ctx.multipv = engine.multiPV;
    // After "go searchmoves" the root list is already built, so it is kept.
    if (!engine.searchMoves) build_root_moves(root_move_list, game.root, nullptr);
    const TimeAllotment a = allot_time(ctx.limits, game.root.sideToMove, option_ponder);
    ctx.hard_limit = a.hard;
    ctx.extended_limit = a.extended;
    ctx.base_limit = a.target;
    ctx.quick_limit = a.quick;
    clear_statistics(ctx);
    iterative_deepening(ctx, game.root);
    engine.idle = true;
    print_result(ctx);
}

void start_engine() {
    // Zero threads in use keeps set_threads from returning early, because it clamps its count to
    // at least 1.
    threads_in_use = 0;
    option_ponder = false;
    init_thread_pool(engine.idle);  // every helper sleeps: no thread is in use yet
    tb_settings.usage = tablebases_present() ? TB_USAGE_ROOT : TB_USAGE_DISABLE;
    set_threads(cpu_count());
    engine.evaluator = &evaluators[0];
    min_split_depth = 6;
    game_init();
    out_of_book = 0;
    tt_clear();
    // Caches are cleared only after set_threads has allocated them.
    for (int i = 0; i < threads_in_use; ++i) evaluator_clear_caches(evaluators[i]);
    engine.newGame = true;
    root_context.record = &thread_records[0];
    root_context.index = 0;
    root_context.evaluator = &evaluators[0];
    root_move_list_init(root_move_list);
    engine.uciMode = false;
    engine.multiPV = 1;
    engine.searchMoves = false;
    engine.idle = true;
    // The thread is started last, once every field it reads is set. It clears its flags and sets
    // done at once.
    engine.thread = std::thread(search_thread_main);
    thread_started = true;
}

void start_search(i32 command) {
    // A "ponderhit" only ends the pondering. The command word is the search
    // thread's order and is written only while that thread waits for one: a
    // "ponderhit" right behind "go ponder" may come before the thread has read
    // its order, and overwriting it then would lose the search.
    if (command == COMMAND_PONDERHIT) {
        pondering = false;
        return;
    }
    // A running search is stopped first. Waiting on done then takes the thread's rest signal, so
    // done stays clear until the new search ends.
    if (!engine.idle) stop_search();
    engine.done.wait();
    engine.idle = false;
    search_command = command;
    pondering = command == COMMAND_PONDER;
    engine.start.set();
}

void stop_search() {
    if (engine.idle) return;
    stop_search_flag = true;
    for (ThreadRecord& r : thread_records) r.stop = true;
    engine.done.wait();
    // Setting done again after waiting keeps the thread counted as at rest for start_search or
    // wait_search_done.
    engine.done.set();
}

void make_idle() {
    if (!thread_started) return;
    stop_search();
    wait_search_done(-1);
}

void wait_search_done(int ms) {
    if (!thread_started) return;
    if (ms < 0) {
        engine.done.wait();
        engine.done.set();
    } else if (engine.done.wait_for(ms)) {
        engine.done.set();
    }
}

void shutdown_threads() {
    if (!thread_started) return;
    stop_search();
    // The quit order uses the same handshake as a search: done is taken before the command is
    // written and the thread woken, and the thread then returns from its loop.
    engine.done.wait();
    engine.idle = false;
    pondering = false;
    search_command = COMMAND_QUIT;
    engine.start.set();
    engine.thread.join();
    thread_started = false;
    release_thread_pool();  // helpers are joined before the exit handler frees their tables
    engine.idle = true;
}

void set_threads(int n) {
    if (n < 1) n = 1;
    if (n > MAX_THREADS) n = MAX_THREADS;
    if (n == threads_in_use) return;
    int ready = 0;
    while (ready < n && evaluator_alloc_caches(evaluators[ready])) ++ready;
    if (ready < n) std::printf("Not enough memory for the evaluation tables of %d threads\n", n);
    n = ready > 0 ? ready : 1;
    for (int i = n; i < MAX_THREADS; ++i) evaluator_free_caches(evaluators[i]);
    threads_in_use = n;
}

}  // namespace pelmoth
