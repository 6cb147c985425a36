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

// Every thread that splits or helps writes these locks, semaphores and
// counters; each keeps its cache line to itself, so that the traffic on them
// does not slow the reads of the settings and table pointers that every node
// of every thread makes (they had landed on the same lines).
alone_on_line<mysem_t> Greenlight;
alone_on_line<mysem_t> Workerdone[SPLIT_SLOTS];
alone_on_line<mythread_spinx_t> Queue;
alone_on_line<mythread_spinx_t> Reserve_lock;
// Under Reserve_lock; activ is also read without it, by the first test of
// smp_reserve_xtra_special.
alone_on_line<std::atomic<i32>> Reserved_searchers_activ{};
alone_on_line<i32> Reserved_searchers_total{};
mythread_mutex_t Grab_lock;
std::atomic<i32> Broadcast_killsearchers{0};
std::atomic<i32> Grabbed_tid{0};
i32 NSearchers = 0;
mythread_t threadid[MAX_HELPERS];
i32 iret[MAX_HELPERS];
std::atomic<bool> running{false};

// Profile, on the search clock; only the engine's searching thread (id 0)
// keeps it, helpers that split again do not. It is written at every split.
// "stats" reads it from the command loop, so the fields are atomic.
struct alignas(CACHE_LINE) smp_profile {
    std::atomic<double> Time_ori{0}, T_last{0}, T_ext{0}, T_int{0}, Elapsed{0};
};
smp_profile Prof;
std::atomic<bool> Profile_started{false};

// The figures of smp_figures. Every thread counts in a row of its own (a
// helper in the row of its id, any other thread in row 0) that starts a cache
// line of its own; the rows are summed when read. Counting into one shared
// row made every lock taken and every move handed out pull that row's lines
// from the core that last counted.
struct alignas(CACHE_LINE) figure_counters {
    std::atomic<u64> splits{0}, no_slot{0}, moves_listed{0}, moves_searched{0}, fail_highs{0}, joins{0},
        empty_joins{0}, passed_on{0};
    // Nanoseconds.
    std::atomic<u64> helper_busy{0}, owner_wait{0}, listing{0}, idle_wait{0}, queue_wait{0}, reserve_wait{0},
        killer_wait{0}, handover{0}, arrival_delay{0};
};
figure_counters Figures[THREAD_SLOTS];
thread_local u32 Figure_row = 0;

figure_counters& figures() { return Figures[Figure_row]; }

// When each slot was opened to its helpers (steady clock, nanoseconds);
// written and read under Queue.
alone_on_line<u64[SPLIT_SLOTS]> Opened_at;

