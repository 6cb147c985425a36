// The evaluation caches (pawn, material, evaluation), the node-counter table,
// and the sizing of all hash tables from one memory budget.
#pragma once

#include "base/sysport.h"
#include "base/types.h"

namespace dravona {

// A 64-byte pawn-structure entry: its first word is the key check; the rest
// belongs to the evaluation.
struct pawntab_entry {
    u64 key;
    u64 data[7];
};

// Material entry: the value from White's view and signature XOR value.
struct mat_tab_entry {
    i32 value;
    u32 check;
};

// Evaluation-cache entry: key bits 16-63 with the score + 32767 below them.
using ev_tab_entry = u64;

// Table exponents in the order transposition, learning, pawn, material,
// evaluation.
struct ram_sizes {
    u32 tr;
    u32 learn;
    u32 pawn;
    u32 material;
    u32 eval;
};

extern pawntab_entry* pawntab;
extern u64 pawntab_entries;
extern u64 pawntab_keymask;
extern mythread_spinx_t pawntab_spinx;

extern mat_tab_entry* Mat_tab;
extern u64 Mat_tab_entries;
extern u64 Mat_tab_keymask;

extern ev_tab_entry* Ev_tab;
extern u64 Ev_tab_entries;
extern u64 Ev_tab_keymask;

struct nc_entry {
    u32 value;
    u32 key;
};
extern nc_entry* NC_tab;
extern u64 NC_tab_entries;
extern u64 NC_tab_keymask;

extern ram_sizes RAM;
extern const ram_sizes RAM_minimal;
extern u64 RAM_A, RAM_learn, RAM_pawn, RAM_material, RAM_eval, RAM_size, RAM_NC_mem;
extern u64 RAM_allocated_tbc;   // the tablebase cache, written by its glue too

u32 entries_2n(u64 n);
i64 topbit_size(i64 n);
u32 bitpos(u64 n);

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

int NC_init();
int NC_tab_init(u32 n, u64* bytes);
void NC_tab_done();

int RAM_alloc(u64* total, ram_sizes sizes);
void RAM_free();
int RAM_realloc(ram_sizes* current, u64* total, ram_sizes wanted);
int total_allocation(i64 megabytes);
void RAM_report_total();
void RAM_report_indiv(u64 bytes, u32 exponent, const char* label);

}  // namespace dravona
