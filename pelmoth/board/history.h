// Move-ordering history: quiet-move scores by piece and target square, and the
// expected positional gain of a move by piece, origin and target.
#pragma once

#include "base/shared_words.h"
#include "base/types.h"

namespace pelmoth {

struct HistoryTable {
    u16 score[16][64];
    i32 gain[65536];
};

extern HistoryTable history;

void init_history(HistoryTable& table, int phase);
void history_reward(HistoryTable& table, Move m, int k);
void history_penalize(HistoryTable& table, Move m, int k);

inline u32 history_score(const HistoryTable& table, Move m) { return load_shared(table.score[move_piece(m)][move_to(m)]); }

}  // namespace pelmoth
