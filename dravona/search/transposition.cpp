/*
 * Keeps two hash tables of two-word entries: TR, the transposition table, where a key picks a
 * two-entry bucket inside a pod, and LRN, the learning table, where a key picks a pod of four
 * entries. pea_build packs move, score, bound, bonus and age into the data word and folds key and
 * draft into a check word XORed with the data, so pea_sigmatch tests a hit using both words and
 * pea_examine unpacks them. Positions with no pawns and no castling rights are filed in TR under a
 * key taken after mapping the Black king into one triangle; stored moves are mapped forward and
 * returned moves mapped back. Stores keep the preferred entry first and push the other down, and
 * per-thread counters of tries, same-key stores and overwritten entries feed the fill estimates.
 */
#include "search/transposition.h"

#include <cstdlib>
#include <cstring>

#include "base/sysport.h"
#include "board/zobrist.h"
#include "search/engine_state.h"

namespace dravona {

cachetable TR = {nullptr, nullptr, 0, 0};
cachetable LRN = {nullptr, nullptr, 0, 0};
// The age written into new entries; only its low three bits are kept, and an entry of another age
// is always replaceable.
std::atomic<u32> tr_srch_id{0};

namespace {

// Store counters of one thread: tries, overfilled, same.
struct alignas(64) store_stats {
    std::atomic<u64> tries;
    std::atomic<u64> overfilled;
    std::atomic<u64> same;
};
// Indexed by thread id modulo THREAD_SLOTS; the 64-byte alignment gives each slot its own cache
// line.
store_stats Gen_pea[THREAD_SLOTS];
std::atomic<u64> Lrn_try{0}, Lrn_overfilled{0}, Lrn_same{0};

constexpr u64 LOW16 = 0xFFFF;

inline void bump(std::atomic<u64>& c) { c.store(c.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed); }
inline store_stats& stats_of(i32 thread) { return Gen_pea[static_cast<u32>(thread) % THREAD_SLOTS]; }
// Adds one counter, chosen by pointer to member, over all thread slots.
inline u64 sum_of(std::atomic<u64> store_stats::*field) {
    u64 s = 0;
    for (const store_stats& g : Gen_pea) s += (g.*field).load(std::memory_order_relaxed);
    return s;
}

inline u32 age_of(u64 data) { return static_cast<u32>(data >> 61); }
inline u32 bonus_of(u64 data) { return static_cast<u32>((data >> 56) & 7); }
// The draft lives in the low 16 bits of the check word.
inline u32 draft_of(pea_words e) { return static_cast<u32>(e.check & LOW16); }

// By the Black king's square (a1 first): the symmetry that brings the king
// into the a1-d1-d4 triangle.
constexpr u8 Octadrant[64] = {
    0, 0, 0, 0, 1, 1, 1, 1,
    4, 0, 0, 0, 1, 1, 1, 5,
    4, 4, 0, 0, 1, 1, 5, 5,
    4, 4, 4, 0, 1, 5, 5, 5,
    6, 6, 6, 2, 3, 7, 7, 7,
    6, 6, 2, 2, 3, 3, 7, 7,
    6, 2, 2, 2, 3, 3, 3, 7,
    2, 2, 2, 2, 3, 3, 3, 3,
};

constexpr u32 Flip_xor[4] = {0, 7, 56, 63};

// The key the transposition table files the position under, and the
// transform (0 when the position is not normalised).
struct tr_key {
    u64 key;
    u32 t;
};

// t is the octant of the Black king; the normalised key is built by sig_flipped instead of taken
// from pos->key.
tr_key key_of(const position_record* pos) {
    if (!tr_normalizable(pos)) return {pos->key, 0};
    return {sig_flipped(pos), octadrant_of(pos->pieces[1].king_sq)};
}

// Only the from and to squares are mapped: they are rebuilt into bits 0–5 and 8–13, and every
// other bit of the move is kept. A null move or transform 0 passes through unchanged.
u32 map_move(u32 move, u32 t, bool inverse) {
    if (!move || t == 0) return move;
    const u32 from = mv_from(move), to = mv_to(move);
    const u32 nf = inverse ? octadrant_inverse(t, from) : octadrant_normalize(t, from);
    const u32 nt = inverse ? octadrant_inverse(t, to) : octadrant_normalize(t, to);
    return (move & ~u32{0x3F3F}) | nf | (nt << 8);
}

// The two entries of a key's bucket in the transposition table.
pea* bucket_of(u64 key) {
    // The low key bits pick the pod, and the next bit (mask+1 is a power of two) picks entries 0–1
    // or 2–3; with mask 1023, bit 10 decides.
    pod* p = &TR.pods[key & TR.mask];
    return &p->slot[(key & (TR.mask + 1)) ? 2 : 0];
}

}  // namespace

// Data layout: move in bits 0–31, score+32767 in 32–47, bonus (capped at 7) in 56–58, bound in
// 59–60, age in 61–63. Scores from -32767 to 32768 survive the round trip. The check word holds
// the key's upper 48 bits and the draft, XORed with the data's upper 48 bits.
pea_words pea_build(u64 key, i32 score, u32 draft, u32 bound, u32 move, u32 age, u32 bonus) {
    const u64 data = static_cast<u64>(move) | (static_cast<u64>(static_cast<u32>(score + 32767) & 0xFFFF) << 32) |
                     (static_cast<u64>(bonus > 7 ? 7 : bonus) << 56) | (static_cast<u64>(bound & 3) << 59) |
                     (static_cast<u64>(age & 7) << 61);
    const u64 check = ((key & ~LOW16) | (draft & LOW16)) ^ (data & ~LOW16);
    return {check, data};
}

// Null output pointers are skipped.
void pea_examine(pea_words e, i32* score, u32* draft, u32* bound, u32* move, u32* age, u32* bonus) {
    if (score) *score = static_cast<i32>((e.data >> 32) & LOW16) - 32767;
    if (draft) *draft = draft_of(e);
    if (bound) *bound = static_cast<u32>((e.data >> 59) & 3);
    if (move) *move = static_cast<u32>(e.data);
    if (age) *age = age_of(e.data);
    if (bonus) *bonus = bonus_of(e.data);
}

// check ^ data ^ key leaves only low bits exactly when the key's upper 48 bits match and the
// data's upper 48 bits are those stored with it.
bool pea_sigmatch(pea_words e, u64 key) { return (e.check ^ e.data ^ key) < 65536; }
bool pea_isempty(pea_words e) { return e.check == 0; }

pea_words pea_load(const pea& p) {
    return {p.check.load(std::memory_order_relaxed), p.data.load(std::memory_order_relaxed)};
}

// Two separate stores; a reader that pairs words from two different stores fails pea_sigmatch
// unless the upper 48 bits of both key and data agree.
void pea_store(pea& p, pea_words e) {
    p.check.store(e.check, std::memory_order_relaxed);
    p.data.store(e.data, std::memory_order_relaxed);
}

void pea_clear(pea& p) { pea_store(p, {0, 0}); }

void pod_clear(pod& p) {
    for (pea& e : p.slot) pea_clear(e);
}

bool id_is_diff(u64 a, u64 b) { return age_of(a) != age_of(b); }

// Draft plus bonus decides, and a tie favours the first argument, so a fresh entry of equal worth
// replaces the old one.
bool pea_better_content(pea_words a, pea_words b) {
    return draft_of(a) + bonus_of(a.data) >= draft_of(b) + bonus_of(b.data);
}

bool pea_better_entry(pea_words fresh, pea_words old) {
    return pea_isempty(old) || id_is_diff(fresh.data, old.data) || pea_better_content(fresh, old);
}

// n above 31 is refused; n 20 gives count 1048576 and mask 1048575.
int cachetable_parameters(u32 n, u64* count, u64* mask) {
    if (n > 31) {
        *count = *mask = 0;
        return 0;
    }
    *count = u64{1} << n;
    *mask = *count - 1;
    return 1;
}

int cachetable_init(u32 n, u64 item_size, cachetable* t) {
    cachetable_done(t);   // a table set up again lets its old block go
    u64 count = 0, mask = 0;
    if (!cachetable_parameters(n, &count, &mask)) return 0;
    // calloc zeroes every entry, so all start empty (check 0); the 63 extra bytes let pods round
    // up to a 64-byte boundary, while block keeps the raw pointer for free.
    void* block = std::calloc(1, count * item_size + 63);
    if (!block) return 0;
    t->block = block;
    t->pods = reinterpret_cast<pod*>((reinterpret_cast<std::uintptr_t>(block) + 63) & ~std::uintptr_t{63});
    t->count = count;
    t->mask = mask;
    return 1;
}

// Returns 1 only if a block was held.
int cachetable_done(cachetable* t) {
    const int had = t->block != nullptr;
    std::free(t->block);
    *t = {nullptr, nullptr, 0, 0};
    return had;
}

u64 hashpod_size() { return sizeof(pod); }

int tra_init(u32 n) {
    const int ok = cachetable_init(n, sizeof(pod), &TR);
    tra_stats_clear();
    return ok;
}

int lrn_init(u32 n) {
    const int ok = cachetable_init(n, sizeof(pod), &LRN);
    lrn_stats_clear();
    return ok;
}

// If either table fails, both are released and both byte counts become 0.
int transref_init(u32 a, u32 b, u64* tr_bytes, u64* lrn_bytes) {
    const int ta = tra_init(a);
    const int tb = lrn_init(b);
    if (ta && tb) {
        *tr_bytes = TR.count * sizeof(pod);
        *lrn_bytes = LRN.count * sizeof(pod);
        return 1;
    }
    transref_done();
    *tr_bytes = *lrn_bytes = 0;
    return 0;
}

void tra_done() { cachetable_done(&TR); }
void lrn_done() { cachetable_done(&LRN); }
void transref_done() {
    tra_done();
    lrn_done();
}

void transref_clear() {
    for (u64 i = 0; i < TR.count; ++i) pod_clear(TR.pods[i]);
    tra_stats_clear();
}

void tra_stats_clear() {
    for (store_stats& g : Gen_pea) {
        g.tries.store(0, std::memory_order_relaxed);
        g.overfilled.store(0, std::memory_order_relaxed);
        g.same.store(0, std::memory_order_relaxed);
    }
}

void lrn_stats_clear() {
    Lrn_try.store(0, std::memory_order_relaxed);
    Lrn_overfilled.store(0, std::memory_order_relaxed);
    Lrn_same.store(0, std::memory_order_relaxed);
}

void lrn_clear() {
    for (u64 i = 0; i < LRN.count; ++i) pod_clear(LRN.pods[i]);
    lrn_stats_clear();
}

// The learning table is cleared only while the engine is idle.
void clearlearn() {
    if (ENGINE_STATE.load() == ENGINE_IDLE) lrn_clear();
}

// Swaps rank and file: square 1 becomes 8 and 8 becomes 1.
u32 flipNW_SE(u32 s) { return (s % 8) * 8 + s / 8; }

// Transforms 0–3 XOR the square; 4–7 XOR and then swap rank and file; any other t gives 0.
u32 octadrant_normalize(u32 t, u32 s) {
    if (t < 4) return s ^ Flip_xor[t];
    if (t < 8) return flipNW_SE(s ^ Flip_xor[t - 4]);
    return 0;
}

// Undoes octadrant_normalize by applying its steps in reverse: swap first, then XOR, since each
// step is its own inverse.
u32 octadrant_inverse(u32 t, u32 s) {
    if (t < 4) return s ^ Flip_xor[t];
    if (t < 8) return flipNW_SE(s) ^ Flip_xor[t - 4];
    return 0;
}

u32 octadrant_of(u32 black_king_sq) { return Octadrant[black_king_sq & 63]; }

// No pawns on either side and no castling rights.
bool tr_normalizable(const position_record* pos) {
    return pos->pieces[0].count[PAWN] == 0 && pos->pieces[1].count[PAWN] == 0 && current_undo(*pos).castling == 0;
}

// XOR of the piece hashes on the mapped squares and the hash_dynamic entry for NO_SQ, complemented
// when Black is to move.
u64 sig_flipped(const position_record* pos) {
    const u32 t = octadrant_of(pos->pieces[1].king_sq);
    u64 key = 0;
    for (u32 s = 0; s < 64; ++s)
        if (pos->board[s]) key ^= hash_piece[hash_piece_index(pos->board[s])][octadrant_normalize(t, s)];
    key ^= hash_dynamic[hash_dynamic_index(NO_SQ, 0)];
    return pos->white_to_move ? key : ~key;
}

u32 move_flipped(const position_record* pos, u32 move) {
    return map_move(move, octadrant_of(pos->pieces[1].king_sq), false);
}

pea* TR_point2firstpea(u64 key) { return TR.pods ? bucket_of(key) : nullptr; }

void Pea_same_inc(i32 thread) { bump(stats_of(thread).same); }
void Pea_overfilled_inc(i32 thread) { bump(stats_of(thread).overfilled); }
void Pea_try_inc(i32 thread) { bump(stats_of(thread).tries); }
u64 Pea_try_get() { return sum_of(&store_stats::tries); }
u64 Pea_overfilled_get() { return sum_of(&store_stats::overfilled); }
u64 Pea_same_get() { return sum_of(&store_stats::same); }

// A hit in the first entry is overwritten in place with bonus 1. Otherwise the fresh entry takes
// first place when it beats the old first, which moves down and drops the second; if not, it
// replaces the second. The overfilled counter grows when the second held another key. The draft is
// clamped to 0–65535.
void transref_store(const position_record* pos, i32 score, i32 draft, u32 bound, u32 move) {
    if (!TR.pods) return;
    const tr_key k = key_of(pos);
    pea* b = bucket_of(k.key);
    store_stats& st = stats_of(pos->thread_id);
    bump(st.tries);
    const pea_words first = pea_load(b[0]);
    const pea_words second = pea_load(b[1]);
    const bool match1 = !pea_isempty(first) && pea_sigmatch(first, k.key);
    const bool match2 = !match1 && !pea_isempty(second) && pea_sigmatch(second, k.key);
    if (match1 || match2) bump(st.same);
    const u32 d = static_cast<u32>(draft < 0 ? 0 : (draft > 65535 ? 65535 : draft));
    const pea_words fresh =
        pea_build(k.key, score, d, bound, map_move(move, k.t, false), tr_srch_id.load(std::memory_order_relaxed),
                  match1 ? 1 : 0);
    if (match1) {
        pea_store(b[0], fresh);
        return;
    }
    if (!match2 && !pea_isempty(second)) bump(st.overfilled);
    if (pea_better_entry(fresh, first)) {
        pea_store(b[1], first);
        pea_store(b[0], fresh);
    } else {
        pea_store(b[1], fresh);
    }
}

// Works only when the key is already present, and returns 0 when it is not or when no table
// exists. The new entry inherits the first entry's bonus, which is also returned. A hit in the
// second stays second only when the first has the current age and more draft plus bonus; otherwise
// the two swap.
u32 transref_refresh(const position_record* pos, i32 score, i32 draft, u32 bound, u32 move) {
    if (!TR.pods) return 0;
    const tr_key k = key_of(pos);
    pea* b = bucket_of(k.key);
    const pea_words first = pea_load(b[0]);
    const pea_words second = pea_load(b[1]);
    const bool match1 = !pea_isempty(first) && pea_sigmatch(first, k.key);
    const bool match2 = !match1 && !pea_isempty(second) && pea_sigmatch(second, k.key);
    if (!match1 && !match2) return 0;
    const u32 bonus = bonus_of(first.data);
    const u32 d = static_cast<u32>(draft < 0 ? 0 : (draft > 65535 ? 65535 : draft));
    const u32 age = tr_srch_id.load(std::memory_order_relaxed);
    const pea_words fresh = pea_build(k.key, score, d, bound, map_move(move, k.t, false), age, bonus);
    if (match1) {
        pea_store(b[0], fresh);
    } else if (!pea_isempty(first) && age_of(first.data) == age && d + bonus < draft_of(first) + bonus) {
        pea_store(b[1], fresh);
    } else {
        pea_store(b[1], first);
        pea_store(b[0], fresh);
    }
    return bonus;
}

// Returns the first matching entry of the bucket with its move mapped back to the real board; on a
// miss the outputs are left untouched.
int tra_retrieve(const position_record* pos, i32* score, i32* draft, u32* bound, u32* move) {
    if (!TR.pods) return 0;
    const tr_key k = key_of(pos);
    const pea* b = bucket_of(k.key);
    for (int i = 0; i < 2; ++i) {
        const pea_words e = pea_load(b[i]);
        if (pea_isempty(e) || !pea_sigmatch(e, k.key)) continue;
        u32 d = 0, m = 0;
        pea_examine(e, score, &d, bound, &m, nullptr, nullptr);
        *draft = static_cast<i32>(d);
        *move = map_move(m, k.t, true);
        return 1;
    }
    return 0;
}

// Stores that filled a fresh entry, over four entries per pod: 1024 pods, 3000 tries, 500
// overfilled and 500 same give 2000/4096 ≈ 0.49.
double hashfull() {
    if (!TR.count) return 0.0;
    const double used = static_cast<double>(Pea_try_get()) - static_cast<double>(Pea_overfilled_get()) -
                        static_cast<double>(Pea_same_get());
    return used / (4.0 * static_cast<double>(TR.count));
}

pod* LRN_point2pod(u64 key) { return LRN.pods ? &LRN.pods[key & LRN.mask] : nullptr; }
pea* LRN_point2firstpea(u64 key) { return LRN.pods ? &LRN.pods[key & LRN.mask].slot[0] : nullptr; }

// Filed under the plain key, always as an exact bound with bonus 0. A hit in entry 0 is replaced
// in place. A hit in entry 2 is overwritten by entry 1, so entry 3 survives; a hit in entry 1
// shifts nothing. A miss or a hit in entry 3 shifts entries 1 and 2 down, dropping entry 3. The
// fresh entry then competes with entry 0 as in transref_store.
void lrn_store(const position_record* pos, i32 score, i32 depth, u32 move) {
    if (!LRN.pods) return;
    const u64 key = pos->key;
    pea* s = LRN.pods[key & LRN.mask].slot;
    const u32 d = static_cast<u32>(depth < 0 ? 0 : (depth > 65535 ? 65535 : depth));
    const pea_words fresh = pea_build(key, score, d, PEA_EXACT, move, tr_srch_id.load(std::memory_order_relaxed), 0);
    bump(Lrn_try);
    int found = -1;
    for (int i = 0; i < 4 && found < 0; ++i) {
        const pea_words e = pea_load(s[i]);
        if (!pea_isempty(e) && pea_sigmatch(e, key)) found = i;
    }
    if (found >= 0) bump(Lrn_same);
    if (found == 0) {
        pea_store(s[0], fresh);
        return;
    }
    if (found == 2) {
        pea_store(s[2], pea_load(s[1]));
    } else if (found != 1) {
        if (found < 0 && !pea_isempty(pea_load(s[3]))) bump(Lrn_overfilled);
        pea_store(s[3], pea_load(s[2]));
        pea_store(s[2], pea_load(s[1]));
    }
    const pea_words first = pea_load(s[0]);
    if (pea_better_entry(fresh, first)) {
        pea_store(s[1], first);
        pea_store(s[0], fresh);
    } else {
        pea_store(s[1], fresh);
    }
}

// Returns the first of the four entries that matches; moves are stored unmapped, so none is mapped
// back.
int lrn_retrieve(const position_record* pos, i32* score, i32* draft, u32* bound, u32* move) {
    if (!LRN.pods) return 0;
    const pea* s = LRN.pods[pos->key & LRN.mask].slot;
    for (int i = 0; i < 4; ++i) {
        const pea_words e = pea_load(s[i]);
        if (pea_isempty(e) || !pea_sigmatch(e, pos->key)) continue;
        u32 d = 0;
        pea_examine(e, score, &d, bound, move, nullptr, nullptr);
        *draft = static_cast<i32>(d);
        return 1;
    }
    return 0;
}

// The same estimate as hashfull for the learning table's counters.
double lrnfull() {
    if (!LRN.count) return 0.0;
    const double used = static_cast<double>(Lrn_try.load()) - static_cast<double>(Lrn_overfilled.load()) -
                        static_cast<double>(Lrn_same.load());
    return used / (4.0 * static_cast<double>(LRN.count));
}

}  // namespace dravona
