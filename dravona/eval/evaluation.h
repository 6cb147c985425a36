// The entry points of the static evaluation: the cached evaluation, the full
// computation, the regular sum of terms, the game phase and the score
// conversions.
#pragma once

#include "board/position.h"

namespace dravona {

// Scores are in 1/256 pawn.
using ev_score = i32;
constexpr ev_score EV_INFINITY = 32161;   // -EV_INFINITY stands for no score
constexpr ev_score EV_MATE = 32100;
constexpr ev_score EV_STATIC_MAX = 31700;   // above it scores are mates

// Static evaluation for the side to move, through the evaluation cache.
ev_score evaluation(position_record* pos, ev_score alpha, ev_score beta);
// The same without the cache; flags bit 0 asks for the tablebase pouncing mode.
ev_score evaluation_calc(position_record* pos, ev_score alpha, ev_score beta, i32 flags);
// The regular terms only, from colour c's view.
ev_score eval_regular(position_record* pos, u32 c, ev_score alpha, ev_score beta);

// Phase 0 (bare endgame) .. 64 (full opening material).
i32 getphase(const position_record* pos);
// Blend of an opening and an endgame score by phase.
inline i32 weighted_score(i32 opening, i32 endgame, i32 phase) {
    return (opening * phase + endgame * (64 - phase)) / 64;
}

inline i32 ev2ce(ev_score x) { return static_cast<i32>(x * 100.0 * (1.0 / 256)); }
inline ev_score ce2ev(i32 x) { return static_cast<ev_score>(static_cast<i64>(x) * 256 / 100); }

}  // namespace dravona
