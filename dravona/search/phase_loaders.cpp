/*
 * Fills a move pool's list one phase at a time: each loader generates a group of moves, keys every
 * move into a local work_list, and place copies that list onto the move stack. Moves a phase does
 * not hand out stay behind its end as the deferred range. A later loader that calls take_deferred
 * copies them into its own work list before place overwrites that area. Loaders run in sequence on
 * one pool: phase_list reserves the list on the first call and only resizes it afterwards.
 */
#include "search/phase_loaders.h"

#include "board/attacks.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/see.h"
#include "search/sortkeys.h"
#include "eval/evaluation.h"
#include "eval/material.h"
#include "search/history.h"

namespace dravona {

namespace {

// Room for one phase: what a generator can write plus the moves carried over
// from the phase before.
constexpr i64 WORK_ENTRIES = 2 * GEN_MOVES_MAX;

// Fixed buffer of (move, key) pairs built before the move stack is touched; add drops moves once
// WORK_ENTRIES are held, so a phase never needs more room than that.
struct work_list {
    move_entry e[WORK_ENTRIES];
    i64 n = 0;
    void add(u32 move, u32 key) {
        if (n < WORK_ENTRIES) e[n++] = {move, key};
    }
};

// Victim classes of the quiescence loaders.
enum victim_class { VC_X, VC_Q, VC_R, VC_N, VC_ALL };

// Opens the pool's list (first phase) or gives it a new length (later
// phases); nullptr when the move stack has no room.
move_entry* phase_list(move_pool* pool, position_record* pos, i64 n) {
    // list_open tells whether an earlier phase already reserved the list; reusing the same area is
    // what lets the deferred range survive from one phase to the next.
    if (pool->list_open) return resize_mvmem(pos->move_stack, n);
    move_entry* e = reserve_mvmem(pos->move_stack, n);
    if (e) pool->list_open = 1;
    return e;
}

// Copies the work list into the pool's list: the first `handed` entries make
// the phase, the rest becomes the deferred range. Returns the phase's count.
i64 place(move_pool* pool, position_record* pos, const work_list& w, i64 handed) {
    move_entry* start = phase_list(pool, pos, w.n);
    if (!start) {
        // No room: the phase is empty (the search treats the node as a leaf).
        pool->overflow = 1;
        pool->left = 0;
        pool->deferred_count = 0;
        pool->list_start = pool->list_end = pool->deferred_start = pool->deferred_end = nullptr;
        return 0;
    }
    for (i64 i = 0; i < w.n; ++i) start[i] = w.e[i];
    pool->list_start = start;
    pool->list_end = start + handed;
    pool->left = handed;
    // Example: 12 entries with handed 9 give a 9-move phase with left = 9, and entries 9..11 as
    // the deferred range with deferred_count = 3.
    pool->deferred_start = start + handed;
    pool->deferred_end = start + w.n;
    pool->deferred_count = w.n - handed;
    return handed;
}

// The previous phase's deferred moves, before the list is overwritten.
void take_deferred(const move_pool* pool, work_list& w, bool history_keyed) {
    // A null deferred_start adds nothing, which covers the first phase and an overflow. Stored
    // keys are dropped: each move gets a fresh history key or 0, so in the killer phase carried
    // moves rank below any killer.
    for (const move_entry* d = pool->deferred_start; d && d < pool->deferred_end; ++d)
        w.add(d->move, history_keyed ? history_key(d->move) : 0);
}

u32 own_colour(const position_record* pos) { return side_colour(side_to_move(*pos)); }

i64 load_captures(move_pool* pool, position_record* pos, bool see_test) {
    movegen_threat_bb(pos);
    u32 moves[GEN_MOVES_MAX];
    u32* end = generate_captures(moves, pos, own_colour(pos));
    work_list w;
    u32 bad[GEN_MOVES_MAX];
    i64 nbad = 0;
    const i32 threshold = KNIGHT_VALUE - BISHOP_VALUE;
    for (u32* m = moves; m < end; ++m) {
        const u32 victim = mv_captured(*m), attacker = mv_piece(*m);
        // A capture is set aside only when the victim's code is below the attacker's, the attacker
        // is not the king, it is not bishop takes knight, and the forced exchange scores below
        // KNIGHT_VALUE - BISHOP_VALUE. Every other capture is keyed for this phase, and so is
        // every capture when see_test is false.
        const bool bad_capture = see_test && victim < attacker && attacker != KING &&
                                 !(attacker == BISHOP && victim == KNIGHT) && see_forced(pos, *m) < threshold;
        if (bad_capture) bad[nbad++] = *m;
        else w.add(*m, get_sortcode_quies(pos, *m));
    }
    const i64 good = w.n;
    // Set aside in reverse order, as if stored from the list's end downward.
    for (i64 i = nbad - 1; i >= 0; --i) w.add(bad[i], 0);
    // Only the good captures are handed out; the bad ones become the deferred range for the next
    // phase.
    return place(pool, pos, w, good);
}

bool in_class(u32 move, victim_class vc) {
    const u32 victim = mv_captured(move);
    switch (mv_kind(move)) {
    // A promotion that captures belongs to every class; a plain promotion belongs to every class
    // except VC_X.
    case MV_PROMO: return victim != 0 || vc != VC_X;
    case MV_EP: return vc == VC_ALL;
    default: break;
    }
    // For ordinary captures, VC_X admits none, VC_R and VC_N compare the victim's piece code
    // against ROOK or KNIGHT, and VC_ALL admits any capture.
    switch (vc) {
    case VC_X: return false;
    case VC_Q: return victim == QUEEN;
    case VC_R: return victim >= ROOK;
    case VC_N: return victim >= KNIGHT;
    default: return victim != 0;
    }
}

i64 load_quies_class(move_pool* pool, position_record* pos, victim_class vc) {
    movegen_threat_bb(pos);
    u32 moves[GEN_MOVES_MAX];
    u32* end = generate_captures(moves, pos, own_colour(pos));
    work_list w;
    for (u32* m = moves; m < end; ++m)
        if (in_class(*m, vc)) w.add(*m, get_sortcode_quies(pos, *m));
    // The whole class is handed out, so a quiescence capture phase leaves nothing deferred.
    return place(pool, pos, w, w.n);
}

// Direct checks by pieces, leaving out the squares the first phase already
// captured on.
i64 load_checks(move_pool* pool, position_record* pos, u64 left_out) {
    movegen_threat_bb(pos);
    u32 moves[GEN_MOVES_MAX];
    u32* end = generate_checks_targeted(moves, pos, left_out);
    work_list w;
    for (u32* m = moves; m < end; ++m) w.add(*m, history_key(*m));
    // Deferred moves are appended after the checks with history keys, and everything is handed out
    // together, so nothing stays deferred after this phase.
    take_deferred(pool, w, true);
    return place(pool, pos, w, w.n);
}

u64 enemy(const position_record* pos, std::initializer_list<u32> kinds) {
    const side_pieces& op = pos->pieces[side_to_move(*pos) ^ 1];
    u64 b = 0;
    // ORs the bitboards of the listed kinds for the side not to move.
    for (u32 k : kinds) b |= op.bb[k];
    return b;
}

// Shared body for loaders whose phase is one generator call plus a per-move key; it hands out
// everything generated and takes nothing carried over from an earlier phase.
template <typename KeyFn>
i64 load_generated(move_pool* pool, position_record* pos, u32* (*gen)(u32*, position_record*, u32), KeyFn key) {
    movegen_threat_bb(pos);
    u32 moves[GEN_MOVES_MAX];
    u32* end = gen(moves, pos, own_colour(pos));
    work_list w;
    for (u32* m = moves; m < end; ++m) w.add(*m, key(*m));
    return place(pool, pos, w, w.n);
}

}  // namespace

// The frequency counter is shifted up by 13 and ORed onto the sqmap value; reload_phase3_regular
// uses a shift of 15 for moves from a threatened square.
u32 history_key(u32 move) { return sqmap(move) | (histheur_table_frequency(move) << 13); }

i64 load_phase_regular_see(move_pool* pool, position_record* pos) { return load_captures(pool, pos, true); }
i64 load_phase_regular_notsee(move_pool* pool, position_record* pos) { return load_captures(pool, pos, false); }

i64 reload_killers(move_pool* pool, position_record* pos) {
    work_list w;
    const i32 ply = pool->ply;
    // Killers exist only for plies 1 to KILLER_PLIES-1, so other plies get only the carried moves.
    // The table row is the thread id modulo THREAD_SLOTS.
    if (ply > 0 && ply < static_cast<i32>(KILLER_PLIES)) {
        const killer_entry& k = kt[static_cast<u32>(pos->thread_id) % THREAD_SLOTS].entry[ply];
        const u32 killers[2] = {k.move1.load(std::memory_order_relaxed), k.move2.load(std::memory_order_relaxed)};
        u32 taken[2];
        i64 n = 0;
        for (u32 m : killers) {
            // A zero first killer ends the loop, so the second slot is not looked at.
            if (!m) break;
            if (pseudo_verify(pos, m)) taken[n++] = m;
        }
        // Keys are n - i: with both killers valid the first gets 2 and the second 1; with one
        // valid, that killer gets 1.
        for (i64 i = 0; i < n; ++i) w.add(taken[i], static_cast<u32>(n - i));
    }
    const i64 killers = w.n;
    take_deferred(pool, w, false);
    // Only the killers are handed out; the carried moves form the deferred range again and reach
    // the next phase.
    return place(pool, pos, w, killers);
}

i64 reload_phase3_regular(move_pool* pool, position_record* pos) {
    movegen_threat_bb(pos);
    u32 moves[GEN_MOVES_MAX];
    u32* end = generate_non_captures(moves, pos, own_colour(pos));
    const i32 ti = pool->ply + 1;
    // The threat comes from the next ply's null_threat slot when that index lies in 0..63. t is
    // the threat's target square, or NO_SQ when there is no threat, and NO_SQ matches no
    // from-square.
    const u32 threat = (ti >= 0 && ti < 64) ? pos->null_threat[ti] : 0;
    const u32 t = threat ? mv_to(threat) : NO_SQ;
    work_list w;
    for (u32* m = moves; m < end; ++m) {
        u32 key = history_key(*m);
        // Castling gets the top bit set on its sqmap key.
        if (mv_kind(*m) == MV_CASTLE) key = sqmap(*m) | 0x80000000u;
        // A move leaving the threatened square gets its counter shifted by 15 instead of 13, four
        // times its weight in history_key. This test runs after the castling one, so it replaces
        // the castling key when both apply.
        if (mv_from(*m) == t) key = sqmap(*m) | (histheur_table_frequency(*m) << 15);
        w.add(*m, key);
    }
    // Moves still deferred by the previous phase are keyed by history alongside the quiet moves
    // and handed out in this phase.
    take_deferred(pool, w, true);
    return place(pool, pos, w, w.n);
}

i64 load_phase_plain(move_pool* pool, position_record* pos) {
    return load_generated(pool, pos, generate_all, [pos](u32 m) { return get_sortcode_quies(pos, m); });
}

i64 load_phase_evasion(move_pool* pool, position_record* pos) {
    return load_generated(pool, pos, generate_check_evasion, [pos](u32 m) { return get_sortcode_quies(pos, m); });
}

i64 load_phase_quies(move_pool* pool, position_record* pos) { return load_quies_class(pool, pos, VC_ALL); }
i64 load_phase_quies_X(move_pool* pool, position_record* pos) { return load_quies_class(pool, pos, VC_X); }
i64 load_phase_quies_Q(move_pool* pool, position_record* pos) { return load_quies_class(pool, pos, VC_Q); }
i64 load_phase_quies_R(move_pool* pool, position_record* pos) { return load_quies_class(pool, pos, VC_R); }
i64 load_phase_quies_N(move_pool* pool, position_record* pos) { return load_quies_class(pool, pos, VC_N); }

i64 reload_checkphase_X(move_pool* pool, position_record* pos) { return load_checks(pool, pos, 0); }
i64 reload_checkphase_Q(move_pool* pool, position_record* pos) {
    return load_checks(pool, pos, enemy(pos, {QUEEN}));
}
i64 reload_checkphase_R(move_pool* pool, position_record* pos) {
    return load_checks(pool, pos, enemy(pos, {ROOK, QUEEN}));
}
i64 reload_checkphase_N(move_pool* pool, position_record* pos) {
    return load_checks(pool, pos, enemy(pos, {KNIGHT, BISHOP, ROOK, QUEEN}));
}
i64 reload_checkphase(move_pool* pool, position_record* pos) { return load_checks(pool, pos, enemy(pos, {7})); }
i64 reload_phase3_quies_1(move_pool* pool, position_record* pos) { return load_checks(pool, pos, occupancy(*pos)); }

i64 load_phaseKRK(move_pool* pool, position_record* pos) {
    return load_generated(pool, pos, generate_all, [pos](u32 m) { return get_sortcode_KRK(pos, m); });
}

i64 load_phaseKBNK(move_pool* pool, position_record* pos) {
    movegen_threat_bb(pos);
    u32 moves[GEN_MOVES_MAX];
    u32* end = generate_all(moves, pos, own_colour(pos));
    u32 legal[GEN_MOVES_MAX];
    i64 nlegal = 0;
    // The first pass keeps only moves that pass makemovepseudo_verify and undoes each one; the
    // second pass makes them again to evaluate the position they reach.
    for (u32* m = moves; m < end; ++m) {
        if (!makemovepseudo_verify(pos, *m)) continue;
        lazy_unmakemove(pos, *m);
        legal[nlegal++] = *m;
    }
    work_list w;
    for (i64 i = 0; i < nlegal; ++i) {
        if (!makemovepseudo_verify(pos, legal[i])) continue;
        // The key 32100 - e grows as the evaluation after the move falls: e = 100 gives 32000 and
        // e = -50 gives 32150. Moves that KBNK_nicemove rejects are dropped.
        const i32 e = evaluation(pos, -32161, 32161);
        lazy_unmakemove(pos, legal[i]);
        if (KBNK_nicemove(pos, legal[i])) w.add(legal[i], static_cast<u32>(32100 - e));
    }
    // Threat data is computed again after the make and unmake passes, before the list is placed.
    movegen_threat_bb(pos);
    return place(pool, pos, w, w.n);
}

i64 load_phase_pvnodes(move_pool* pool, position_record* pos) {
    // NC_retrieve is looked up with the low 32 bits of the position key and the move. A stored
    // value, cut to 32 bits, becomes the key; otherwise the quiescence sort code is used.
    const u32 key32 = static_cast<u32>(pos->key);
    return load_generated(pool, pos, generate_all, [pos, key32](u32 m) {
        u64 v = 0;
        return NC_retrieve(key32, m, &v) ? static_cast<u32>(v) : get_sortcode_quies(pos, m);
    });
}

}  // namespace dravona