u64 now_ns() {
    return static_cast<u64>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

// Only the row's own thread writes it: a load and a store, no locked add.
void count(std::atomic<u64>& c, u64 v = 1) { c.store(c.load(std::memory_order_relaxed) + v, std::memory_order_relaxed); }

// Adds the time from its construction to its end to a figure.
struct timed {
    std::atomic<u64>& into;
    u64 t0 = now_ns();
    explicit timed(std::atomic<u64>& c) : into(c) {}
    ~timed() { count(into, now_ns() - t0); }
};

// Takes the lock, adding the time spent waiting for it to a figure. Most
// takings find it free, and those read no clock.
void lock_timed(mythread_spinx_t* m, std::atomic<u64>& wait) {
    if (mythread_spinx_trylock(m)) return;
    const u64 t0 = now_ns();
    mythread_spinx_lock(m);
    count(wait, now_ns() - t0);
}

struct queue_guard {
    queue_guard() { lock_timed(&Queue.v, figures().queue_wait); }
    ~queue_guard() { mythread_spinx_unlock(&Queue.v); }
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
    lock_timed(&Klock.v, figures().killer_wait);
    copy_killers(kt[to], kt[from]);
    mythread_spinx_unlock(&Klock.v);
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
    count(figures().joins);
    {
        timed t(figures().handover);
        queue_guard g;
        if (s.next >= s.count || s.finished) {
            count(figures().empty_joins);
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
        count(figures().moves_searched);
        timed busy(figures().helper_busy);
        i32 stop = 0, draw = 0;
        i32 v = -absearch(own, e.d - 64, plies + 1, -alpha - 1, -alpha, nullptr, nullptr, &stop, &draw, flags, pvd + 1,
                          e.reduction);
        if (!stop && e.reduction >= 1 && v > alpha)
            v = -absearch(own, e.d - 64, plies + 1, -alpha - 1, -alpha, nullptr, nullptr, &stop, &draw, flags, pvd + 1,
                          0);
        lazy_unmakemove(own, e.move);
        queue_guard g;
        // Counted here rather than before the search: nothing reads the
        // count before the last helper has left, and one taking of the lock
        // a move is saved.
        s.searched += 1;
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
            if (!s.finished) count(figures().fail_highs);
            finish_slot_nolock(s);
            return;
        }
        if (s.next >= s.count || s.finished) return;
        e = s.moves[s.next++];
    }
}

void searcher_start(i32 id) {
    Figure_row = static_cast<u32>(id) % THREAD_SLOTS;
    position_record* own = new position_record;
    position_init(own, id);
    for (;;) {
        {
            timed idle(figures().idle_wait);
            mysem_wait(&Greenlight.v);
        }
        if (Broadcast_killsearchers) break;
        i32 si = -1;
        {
            queue_guard g;
            for (i32 i = 0; i < SPLIT_SLOTS && si < 0; ++i)
                if (SmpQ[i].reserved >= 1 && SmpQ[i].open) si = i;
            if (si >= 0) {
                SmpQ[si].reserved -= 1;
                count(figures().arrival_delay, now_ns() - Opened_at.v[si]);
            }
        }
        if (si < 0) continue;
        const i32 owner = SmpQ[si].pos.thread_id;
        {
            timed t(figures().handover);
            killers_under_lock(id, owner);
        }
        work_in_slot(own, si);
        killers_under_lock(owner, id);
        mysem_post(&Workerdone[si].v);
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
    lock_timed(&Reserve_lock.v, figures().reserve_wait);
    if (helper) Reserved_searchers_activ.v = std::max(0, Reserved_searchers_activ.v.load() - 1);
    Reserved_searchers_total.v = std::max(0, Reserved_searchers_total.v - 1);
    mythread_spinx_unlock(&Reserve_lock.v);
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
                count(figures().passed_on);
                mysem_post(&Greenlight.v);
                return;
            }
        }
    }
    release_reservation(true);
}

void wait_for_helpers(i32 si, i32 wake) {
    timed t(figures().owner_wait);
    split_slot& s = SmpQ[si];
    i32 rounds = wake - 1;
    while (rounds > 0) {
        for (; rounds > 0; --rounds) {
            mysem_wait(&Workerdone[si].v);
            pass_on_helper(s.plies);
        }
        queue_guard g;
        rounds = s.rejoins;
        s.rejoins = 0;
    }
    mysem_wait(&Workerdone[si].v);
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
    mythread_spinx_init(&Queue.v);
    mythread_spinx_init(&Reserve_lock.v);
    mythread_mutex_init(&Grab_lock);
    mysem_init(&Greenlight.v);
    for (alone_on_line<mysem_t>& w : Workerdone) mysem_init(&w.v);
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
    for (i32 i = 0; i < NSearchers; ++i) mysem_post(&Greenlight.v);
    if (logging) std::fprintf(stdlog, "go to join threads\n");
    for (i32 i = 0; i < NSearchers; ++i) {
        const int joined = iret[i] ? mythread_join(threadid[i]) : 0;
        if (logging) std::fprintf(stdlog, "join[%d]=%d\n", i, joined);
    }
    Grabbed_tid = 0;
    if (logging) std::fprintf(stdlog, "go to destroy mutexes\n");
    mythread_spinx_destroy(&Queue.v);
    mythread_spinx_destroy(&Reserve_lock.v);
    mythread_mutex_destroy(&Grab_lock);
    if (logging) std::fprintf(stdlog, "go to destroy semaphores\n");
    mysem_destroy(&Greenlight.v);
    for (alone_on_line<mysem_t>& w : Workerdone) mysem_destroy(&w.v);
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
    Reserved_searchers_activ.v = 0;
    Reserved_searchers_total.v = 0;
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
    // The node search asks after every move of a deep node, and nearly always
    // every core is taken: one read tells it so, and the lock, which every
    // thread would otherwise pass through again and again, is left alone.
    // A count read a moment old only delays a split to the next move; when
    // cores look free the test below, under the lock, decides.
    const i32 cores = CPU_USAGE.load(std::memory_order_relaxed) - 1;
    if (Reserved_searchers_activ.v.load(std::memory_order_relaxed) >= cores) return 0;
    lock_timed(&Reserve_lock.v, figures().reserve_wait);
    const i32 threads = Grabbed_tid.load() - 1;
    const i32 f = threads > Reserved_searchers_total.v ? threads - Reserved_searchers_total.v : 0;
    const i32 activ = Reserved_searchers_activ.v.load(std::memory_order_relaxed);
    const i32 c = cores > activ ? cores - activ : 0;
    const i32 k = std::max(0, std::min({c, f > 0 ? f - 1 : 0, cores}));
    Reserved_searchers_activ.v.store(activ + k, std::memory_order_relaxed);
    Reserved_searchers_total.v += k + (k >= 1 ? 1 : 0);
    mythread_spinx_unlock(&Reserve_lock.v);
    return k;
}

