// The phase loaders of the move pool: each generates one group of moves,
// keys them and places them in the pool's list on the move stack.
#pragma once

#include "search/move_pool.h"

namespace dravona {

i64 load_phase_regular_see(move_pool* pool, position_record* pos);
i64 load_phase_regular_notsee(move_pool* pool, position_record* pos);
i64 reload_killers(move_pool* pool, position_record* pos);
i64 reload_phase3_regular(move_pool* pool, position_record* pos);
i64 load_phase_plain(move_pool* pool, position_record* pos);
i64 load_phase_evasion(move_pool* pool, position_record* pos);
i64 load_phase_quies(move_pool* pool, position_record* pos);
i64 load_phase_quies_X(move_pool* pool, position_record* pos);
i64 load_phase_quies_Q(move_pool* pool, position_record* pos);
i64 load_phase_quies_R(move_pool* pool, position_record* pos);
i64 load_phase_quies_N(move_pool* pool, position_record* pos);
i64 reload_checkphase_X(move_pool* pool, position_record* pos);
i64 reload_checkphase_Q(move_pool* pool, position_record* pos);
i64 reload_checkphase_R(move_pool* pool, position_record* pos);
i64 reload_checkphase_N(move_pool* pool, position_record* pos);
i64 reload_checkphase(move_pool* pool, position_record* pos);
i64 reload_phase3_quies_1(move_pool* pool, position_record* pos);
i64 load_phaseKRK(move_pool* pool, position_record* pos);
i64 load_phaseKBNK(move_pool* pool, position_record* pos);
i64 load_phase_pvnodes(move_pool* pool, position_record* pos);

// The history key of a quiet move: square-map key with the history counter
// above it.
u32 history_key(u32 move);

}  // namespace dravona
