#include "eval/evaluation.h"

#include <algorithm>

#include "board/attacks.h"
#include "eval/endgame.h"
#include "eval/eval_counters.h"
#include "eval/eval_tables.h"
#include "eval/material.h"
#include "eval/params.h"
#include "eval/passers.h"
#include "eval/pawn_structure.h"
#include "eval/pieces.h"
#include "eval/tb_hooks.h"
#include "base/counters.h"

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

namespace {
// Drawn positions the tablebases know: a fixed offset from the key's low byte
// keeps the search from settling on one of them at once.
bool pouncing_score(position_record* pos, u32 side, i32* score) {
    if (!TB_hit_and_draw(pos)) return false;
    const i32 q = material_eval(pos, side) / 32;
    const i32 offset = static_cast<i32>(pos->key & 0xFF) - 127;
    if (q == 0)
        *score = pouncing_eval(pos, side);
    else if (q > 0)
        *score = offset + q + pouncing_eval(pos, side);
    else
        *score = offset + q - pouncing_eval(pos, side ^ 1);
    return true;
}

bool few_men_score(position_record* pos, u32 side, i32* score) {
    if (kpk_initialized && po_is_kpk(pos, score)) return true;
    if (isQvsP(pos)) {
        *score = eval_QvsP(pos, side);
        return true;
    }
    return eval4pc(pos, score) != 0;
}

bool bare_king_score(position_record* pos, u32 side, i32* score) {
    const u32 other = side ^ 1;
    if (bareking(pos, side)) {
        if (my_bareking_dead(pos, side, score)) return true;
        *score = isBrP(pos) ? -eval_BrP(pos, other) : -eval_killbareking(pos, other);
        return true;
    }
    if (bareking(pos, other)) {
        *score = isBrP(pos) ? eval_BrP(pos, side) : eval_killbareking(pos, side);
        return true;
    }
    return false;
}

// A side that cannot win keeps only a small share of a score in its favour.
i32 cannot_win_scaling(const position_record* pos, u32 c, i32 s) {
    if (s > 0 && !side_couldwin(pos, c)) s /= 32;
    if (s < 0 && !side_couldwin(pos, c ^ 1)) s /= 32;
    return s;
}
i32 eval_regular_wsum(position_record* pos, const pawntab_entry& e) {
    const i32 ph = getphase(pos);
    return material_eval(pos, 0) + weighted_score(pe_score_o(e), pe_score_e(e), ph) + pawn_passed_wscore_stat(pos) +
           king_location_wscore(pos) + piece_wscore(pos, e) + badbishop_wscore(pos) + pressure_wscore(pos) +
           pin_wscore(pos) + bishoptrapped_wscore(pos, ph);
}
}  // namespace

ev_score eval_regular(position_record* pos, u32 c, ev_score, ev_score) {
    const pawntab_entry& e = *position_pawn_entry(pos);
    update_threat_bb(pos);
    const i32 w = adjust_exceptions_w(pos, eval_regular_wsum(pos, e));
    return cannot_win_scaling(pos, c, (c ? -w : w) + EV_side_bonus);
}

namespace {
ev_score evaluation_unclamped(position_record* pos, ev_score alpha, ev_score beta, i32 flags) {
    const u32 side = side_to_move(*pos);
    if (!side_couldwin(pos, 0) && !side_couldwin(pos, 1)) return 0;
    i32 s;
    if ((flags & 1) && pouncing_score(pos, side, &s)) return s;
    if (pos->pieces[0].men + pos->pieces[1].men < 5 && few_men_score(pos, side, &s)) return s;
    if (bare_king_score(pos, side, &s)) return s;
    if (is_pawn_endgame(pos)) return eval_pawn_endgame(pos, side, *position_pawn_entry(pos));
    return eval_regular(pos, side, alpha, beta);
}
}  // namespace

ev_score evaluation_calc(position_record* pos, ev_score alpha, ev_score beta, i32 flags) {
    counter_inc(pos->thread_id, CNT_EVALS);
    counter_inc(pos->thread_id, pos->threat_valid ? CNT_EVAL_BB_CACHED : CNT_EVAL_BB_MISSED);
    // Extreme parameters can give scores in or beyond the mate band, which
    // the search would take for mates (and the caches keep 16 bits of a
    // score): they are held below it. A bare king that is mated keeps its
    // mate score.
    const ev_score s = evaluation_unclamped(pos, alpha, beta, flags);
    return s == -EV_MATE ? s : std::clamp(s, -EV_STATIC_MAX, EV_STATIC_MAX);
}

ev_score evaluation(position_record* pos, ev_score alpha, ev_score beta) {
    if (tb_pouncing_active()) return evaluation_calc(pos, alpha, beta, 1);
    counter_inc(pos->thread_id, CNT_EV_PROBES);
    ev_score s;
    if (ev_tab_probe(pos->key, &s)) return s;
    s = evaluation_calc(pos, alpha, beta, 0);
    counter_inc(pos->thread_id, CNT_EV_MISSES);
    ev_tab_store(pos->key, s);
    return s;
}

}  // namespace dravona
