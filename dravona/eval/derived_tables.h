// Tables the evaluation terms read, computed from the parameters whenever
// they change (post_loading_init), and two parameter-free tables built once.
// Squares are from White's side; a Black man reads square ^ 56.
#pragma once

#include "base/types.h"

namespace dravona {

extern i32 synergy[8][8];
extern i32 B_pair_extrabonus, B_opp_R, N_opp_R, N_R_syn, N_Q_syn, B_R_syn, B_Q_syn, R_Q_syn;
extern i32 pawn_trade_factor[9];

extern i32 N_location_key[8], B_location_key[8];
extern i32 N_mobility_score[9];
extern i32 B_mobility_score[14];
extern i32 R_mobility_score[15];
extern i32 Q_mobility_score_ownside_ope[28], Q_mobility_score_oppside_ope[28], Q_mobility_score_end[28];
extern u8 Byte_popcount[256];

extern i32 unsafety[64];
extern i32 Psq[8][64], Psq_end[8][64];
extern i32 Knight_PST[16][64];
extern i32 Passed_pst_o[64], Passed_pst_e[64], Candid_pst_o[64], Candid_pst_e[64], Helper_pst_o[64],
    Helper_pst_e[64];
extern u8 wingspan_center[256], weighted_center[256];
extern i32 K_centertropism[8][8];
extern i32 Distance_passer_score[11], Distance_weaker_score[11];
extern i32 center_tropic[64];
extern i32 h1a8_tropic[64];

// Rebuilds every parameter-derived table, in a fixed order.
void post_loading_init();

void synergy_init();
void mobility_init();
void byte_popcount_init();
void king_safety_init();
void psq_table_init();
void knight_filltable();
void pawn_structurevalues_init();
void kend_square_score_build(i32 height, i32 radius, i32 base, i32 verticality);
void distance_init();
void center_tropic_init();
void h1a8_tropic_init();

// table[8 r + f] = rank value r + file value of f, files e-h mirroring d-a.
void fill_pst(const i32 rank_values[8], const i32 file_values[4], i32 table[64]);

}  // namespace dravona
