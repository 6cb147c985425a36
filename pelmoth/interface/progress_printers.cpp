/*
 * Formats search progress. print_info_uci writes UCI "info" lines, and the console and epdtest
 * printers share one table row that differs only in its indent. Each printer gathers the thread
 * counters and reads the root context's elapsed time. The UCI printer stamps last_info_time, which
 * throttles the lines it sends without a principal variation.
 */
#include "interface/progress_printers.h"

#include <climits>
#include <cstdio>

#include "interface/console_text.h"
#include "interface/epd_runner.h"
#include "interface/game.h"
#include "board/move_text.h"
#include "search/root_moves.h"
#include "base/score_text.h"
#include "interface/engine_control.h"
#include "search/search_signals.h"
#include "search/tt.h"

namespace pelmoth {

int nodes_per_second(u64 nodes, int elapsed_ms) {
    if (elapsed_ms <= 0) return 0;
    // Example: 5,000,000 nodes in 2000 ms give 2,500,000; a result above INT_MAX is clamped to it.
    const u64 nps = nodes * 1000 / static_cast<u64>(elapsed_ms);
    return nps > static_cast<u64>(INT_MAX) ? INT_MAX : static_cast<int>(nps);
}

void print_info_uci(int depth, int score, int bound, const Move* pv) {
    RootContext& ctx = root_context;
    const SearchStats stats = gather_thread_stats(ctx);
    const int nps = nodes_per_second(stats.nodes, ctx.elapsed);
    if (!pv) {
        // Without a line this is a periodic update, printed only when more than 1000 ms have
        // passed since the last info line.
        if (ctx.elapsed - ctx.last_info_time <= 1000) return;
        std::printf("info nodes %lld nps %d hashfull %d tbhits %lld\n", static_cast<long long>(stats.nodes), nps,
                    tt_hashfull(), static_cast<long long>(stats.tb_hits));
        ctx.last_info_time = ctx.elapsed;
        return;
    }
    char scoreText[SCORE_TEXT_SIZE + 16];
    char plain[SCORE_TEXT_SIZE];
    std::snprintf(scoreText, sizeof scoreText, "%s%s", format_score_uci(score, plain),
                  bound == 1 ? " lowerbound" : bound == 2 ? " upperbound" : "");
    char line[UCI_PV_MOVES * MOVE_TEXT_SIZE + 1];
    size_t used = 0;
    line[0] = 0;
    // Moves are separated by spaces, and at most UCI_PV_MOVES of them are printed.
    for (int i = 0; pv[i] && i < UCI_PV_MOVES; ++i) {
        char text[MOVE_TEXT_SIZE];
        used += static_cast<size_t>(std::snprintf(line + used, sizeof line - used, "%s ", format_move(pv[i], text)));
    }
    std::printf("info multipv %d depth %d seldepth %d nodes %lld time %d nps %d hashfull %d tbhits %lld score %s pv %s\n",
                ctx.multipv_index, depth, stats.max_ply + 1, static_cast<long long>(stats.nodes), ctx.elapsed, nps,
                depth <= 10 ? tt_hashfull() : 0, static_cast<long long>(stats.tb_hits), scoreText, line);
    ctx.last_info_time = ctx.elapsed;
}

namespace {

void print_console_line(const char* indent, int depth, int score, int bound, const Move* pv) {
    RootContext& ctx = root_context;
    const SearchStats stats = gather_thread_stats(ctx);
    Position pos;
    PositionState st;
    // Formatting works on a copy of the game root with its own state, leaving game.root as it is.
    position_copy(pos, game.root, &st);
    char time[TIME_TEXT_SIZE], scoreText[SCORE_TEXT_SIZE], line[PV_TEXT_SIZE];
    std::printf("%s%2d/%2d%c %5s %9lld %7d %6s %s\n", indent, depth, stats.max_ply + 1,
                bound == 1 ? '+' : bound == 2 ? '-' : ' ', format_time(ctx.elapsed, time),
                static_cast<long long>(stats.nodes), nodes_per_second(stats.nodes, ctx.elapsed),
                format_score_console(score, scoreText), format_pv(pv, pos, line));
}

}  // namespace

void print_progress_console(int depth, int score, int bound, const Move* pv) {
    // Periodic updates without a line print nothing on the console.
    if (pv) print_console_line("", depth, score, bound, pv);
}

void print_progress_epd(int depth, int score, int bound, const Move* pv) {
    if (!pv) return;
    print_console_line("  ", depth, score, bound, pv);
    // The search stops only when epd_iteration accepts this iteration's first move; then both the
    // global flag and every thread's own flag are raised.
    if (!epd_iteration(depth, bound, pv[0], root_context.elapsed)) return;
    stop_search_flag = true;
    for (ThreadRecord& r : thread_records) r.stop = true;
}

}  // namespace pelmoth
