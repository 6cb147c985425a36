// What the node searches share: score constants and the mate-step rule, the
// stop test, the cached static evaluation and the game record they consult.
#pragma once

#include "board/position.h"
#include "search/score_sheet.h"
#include "search/variation.h"

namespace dravona {

constexpr i32 SCORE_INF = 32161;
constexpr i32 SCORE_MATE = 32100;
constexpr i32 SCORE_STOPPED = -32151;
constexpr i32 MATE_BAND = 31701;
constexpr i32 PLY_LIMIT = 63;

// The game record the running search reads its repetitions from.
extern score_sheet* Search_sheet;

// A mate-band score moves one step toward 0 per ply it is passed up.
i32 adjust_out(i32 s);
// A window bound moved into the next ply's mate frame.
i32 mate_frame(i32 x);

// Counts the node on the node clock and decides whether the search must stop
// (time, a stop request, the node limit); sets or clears *stop.
bool node_stop_test(position_record* pos, i32* stop);

// The static evaluation through the evaluation cache (none in the tablebase
// pouncing state); alpha and beta are the window given to the full evaluation.
i32 static_eval(position_record* pos, i32 alpha, i32 beta);

// The score of a position without legal moves: mated or stalemate.
i32 eval_dead(position_record* pos);

// Knights, bishops, rooks and queens of both sides.
u32 pieces_on_board(const position_record* pos);

// Two variations of the thread's pool for one node: the best line and the
// line of the child being searched; released when the node ends.
struct node_lines {
    i32 thread = 0;
    variation* best = nullptr;
    variation* child = nullptr;
    void take(const position_record* pos);
    void release();
    void swap();
};

void line_end(variation* line, u32 code);

}  // namespace dravona
