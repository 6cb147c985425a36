// The transposition table and the learning table: 16-byte entries four to a
// 64-byte pod, shared between search threads without locks.
#pragma once

#include <atomic>
#include <cstdio>

#include "board/position.h"

namespace dravona {

// One entry: the check word (draft and key bits folded with the data word)
// and the data word (move, score, bonus, bound, age id). Both words are
// relaxed atomics; an entry torn between two writers fails its key check.
struct pea {
    std::atomic<u64> check;
    std::atomic<u64> data;
};

struct alignas(64) pod {
    pea slot[4];
};

struct cachetable {
    void* block;
    pod* pods;
    u64 count;
    u64 mask;
};

// Bound codes.
enum : u32 { PEA_EMPTY = 0, PEA_EXACT = 1, PEA_LOWER = 2, PEA_UPPER = 3 };

extern cachetable TR;
extern cachetable LRN;
extern std::atomic<u32> tr_srch_id;

// A plain copy of an entry's two words.
struct pea_words {
    u64 check;
    u64 data;
};

// Entry helpers.
pea_words pea_build(u64 key, i32 score, u32 draft, u32 bound, u32 move, u32 age, u32 bonus);
void pea_examine(pea_words e, i32* score, u32* draft, u32* bound, u32* move, u32* age, u32* bonus);
bool pea_sigmatch(pea_words e, u64 key);
bool pea_isempty(pea_words e);
pea_words pea_load(const pea& p);
void pea_store(pea& p, pea_words e);
void pea_clear(pea& p);
void pod_clear(pod& p);
bool id_is_diff(u64 a, u64 b);
bool pea_better_content(pea_words a, pea_words b);
bool pea_better_entry(pea_words fresh, pea_words old);

// Table life.
int cachetable_parameters(u32 n, u64* count, u64* mask);
int cachetable_init(u32 n, u64 item_size, cachetable* t);
int cachetable_done(cachetable* t);
u64 hashpod_size();
int tra_init(u32 n);
int lrn_init(u32 n);
int transref_init(u32 a, u32 b, u64* tr_bytes, u64* lrn_bytes);
void tra_done();
void lrn_done();
void transref_done();
void transref_clear();
void tra_stats_clear();
void lrn_stats_clear();
void lrn_clear();
void clearlearn();

// Pawnless positions share one entry among their eight board symmetries.
u32 octadrant_normalize(u32 t, u32 sq);
u32 octadrant_inverse(u32 t, u32 sq);
u32 flipNW_SE(u32 sq);
u32 octadrant_of(u32 black_king_sq);
bool tr_normalizable(const position_record* pos);
u64 sig_flipped(const position_record* pos);
u32 move_flipped(const position_record* pos, u32 move);

// Transposition table.
void transref_store(const position_record* pos, i32 score, i32 draft, u32 bound, u32 move);
u32 transref_refresh(const position_record* pos, i32 score, i32 draft, u32 bound, u32 move);
int tra_retrieve(const position_record* pos, i32* score, i32* draft, u32* bound, u32* move);
pea* TR_point2firstpea(u64 key);
void Pea_same_inc(i32 thread);
void Pea_overfilled_inc(i32 thread);
void Pea_try_inc(i32 thread);
u64 Pea_try_get();
u64 Pea_overfilled_get();
u64 Pea_same_get();
double hashfull();
char* tra_show(char* buffer, std::size_t size, position_record* pos);
void tra_statreport(std::FILE* out);

// Learning table.
void lrn_store(const position_record* pos, i32 score, i32 depth, u32 move);
int lrn_retrieve(const position_record* pos, i32* score, i32* draft, u32* bound, u32* move);
pod* LRN_point2pod(u64 key);
pea* LRN_point2firstpea(u64 key);
double lrnfull();
int learn_fromfile(const char* name);

}  // namespace dravona
