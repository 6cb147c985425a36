#include "eval/evaluation.h"

#include "eval/eval_tables.h"
#include "eval/material.h"
#include "eval/params.h"
#include "search/counters.h"

namespace dravona {

i32 getphase(const position_record* pos) {
    i32 p = 0;
    for (const side_pieces& s : pos->pieces)
        p += static_cast<i32>(s.count[PAWN] + 3 * (s.count[KNIGHT] + s.count[BISHOP]) + 5 * s.count[ROOK] +
                              15 * s.count[QUEEN]);
    if (p < 7) p = 7;
    if (p > 71) p = 71;
    return p - 7;
}

ev_score eval_regular(position_record* pos, u32 c, ev_score, ev_score) {
    const i32 w = material_eval(pos, 0);
    return (c ? -w : w) + EV_side_bonus;
}

ev_score evaluation_calc(position_record* pos, ev_score alpha, ev_score beta, i32) {
    counter_inc(pos->thread_id, CNT_EVALS);
    return eval_regular(pos, side_to_move(*pos), alpha, beta);
}

ev_score evaluation(position_record* pos, ev_score alpha, ev_score beta) {
    ev_score s;
    if (ev_tab_probe(pos->key, &s)) return s;
    s = evaluation_calc(pos, alpha, beta, 0);
    ev_tab_store(pos->key, s);
    return s;
}

}  // namespace dravona
