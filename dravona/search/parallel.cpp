#include "search/parallel.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "board/makemove.h"
#include "base/sysport.h"
#include "base/log.h"
#include "base/settings.h"
#include "search/absearch.h"
#include "search/iterate.h"
#include "search/time_control.h"

namespace dravona {

split_slot SmpQ[SPLIT_SLOTS];

namespace {

mysem_t Greenlight;
mysem_t Workerdone[SPLIT_SLOTS];
mythread_spinx_t Queue;
mythread_spinx_t Reserve_lock;
mythread_mutex_t Grab_lock;
std::atomic<i32> Broadcast_killsearchers{0};
std::atomic<i32> Grabbed_tid{0};
i32 Reserved_searchers_activ = 0;
i32 Reserved_searchers_total = 0;
i32 NSearchers = 0;
mythread_t threadid[MAX_HELPERS];
i32 iret[MAX_HELPERS];
std::atomic<bool> running{false};

// Profile, on the search clock; only the engine's searching thread (id 0)
// keeps it, helpers that split again do not.
// "stats" reads them from the command loop, so they are atomic.
std::atomic<double> Time_ori{0}, T_last{0}, T_ext{0}, T_int{0}, Elapsed{0};
std::atomic<bool> Profile_started{false};

// The figures of smp_figures, counted by every thread without a lock.
struct figure_counters {
    std::atomic<u64> splits{0}, no_slot{0}, moves_listed{0}, moves_searched{0}, fail_highs{0}, joins{0},
        empty_joins{0}, passed_on{0};
    // Nanoseconds.
    std::atomic<u64> helper_busy{0}, owner_wait{0}, listing{0}, idle_wait{0}, queue_wait{0}, reserve_wait{0},
        killer_wait{0}, handover{0};
};
figure_counters Figures;

u64 now_ns() {
    return static_cast<u64>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

void count(std::atomic<u64>& c, u64 v = 1) { c.fetch_add(v, std::memory_order_relaxed); }

// Adds the time from its construction to its end to a figure.
struct timed {
    std::atomic<u64>& into;
    u64 t0 = now_ns();
    explicit timed(std::atomic<u64>& c) : into(c) {}
    ~timed() { count(into, now_ns() - t0); }
};

void lock_timed(mythread_spinx_t* m, std::atomic<u64>& wait) {
    const u64 t0 = now_ns();
    mythread_spinx_lock(m);
    count(wait, now_ns() - t0);
}

struct queue_guard {
    queue_guard() { lock_timed(&Queue, Figures.queue_wait); }
    ~queue_guard() { mythread_spinx_unlock(&Queue); }
};

void copy_killers(killer_block& dst, const killer_block& src) {
    for (u32 p = 0; p < KILLER_PLIES; ++p) {
        dst.entry[p].move1.store(src.entry[p].move1.load(std::memory_order_relaxed), std::memory_order_relaxed);
        dst.entry[p].score1.store(src.entry[p].score1.load(std::memory_order_relaxed), std::memory_order_relaxed);
        dst.entry[p].move2.store(src.entry[p].move2.load(std::memory_order_relaxed), std::memory_order_relaxed);
        dst.entry[p].score2.store(src.entry[p].score2.load(std::memory_order_relaxed), std::memory_order_relaxed);
        dst.tried[p] = src.tried[p];
    }
}

void killers_under_lock(i32 to, i32 from) {
    lock_timed(&Klock, Figures.killer_wait);
    copy_killers(kt[to], kt[from]);
    mythread_spinx_unlock(&Klock);
}

void slot_reset(split_slot& s) {
    s.in_use = 0;
    s.finished = 0;
    s.open = 0;
    s.reserved = 0;
    s.rejoins = 0;
    s.children = 0;
    s.parent = 0;
    s.child[0] = 0;
    s.next = s.count = 0;
}

// Marks a slot finished; the caller holds Queue.
void finish_slot_nolock(split_slot& s) {
    if (s.finished) return;
    s.finished = 1;
    for (i32 c = 0; c < s.children; ++c) finish_signal_nolock(s.child[c]);
}

// Takes the next move of the slot; false when none is left or it finished.
bool take_entry(split_slot& s, split_entry* e) {
    queue_guard g;
    if (s.next >= s.count || s.finished) return false;
    *e = s.moves[s.next++];
    return true;
}

// One helper's stay in a slot: search moves until none is left, the split
// fails high or the clock stops it.
void work_in_slot(position_record* own, i32 si) {
    split_slot& s = SmpQ[si];
    i32 alpha;
    u32 flags;
    i32 plies, pvd;
    split_entry e;
    count(Figures.joins);
    {
        timed t(Figures.handover);
        queue_guard g;
        if (s.next >= s.count || s.finished) {
            count(Figures.empty_joins);
            return;
        }
        alpha = s.alpha;
        flags = s.flags | SFLAG_IN_SPLIT;
        plies = s.plies;
        pvd = s.pv_distance;
        e = s.moves[s.next++];
        position_mirror(&s.pos, own);
        own->rootlist = s.pos.rootlist;
        own->split_index = si;
    }
    for (;;) {
        if (!makemovepseudo_verify(own, e.move)) {
            if (!take_entry(s, &e)) return;
            continue;
        }
        {
            queue_guard g;
            s.searched += 1;
        }
        count(Figures.moves_searched);
        timed busy(Figures.helper_busy);
        i32 stop = 0, draw = 0;
        i32 v = -absearch(own, e.d - 64, plies + 1, -alpha - 1, -alpha, nullptr, nullptr, &stop, &draw, flags, pvd + 1,
                          e.reduction);
        if (!stop && e.reduction >= 1 && v > alpha)
            v = -absearch(own, e.d - 64, plies + 1, -alpha - 1, -alpha, nullptr, nullptr, &stop, &draw, flags, pvd + 1,
                          0);
        lazy_unmakemove(own, e.move);
        queue_guard g;
        if (stop) {
            s.timed_out = static_cast<u32>(TIMER_RANG.load());
            finish_slot_nolock(s);
            return;
        }
        if (v > s.best_score) {
            s.best_score = v;
            s.best_move = e.move;
            s.best_killer = e.killer_ok;
        }
        if (s.best_score > alpha) {
            if (!s.finished) count(Figures.fail_highs);
            finish_slot_nolock(s);
            return;
        }
        if (s.next >= s.count || s.finished) return;
        e = s.moves[s.next++];
    }
}

void searcher_start(i32 id) {
    position_record* own = new position_record;
    position_init(own, id);
    for (;;) {
        {
            timed idle(Figures.idle_wait);
            mysem_wait(&Greenlight);
        }
        if (Broadcast_killsearchers) break;
        i32 si = -1;
        {
            queue_guard g;
            for (i32 i = 0; i < SPLIT_SLOTS && si < 0; ++i)
                if (SmpQ[i].reserved >= 1 && SmpQ[i].open) si = i;
            if (si >= 0) SmpQ[si].reserved -= 1;
        }
        if (si < 0) continue;
        const i32 owner = SmpQ[si].pos.thread_id;
        {
            timed t(Figures.handover);
            killers_under_lock(id, owner);
        }
        work_in_slot(own, si);
        killers_under_lock(owner, id);
        mysem_post(&Workerdone[si]);
    }
    position_done(own);
    delete own;
}

void* searcher_wrapper(void*) {
    mythread_mutex_lock(&Grab_lock);
    const i32 id = Grabbed_tid.load() + 1;
    Grabbed_tid = id;
    mythread_mutex_unlock(&Grab_lock);
    searcher_start(id);
    return nullptr;
}

void release_reservation(bool helper) {
    lock_timed(&Reserve_lock, Figures.reserve_wait);
    if (helper) Reserved_searchers_activ = std::max(0, Reserved_searchers_activ - 1);
    Reserved_searchers_total = std::max(0, Reserved_searchers_total - 1);
    mythread_spinx_unlock(&Reserve_lock);
}

// A helper that left slot s either joins a deeper open split that still has
// moves, or gives its reservation back.
void pass_on_helper(i32 plies) {
    {
        queue_guard g;
        for (i32 i = 0; i < SPLIT_SLOTS; ++i) {
            split_slot& o = SmpQ[i];
            if (o.in_use && o.open && !o.finished && o.next < o.count && o.plies > plies) {
                o.reserved += 1;
                o.rejoins += 1;
                count(Figures.passed_on);
                mysem_post(&Greenlight);
                return;
            }
        }
    }
    release_reservation(true);
}

void wait_for_helpers(i32 si, i32 wake) {
    timed t(Figures.owner_wait);
    split_slot& s = SmpQ[si];
    i32 rounds = wake - 1;
    while (rounds > 0) {
        for (; rounds > 0; --rounds) {
            mysem_wait(&Workerdone[si]);
            pass_on_helper(s.plies);
        }
        queue_guard g;
        rounds = s.rejoins;
        s.rejoins = 0;
    }
    mysem_wait(&Workerdone[si]);
    release_reservation(false);
}

}  // namespace

i32 Sflag_isboss(u32 flags) { return (flags & SFLAG_IN_SPLIT) ? 0 : 1; }

bool split_finished(const position_record* pos) {
    const i32 si = pos->split_index;
    return si > 0 && si < SPLIT_SLOTS && SmpQ[si].finished.load(std::memory_order_relaxed);
}

void finish_signal_nolock(i32 slot) {
    if (slot < 0 || slot >= SPLIT_SLOTS) return;
    finish_slot_nolock(SmpQ[slot]);
}

namespace {

// The helper threads outlive a search. Starting and joining them costs
// milliseconds per "go", more on a loaded machine: a large share of the
// move time of a fast game. They end when another number of helpers is
// asked for, and when the program ends (searchers_release). Between
// searches every helper waits on Greenlight: the threads that split have
// collected all their helpers before the root search returns.
bool Pool_up = false;
i32 Pool_started = 0;

void pool_start(i32 n) {
    mythread_spinx_init(&Queue);
    mythread_spinx_init(&Reserve_lock);
    mythread_mutex_init(&Grab_lock);
    mysem_init(&Greenlight);
    for (mysem_t& w : Workerdone) mysem_init(&w);
    Broadcast_killsearchers = 0;
    Grabbed_tid = 0;
    // Each slot position gets a move stack of its own while the helpers
    // live; without helpers no split is made and the slots stay empty.
    // (searchers_init resets the slots' fields for every search.)
    for (split_slot& s : SmpQ) {
        if (s.pos.move_stack) position_done(&s.pos);
        if (n > 0) position_init(&s.pos, 0);
    }
    i32 started = 0;
    for (i32 i = 0; i < n; ++i) {
        int err = 0;
        iret[i] = mythread_create(&threadid[i], searcher_wrapper, nullptr, &err);
        started += iret[i];
    }
    NSearchers = n;
    Pool_started = started;
    Pool_up = true;
}

void pool_end(bool logging) {
    if (!Pool_up) return;
    {
        queue_guard g;
        for (i32 i = 0; i < SPLIT_SLOTS; ++i) finish_slot_nolock(SmpQ[i]);
    }
    Broadcast_killsearchers = 1;
    for (i32 i = 0; i < NSearchers; ++i) mysem_post(&Greenlight);
    if (logging) std::fprintf(stdlog, "go to join threads\n");
    for (i32 i = 0; i < NSearchers; ++i) {
        const int joined = iret[i] ? mythread_join(threadid[i]) : 0;
        if (logging) std::fprintf(stdlog, "join[%d]=%d\n", i, joined);
    }
    Grabbed_tid = 0;
    if (logging) std::fprintf(stdlog, "go to destroy mutexes\n");
    mythread_spinx_destroy(&Queue);
    mythread_spinx_destroy(&Reserve_lock);
    mythread_mutex_destroy(&Grab_lock);
    if (logging) std::fprintf(stdlog, "go to destroy semaphores\n");
    mysem_destroy(&Greenlight);
    for (mysem_t& w : Workerdone) mysem_destroy(&w);
    for (split_slot& s : SmpQ) {
        position_done(&s.pos);
        slot_reset(s);
    }
    NSearchers = 0;
    Pool_started = 0;
    Pool_up = false;
}

}  // namespace

i32 searchers_init(i32 n) {
    n = std::clamp(n, 0, MAX_HELPERS);
    if (Pool_up && NSearchers != n) pool_end(LOG_ON && stdlog);
    if (!Pool_up) pool_start(n);
    Reserved_searchers_activ = Reserved_searchers_total = 0;
    for (split_slot& s : SmpQ) slot_reset(s);
    SmpQ[0].in_use = 1;
    running = true;
    // No waiting for the helpers to take their ids: the reservations count
    // only helpers that run, and the first iterations are too shallow to split.
    return Pool_started;
}

i32 searchers_started() { return Grabbed_tid.load(); }

void searchers_done() {
    if (!running) return;
    const bool logging = LOG_ON && stdlog;
    if (logging) {
        std::fprintf(stdlog, "\nsearchers_done() --> start\n");
        std::fprintf(stdlog, "Game Time: %f\n", game_clock());
        std::fprintf(stdlog, "Green Lights for n=%d threads\n", NSearchers);
    }
    {
        queue_guard g;
        for (split_slot& s : SmpQ) slot_reset(s);
    }
    running = false;
    if (logging) {
        std::fprintf(stdlog, "Game Time: %f\n", game_clock());
        std::fprintf(stdlog, "searchers_done() --> end\n\n");
    }
}

void searchers_release() {
    running = false;
    pool_end(LOG_ON && stdlog);
}

i32 smp_reserve_xtra_special(i32 depth, i32 pv_distance) {
    if (!running || depth <= SMP_DEPTH_MIN || pv_distance < 1) return 0;
    lock_timed(&Reserve_lock, Figures.reserve_wait);
    const i32 threads = Grabbed_tid.load() - 1;
    const i32 f = threads > Reserved_searchers_total ? threads - Reserved_searchers_total : 0;
    const i32 cores = CPU_USAGE.load() - 1;
    const i32 c = cores > Reserved_searchers_activ ? cores - Reserved_searchers_activ : 0;
    const i32 k = std::max(0, std::min({c, f > 0 ? f - 1 : 0, cores}));
    Reserved_searchers_activ += k;
    Reserved_searchers_total += k + (k >= 1 ? 1 : 0);
    mythread_spinx_unlock(&Reserve_lock);
    return k;
}

i32 parallel_search(position_record* pos, move_pool* pool, i32 alpha, draft d, i32 plies, u32 flags, i32 pv_distance,
                    i32 skip_flag, u32 skip_move, i32 wake, i32* searched, i32* stop, u32* best_move, i32* best_score,
                    i32* draw, u32* killer_ok) {
    const bool profiled = pos->thread_id == 0;
    if (profiled) {
        const double now = chessclock();
        T_ext += now - T_last;
        T_last = now;
    }
    i32 si = -1;
    {
        queue_guard g;
        for (i32 i = 1; i < SPLIT_SLOTS && si < 0; ++i)
            if (!SmpQ[i].in_use) si = i;
        if (si > 0) {
            split_slot& s = SmpQ[si];
            s.in_use = 1;
            s.reserved = wake;
            s.rejoins = 0;
            s.finished = 0;
            s.open = 0;
            s.parent = static_cast<u8>(std::clamp(pos->split_index, 0, SPLIT_SLOTS - 1));
            split_slot& p = SmpQ[s.parent];
            if (p.children < SPLIT_SLOTS) p.child[p.children++] = static_cast<u8>(si);
            position_mirror(pos, &s.pos);
            s.pos.thread_id = pos->thread_id;
            s.pos.rootlist = pos->rootlist;
            current_undo(s.pos).in_check = position_isincheck(pos);
            s.alpha = alpha;
            s.flags = flags | SFLAG_IN_SPLIT;
            s.plies = plies;
            s.pv_distance = pv_distance;
            s.best_score = -32161;
            s.best_move = 0;
            s.best_killer = 0;
            s.searched = static_cast<u32>(*searched);
            s.timed_out = 0;
            s.next = s.count = 0;
        }
    }
    if (si < 0) {
        // No free slot (the reservation rule should prevent it): give the
        // helpers back and leave the pool to the node, which goes on alone.
        for (i32 i = 1; i < wake; ++i) release_reservation(true);
        release_reservation(false);
        count(Figures.no_slot);
        return SPLIT_NO_SLOT;
    }
    count(Figures.splits);
    split_slot& s = SmpQ[si];
    const u64 listing_from = now_ns();
    const bool in_check = current_undo(*pos).in_check != 0;
    i32 reduced = 0;
    u32 m = 0;
    while (pool_pick(&m, pool, pos, plies)) {
        if (skip_flag && m == skip_move) continue;
        if (!makemovepseudo_verify(pos, m)) continue;
        lazy_unmakemove(pos, m);
        draft r = 0;
        if (pool->phase > 1 && d > 128 && pv_distance >= 0 && !in_check &&
            !(alpha < -512 && pos->pieces[0].men + pos->pieces[1].men < 6))
            r = static_cast<draft>(Redukt[std::min(d / 64, 63)][std::min(reduced++, 63)]);
        const u32 k = static_cast<u32>(killer_able(PICK_REGULAR, pool->phase));
        queue_guard g;
        if (s.count < SPLIT_MOVES) s.moves[s.count++] = {m, d, r, k};
    }
    {
        queue_guard g;
        s.open = 1;
        count(Figures.moves_listed, static_cast<u64>(s.count));
    }
    count(Figures.listing, now_ns() - listing_from);
    for (i32 i = 0; i < wake; ++i) mysem_post(&Greenlight);
    wait_for_helpers(si, wake);
    i32 result = 0;
    {
        queue_guard g;
        *best_score = s.best_score;
        if (s.best_score >= alpha + 1) {
            *best_move = s.best_move;
            *killer_ok = s.best_killer;
            *draw = 0;
            result = 1;
        }
        *searched = static_cast<i32>(s.searched);
        *stop = static_cast<i32>(s.timed_out);
    }
    if (profiled) {
        const double later = chessclock();
        T_int += later - T_last;
        T_last = later;
    }
    {
        queue_guard g;
        split_slot& p = SmpQ[s.parent];
        for (i32 c = 0; c < p.children; ++c)
            if (p.child[c] == si) {
                p.child[c] = p.child[--p.children];
                break;
            }
        s.in_use = 0;
        s.finished = 0;
        s.open = 0;
        s.parent = 0;
        s.children = 0;
    }
    return result;
}

smp_figures smp_figures_get() {
    auto n = [](const std::atomic<u64>& c) { return c.load(std::memory_order_relaxed); };
    auto sec = [](const std::atomic<u64>& c) { return static_cast<double>(c.load(std::memory_order_relaxed)) / 1e9; };
    const figure_counters& f = Figures;
    return {n(f.splits),       n(f.no_slot),      n(f.moves_listed),    n(f.moves_searched), n(f.fail_highs),
            n(f.joins),        n(f.empty_joins),  n(f.passed_on),       sec(f.helper_busy),  sec(f.owner_wait),
            sec(f.listing),    sec(f.idle_wait),  sec(f.queue_wait),    sec(f.reserve_wait), sec(f.killer_wait),
            sec(f.handover)};
}

void smp_figures_clear() {
    for (std::atomic<u64>* c : {&Figures.splits, &Figures.no_slot, &Figures.moves_listed, &Figures.moves_searched,
                                &Figures.fail_highs, &Figures.joins, &Figures.empty_joins, &Figures.passed_on,
                                &Figures.helper_busy, &Figures.owner_wait, &Figures.listing, &Figures.idle_wait,
                                &Figures.queue_wait, &Figures.reserve_wait, &Figures.killer_wait, &Figures.handover})
        c->store(0, std::memory_order_relaxed);
}

void smp_profile_reset() {
    Profile_started = true;
    T_ext = 0;
    T_int = 0;
    const double now = chessclock();
    Time_ori = now;
    T_last = now;
}

void profile_output_SMP(std::FILE* out) {
    // Before the first search there is no start to count from.
    Elapsed = Profile_started ? chessclock() - Time_ori : 0;
    const double ext = T_ext, in = T_int;
    std::fprintf(out, "PROFILE of SMP potential splitting\n");
    std::fprintf(out, "  Total    time         : %6.2f s\n", Elapsed.load());
    std::fprintf(out, "  External time (1 core): %6.2f s\n", ext);
    std::fprintf(out, "  Internal time (multi) : %6.2f s\n", in);
    if (ext + in > 0) std::fprintf(out, "  Ratio Internal/Total: %.2f \n", in * 100 / (ext + in));
}

}  // namespace dravona
