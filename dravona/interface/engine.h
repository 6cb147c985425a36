// The engine thread that decides and sends one move, and the operations the
// command handlers use to stop it or to turn pondering into thinking.
#pragma once

#include <atomic>

#include "board/position.h"
#include "base/sysport.h"
#include "search/engine_state.h"
#include "search/score_sheet.h"
#include "search/time_control.h"
#include "search/variation.h"

namespace dravona {

// Decides the move of the side to move on a copy of the position and record;
// returns the number of legal moves. mode 0 thinks, 1 ponders.
i32 think(position_record* pos, score_sheet* sheet, search_param* limits, variation* line, id_result* result,
          i32 mode, i32 negate_score);

// In wait mode the call returns once the move is decided, or as soon as
// input_ended (when given) says the input has ended: then nobody waits for
// the move any more, and the command loop quits. engine_side is the command
// loop's: a decision that ends with the engine still to move (no legal move,
// a resignation) sets it to 0 when its thread is joined, so that one "go"
// gets one answer.
mythread_t engine_thrd(position_record* pos, score_sheet* sheet, search_param* limits, int* engine_side,
                       bool (*input_ended)() = nullptr);
int engine_is_off();
// The next decision searches nothing (the game is not the GUI's): it answers
// as in a position without a legal move, sending the note line (its newline
// included) first, and waits for "stop" or "ponderhit" as such an answer does.
void engine_refuse_search(const char* note);
// Keeps the engine thread from writing the game (its move, a take-back, the
// result) while a command reads it.
void game_lock();
void game_unlock();
int is_pondering();
// Lets a decision that has chosen its move finish (unless its UCI bestmove
// is withheld, which only a command can release) and joins the thread of a
// decision that has ended: then the engine is idle or still searching.
void settle_engine(bool bestmove_withheld);
void stop_engine();
// Ends the thinking: the move found so far is played and sent, and no ponder
// search follows it (the join would wait for a search only a command ends).
void enough_thinking();
void stop_pondering();
int ponder_hit_switch();
void ponder_miss_switch();
void reset_alarms();
void stop_ponder_key_init();
void block_bestmove_key_init();
void think_exit_sem_init();
void stop_ponder_key_lock();
void stop_ponder_key_unlock();
void block_bestmove_key_lock();
void block_bestmove_key_unlock();

const char* announce_msg(position_record* pos);
void execute_announcement(score_sheet* sheet, const char* text);
void xb_claimdraw_3rep(const char* move_text);

}  // namespace dravona
