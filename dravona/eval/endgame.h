// Endgame knowledge the driver and the search consult: material predicates,
// the KPK bitbase and the special evaluators of few-men endings. Results are
// from the view of the colour argument unless said otherwise.
#pragma once

#include "board/position.h"

namespace dravona {

extern int kpk_initialized;

// Builds the KPK bitbase once at start-up; does nothing when it cannot allocate.
void kpk_build_bbt();
// Whether the pawn side wins: colour of the pawn, its king, the pawn, the lone
// king, the side to move.
bool kpk_isawin(u32 c, u32 wk, u32 p, u32 bk, u32 stm);
// King and pawn against king: 1 with the score (side to move's view) in *score.
int po_is_kpk(position_record* pos, i32* score);

bool isQvsP(const position_record* pos);
i32 eval_QvsP(position_record* pos, u32 stm);
// Two men a side (a lone piece each): 1 with the side to move's score.
int eval4pc(position_record* pos, i32* score);
i32 kqkr_eval(position_record* pos, u32 q);

bool bareking(const position_record* pos, u32 c);
bool my_bareking_dead(position_record* pos, u32 c, i32* score);
bool isBrP(const position_record* pos);
bool isgoodBP(u32 pawn_files, u32 bishop_sq, u32 c);
i32 eval_BrP(position_record* pos, u32 s);
i32 eval_killbareking(position_record* pos, u32 s);
i32 locaweighted(position_record* pos, u32 b, u32 k);
i32 eval_pawn_endgame(position_record* pos, u32 stm, const pawntab_entry& entry);
i32 pouncing_eval(const position_record* pos, u32 s);

bool side_couldwin(const position_record* pos, u32 c);
bool consider_kendgame(const position_record* pos, u32 c);
int is_pawn_endgame(const position_record* pos);
int is_dead_draw(const position_record* pos);

inline i32 k_closeness(u32 a, u32 b) {
    const i32 df = static_cast<i32>(sq_file(a)) - static_cast<i32>(sq_file(b));
    const i32 dr = static_cast<i32>(sq_rank(a)) - static_cast<i32>(sq_rank(b));
    return -((df < 0 ? -df : df) + (dr < 0 ? -dr : dr));
}

}  // namespace dravona
