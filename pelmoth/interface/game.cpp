/*
 * Keeps the one game whose root position every search starts from. A start or FEN set-up empties
 * the record. Each played move stores its state in the next record slot and evaluates the new
 * position. The record is emptied again at a capture or pawn move, or when it fills.
 */
#include "interface/game.h"

#include "board/check_info.h"
#include "eval/evaluate.h"
#include "board/move_text.h"
#include "board/setup.h"

namespace pelmoth {

static_assert(GAME_RECORD_SIZE == KEY_HISTORY_SIZE, "a full record rewinds onto the same ring slot");

Game game;

void game_init() {
    position_init(game.root, &game.base);
    game_set_start();
}

void game_set_start() {
    game.ply = 0;
    set_start_position(game.root);
}

bool game_set_fen(const char* fen) {
    game.ply = 0;
    return set_position_from_fen(game.root, fen);
}

Move game_legal_move(const char* text) {
    const Move m = parse_move(text, game.root);
    return m && move_is_possible(game.root, m) && legal_here(game.root, m) ? m : 0;
}

void game_play(Move m) {
    Position& pos = game.root;
    do_move(pos, m, game.record[game.ply++]);
    if (!(pos.state->flags & (FLAG_DRAW | FLAG_DECIDED)))
        evaluate(evaluators[0], pos, -32767, 32767);
    else
        update_check_info(pos);
    // Rewinding at a rule50 reset is possible because no earlier position can repeat after an
    // irreversible move.
    if (pos.state->rule50 == 0 || game.ply >= GAME_RECORD_SIZE) {
        position_rewind(pos);
        game.ply = 0;
    }
}

}  // namespace pelmoth
