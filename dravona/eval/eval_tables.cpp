#include "eval/eval_tables.h"

#include <atomic>
#include <cstring>
#include <mutex>

namespace dravona {

// Small tables of fixed size. Entries are read and written without a lock as
// single atomic words; a torn material entry fails its check and is redone.
namespace {
constexpr u32 EV_TAB_BITS = 16, MAT_TAB_BITS = 12, PAWN_TAB_BITS = 12;
std::atomic<u64> ev_tab[1u << EV_TAB_BITS];
struct mat_entry {
    std::atomic<u32> value, check;
};
mat_entry mat_tab[1u << MAT_TAB_BITS];
alignas(64) pawntab_entry pawn_tab[1u << PAWN_TAB_BITS];
std::mutex pawn_tab_lock;
}  // namespace

bool ev_tab_probe(u64 key, i32* score) {
    const u64 e = ev_tab[key & ((1u << EV_TAB_BITS) - 1)].load(std::memory_order_relaxed);
    if ((e ^ key) >> 16) return false;
    *score = static_cast<i32>(e & 0xFFFF) - 32767;
    return true;
}

void ev_tab_store(u64 key, i32 score) {
    const u64 word = (key & ~u64{0xFFFF}) | (static_cast<u64>(score + 32767) & 0xFFFF);
    ev_tab[key & ((1u << EV_TAB_BITS) - 1)].store(word, std::memory_order_relaxed);
}

void eval_tab_clear() {
    for (auto& e : ev_tab) e.store(0, std::memory_order_relaxed);
}

bool mat_tab_probe(u32 signature, i32* value) {
    const mat_entry& e = mat_tab[signature & ((1u << MAT_TAB_BITS) - 1)];
    const u32 v = e.value.load(std::memory_order_relaxed);
    if ((e.check.load(std::memory_order_relaxed) ^ v) != signature) return false;
    *value = static_cast<i32>(v);
    return true;
}

void mat_tab_put(u32 signature, i32 value) {
    mat_entry& e = mat_tab[signature & ((1u << MAT_TAB_BITS) - 1)];
    e.value.store(static_cast<u32>(value), std::memory_order_relaxed);
    e.check.store(signature ^ static_cast<u32>(value), std::memory_order_relaxed);
}

void mat_tab_clear() {
    for (auto& e : mat_tab) {
        e.value.store(0, std::memory_order_relaxed);
        e.check.store(0, std::memory_order_relaxed);
    }
}

void pawntab_read(u64 pawn_key, pawntab_entry* out) {
    std::lock_guard<std::mutex> hold(pawn_tab_lock);
    *out = pawn_tab[static_cast<u32>(pawn_key) & ((1u << PAWN_TAB_BITS) - 1)];
}

void pawntab_write(u64 pawn_key, const pawntab_entry& entry) {
    std::lock_guard<std::mutex> hold(pawn_tab_lock);
    pawn_tab[static_cast<u32>(pawn_key) & ((1u << PAWN_TAB_BITS) - 1)] = entry;
}

void pawntab_clear() {
    std::lock_guard<std::mutex> hold(pawn_tab_lock);
    for (auto& e : pawn_tab) e.key = 0;
}

}  // namespace dravona
