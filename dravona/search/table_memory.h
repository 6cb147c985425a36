// The node-counter table, and the sizing of all hash tables (the
// transposition table and the evaluation caches) from one memory budget.
#pragma once

#include <cstdio>

#include "base/sysport.h"
#include "base/types.h"
#include "eval/eval_caches.h"

namespace dravona {

// Table exponents in the order transposition, learning, pawn, material,
// evaluation.
struct ram_sizes {
    u32 tr;
    u32 learn;
    u32 pawn;
    u32 material;
    u32 eval;
};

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

int NC_init();
int NC_tab_init(u32 n, u64* bytes);
void NC_tab_done();

int RAM_alloc(u64* total, ram_sizes sizes);
void RAM_free();
int RAM_realloc(ram_sizes* current, u64* total, ram_sizes wanted);
int total_allocation(i64 megabytes);
void RAM_report_total();
void RAM_report_indiv(std::FILE* out, u64 bytes, u32 exponent, const char* label);

}  // namespace dravona
