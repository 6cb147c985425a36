// The evaluation's calls over its three caches: whole scores keyed by the
// position key, material balances keyed by the signature, pawn entries keyed
// by the pawn key. The tables themselves are in eval_caches.h; the terms go
// through these few calls.
#pragma once

#include "base/types.h"
#include "eval/eval_caches.h"

namespace dravona {

// Evaluation cache: a hit when bits 16-63 of the stored word match the key.
bool ev_tab_probe(u64 key, i32* score);
void ev_tab_store(u64 key, i32 score);

// Material table (probe and clear come from eval_caches.h).
void mat_tab_put(u32 signature, i32 value);

// Pawn table: whole-entry copies at the index of the key, under its lock. With
// no table allocated a read gives an entry that cannot match the key.
void pawntab_read(u64 pawn_key, pawntab_entry* out);
void pawntab_write(u64 pawn_key, const pawntab_entry& entry);

}  // namespace dravona
