#include "eval/material.h"

#include "eval/eval_tables.h"
#include "eval/derived_tables.h"
#include "eval/endgame.h"
#include "eval/eval_counters.h"
#include "eval/param_limit.h"
#include "eval/params.h"
#include "base/counters.h"

#include <algorithm>
#include <cstdlib>

namespace dravona {

void material_values_init() {
    mat_value[0] = 0;
    mat_value[1] = PAWN_VALUE;
    mat_value[2] = KNIGHT_VALUE;
    mat_value[3] = BISHOP_VALUE;
    mat_value[4] = ROOK_VALUE;
    mat_value[5] = QUEEN_VALUE;
    mat_value[6] = 32100;
    mat_value[7] = 0;
}

namespace {
// Piece total of side s against side o, with pawn-count, pair and synergy terms;
// t is the number of pawns on the board less eight.
i32 piece_total(const u32* s, const u32* o, i32 t) {
    const i32 N = static_cast<i32>(s[KNIGHT]), B = static_cast<i32>(s[BISHOP]);
    const i32 R = static_cast<i32>(s[ROOK]), Q = static_cast<i32>(s[QUEEN]);
    i32 m = N * (mat_value[KNIGHT] + t * EV_NP_syn);
    if (N >= 2) m += synergy[KNIGHT][KNIGHT];
    if (R > 0) m += N * N_R_syn;
    if (Q > 0) m += N * N_Q_syn;
    if (o[ROOK] > 0) m += N * N_opp_R;
    m += B * (mat_value[BISHOP] + t * EV_BP_syn);
    if (B >= 2) {
        m += t * EV_BBP_syn + synergy[BISHOP][BISHOP];
        if (o[KNIGHT] == 0 && o[BISHOP] == 0) m += B_pair_extrabonus;
    }
    if (R > 0) m += B * B_R_syn;
    if (Q > 0) m += B * B_Q_syn;
    if (o[ROOK] > 0) m += B * B_opp_R;
    m += R * (mat_value[ROOK] + t * EV_RP_syn);
    if (R >= 2) m += synergy[ROOK][ROOK];
    if (Q > 0) m += R * R_Q_syn;
    m += Q * mat_value[QUEEN];
    if (Q >= 2) m += synergy[QUEEN][QUEEN];
    return m;
}
}  // namespace

i32 calculate_material_eval(const position_record* pos) {
    const bool white_could = side_couldwin(pos, 0), black_could = side_couldwin(pos, 1);
    if (!white_could && !black_could) return 0;
    const u32* w = pos->pieces[0].count;
    const u32* b = pos->pieces[1].count;
    const i32 t = static_cast<i32>(w[PAWN] + b[PAWN]) - 8;
    const i32 mw = piece_total(w, b, t), mb = piece_total(b, w, t);
    // The same piece advantage counts less when the side ahead has few pawns
    // and more once the side behind has traded pieces.
    const i64 full = static_cast<i64>(QUEEN_VALUE) + 2 * (static_cast<i64>(ROOK_VALUE) + KNIGHT_VALUE + BISHOP_VALUE);
    const bool white_ahead = mw > mb;
    const u32 ahead_pawns = std::min<u32>(white_ahead ? w[PAWN] : b[PAWN], 8);
    const i64 behind = white_ahead ? mb : mw;
    const i64 d = std::llabs(static_cast<i64>(mw) - mb);
    const i64 x = scaled(d, pawn_trade_factor[ahead_pawns], 1000);
    // A parameter set whose full piece set is worth nothing has no trade factor.
    const i64 f = full > 0 ? 1000 + (full - behind) * EV_TRADE_FACTOR / full : 1000;
    // Parameters that make the full set worth little against the side behind
    // make this factor large; the product is held within the limit.
    const i64 piece_part = scaled(x, f, 1000);
    i64 v = (static_cast<i64>(w[PAWN]) - b[PAWN]) * mat_value[PAWN] + (white_ahead ? piece_part : -piece_part);
    if (v > 0 && !white_could) v /= 64;
    if (v < 0 && !black_could) v /= 64;
    return static_cast<i32>(v);
}

i32 material_eval(position_record* pos, u32 c) {
    i32 v;
    counter_inc(pos->thread_id, CNT_MAT_PROBES);
    if (!mat_tab_probe(pos->material_sig, &v)) {
        counter_inc(pos->thread_id, CNT_MAT_MISSES);
        v = calculate_material_eval(pos);
        mat_tab_put(pos->material_sig, v);
    }
    return c ? -v : v;
}

i32 material_raw(const position_record* pos, u32 c) {
    const u32* own = pos->pieces[c].count;
    const u32* other = pos->pieces[c ^ 1].count;
    auto diff = [&](u32 kind) { return static_cast<i32>(own[kind]) - static_cast<i32>(other[kind]); };
    return diff(PAWN) * PAWN_VALUE + diff(KNIGHT) * KNIGHT_VALUE + diff(BISHOP) * BISHOP_VALUE +
           diff(ROOK) * ROOK_VALUE + diff(QUEEN) * QUEEN_VALUE;
}

}  // namespace dravona
