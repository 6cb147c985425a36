/*
 * Hands out a position's moves one at a time for the search. pool_init zeroes the pool, clears
 * this ply's record of killers already returned, computes the threat bitboard, lets
 * pool_choose_mode pick a mode and its phase loaders, and runs the first loader. pool_pick takes
 * the highest-keyed move left and calls the next loader whenever the current group is used up,
 * until the phases run out. pool_done hands the list back to the move stack. The rest keys moves
 * in KRK and KBNK endings, measures square distances and looks up the node-counter table.
 */
#include "search/move_pool.h"

#include <cstdio>

#include "board/attacks.h"
#include "board/geometry.h"
#include "search/phase_loaders.h"
#include "search/sortkeys.h"
#include "board/zobrist.h"
#include "base/log.h"
#include "search/history.h"
#include "search/table_memory.h"

namespace dravona {

// Entry i equals PICK_QUIES_FIRST + i, so Picks[i] selects row i of Pickingtable.
const i32 Picks[10] = {7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

namespace {

// With one phase the second loader is null; it is never called, because pool_pick stops once phase
// reaches phases.
struct picking_row {
    i32 phases;
    phase_loader loader[2];
};

// Quiescence modes 7 to 16: victim classes X, Q, R, N, all; the second five
// add a phase of direct checks.
const picking_row Pickingtable[10] = {
    {1, {load_phase_quies_X, nullptr}},
    {1, {load_phase_quies_Q, nullptr}},
    {1, {load_phase_quies_R, nullptr}},
    {1, {load_phase_quies_N, nullptr}},
    {1, {load_phase_quies, nullptr}},
    {2, {load_phase_quies_X, reload_checkphase_X}},
    {2, {load_phase_quies_Q, reload_checkphase_Q}},
    {2, {load_phase_quies_R, reload_checkphase_R}},
    {2, {load_phase_quies_N, reload_checkphase_N}},
    {2, {load_phase_quies, reload_checkphase}},
};

// Random words that spread a move's squares over the node-counter table:
// the last 128 words of the committed random table.
inline u32 hashto(u32 from) { return rndorg[RNDORG_SIZE - 128 + (from & 63)]; }
inline u32 hashfr(u32 to) { return rndorg[RNDORG_SIZE - 64 + (to & 63)]; }

bool is_lone_king(const side_pieces& s) { return s.men == 1; }

bool is_krk_side(const side_pieces& s) { return s.men == 2 && s.count[ROOK] == 1; }

bool is_kbnk_side(const side_pieces& s) { return s.men == 3 && s.count[KNIGHT] == 1 && s.count[BISHOP] == 1; }

void set_phases(move_pool* pool, i32 mode, std::initializer_list<phase_loader> loaders) {
    pool->mode = mode;
    pool->phases = static_cast<i32>(loaders.size());
    i32 i = 0;
    for (phase_loader l : loaders) pool->loader[i++] = l;
}

// Plies outside the killer table, such as NO_ORDERING_PLY, give null, and then no ordering record
// is read or written; the thread id is reduced modulo THREAD_SLOTS to pick a slot.
tried_entry* tried_of(const position_record* pos, i32 ply) {
    if (ply < 0 || ply >= static_cast<i32>(KILLER_PLIES)) return nullptr;
    return &kt[static_cast<u32>(pos->thread_id) % THREAD_SLOTS].tried[ply];
}

}  // namespace

// The order of the tests sets priority: being in check overrides any requested mode, KRK overrides
// even PICK_PLAIN, and KBNK applies to every mode but PICK_PLAIN. An unknown mode falls back to
// the plain loader and is logged.
void pool_choose_mode(move_pool* pool, const position_record* pos, i32 mode, i32 plies) {
    const side_pieces& w = pos->pieces[0];
    const side_pieces& b = pos->pieces[1];
    if (current_undo(*pos).in_check) {
        set_phases(pool, PICK_EVASION, {load_phase_evasion});
    } else if ((is_krk_side(w) && is_lone_king(b)) || (is_krk_side(b) && is_lone_king(w))) {
        set_phases(pool, PICK_KRK, {load_phaseKRK});
    } else if (mode != PICK_PLAIN && ((is_kbnk_side(w) && is_lone_king(b)) || (is_kbnk_side(b) && is_lone_king(w)))) {
        set_phases(pool, PICK_KBNK, {load_phaseKBNK});
    } else if (mode >= PICK_QUIES_FIRST && mode <= PICK_QUIES_LAST) {
        // Modes 7 to 16 map to rows 0 to 9; for example, mode 12 gives row 5: two phases, X
        // captures and then X checks.
        const picking_row& row = Pickingtable[mode - PICK_QUIES_FIRST];
        pool->mode = mode;
        pool->phases = row.phases;
        pool->loader[0] = row.loader[0];
        pool->loader[1] = row.loader[1];
    } else if (mode == PICK_PLAIN) {
        set_phases(pool, mode, {load_phase_plain});
    } else if (mode == PICK_REGULAR) {
        set_phases(pool, mode,
                   {plies > 0 ? load_phase_regular_see : load_phase_regular_notsee, reload_killers,
                    reload_phase3_regular});
    } else if (mode == PICK_QUIES) {
        set_phases(pool, mode, {load_phase_quies});
    } else if (mode == PICK_QUIES_CHECKS) {
        set_phases(pool, mode, {load_phase_quies, reload_phase3_quies_1});
    } else if (mode == PICK_PVNODES) {
        set_phases(pool, mode, {load_phase_pvnodes});
    } else {
        set_phases(pool, mode, {load_phase_plain});
        if (LOG_ON && stdlog) {
            std::fputs("FATAL ERROR in pool_init\n", stdlog);
            std::fflush(stdlog);
        }
    }
}

i64 pool_init(move_pool* pool, position_record* pos, i32 mode, i32 plies, i32 ply) {
    *pool = move_pool{};
    pool->magic = POOL_MAGIC;
    pool->ply = ply;
    // The reset keeps killers returned at an earlier node of this ply from being skipped here.
    if (tried_entry* t = tried_of(pos, ply)) *t = {0, 0};
    movegen_threat_bb(pos);
    pool->phase = 0;
    pool_choose_mode(pool, pos, mode, plies);
    return pool->loader[0](pool, pos);
}

int pool_pick(u32* out, move_pool* pool, position_record* pos, i32 ply) {
    tried_entry* tried = tried_of(pos, ply);
    const killer_entry* killers =
        tried ? &kt[static_cast<u32>(pos->thread_id) % THREAD_SLOTS].entry[ply] : nullptr;
    for (;;) {
        // A loop, not a test, so a phase whose loader leaves nothing is passed over; after the
        // last phase the result is 0 with move 0.
        while (pool->left == 0) {
            pool->phase += 1;
            if (pool->phase >= pool->phases) {
                *out = 0;
                return 0;
            }
            pool->loader[pool->phase](pool, pos);
        }
        pool->left -= 1;
        // Linear scan for the largest sort key; the winner is swapped into the last live slot and
        // list_end shrinks past it. For keys [5, 9, 3] the 9 is taken and the live list becomes
        // [5, 3]. On a tie with the last entry, the last entry wins.
        move_entry* last = pool->list_end - 1;
        move_entry* best = last;
        for (move_entry* e = pool->list_start; e < last; ++e)
            if (e->sort_key > best->sort_key) best = e;
        const move_entry chosen = *best;
        *best = *last;
        *last = chosen;
        pool->list_end = last;
        const u32 m = chosen.move;
        if (tried) {
            // A move that was returned earlier as a killer at this ply is skipped; left was
            // already decremented for it.
            if (m == tried->first || m == tried->second) continue;
            if (m == killers->move1.load(std::memory_order_relaxed)) tried->first = m;
            else if (m == killers->move2.load(std::memory_order_relaxed)) tried->second = m;
        }
        *out = m;
        return 1;
    }
}

// The list is released only if a loader opened one; clearing magic marks the pool as no longer
// initialised.
void pool_done(move_pool* pool, position_record* pos) {
    if (pool->list_open) release_mvmem(pos->move_stack);
    pool->list_open = 0;
    pool->list_start = pool->list_end = pool->deferred_start = pool->deferred_end = nullptr;
    pool->left = 0;
    pool->deferred_count = 0;
    pool->magic = 0;
}

i32 get_pickmode() { return PICK_REGULAR; }

// Sum of the file and rank distances; for a file gap of 2 and a rank gap of 3, taxidist is 5,
// kingdist is 3 and combidist is 8.
u32 taxidist(u32 a, u32 b) {
    const int df = static_cast<int>(sq_file(a)) - static_cast<int>(sq_file(b));
    const int dr = static_cast<int>(sq_rank(a)) - static_cast<int>(sq_rank(b));
    return static_cast<u32>((df < 0 ? -df : df) + (dr < 0 ? -dr : dr));
}

u32 kingdist(u32 a, u32 b) {
    const int df = static_cast<int>(sq_file(a)) - static_cast<int>(sq_file(b));
    const int dr = static_cast<int>(sq_rank(a)) - static_cast<int>(sq_rank(b));
    const int x = df < 0 ? -df : df, y = dr < 0 ? -dr : dr;
    return static_cast<u32>(x > y ? x : y);
}

u32 combidist(u32 a, u32 b) { return taxidist(a, b) + kingdist(a, b); }

u32 get_sortcode_KRK(const position_record* pos, u32 move) {
    const u32 s = side_to_move(*pos);
    // The side without a rook, the lone king, gets quiescence keys instead.
    if (pos->pieces[s].count[ROOK] != 1) return get_sortcode_quies(pos, move);
    const u32 k = pos->pieces[s ^ 1].king_sq;
    const u32 from = mv_from(move), to = mv_to(move);
    if (mv_piece(move) == KING)
        return kingdist(from, k) - kingdist(to, k) + taxidist(from, k) - taxidist(to, k) + 100;
    // m is chosen from which half of the board holds the defending king's file and rank, and c is
    // derived from the mirrored king square. A rook move onto c scores 400, onto c's file or rank
    // from off it 300, off it 0, and any other move 99.
    const u32 m = (sq_file(k) >= 4 ? 7u : 0u) + (sq_rank(k) >= 4 ? 56u : 0u);
    const u32 c = (k ^ m) + 9;
    const u32 t = to ^ m, f = from ^ m;
    if (t == c) return 400;
    const bool t_file = sq_file(t) == sq_file(c), f_file = sq_file(f) == sq_file(c);
    const bool t_rank = sq_rank(t) == sq_rank(c), f_rank = sq_rank(f) == sq_rank(c);
    if ((t_file && !f_file) || (t_rank && !f_rank)) return 300;
    if ((!t_file && f_file) || (!t_rank && f_rank)) return 0;
    return 99;
}

// The lone side is side 0 when it has at most one man, otherwise side 1. Its own moves, and any
// move while its king sits on a corner, always count; a bishop counts if it attacks the squares
// around that king through the stronger side's bb[7].
int KBNK_nicemove(const position_record* pos, u32 move) {
    const u32 lone = pos->pieces[0].men <= 1 ? 0 : 1;
    const u32 k = pos->pieces[lone].king_sq;
    const u64 zone = sq_bit(k) | Reach[KING][k];
    const u32 from = mv_from(move), to = mv_to(move);
    if ((mv_colour(move) >> 7) == lone) return 1;
    if (k == A1 || k == H1 || k == A8 || k == H8) return 1;
    switch (mv_piece(move)) {
    case KNIGHT: return (Reach[KNIGHT][to] & zone) != 0 || combidist(to, k) < combidist(from, k);
    case BISHOP: return (B_attacks(to, pos->pieces[lone ^ 1].bb[7]) & zone) != 0;
    case KING: {
        const u32 d = combidist(to, k);
        return d == 4 || d == 5 || d <= combidist(from, k);
    }
    default: return 0;
    }
}

int NC_tab_fetch(u32 word, u32* out) {
    if (!NC_tab) {
        *out = 0;
        return 0;
    }
    // Direct-mapped slot; the full key compare rejects a different word that shares the slot.
    const nc_entry& e = NC_tab[word & NC_tab_keymask];
    if (e.key != word) {
        *out = 0;
        return 0;
    }
    *out = e.value;
    return 1;
}

int NC_retrieve(u32 key, u32 move, u64* out) {
    // Mixing in words for the move's from and to squares gives each move of the same position its
    // own slot.
    const u32 word = key ^ hashto(mv_from(move)) ^ hashfr(mv_to(move));
    u32 value = 0;
    if (!NC_tab_fetch(word, &value)) return 0;
    *out = value;
    return 1;
}

}  // namespace dravona
