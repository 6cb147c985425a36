// The evaluation caches: whole scores keyed by the position key, material
// balances keyed by the signature, pawn entries keyed by the pawn key. Their
// sizes come from the search's table memory (search/table_memory.h).
#pragma once

#include "base/sysport.h"
#include "base/types.h"
#include "board/pawn_entry.h"

namespace dravona {

// Material entry: the value from White's view and signature XOR value.
struct mat_tab_entry {
    i32 value;
    u32 check;
};

// Evaluation-cache entry: key bits 16-63 with the score + 32767 below them.
using ev_tab_entry = u64;

extern pawntab_entry* pawntab;
extern u64 pawntab_entries;
extern u64 pawntab_keymask;
extern alone_on_line<mythread_spinx_t> pawntab_spinx;

extern mat_tab_entry* Mat_tab;
extern u64 Mat_tab_entries;
extern u64 Mat_tab_keymask;

extern ev_tab_entry* Ev_tab;
extern u64 Ev_tab_entries;
extern u64 Ev_tab_keymask;

int pawntab_init(u32 n, u64* bytes);
int mat_tab_init(u32 n, u64* bytes);
int eval_tab_init(u32 n, u64* bytes);
void pawntab_done();
void mat_tab_done();
void eval_tab_done();
void pawntab_clear();
void mat_tab_clear();
void eval_tab_clear();
void mat_tab_store(u32 signature, i32 value);
void eval_tab_store(u64 key, i32 score);
// Probes: 1 and the stored value when the entry belongs to the key.
int mat_tab_probe(u32 signature, i32* value);
int eval_tab_probe(u64 key, i32* score);

}  // namespace dravona
