// Endgame functions: knowledge of particular material, either deciding the
// score or adjusting the scale factors. Each twin takes the strong side as its
// template argument; the Black twin sees the board mirrored top to bottom.
#pragma once

#include "eval/material.h"

namespace pelmoth {

bool eval_draw(Position& pos, MaterialEntry& entry, int& score, u8* scale);
bool eval_minors_no_pawns(Position& pos, MaterialEntry& entry, int& score, u8* scale);
bool scale_wrong_bishop(Position& pos, MaterialEntry& entry, int& score, u8* scale);
bool eval_kpkp(Position& pos, MaterialEntry& entry, int& score, u8* scale);

template <u32 Strong> bool eval_mate_lone_king(Position& pos, MaterialEntry& entry, int& score, u8* scale);
template <u32 Strong> bool eval_pawns_vs_bare_king(Position& pos, MaterialEntry& entry, int& score, u8* scale);
template <u32 Strong> bool scale_kqkrp(Position& pos, MaterialEntry& entry, int& score, u8* scale);
template <u32 Strong> bool eval_kpk(Position& pos, MaterialEntry& entry, int& score, u8* scale);
template <u32 Strong> bool eval_kqkp(Position& pos, MaterialEntry& entry, int& score, u8* scale);
template <u32 Strong> bool eval_krkn(Position& pos, MaterialEntry& entry, int& score, u8* scale);
template <u32 Strong> bool eval_krkp(Position& pos, MaterialEntry& entry, int& score, u8* scale);
template <u32 Strong> bool eval_kbnk(Position& pos, MaterialEntry& entry, int& score, u8* scale);
template <u32 Strong> bool eval_knpk(Position& pos, MaterialEntry& entry, int& score, u8* scale);
template <u32 Strong> bool eval_kbbkn(Position& pos, MaterialEntry& entry, int& score, u8* scale);
template <u32 Strong> bool eval_krpkr(Position& pos, MaterialEntry& entry, int& score, u8* scale);
template <u32 Strong> bool eval_kbpkb(Position& pos, MaterialEntry& entry, int& score, u8* scale);
template <u32 Strong> bool eval_krppkrp(Position& pos, MaterialEntry& entry, int& score, u8* scale);

}  // namespace pelmoth
