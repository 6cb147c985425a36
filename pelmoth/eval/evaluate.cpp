/*
 * Scores a position for the side to move by the cheapest route that applies: the stored score of a
 * drawn state, an endgame function from the material entry, the evaluation cache, a lazy estimate
 * from the previous state, or the full terms. The full terms run in a fixed order on the shared
 * Evaluator, which carries the running packed score and the attack maps from one term to the next.
 * Their result is blended by the material phase, scaled, cached and written to the PositionState.
 * Every route through finish applies the fifty-move scaling, and the endgame, cache and full
 * routes update the move-gain history. The three tables must exist, via evaluator_alloc_caches,
 * before any of this does real work.
 */
#include "eval/evaluate.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "board/check_info.h"
#include "board/history.h"
#include "board/setup.h"
#include "board/tables.h"

namespace pelmoth {

// One Evaluator per thread index; install_setup_evaluation uses entry 0.
Evaluator evaluators[MAX_THREADS];

namespace {

// Written to st.tempo at the start of each evaluation and cleared where an endgame function
// decides the score or the result comes out as a scaled-down zero.
constexpr int kTempo = 13;

template <typename T>
T* alloc_zeroed(size_t count) {
    void* p = nullptr;
    // 64-byte alignment; on failure nullptr comes back with nothing allocated, which
    // evaluator_alloc_caches passes on through evaluator_ready.
    if (posix_memalign(&p, 64, count * sizeof(T)) != 0) return nullptr;
    std::memset(p, 0, count * sizeof(T));
    return static_cast<T*>(p);
}

int rule50_scaled(const PositionState& st, int v) {
    // Up to 50 the value is unchanged; above that it shrinks by (114 − rule50)/64, so rule50 82
    // gives 32/64 and halves v, and from 114 on the result is 0.
    if (st.rule50 <= 50) return v;
    const int factor = st.rule50 >= 114 ? 0 : 114 - st.rule50;
    return v * factor / 64;
}

// The move-gain table learns how much a quiet move changed the positional score.
void update_gain(const PositionState& st) {
    const PositionState& prev = *st.previous;
    const Move m = st.move;
    // Only quiet moves after a non-lazy previous state count, since a lazy state's positional
    // value is an estimate; st.positional must already hold this state's value.
    if (!m || move_captured(m) || move_promotion(m) || move_is_ep(m) || prev.lazyCount != 0) return;
    // Positional values are from White's side; the sign turns the change into the mover's gain.
    const int sign = piece_colour(move_piece(m)) == WHITE ? 1 : -1;
    i32& w = history.gain[m & 0xFFFF];
    const i32 g = load_shared(w);
    // The stored gain moves a sixteenth of the way toward the new change with +8 rounding: g 0 and
    // a change of 100 give 108 >> 4 = 6.
    store_shared(w, g + (((st.positional - prev.positional) * sign + 8 - g) >> 4));
}

int finish(PositionState& st, int v) {
    st.eval = rule50_scaled(st, v);
    return st.eval;
}

// Piece-square change of the move that led here, for the lazy estimate.
PackedScore move_psq_delta(const PositionState& st) {
    const Move m = st.move;
    if (!m) return 0;
    const u32 piece = move_piece(m);
    const int from = move_from(m), to = move_to(m);
    // Packed values are subtracted as u32; a captured man's square value is removed as it leaves
    // the board. A null move gives 0 above.
    u32 d = static_cast<u32>(psq_table[piece][to]) - static_cast<u32>(psq_table[piece][from]);
    if (move_captured(m)) d -= static_cast<u32>(psq_table[move_captured(m)][to]);
    return static_cast<PackedScore>(d);
}

EvalCacheEntry& cache_entry(Evaluator& ev, u64 key) { return ev.evalCache[key & (EVAL_CACHE_SIZE - 1)]; }

bool cache_matches(const EvalCacheEntry& e, u64 key) {
    // The score sits in the low 16 bits of keyAndScore, so only the upper 16 bits of the key's low
    // half and its high half are compared.
    return e.keyHigh == static_cast<u32>(key >> 32) && (e.keyAndScore & 0xFFFF0000u) == (static_cast<u32>(key) & 0xFFFF0000u);
}

// The terms of the full evaluation up to king safety (the mate test follows).
void full_terms(Evaluator& ev, Position& pos) {
    eval_init_attacks(ev);
    // The running score starts from the state's psq plus the pawn-hash score, and every term after
    // adds into ev.score.
    ev.score = pos.state->psq;
    bool hit = false;
    ev.pawnEntry = probe_pawn_hash(pos, ev.pawnTable, &hit);
    ++ev.pawnProbes;
    if (hit) ++ev.pawnHits;
    ev.score = static_cast<PackedScore>(static_cast<u32>(ev.score) + static_cast<u32>(ev.pawnEntry->score));
    eval_attack_maps(ev, WHITE);
    eval_attack_maps(ev, BLACK);
    ev.score = static_cast<PackedScore>(static_cast<u32>(ev.score) + static_cast<u32>(eval_blocked_pawns(pos, WHITE)) +
                                        static_cast<u32>(eval_blocked_pawns(pos, BLACK)));
    eval_mobility_areas(ev);
    eval_knights(ev, WHITE);
    eval_knights(ev, BLACK);
    eval_bishops(ev, WHITE);
    eval_bishops(ev, BLACK);
    // Attack maps are merged piece by piece, so each later term sees the attacks of those already
    // scored; st.attacked is published before king safety reads it.
    for (u32 c = 0; c < 2; ++c) ev.attackedBy[c] |= ev.knightAttacks[c] | ev.bishopAttacks[c];
    eval_rooks(ev, WHITE);
    eval_rooks(ev, BLACK);
    for (u32 c = 0; c < 2; ++c) ev.attackedBy[c] |= ev.rookAttacks[c];
    eval_queens(ev, WHITE);
    eval_queens(ev, BLACK);
    for (u32 c = 0; c < 2; ++c) {
        ev.attackedBy[c] |= ev.queenAttacks[c] | ev.kingAttacks[c];
        pos.state->attacked[c] = ev.attackedBy[c];
    }
    eval_king_safety(ev, WHITE);
    eval_king_safety(ev, BLACK);
}

void late_terms(Evaluator& ev) {
    eval_passed_pawns(ev, WHITE);
    eval_passed_pawns(ev, BLACK);
    eval_development(ev, WHITE);
    eval_development(ev, BLACK);
    // A side with n ≥ 2 threatened pieces pays (n − 1) × (38, 64) from White's view: kw 3
    // subtracts (76, 128).
    const int kw = popcount(ev.threatened[WHITE]), kb = popcount(ev.threatened[BLACK]);
    u32 s = static_cast<u32>(ev.score);
    if (kw >= 2) s -= static_cast<u32>(kw - 1) * static_cast<u32>(make_score(38, 64));
    if (kb >= 2) s += static_cast<u32>(kb - 1) * static_cast<u32>(make_score(38, 64));
    ev.score = static_cast<PackedScore>(s);
}

}  // namespace

void evaluator_init(Evaluator& ev) {
    ev.materialTable = nullptr;
    ev.pawnTable = nullptr;
    ev.evalCache = nullptr;
    // Only the pointers are cleared; the tables are released by evaluator_free_caches.
    ev.pawnProbes = ev.pawnHits = ev.evaluations = ev.cacheHits = ev.lazyExits = ev.endgameHits = 0;
}

bool evaluator_alloc_caches(Evaluator& ev) {
    // Only missing tables are allocated, so after a failure the ones that succeeded stay and a
    // later call retries the rest.
    if (!ev.materialTable) ev.materialTable = alloc_zeroed<MaterialEntry>(MATERIAL_TABLE_SIZE);
    if (!ev.pawnTable) ev.pawnTable = alloc_zeroed<PawnEntry>(PAWN_TABLE_SIZE);
    if (!ev.evalCache) ev.evalCache = alloc_zeroed<EvalCacheEntry>(EVAL_CACHE_SIZE);
    return evaluator_ready(ev);
}

void evaluator_free_caches(Evaluator& ev) {
    // std::free ignores null, so a partly allocated Evaluator can be freed; the pointers are then
    // nulled so evaluator_ready reports false.
    std::free(ev.materialTable);
    std::free(ev.pawnTable);
    std::free(ev.evalCache);
    ev.materialTable = nullptr;
    ev.pawnTable = nullptr;
    ev.evalCache = nullptr;
}

void evaluator_clear_caches(Evaluator& ev) {
    // The material table is left as it is; only the pawn hash and the evaluation cache are zeroed.
    if (ev.pawnTable) std::memset(static_cast<void*>(ev.pawnTable), 0, PAWN_TABLE_SIZE * sizeof(PawnEntry));
    if (ev.evalCache) std::memset(static_cast<void*>(ev.evalCache), 0, EVAL_CACHE_SIZE * sizeof(EvalCacheEntry));
}

void evaluator_clear_cache_entry(Evaluator& ev, u64 key) {
    if (ev.evalCache) cache_entry(ev, key) = EvalCacheEntry{0, 0};
}

bool evaluator_ready(const Evaluator& ev) { return ev.materialTable && ev.pawnTable && ev.evalCache; }

int evaluate(Evaluator& ev, Position& pos, int alpha, int beta) {
    PositionState& st = *pos.state;
    // A drawn state keeps the eval already stored with it.
    if (st.flags & FLAG_DRAW) return st.eval;
    if (!evaluator_ready(ev)) {  // never through a missing table: the caller refuses such threads
        update_check_info(pos);
        st.eval = st.positional = st.lazyCount = st.tempo = 0;
        return 0;
    }
    const PositionState& prev = *st.previous;
    // The cache holds the side-to-move score and st.positional a White-view one; sign converts
    // between them.
    const int sign = pos.sideToMove == WHITE ? 1 : -1;
    ev.position = &pos;
    ev.state = &st;
    MaterialEntry& me = *probe_material(pos, ev.materialTable);
    ev.material = &me;
    // The state's flags are replaced by the material entry's, not merged with earlier ones.
    st.flags = me.flags;
    st.phase = me.phase;
    st.tempo = kTempo;
    // Cleared so the mate test below sees only what this evaluation's terms set.
    st.evalAlert[0] = st.evalAlert[1] = 0;
    u8 scale[2] = {me.scaleWhite, me.scaleBlack};
    if (me.function) {
        int score = 0;
        // The function may lower the scale factors even when it declines; the lowered ones then
        // scale the full evaluation below.
        if (me.function(pos, me, score, scale)) {
            ++ev.endgameHits;
            if (!(me.flags & MATERIAL_OWN_CHECK_INFO)) update_check_info(pos);
            st.positional = score * sign - me.imbalance;
            st.lazyCount = 0;
            st.tempo = 0;
            update_gain(st);
            // An endgame score is neither scaled by the factors nor stored in the cache.
            return finish(st, score);
        }
    }
    ++ev.evaluations;
    EvalCacheEntry& slot = cache_entry(ev, st.key);
    if (cache_matches(slot, st.key)) {
        ++ev.cacheHits;
        // The score was stored for the side to move before fifty-move scaling, so finish applies
        // the current rule50 count to it.
        const int s = static_cast<std::int16_t>(slot.keyAndScore & 0xFFFF);
        st.lazyCount = 0;
        st.positional = s * sign - me.imbalance;
        update_gain(st);
        update_check_info(pos);
        if (s == 0 && (scale[0] == 0 || scale[1] == 0)) st.tempo = 0;
        return finish(st, s);
    }
    // Lazy exit only without MATERIAL_NO_LAZY, without an endgame function, and when the previous
    // positional value lies within ±383.
    if (!(st.flags & MATERIAL_NO_LAZY) && !me.function && prev.positional >= -383 && prev.positional <= 383) {
        const int est = prev.positional + blend(move_psq_delta(st), me.phase);
        const int v = (est + me.imbalance) * sign;
        const int n = prev.lazyCount;
        // The margin widens by 45 per lazy exit in a row: with alpha −100 and v 150, n 0 exits
        // (−150 < −100) but n 2 does not (−150 < −190 fails).
        if (-v < alpha - 45 * n || -v > beta + 45 * n) {
            st.positional = est;
            st.lazyCount = n + 1;
            update_check_info(pos);
            ++ev.lazyExits;
            return finish(st, v);
        }
    }
    full_terms(ev, pos);
    // evalAlert is written by the terms above; a value of 2 for the side not to move, with the
    // side to move out of check, ends here with a score that shrinks with searchPly, skipping the
    // late terms, the cache and the gain update.
    if (st.evalAlert[pos.otherSide] == 2 && !in_check(pos)) {
        st.flags |= FLAG_DECIDED;
        st.eval = 32766 - pos.searchPly;
        return st.eval;
    }
    late_terms(ev);
    int v = blend(ev.score, me.phase) + me.imbalance;
    // A positive score takes White's factor, any other Black's: v 200 with scaleWhite 64 gives
    // 100.
    v = v * (v > 0 ? scale[WHITE] : scale[BLACK]) / 128;
    // A zero score with either factor at 0 drops the tempo, as on the cache-hit path.
    if (v == 0 && (scale[0] == 0 || scale[1] == 0)) st.tempo = 0;
    st.lazyCount = 0;
    st.positional = v - me.imbalance;
    update_gain(st);
    // Stored as the side-to-move score in 16 bits beside the key bits that cache_matches checks.
    slot.keyAndScore = (static_cast<u32>(st.key) & 0xFFFF0000u) | (static_cast<u32>(v * sign) & 0xFFFFu);
    slot.keyHigh = static_cast<u32>(st.key >> 32);
    return finish(st, v * sign);
}

void install_setup_evaluation() {
    set_setup_evaluation([](Position& pos) {
        Evaluator& ev = evaluators[0];
        // Runs only when thread 0's tables exist; the returned score is discarded and the call is
        // made for what it writes into the position's state.
        if (evaluator_ready(ev)) evaluate(ev, pos, -32767, 32767);
    });
}

}  // namespace pelmoth
