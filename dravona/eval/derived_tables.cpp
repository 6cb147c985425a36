/*
 * Fills the global lookup tables the evaluation reads, turning EV_ parameters into per-square,
 * per-count and per-byte values. post_loading_init runs material_values_init and then each builder
 * in turn; psq_table_init also calls knight_filltable, and mobility_init also refills
 * Byte_popcount. Most curves are computed in double and turned into integers by held_trunc.
 * center_tropic_init and h1a8_tropic_init read no parameters and are not part of that sequence.
 */
#include "eval/derived_tables.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "eval/material.h"
#include "eval/param_limit.h"
#include "eval/params.h"

namespace dravona {

i32 synergy[8][8];
i32 B_pair_extrabonus, B_opp_R, N_opp_R, N_R_syn, N_Q_syn, B_R_syn, B_Q_syn, R_Q_syn;
i32 pawn_trade_factor[9];
i32 N_location_key[8], B_location_key[8];
i32 N_mobility_score[9];
i32 B_mobility_score[14];
i32 R_mobility_score[15];
i32 Q_mobility_score_ownside_ope[28], Q_mobility_score_oppside_ope[28], Q_mobility_score_end[28];
u8 Byte_popcount[256];
i32 unsafety[64];
i32 Psq[8][64], Psq_end[8][64];
i32 Knight_PST[16][64];
i32 Passed_pst_o[64], Passed_pst_e[64], Candid_pst_o[64], Candid_pst_e[64], Helper_pst_o[64], Helper_pst_e[64];
u8 wingspan_center[256], weighted_center[256];
i32 K_centertropism[8][8];
i32 Distance_passer_score[11], Distance_weaker_score[11];
i32 center_tropic[64];
i32 h1a8_tropic[64];

void synergy_init() {
    // Only the pairs set below are nonzero; entries with indices swapped, such as
    // [BISHOP][KNIGHT], stay zero.
    std::memset(synergy, 0, sizeof synergy);
    synergy[KNIGHT][KNIGHT] = KNIGHT_PAIR_VALUE;
    synergy[BISHOP][BISHOP] = BISHOP_PAIR_VALUE;
    synergy[ROOK][ROOK] = ROOK_PAIR_VALUE;
    synergy[QUEEN][QUEEN] = QUEEN_PAIR_VALUE;
    synergy[KNIGHT][BISHOP] = EV_N_B_syn;
    synergy[KNIGHT][ROOK] = EV_N_R_syn;
    synergy[KNIGHT][QUEEN] = EV_N_Q_syn;
    synergy[BISHOP][ROOK] = EV_B_R_syn;
    synergy[BISHOP][QUEEN] = EV_B_Q_syn;
    synergy[ROOK][QUEEN] = EV_R_Q_syn;
    B_pair_extrabonus = EV_B_pair_extrabonus;
    B_opp_R = EV_B_opp_R;
    N_opp_R = EV_N_opp_R;
    N_R_syn = EV_N_R_syn;
    N_Q_syn = EV_N_Q_syn;
    B_R_syn = EV_B_R_syn;
    B_Q_syn = EV_B_Q_syn;
    R_Q_syn = EV_R_Q_syn;
    // Before held_trunc, n = 8 gives 1000.5 and, for positive curvature, n = 0 gives 1000.5 -
    // drop, with c shaping the rise between.
    const double drop = EV_PTRADE_MAXDROP, c = EV_PTRADE_CURVATURE / 1000.0;
    for (int n = 0; n <= 8; ++n) pawn_trade_factor[n] = held_trunc(std::pow(n / 8.0, c) * drop + 1000.5 - drop);
}

// The saturating curve drop * m^n / (m^n + K) - drop; exactly -drop at m = 0.
static void saturating_curve(i32* table, int count, i32 n_param, i32 k_param, i32 drop) {
    // K is the value of m^n at which the curve is halfway: when m^n = K the result is drop / 2 -
    // drop = -drop / 2.
    const double n = n_param / 1000.0, K = std::pow(k_param / 1000.0, n), D = drop;
    table[0] = held_trunc(-D);
    for (int m = 1; m < count; ++m) {
        const double mn = std::pow(static_cast<double>(m), n);
        table[m] = held_trunc(D * mn / (mn + K) - D);
    }
}

static void queen_curve(i32* table, i32 drop, i32 curvature) {
    const double D = drop, c = curvature / 1000.0;
    // m = 27 gives 150 and, for positive curvature, m = 0 gives 150 - drop.
    for (int m = 0; m < 28; ++m) table[m] = held_trunc(std::pow(m / 27.0, c) * D + 150 - D);
}

void byte_popcount_init() {
    for (int b = 0; b < 256; ++b) Byte_popcount[b] = static_cast<u8>(std::popcount(static_cast<unsigned>(b)));
}

void mobility_init() {
    // Only the first three knight keys and two bishop keys come from parameters; the rest are
    // zero.
    const i32 nkeys[8] = {0, EV_Nloc_key1, EV_Nloc_key2, EV_Nloc_key3, 0, 0, 0, 0};
    const i32 bkeys[8] = {0, EV_Bloc_key1, EV_Bloc_key2, 0, 0, 0, 0, 0};
    std::copy(nkeys, nkeys + 8, N_location_key);
    std::copy(bkeys, bkeys + 8, B_location_key);
    const double bd = EV_B_MOB_DROP, bc = EV_B_MOB_CURVATURE / 1000.0;
    // m = 13 gives 0 and m = 0 gives -bd; in between the score rises along 1 - (1 - m/13)^bc.
    for (int m = 0; m < 14; ++m) B_mobility_score[m] = held_trunc((1 - std::pow(1 - m / 13.0, bc)) * bd - bd);
    saturating_curve(R_mobility_score, 15, EV_RM_N, EV_RM_K, EV_RM_drop);
    saturating_curve(N_mobility_score, 9, EV_NM_N, EV_NM_K, EV_NM_drop);
    queen_curve(Q_mobility_score_oppside_ope, EV_Q_MOB_DROP_opp_ope, EV_Q_MOB_CURVATURE_opp_ope);
    queen_curve(Q_mobility_score_ownside_ope, EV_Q_MOB_DROP_own_ope, EV_Q_MOB_CURVATURE_own_ope);
    // The endgame half of queen mobility counts nothing; its two parameters
    // stay in the set and in parameter files only.
    std::fill(Q_mobility_score_end, Q_mobility_score_end + 28, 0);
    byte_popcount_init();
}

void king_safety_init() {
    const i32* us[19] = {&EV_us01, &EV_us02, &EV_us03, &EV_us04, &EV_us05, &EV_us06, &EV_us07,
                         &EV_us08, &EV_us09, &EV_us10, &EV_us11, &EV_us12, &EV_us13, &EV_us14,
                         &EV_us15, &EV_us16, &EV_us17, &EV_us18, &EV_us19};
    std::fill(unsafety, unsafety + 64, 0);
    for (int r = 0; r < 8; ++r)
        for (int f = 0; f < 4; ++f) {
            // Ranks 0-3 take one of 16 parameters by rank and file a-d; ranks 4-7 share three,
            // chosen by min(f, 2), so r = 5, f = 3 uses us19 for squares 43 and 44.
            const int k = r < 4 ? 4 * r + f : 16 + std::min(f, 2);
            unsafety[8 * r + f] = *us[k];
            unsafety[(8 * r + f) ^ 7] = *us[k];
        }
}

// Parameter families of the piece-square tables, each laid out by rank from
// White's first rank, files a-d.
#define FAMILY32(p) {&p##01, &p##02, &p##03, &p##04, &p##05, &p##06, &p##07, &p##08, &p##09, &p##10, \
    &p##11, &p##12, &p##13, &p##14, &p##15, &p##16, &p##17, &p##18, &p##19, &p##20, &p##21, &p##22, \
    &p##23, &p##24, &p##25, &p##26, &p##27, &p##28, &p##29, &p##30, &p##31, &p##32}
#define FAMILY24(p) {&p##01, &p##02, &p##03, &p##04, &p##05, &p##06, &p##07, &p##08, &p##09, &p##10, \
    &p##11, &p##12, &p##13, &p##14, &p##15, &p##16, &p##17, &p##18, &p##19, &p##20, &p##21, &p##22, \
    &p##23, &p##24}

static void place_family(const i32* const* family, int count, int first_square, i32* table) {
    for (int k = 0; k < count; ++k) {
        // Four parameters fill one rank, so a family of count entries covers count / 4 ranks from
        // first_square; pawns start at 8 and cover ranks 2-7. sq ^ 7 repeats files a-d on h-e.
        const int sq = first_square + 8 * (k / 4) + k % 4;
        table[sq] = *family[k];
        table[sq ^ 7] = *family[k];
    }
}

void psq_table_init() {
    // Rows with no family placed below, such as knight and king, stay zero.
    std::memset(Psq, 0, sizeof Psq);
    std::memset(Psq_end, 0, sizeof Psq_end);
    static const i32* const bo[32] = FAMILY32(EV_bo);
    static const i32* const be[32] = FAMILY32(EV_be);
    static const i32* const qo[32] = FAMILY32(EV_qo);
    static const i32* const qe[32] = FAMILY32(EV_qe);
    static const i32* const ro[32] = FAMILY32(EV_ro);
    static const i32* const re[32] = FAMILY32(EV_re);
    static const i32* const po[24] = FAMILY24(EV_po);
    static const i32* const pe[24] = FAMILY24(EV_pe);
    place_family(bo, 32, 0, Psq[BISHOP]);
    place_family(be, 32, 0, Psq_end[BISHOP]);
    place_family(qo, 32, 0, Psq[QUEEN]);
    place_family(qe, 32, 0, Psq_end[QUEEN]);
    place_family(ro, 32, 0, Psq[ROOK]);
    place_family(re, 32, 0, Psq_end[ROOK]);
    place_family(po, 24, 8, Psq[PAWN]);
    place_family(pe, 24, 8, Psq_end[PAWN]);
    knight_filltable();
}

void knight_filltable() {
    // Table k is a dome peaking at rank 3.5 and file k / 2, so the peak file steps from 0 to 7.5
    // by halves; height H / 100 falls by A / 100 per unit of squared distance before scaled
    // applies EV_N_psq_factor over 100.
    const double H = EV_N_psq_height, A = EV_N_psq_amplif;
    for (int k = 0; k < 16; ++k) {
        const double c = k / 2.0;
        for (int sq = 0; sq < 64; ++sq) {
            const double r = sq / 8, f = sq % 8;
            const i32 dome = held_trunc(((r - 3.5) * (r - 3.5) + (f - c) * (f - c)) * (-A / 100) + H / 100);
            Knight_PST[k][sq] = scaled(dome, EV_N_psq_factor, 100);
        }
    }
}

void fill_pst(const i32 rank_values[8], const i32 file_values[4], i32 table[64]) {
    for (int r = 0; r < 8; ++r)
        for (int f = 0; f < 8; ++f) table[8 * r + f] = rank_values[r] + file_values[f < 4 ? f : 7 - f];
}

static void passer_like_table(i64 base, i32 threat, const i32 file_values[4], i32 table[64]) {
    // X makes the k = 5 entry, rank index 6, equal base; k = 1 to 4 fill rank indices 2-5 along
    // k^c, ranks 0 and 1 score zero and rank 7 gets the threat value.
    const double c = EV_PASSED_BONUS_CURVATURE / 1000.0, X = base / std::pow(5.0, c);
    i32 ranks[8] = {0, 0, 0, 0, 0, 0, 0, threat};
    for (int k = 1; k <= 5; ++k) ranks[k + 1] = held_trunc(X * std::pow(static_cast<double>(k), c) + 0.5);
    fill_pst(ranks, file_values, table);
}

void pawn_structurevalues_init() {
    const i32 fo[4] = {EV_RP_o, EV_NP_o, EV_BP_o, EV_QP_o};
    const i32 fe[4] = {EV_RP_e, EV_NP_e, EV_BP_e, EV_QP_e};
    const i32 to = EV_PASSED_PROMOTE_THREAT_O, te = EV_PASSED_PROMOTE_THREAT_E;
    passer_like_table(EV_PASSED_BONUS_ROW, te, fe, Passed_pst_e);
    // The product is taken in 64 bits before dividing by 100, so a large base times a percentage
    // cannot overflow 32 bits.
    passer_like_table(i64{EV_PASSED_BONUS_ROW} * EV_PASSED_BONUS_ROW_OPENING / 100, to, fo, Passed_pst_o);
    passer_like_table(EV_CANDIDATE_BONUS_ROW, te, fe, Candid_pst_e);
    passer_like_table(i64{EV_CANDIDATE_BONUS_ROW} * EV_CANDIDATE_BONUS_ROW_OPENING / 100, to, fo, Candid_pst_o);
    passer_like_table(EV_HELPER_BONUS_ROW, te, fe, Helper_pst_e);
    passer_like_table(i64{EV_HELPER_BONUS_ROW} * EV_HELPER_BONUS_ROW_OPENING / 100, to, fo, Helper_pst_o);
}

void kend_square_score_build(i32 height, i32 radius, i32 base, i32 verticality) {
    // An empty byte has no files to measure and gets 7, the doubled middle of the board.
    wingspan_center[0] = 7;
    weighted_center[0] = 7;
    for (int b = 1; b < 256; ++b) {
        const int lo = std::countr_zero(static_cast<unsigned>(b));
        const int hi = 31 - std::countl_zero(static_cast<unsigned>(b));
        // lo + hi is twice the midpoint of the outermost set files; files c and f (bits 2 and 5)
        // give 7.
        wingspan_center[b] = static_cast<u8>(lo + hi);
        int sum = 0, n = 0;
        for (int f = 0; f < 8; ++f)
            if (b >> f & 1) sum += f, ++n;
        const double m = static_cast<double>(sum) / n;
        // Twice the mean file, rounded by separate formulas on each side of 3.5, so that for means
        // other than 3.5 a byte and its file mirror give values summing to 14.
        weighted_center[b] = static_cast<u8>(m >= 3.5 ? held_trunc(2 * m + 0.5) : 14 - held_trunc(2 * (7 - m) + 0.5));
    }
    // v is the peak rank, verticality percent of 3.5; the value is largest at d = 0 and r = v,
    // near height + base for a wide radius, and falls off like an inverse square.
    const double H = height, R2 = (radius / 100.0) * (radius / 100.0), v = verticality * 3.5 / 100, bse = base;
    for (int d = 0; d < 8; ++d)
        for (int r = 0; r < 8; ++r)
            K_centertropism[d][r] = held_trunc(H * R2 / ((d + 0.5) * (d + 0.5) + R2 + (r - v) * (r - v)) + bse + 0.5);
}

static void distance_table(i32 p, i32* table) {
    // Integer formula p (10 - d)^2 / 64 falls from 81p/64 at d = 1 to p/64 at d = 9; p = 64 gives
    // 81 down to 1.
    for (int d = 1; d <= 9; ++d) table[d] = p * (10 - d) * (10 - d) / 64;
    // Distance 0 scores as distance 1, and distance 10 scores nothing.
    table[0] = table[1];
    table[10] = 0;
}

void distance_init() {
    distance_table(EV_Kend1_passer, Distance_passer_score);
    distance_table(EV_Kend1_weaker, Distance_weaker_score);
}

void center_tropic_init() {
    static const i32 w[8] = {0, 7, 12, 15, 15, 12, 7, 0};
    // Sum of rank and file weights: 30 on d4, e4, d5 and e5, and 0 in the corners.
    for (int sq = 0; sq < 64; ++sq) center_tropic[sq] = w[sq / 8] + w[sq % 8];
}

void h1a8_tropic_init() {
    for (int sq = 0; sq < 64; ++sq) {
        const int r = sq / 8, f = sq % 8;
        // r + f is constant along diagonals running a8-h1, so that diagonal scores 0 and a1 and h8
        // score -7; the 3 x 3 corner blocks lose 2 more, making a1 -9.
        int v = std::min(r + f, 14 - r - f) - 7;
        if ((r <= 2 && f <= 2) || (r >= 5 && f >= 5)) v -= 2;
        h1a8_tropic[sq] = v;
    }
}

void post_loading_init() {
    material_values_init();
    synergy_init();
    mobility_init();
    king_safety_init();
    psq_table_init();
    pawn_structurevalues_init();
    kend_square_score_build(EV_kend_height, EV_kend_radius, EV_kend_base, EV_kend_verticality);
    distance_init();
}

}  // namespace dravona
