// The material table: what the evaluation derives from the material alone,
// once per material configuration, with the endgame registry that attaches
// endgame functions to known endings.
#pragma once

#include "board/position.h"

namespace pelmoth {

struct MaterialEntry;

// Decides the position (true, score for the side to move) or only adjusts the
// scale factors [White, Black] (false).
using EndgameFunction = bool (*)(Position& pos, MaterialEntry& entry, int& score, u8* scale);

constexpr u32 MATERIAL_NULL_WHITE = 1;
constexpr u32 MATERIAL_NULL_BLACK = 2;
constexpr u32 MATERIAL_NO_LAZY = 4;
constexpr u32 MATERIAL_TABLEBASE = 8;
constexpr u32 MATERIAL_OWN_CHECK_INFO = 16;
constexpr u32 MATERIAL_MIDDLE_GAME = 128;
constexpr u32 STATE_FINAL = 0x20;

struct MaterialEntry {
    EndgameFunction function;
    u32 key;
    u32 flags;
    i32 phase;
    std::int16_t imbalance;
    u16 spaceWeight;
    u8 scaleWhite;
    u8 scaleBlack;
};

static_assert(sizeof(MaterialEntry) <= 32, "material entries fill 32 bytes");

constexpr int MATERIAL_TABLE_SIZE = 1024;

extern PackedScore bishop_pair_bonus[16];

void init_endgame_registry();
MaterialEntry* probe_material(const Position& pos, MaterialEntry* table);
EndgameFunction registry_lookup(u32 materialKey);
u32 material_key_of(const char* men, bool swapColours);

// Blend of a packed pair at a phase 0..128, truncating toward zero.
inline int blend(PackedScore x, int phase) { return (score_mg(x) * phase + score_eg(x) * (128 - phase)) / 128; }

}  // namespace pelmoth
