/*
 * Adapts the engine to the EPD test runner. It hands run_epd_test three callbacks: one resets the
 * tables and history before each position, one runs a fixed-time search and waits for it to end,
 * and one starts a new game.
 */
#include "interface/epd_engine.h"

#include "base/clock.h"
#include "board/history.h"
#include "book/book.h"
#include "eval/evaluate.h"
#include "eval/material.h"
#include "interface/engine_control.h"
#include "interface/epd_runner.h"
#include "interface/game.h"
#include "interface/progress_printers.h"
#include "search/search_signals.h"
#include "search/tt.h"

namespace pelmoth {
namespace {

void prepare_epd_position(Position& root) {
    game.ply = 0;
    for (int i = 0; i < threads_in_use; ++i) evaluator_clear_caches(evaluators[i]);
    out_of_book = 9999;
    tt_clear();
    const MaterialEntry* material = probe_material(root, evaluators[0].materialTable);
    // History is seeded with the root's material phase, or with 128 when no material entry is
    // found.
    init_history(history, material ? material->phase : 128);
}

int search_epd_position(Position&, int ms) {
    SearchLimits L{};
    L.fixed = 1;
    L.movetime = ms;
    search_limits = L;
    engine.searchMoves = false;
    root_context.progress = print_progress_epd;
    const i32 start = now_ms();
    start_search(COMMAND_SEARCH);
    wait_search_done(-1);
    // Returns the milliseconds the search actually took, measured around the blocking wait.
    return ms_since(start);
}

}  // namespace

void command_epdtest(Tokenizer& t, void (*new_game)()) {
    const char* name = tokenizer_done(t) ? "" : next_token(t);
    if (!*name) return;
    // A missing or zero time becomes 10000 ms, and a third token starting with '!' sets the bang
    // flag.
    const i32 ms = tokenizer_done(t) ? 0 : word_number(next_token(t));
    const bool bang = !tokenizer_done(t) && next_token(t)[0] == '!';
    const EpdSearch engine_calls{prepare_epd_position, search_epd_position, [new_game](Position&) { new_game(); }};
    run_epd_test(name, ms == 0 ? 10000 : ms, bang, game.root, engine_calls);
}

}  // namespace pelmoth
