// Access to the three caches in front of the evaluation: the evaluation cache
// (one word per position), the material table (per material signature) and
// the pawn table (per pawn key, guarded by its lock). Only these functions
// touch the tables, so their storage can move without the terms noticing.
#pragma once

#include "board/types.h"
#include "search/table_memory.h"

namespace dravona {

// Evaluation cache: a hit when bits 16-63 of the stored word match the key.
bool ev_tab_probe(u64 key, i32* score);
void ev_tab_store(u64 key, i32 score);
void eval_tab_clear();

// Material table: a hit when the check word XOR the value equals the signature.
bool mat_tab_probe(u32 signature, i32* value);
void mat_tab_put(u32 signature, i32 value);
void mat_tab_clear();

// Pawn table: whole-entry copies at the index of the key, under the lock.
void pawntab_read(u64 pawn_key, pawntab_entry* out);
void pawntab_write(u64 pawn_key, const pawntab_entry& entry);
void pawntab_clear();

}  // namespace dravona