namespace {

// What the node that splits hands to its slot.
struct split_node {
    position_record* pos;
    move_pool* pool;
    i32 alpha;
    draft d;
    i32 plies;
    u32 flags;
    i32 pv_distance;
    i32 skip_flag;
    u32 skip_move;
};

// The profile of the engine's searching thread: time outside splits up to
// now, or time inside the split just ended.
void profile_mark(const position_record* pos, std::atomic<double>& into) {
    if (pos->thread_id != 0) return;
    const double now = chessclock();
    into += now - Prof.T_last;
    Prof.T_last = now;
}

// Takes the first free slot, links it under the position's own split and
// fills it from the node; -1 when every slot is taken.
i32 claim_slot(const split_node& n, i32 wake, i32 searched) {
    queue_guard g;
    i32 si = -1;
    for (i32 i = 1; i < SPLIT_SLOTS && si < 0; ++i)
        if (!SmpQ[i].in_use) si = i;
    if (si < 0) return -1;
    split_slot& s = SmpQ[si];
    s.in_use = 1;
    s.reserved = wake;
    s.rejoins = 0;
    s.finished = 0;
    s.open = 0;
    s.parent = static_cast<u8>(std::clamp(n.pos->split_index, 0, SPLIT_SLOTS - 1));
    split_slot& p = SmpQ[s.parent];
    if (p.children < SPLIT_SLOTS) p.child[p.children++] = static_cast<u8>(si);
    position_mirror(n.pos, &s.pos);
    s.pos.thread_id = n.pos->thread_id;
    s.pos.rootlist = n.pos->rootlist;
    current_undo(s.pos).in_check = position_isincheck(n.pos);
    s.alpha = n.alpha;
    s.flags = n.flags | SFLAG_IN_SPLIT;
    s.plies = n.plies;
    s.pv_distance = n.pv_distance;
    s.best_score = -32161;
    s.best_move = 0;
    s.best_killer = 0;
    s.searched = static_cast<u32>(searched);
    s.timed_out = 0;
    s.next = s.count = 0;
    return si;
}

// Draws the node's remaining legal moves from its pool into the slot, each
// with its reduction and killer-able flag.
void list_moves(split_slot& s, const split_node& n) {
    const u64 from = now_ns();
    position_record* pos = n.pos;
    const bool in_check = current_undo(*pos).in_check != 0;
    i32 reduced = 0;
    u32 m = 0;
    while (pool_pick(&m, n.pool, pos, n.plies)) {
        if (n.skip_flag && m == n.skip_move) continue;
        if (!makemovepseudo_verify(pos, m)) continue;
        lazy_unmakemove(pos, m);
        draft r = 0;
        if (n.pool->phase > 1 && n.d > 128 && n.pv_distance >= 0 && !in_check &&
            !(n.alpha < -512 && pos->pieces[0].men + pos->pieces[1].men < 6))
            r = static_cast<draft>(Redukt[std::min(n.d / 64, 63)][std::min(reduced++, 63)]);
        const u32 k = static_cast<u32>(killer_able(PICK_REGULAR, n.pool->phase));
        // No lock: until the slot is opened under Queue, no other thread
        // reads its list, and the opening publishes it.
        if (s.count < SPLIT_MOVES) s.moves[s.count++] = {m, n.d, r, k};
    }
    count(figures().listing, now_ns() - from);
}

// Lets helpers take the slot's moves and wakes them.
void open_and_wake(i32 si, i32 wake) {
    {
        queue_guard g;
        SmpQ[si].open = 1;
        Opened_at.v[si] = now_ns();
        count(figures().moves_listed, static_cast<u64>(SmpQ[si].count));
    }
    for (i32 i = 0; i < wake; ++i) mysem_post(&Greenlight.v);
}

// Gives the node the split's outcome once every helper has left: 1 when a
// move beat alpha.
i32 collect(const split_slot& s, i32 alpha, i32* searched, i32* stop, u32* best_move, i32* best_score, i32* draw,
            u32* killer_ok) {
    queue_guard g;
    i32 result = 0;
    *best_score = s.best_score;
    if (s.best_score >= alpha + 1) {
        *best_move = s.best_move;
        *killer_ok = s.best_killer;
        *draw = 0;
        result = 1;
    }
    *searched = static_cast<i32>(s.searched);
    *stop = static_cast<i32>(s.timed_out);
    return result;
}

// Unlinks the slot from its parent and frees it.
void release_slot(i32 si) {
    queue_guard g;
    split_slot& s = SmpQ[si];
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

}  // namespace

i32 parallel_search(position_record* pos, move_pool* pool, i32 alpha, draft d, i32 plies, u32 flags, i32 pv_distance,
                    i32 skip_flag, u32 skip_move, i32 wake, i32* searched, i32* stop, u32* best_move, i32* best_score,
                    i32* draw, u32* killer_ok) {
    const split_node n{pos, pool, alpha, d, plies, flags, pv_distance, skip_flag, skip_move};
    profile_mark(pos, Prof.T_ext);
    const i32 si = claim_slot(n, wake, *searched);
    if (si < 0) {
        // No free slot (the reservation rule should prevent it): give the
        // helpers back and leave the pool to the node, which goes on alone.
        for (i32 i = 1; i < wake; ++i) release_reservation(true);
        release_reservation(false);
        count(figures().no_slot);
        return SPLIT_NO_SLOT;
    }
    count(figures().splits);
    list_moves(SmpQ[si], n);
    open_and_wake(si, wake);
    wait_for_helpers(si, wake);
    const i32 result = collect(SmpQ[si], alpha, searched, stop, best_move, best_score, draw, killer_ok);
    profile_mark(pos, Prof.T_int);
    release_slot(si);
    return result;
}

smp_figures smp_figures_get() {
    smp_figures out{};
    for (const figure_counters& f : Figures) {
        auto get = [](const std::atomic<u64>& c) { return c.load(std::memory_order_relaxed); };
        auto sec = [](const std::atomic<u64>& c) { return static_cast<double>(c.load(std::memory_order_relaxed)) / 1e9; };
        out.splits += get(f.splits);
        out.no_slot += get(f.no_slot);
        out.moves_listed += get(f.moves_listed);
        out.moves_searched += get(f.moves_searched);
        out.fail_highs += get(f.fail_highs);
        out.joins += get(f.joins);
        out.empty_joins += get(f.empty_joins);
        out.passed_on += get(f.passed_on);
        out.helper_busy += sec(f.helper_busy);
        out.owner_wait += sec(f.owner_wait);
        out.listing += sec(f.listing);
        out.idle_wait += sec(f.idle_wait);
        out.queue_wait += sec(f.queue_wait);
        out.reserve_wait += sec(f.reserve_wait);
        out.killer_wait += sec(f.killer_wait);
        out.handover += sec(f.handover);
        out.arrival_delay += sec(f.arrival_delay);
    }
    return out;
}

void smp_figures_clear() {
    for (figure_counters& f : Figures)
        for (std::atomic<u64>* c : {&f.splits, &f.no_slot, &f.moves_listed, &f.moves_searched, &f.fail_highs, &f.joins,
                                    &f.empty_joins, &f.passed_on, &f.helper_busy, &f.owner_wait, &f.listing,
                                    &f.idle_wait, &f.queue_wait, &f.reserve_wait, &f.killer_wait, &f.handover,
                                    &f.arrival_delay})
            c->store(0, std::memory_order_relaxed);
}

void smp_profile_reset() {
    Profile_started = true;
    Prof.T_ext = 0;
    Prof.T_int = 0;
    const double now = chessclock();
    Prof.Time_ori = now;
    Prof.T_last = now;
}

void profile_output_SMP(std::FILE* out) {
    // Before the first search there is no start to count from.
    Prof.Elapsed = Profile_started ? chessclock() - Prof.Time_ori : 0;
    const double ext = Prof.T_ext, in = Prof.T_int;
    std::fprintf(out, "PROFILE of SMP potential splitting\n");
    std::fprintf(out, "  Total    time         : %6.2f s\n", Prof.Elapsed.load());
    std::fprintf(out, "  External time (1 core): %6.2f s\n", ext);
    std::fprintf(out, "  Internal time (multi) : %6.2f s\n", in);
    if (ext + in > 0) std::fprintf(out, "  Ratio Internal/Total: %.2f \n", in * 100 / (ext + in));
}

}  // namespace dravona
