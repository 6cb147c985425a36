// The pawn hash: pawn structure, king shelters, castling-rights bonus and the
// wing term, computed once per pawn key (pawns, kings, castling rights).
#pragma once

#include "board/position.h"

namespace pelmoth {

struct PawnEntry {
    u64 key;
    PackedScore score;
    std::int16_t kingShelter[2];
    u8 lightSquarePawns[2];
    u8 darkSquarePawns[2];
    u8 passedFiles[2];
    u8 pawnFiles[2];
};
static_assert(sizeof(PawnEntry) == 24, "pawn entries are 24 bytes");

constexpr int PAWN_TABLE_SIZE = 65536;

// Static value of a passed pawn by its rank from its own side.
extern const PackedScore passed_pawn_value[8];

// The entry of the position's pawn key, computed on a miss.
PawnEntry* probe_pawn_hash(const Position& pos, PawnEntry* table, bool* hit = nullptr);
// Adds one colour's structure to the entry (White's added, Black's subtracted).
void eval_pawn_structure(const Position& pos, u32 colour, PawnEntry& entry);
// Shelter penalty of the colour's king if it stood on `king`: larger is worse.
int eval_king_shelter(const Position& pos, u32 colour, int king);

}  // namespace pelmoth
