// The node searches: the zero-window and quiescence searches below the
// principal variation, the PV search and the root search, with the tables they
// share (killers, gains, margins) and the small rules they are built from.
#pragma once

#include "movegen.h"
#include "position.h"
#include "tt.h"

namespace tavrel {

// Fixed search settings.
constexpr int NULL_MOVE_ENABLED = 1;    // static pruning, null move and multi-cut on
constexpr int NULL_MOVE_MARGIN = 10;    // the pruning block also runs this close below beta
constexpr int MULTI_CUT_DEPTH = 101;
constexpr int MULTI_CUT_REDUCTION = 8;
constexpr int MULTI_CUT_CUTS = 3;
constexpr int MULTI_CUT_TRIES = 14;
constexpr int QUIESCE_CHECKS = 1;       // the first quiescence level also tries checking moves
constexpr int QUIESCE_PRUNING = 1;      // delta pruning and pruning of losing evasions
constexpr int DELTA_MARGIN = 90;
constexpr int SINGULAR_DEPTH = 10;
constexpr int SINGULAR_MARGIN = 20;

// Plies that have killer slots; deeper nodes use and keep none.
constexpr int KILLER_PLIES = 128;
// A principal variation: at most 63 moves and a terminating 0.
constexpr int PV_LENGTH = 64;
// Room for the text of a principal variation: up to 64 moves of 5 characters and a blank.
constexpr int PV_TEXT_SIZE = PV_LENGTH * 6 + 1;
// Extensions can hold the depth steady along a line of checks, so the distance
// from the root is bounded: a node this far from the root returns its static
// evaluation without searching.
constexpr int MAX_PLY = 200;
// A child's static_eval before its search evaluated it: its gain is not measured.
constexpr int NO_EVAL = -2147483647 - 1;

// A legal root move and its score from the first iteration.
struct root_move {
    move m;
    int score;
};

// Program-wide tables of the searches.
extern move killers[KILLER_PLIES][2];
extern move check_killers[KILLER_PLIES][2];
extern int quiet_gain[2][8][64][64];   // side, moving kind, from, to
extern int move_number_margin[256];
extern int threat_margin[20];
extern const int exchange_unit[8];
// Delta-pruning piece values by phase (0 to 24) and captured kind.
extern const int (&delta_piece_value)[25][8];
// The root list: rebuilt at the first iteration of every search, reordered after each.
extern root_move root_list[MAX_MOVES];
extern int root_count;

// ---- building the tables (the think driver does this before every search) ----

// futility_margins[k] = trunc(50 × 1.2^k), k = 0..11.
void build_futility_margins(int margins[12]);
// -trunc((sqrt(k) - 3) × futility).
int move_number_margin_for(int k, int futility);
void build_move_number_margins(int futility);
// trunc(k^0.25 × multiplier + 0.5).
int threat_margin_for(int k, int multiplier);
void build_threat_margins(int multiplier);
void clear_killers();
// Zeroes both history tables and sets every gain to 20.
void reset_history_and_gains();

// ---- the rules, as small pure functions ----

// The hash entry's bound allows a cut against beta: a lower bound at or above
// it, an upper bound below it (exact entries both).
constexpr bool tt_bound_cuts(int bound, int score, int beta) {
    return ((bound & BOUND_LOWER) && score >= beta) || ((bound & BOUND_UPPER) && score < beta);
}
// Null-move reduction R (in plies): 3 + (depth - 8) / 8, one more when the
// working evaluation beats beta by more than 110.
constexpr int null_move_reduction(int depth, int e, int beta) { return 3 + (depth - 8) / 8 + (e > beta + 110 ? 1 : 0); }
// The depth the null move's child is searched at: R plies and the move itself less.
constexpr int null_move_child_depth(int depth, int e, int beta) {
    return depth - 2 * null_move_reduction(depth, e, beta) - 2;
}
// Depth of a late-move-reduced search: d - R - 2, with 2 and 3 taken to 0 (the
// quiescence search) since a two- or three-half-ply search there is not worth it.
constexpr int reduced_depth(int d, int reduction) {
    const int r = d - reduction - 2;
    return (r == 2 || r == 3) ? 0 : r;
}
// The score of a move whose child repeats an earlier position, for the side to
// move at a node at `ply`.
int repetition_score(int ply);
// 1 when `child` (made from `node`) repeats a position an even number of plies
// before it, walking at most 40 steps back through the parents and stopping at
// a position set up from text or reached by a null move.
int repeats_earlier_position(const position& node, const position& child);
// The squares of the opponent's half that no opponent pawn can ever reach or attack.
u64 passed_zone(const position& pos);
// What the side to move stands to lose to a capture now: 15 with an opponent
// pawn on its seventh rank, else the largest exchange loss of one of its pieces
// in exchange units (0 to 19).
int threat_estimate(const position& pos);
// The first static test: the working evaluation beats beta by more than the
// largest margin the second test could ask for.
bool static_cut_unconditional(int e, int beta);
// The second static test, at `depth` with the threat estimate `threat`.
bool static_cut_threat(int e, int beta, int depth, int threat);
// The extension x of a PV-node move (capped at 2). `exchange` is the see of a
// capture of kind 0 or 1 made while not in check, or -1 for other moves.
int pv_extension(bool in_check, int replies, bool first_move, bool gives_check, bool passed_pawn_push,
                 int exchange, bool singular);
// The first move of the root list when it stands out (the next scores more
// than 150 below it, or it is the only move), else 0.
move easy_move_of(const root_move* list, int count);
// "cp N", or "mate N" when |score| > 31800, into `out` (SCORE_TEXT_SIZE bytes).
constexpr int SCORE_TEXT_SIZE = 24;
void score_text(int score, char* out);
// Writes the moves of a principal variation (up to a 0, at most PV_LENGTH) as
// coordinate text, each followed by a blank, into `out` (PV_TEXT_SIZE bytes).
void pv_to_text(const move* pv, char* out);
// Writes (and flushes) an "info depth ... pv ..." line on standard output.
void write_info_line(int depth, double elapsed, u64 nodes, int score, const char* pv_text);
// MultiPV as the searches use it: the setting held to 1..99.
int effective_multi_pv();

// ---- the searches ----

// Polling at the entry of every node search: 1 when the node must return 0 at once.
int poll_says_stop();

int search_zw(position& pos, int beta, int depth, int ply, move best[2], move excluded, int no_null);
int search_quiesce(position& pos, int alpha, int beta, int depth, int ply, move best[2]);
int search_pv(position& pos, int alpha, int beta, int depth, int ply, move pv[PV_LENGTH]);

int search_root(position& pos, int depth, int alpha, int beta, move pv[PV_LENGTH], const char* search_moves);

}  // namespace tavrel
