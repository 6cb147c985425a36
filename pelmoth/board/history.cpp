/*
 * Holds the move-ordering history and fills it. init_history seeds each piece-and-square score
 * from the piece-square table around a midpoint of 2048 and each move's gain from the table
 * difference between target and origin, blended at the given phase and signed for the mover.
 * history_reward and history_penalize pull one score toward 65280 or 0 by k/256 of the remaining
 * distance, e.g. 2048 rewarded with k 32 gains 7904.
 */
#include "board/history.h"

#include "board/tables.h"

namespace pelmoth {

HistoryTable history;

namespace {

// The blend of a packed pair at phase f, divided by 128 towards zero.
int blended(PackedScore x, int f) { return (score_mg(x) * f + score_eg(x) * (128 - f)) / 128; }

}  // namespace

void init_history(HistoryTable& table, int phase) {
    for (i32& g : table.gain) g = 0;
    for (u32 p = 2; p < 14; ++p) {
        const int sign = piece_colour(p) == WHITE ? 1 : -1;
        for (int s = 0; s < 64; ++s) table.score[p][s] = static_cast<u16>(2048 + sign * 4 * blended(psq_table[p][s], phase));
        for (int t = 0; t < 64; ++t)
            for (int o = 0; o < 64; ++o) {
                // The packed words are subtracted directly so both halves differ at once; negative
                // gains are stored as 0.
                const PackedScore d = static_cast<PackedScore>(static_cast<u32>(psq_table[p][t]) - static_cast<u32>(psq_table[p][o]));
                const int g = sign * blended(d, phase);
                table.gain[p * 4096 + t * 64 + o] = g > 0 ? g : 0;
            }
    }
}

void history_reward(HistoryTable& table, Move m, int k) {
    u16& w = table.score[move_piece(m)][move_to(m)];
    const u16 e = load_shared(w);
    store_shared(w, static_cast<u16>(e + (((65280 - static_cast<i32>(e)) * k) >> 8)));
}

void history_penalize(HistoryTable& table, Move m, int k) {
    u16& w = table.score[move_piece(m)][move_to(m)];
    const u16 e = load_shared(w);
    store_shared(w, static_cast<u16>(e - ((static_cast<i32>(e) * k) >> 8)));
}

}  // namespace pelmoth
