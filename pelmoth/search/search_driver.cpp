/*
 * Sets up thread 0's root context from a clean state and runs a fixed-depth iterative deepening on
 * it. prepare_fixed_search has to come first. It clears the shared tables and counters, binds the
 * context to thread record 0 and evaluator 0, zeroes the stack and copies the position.
 * search_fixed_depth then fills the root move list and reads the best score and node count back
 * from that list and the summed thread counters.
 */
#include "search/search_driver.h"

#include <cstring>

#include "board/history.h"
#include "search/iterative_deepening.h"
#include "search/root_moves.h"
#include "search/tt.h"

namespace pelmoth {

void prepare_fixed_search(RootContext& ctx, const Position& pos, int plies) {
    tt_clear();
    init_history(history, 128);
    evaluator_clear_caches(evaluators[0]);
    clear_thread_stats();
    stop_search_flag.store(false);
    pondering.store(false);
    ctx.record = &thread_records[0];
    ctx.record->stop.store(false);
    ctx.index = 0;
    ctx.evaluator = &evaluators[0];
    ctx.limits = SearchLimits{};
    ctx.limits.fixed = 1;
    ctx.limits.depth = plies;
    ctx.hard_limit = ctx.base_limit = ctx.extended_limit = ctx.quick_limit = 0;
    ctx.multipv = 1;
    ctx.progress = nullptr;
    ctx.uci_mode = false;
    ctx.poll_mask = 2047;
    ctx.iteration = 1;
    ctx.unstable = ctx.failed_low = 0;
    draw_value[0] = draw_value[1] = 0;
    std::memset(ctx.stack, 0, sizeof ctx.stack);
    // The entry in front of the root holds the move that reached the position, so nodes near the
    // root can read their parent's move.
    ctx.stack[ROOT_STACK_INDEX - 1].move = pos.state->move;
    position_copy(ctx.position, pos, &ctx.root_state);
    ctx.position.searchPly = 0;
    // The root is evaluated here because the node searches read st.eval of the position they
    // enter.
    evaluate(*ctx.evaluator, ctx.position, -32767, 32767);
}

FixedSearchResult search_fixed_depth(RootContext& ctx, const Position& pos, int plies) {
    prepare_fixed_search(ctx, pos, plies);
    build_root_moves(root_move_list, ctx.position, nullptr);
    Position root;
    position_copy(root, ctx.position, &root.ownState);
    const Move best = iterative_deepening(ctx, root);
    const SearchStats stats = gather_thread_stats(ctx);
    return FixedSearchResult{best, ctx.ponder_move, root_move_list.best_score, stats.nodes};
}

}  // namespace pelmoth
