/*
 * Keeps the move-ordering memory shared by the search threads: two 4096-counter history tables,
 * split by the move's mover bits and indexed by target and origin square, one killer block per
 * thread slot, the Redukt late-move reduction table and cutoff counters. histheur_table_init must
 * run first, because every history function returns without effect while white_hhtab is null.
 * Between searches the killers are shifted one ply toward the root and the history counters are
 * quartered, once for each ply played. All counters are relaxed atomics, each read and written on
 * its own.
 */
#include "search/history.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "base/gui_output.h"
#include "base/counters.h"

namespace dravona {

killer_block kt[THREAD_SLOTS];
alone_on_line<mythread_spinx_t> Klock;
std::atomic<u32>* white_hhtab = nullptr;
std::atomic<u32>* black_hhtab = nullptr;
int histheur_initialized = 0;
u32 Draftweight[64];
// The 1024-scaled share of a losing move's counter that is removed at each depth; entries 0 and 64
// are zero.
u32 omegafactor_age[65];
u32 Redukt[64][64];

namespace {

constexpr u32 HH_SIZE = 4096;

// Target square in the high six bits, origin in the low six, so squares 0..63 give the 4096 slots
// of HH_SIZE.
inline u32 hh_index(u32 move) { return (mv_to(move) << 6) | mv_from(move); }

// White's table holds moves whose mover bits are 01; every other move goes
// to Black's.
inline std::atomic<u32>& hh_counter(u32 move) {
    std::atomic<u32>* table = ((move >> 14) & 3) == 1 ? white_hhtab : black_hhtab;
    return table[hh_index(move)];
}

// Relaxed order: the counters are hints for ordering and are not ordered against any other memory.
inline u32 rd(const std::atomic<u32>& a) { return a.load(std::memory_order_relaxed); }
inline void wr(std::atomic<u32>& a, u32 v) { a.store(v, std::memory_order_relaxed); }

// Keeps a depth inside the 64-entry weight and age tables.
inline i32 clamp_depth(i32 d) { return d < 0 ? 0 : (d > 63 ? 63 : d); }

}  // namespace

void histheur_table_init() {
    // A second call returns at once and keeps the tables as they are.
    if (histheur_initialized) return;
    // A cutoff at depth d is worth d squared, so depth 5 adds 25 and depth 10 adds 100.
    for (u32 d = 0; d < 64; ++d) Draftweight[d] = d * d;
    omegafactor_age[0] = 0;
    for (u32 d = 1; d < 64; ++d)
        omegafactor_age[d] = static_cast<u32>((1.0 - std::exp(d * d * std::log(0.98))) * 1024 + 0.5);
    omegafactor_age[64] = 0;
    mythread_spinx_init(&Klock.v);
    // With nothrow a failed allocation yields null instead of throwing; the test below then ends
    // the process.
    if (!white_hhtab) white_hhtab = new (std::nothrow) std::atomic<u32>[HH_SIZE];
    if (!black_hhtab) black_hhtab = new (std::nothrow) std::atomic<u32>[HH_SIZE];
    if (!white_hhtab || !black_hhtab) {
        xbsnd_printf("Cannot initialize history table.\n");
        std::exit(1);
    }
    histheur_initialized = 1;
    // Clearing comes after the flag is set; histheur_table_clear itself checks only white_hhtab.
    histheur_table_clear();
}

void histheur_table_done() {
    // A call without a prior init is reported, but the tables are still freed and the pointers
    // nulled.
    if (!histheur_initialized) std::fprintf(stderr, "histheur_initialized == FALSE at histheur_table_done\n");
    delete[] white_hhtab;
    delete[] black_hhtab;
    white_hhtab = black_hhtab = nullptr;
    // The spinlock is destroyed only if init set it up.
    if (histheur_initialized) mythread_spinx_destroy(&Klock.v);
    histheur_initialized = 0;
}

void histheur_table_clear() {
    if (!white_hhtab) return;
    for (u32 i = 0; i < HH_SIZE; ++i) {
        wr(white_hhtab[i], 0);
        wr(black_hhtab[i], 0);
    }
}

// Quarters every counter (shift by 2), so 103 becomes 25; ageing calls this once per ply since the
// last search.
void histheur_table_reduce() {
    if (!white_hhtab) return;
    for (u32 i = 0; i < HH_SIZE; ++i) {
        wr(white_hhtab[i], rd(white_hhtab[i]) >> 2);
        wr(black_hhtab[i], rd(black_hhtab[i]) >> 2);
    }
}

void histheur_table_addmove(u32 move, i32 depth) {
    // Captures are never counted. Depth is clamped to 0..63 before its squared weight is looked
    // up.
    if (mv_captured(move) || !white_hhtab) return;
    std::atomic<u32>& c = hh_counter(move);
    wr(c, rd(c) + Draftweight[clamp_depth(depth)]);
}

// Quiet moves that failed to cut lose one point (when at least 2), then the depth's share of the
// rest. Depth 5 (share 406) and counter 1000: 999 - 999*406/1024 = 999 - 396 = 603. Working in u64
// keeps v*share from overflowing.
void histheur_storelosers(const u32* moves, i32 n, i32 depth) {
    if (!white_hhtab) return;
    const u64 share = omegafactor_age[clamp_depth(depth)];
    for (i32 i = 0; i < n; ++i) {
        if (mv_captured(moves[i])) continue;
        std::atomic<u32>& c = hh_counter(moves[i]);
        u64 v = rd(c);
        if (v >= 2) --v;
        wr(c, static_cast<u32>(v - v * share / 1024));
    }
}

// Gives 0 before init.
u32 histheur_table_frequency(u32 move) { return white_hhtab ? rd(hh_counter(move)) : 0; }

void killer_table_clear_all() {
    for (killer_block& b : kt)
        for (killer_entry& e : b.entry) {
            e.move1.store(0, std::memory_order_relaxed);
            e.score1.store(0, std::memory_order_relaxed);
            e.move2.store(0, std::memory_order_relaxed);
            e.score2.store(0, std::memory_order_relaxed);
        }
}

void killer_table_shift(i32 thread) {
    // The modulo maps any thread number onto one of the THREAD_SLOTS blocks.
    killer_block& b = kt[static_cast<u32>(thread) % THREAD_SLOTS];
    // A positive score drops to 1 when its entry moves, so the killer keeps its slot but has
    // little weight; zero and negative scores pass through unchanged.
    auto fade = [](i32 s) { return s > 0 ? 1 : s; };
    // Each entry from ply 1 on takes the one a ply deeper, because the root has advanced a ply.
    // Entry 0 is left alone, and the deepest entry is emptied below.
    for (u32 p = 1; p < KILLER_PLIES - 1; ++p) {
        killer_entry& d = b.entry[p];
        const killer_entry& s = b.entry[p + 1];
        d.move1.store(s.move1.load(std::memory_order_relaxed), std::memory_order_relaxed);
        d.score1.store(fade(s.score1.load(std::memory_order_relaxed)), std::memory_order_relaxed);
        d.move2.store(s.move2.load(std::memory_order_relaxed), std::memory_order_relaxed);
        d.score2.store(fade(s.score2.load(std::memory_order_relaxed)), std::memory_order_relaxed);
    }
    killer_entry& last = b.entry[KILLER_PLIES - 1];
    last.move1.store(0, std::memory_order_relaxed);
    last.score1.store(0, std::memory_order_relaxed);
    last.move2.store(0, std::memory_order_relaxed);
    last.score2.store(0, std::memory_order_relaxed);
}

void killer_table_shift_all() {
    for (i32 t = 0; t < static_cast<i32>(THREAD_SLOTS); ++t) killer_table_shift(t);
}

void killer_table_addmove(i32 thread, i32 ply, u32 move) {
    // A ply outside 0..KILLER_PLIES-1 is ignored.
    if (ply < 0 || ply >= static_cast<i32>(KILLER_PLIES)) return;
    killer_entry& e = kt[static_cast<u32>(thread) % THREAD_SLOTS].entry[ply];
    u32 m1 = e.move1.load(std::memory_order_relaxed), m2 = e.move2.load(std::memory_order_relaxed);
    // Both scores decay to 19/32 on every addition, so 32 becomes 19 and 64 becomes 38, before the
    // new move adds its 32.
    i32 s1 = e.score1.load(std::memory_order_relaxed) * 19 / 32;
    i32 s2 = e.score2.load(std::memory_order_relaxed) * 19 / 32;
    // A repeat of the first killer just gains 32. A repeat of the second gains 32 and takes first
    // place once its score reaches the first's.
    if (move == m1) {
        s1 += 32;
    } else if (move == m2) {
        s2 += 32;
        if (s2 >= s1) {
            std::swap(m1, m2);
            std::swap(s1, s2);
        }
    } else if (s1 == 0) {
        m1 = move;
        s1 = 32;
    } else {
        // Otherwise the new move replaces the second killer. It moves to first place when the
        // first's decayed score is 32 or less: a first at 32 decays to 19 and yields, while one at
        // 64 decays to 38 and stays.
        m2 = move;
        s2 = 32;
        if (s1 <= 32) {
            std::swap(m1, m2);
            std::swap(s1, s2);
        }
    }
    e.move1.store(m1, std::memory_order_relaxed);
    e.score1.store(s1, std::memory_order_relaxed);
    e.move2.store(m2, std::memory_order_relaxed);
    e.score2.store(s2, std::memory_order_relaxed);
}

// Killers are offered only in pick mode 1 and only in phases 1 and 2.
int killer_able(i32 pick_mode, i32 phase) { return pick_mode == 1 && (phase == 1 || phase == 2); }

// Row d is the draft in whole plies and column k the move number. Move 0 is never reduced. Drafts
// up to 2 give 32 for move 1 and 64 after it. Draft 3 gives 16k up to move 3, then 64. Deeper
// drafts give 32 for move 1, 64 up to move 20 and 128 after that.
void redukt_init() {
    for (u32 d = 0; d < 64; ++d)
        for (u32 k = 0; k < 64; ++k) {
            u32 r;
            if (k == 0) r = 0;
            else if (d <= 2) r = k == 1 ? 32 : 64;
            else if (d == 3) r = k <= 3 ? 16 * k : 64;
            else r = k == 1 ? 32 : (k <= 20 ? 64 : 128);
            Redukt[d][k] = r;
        }
}

u32 get_redukt(draft d, i32 k) {
    // The draft in 1/64 ply becomes a whole-ply row, clamped to 0..63: draft 200 reads row 3. k is
    // clamped the same way.
    i32 row = d / 64;
    row = row < 0 ? 0 : (row > 63 ? 63 : row);
    const i32 col = k < 0 ? 0 : (k > 63 ? 63 : k);
    return Redukt[row][col];
}

void cutoff_stats_store(i32 thread, i32 ply, i32 move_number) {
    // A negative move number counts as 0 moves.
    const u32 n = static_cast<u32>(move_number < 0 ? 0 : move_number);
    counter_inc(thread, CNT_CUTS);
    counter_add(thread, CNT_CUT_MOVES, n);
    // The per-ply counters exist only for plies 0..63; the totals above count every cutoff.
    if (ply >= 0 && ply < 64) {
        counter_inc(thread, CNT_CUTS_BY_PLY + static_cast<u32>(ply));
        counter_add(thread, CNT_CUT_MOVES_BY_PLY + static_cast<u32>(ply), n);
    }
}

}  // namespace dravona
