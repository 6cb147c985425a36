// Static exchange evaluation and the small tactical tests of a position.
#pragma once

#include "board/position.h"

namespace dravona {

// Value by piece kind: 0 empty, pawn .. queen, 32100 for the king, 0 for kind 7.
// The evaluation fills it from its piece values (material_values_init).
extern i32 mat_value[8];

i32 see_value(position_record* pos, u32 target, u32 victim, u32 side);
i32 see_forced(position_record* pos, u32 move);
i32 see_forced_squares(position_record* pos, u32 from, u32 to, u32 side);
int getnextattacker(const position_record* pos, u32 target, u32* attacker);

u64 kingpinned(const position_record* pos, u32 side);
u64 discovered_check_candidates(const position_record* pos, u32 side);
int checkev_atleast2(position_record* pos);
int checkev_atleast2_thorough(position_record* pos);
int pawn_threaten(const position_record* pos, u32 side);
i32 material_threat(position_record* pos, u32 side);

}  // namespace dravona
