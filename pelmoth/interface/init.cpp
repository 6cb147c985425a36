/*
 * Builds every start-up table in one fixed sequence. The two steps that can fail print a message,
 * and start-up goes on without them.
 */
#include "interface/init.h"

#include <cstdio>

#include "eval/bitbase.h"
#include "board/bitboard.h"
#include "eval/evaluate.h"
#include "board/history.h"
#include "eval/material.h"
#include "board/movegen.h"
#include "board/position.h"
#include "search/search_tables.h"
#include "search/tt.h"
#include "board/tables.h"

namespace pelmoth {

void init_engine_tables() {
    init_char_to_piece();
    init_bitboards();
    init_zobrist();
    init_psq_tables();
    init_piece_values();
    init_capture_order();
    init_history(history, 128);
    // Without them every king-and-pawn ending would score as a draw.
    if (!init_bitbases()) std::printf("The endgame bitbases could not be unpacked: KPK and KQKP are judged without them\n");
    init_endgame_registry();
    if (!evaluator_alloc_caches(evaluators[0])) std::printf("Not enough memory for the evaluation tables\n");
    install_setup_evaluation();
    init_qsearch_margins();
    // Runs last, after the hashing and search tables before it are in place.
    set_key_prefetch(tt_prefetch);
}

}  // namespace pelmoth
