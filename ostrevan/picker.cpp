/*
 * Hands out moves one at a time in stages. picker_start records the hash move, killers, bound and
 * pinned set. Each next_move call fills the list for the next code of stage_table, takes the
 * best-scored remaining move, and returns it only if that stage's test accepts it. Captures that
 * fail the exchange test in the good-capture stage are saved in pk.deferred for a later stage to
 * replay. Root moves skip the stages and are scored and picked through score_root_moves and
 * pick_root_move.
 */
#include "picker.h"

#include "attacks.h"
#include "movecheck.h"
#include "output.h"
#include "tt.h"

namespace ostrevan {

i32 history_table[1024];

namespace {

// Each run of codes starts just after the index given to picker_start, since next_move steps
// before reading, and ends at the first code outside 1 to 13.
const i32 stage_table[29] = {0, 1, 14, 0, 2, 5, 8, 9, 7, 14, 0, 2, 3, 12, 13, 14, 0, 2, 6, 14, 0, 2, 6, 11, 14, 0, 2, 6, 14};

bool is_underpromotion(packed_move m) { return move_is_promo(m) && move_promo(m) != QUEEN; }

// Underpromotions never count. A capture whose captured kind number is at least the mover's, or a
// capturing promotion, passes without an exchange test; the rest need a static_exchange of at
// least 0.
bool is_good_capture(packed_move m, const position& p) {
    if (is_underpromotion(m)) return false;
    if (move_captured(m) && (move_is_promo(m) || move_captured(m) >= move_kind(m))) return true;
    return static_exchange(m, p) >= 0;
}

void score_history(move_list& l) {
    for (int i = 0; i < l.count; ++i) l.moves[i].score = history_table[side_kind_to(l.side, l.moves[i].move)];
}

void score_captures(move_list& l) {
    for (int i = 0; i < l.count; ++i) l.moves[i].score = mvv_lva(l.moves[i].move);
}

void score_evasions(move_list& l, const position& p) {
    for (int i = 0; i < l.count; ++i) {
        move_entry& e = l.moves[i];
        const packed_move m = e.move;
        // With depth above 0, the hash move gets 97500, tactical moves get MVV-LVA plus 65000 or,
        // if losing, MVV-LVA minus 32500, killers get 32504 and 32502, and other quiets get their
        // history; at depth 0 or below, tactical moves get MVV-LVA plus 32500.
        if (l.depth > 0) {
            if (m == l.hash_move) e.score = 97500;
            else if (move_is_tactical(m)) {
                const bool losing = is_underpromotion(m) ||
                                    ((!move_captured(m) || (move_captured(m) < move_kind(m) && !move_is_promo(m))) &&
                                     static_exchange(m, p) < 0);
                e.score = mvv_lva(m) + (losing ? -32500 : 65000);
            } else if (m == l.killer1) e.score = 32504;
            else if (m == l.killer2) e.score = 32502;
            else e.score = history_table[side_kind_to(l.side, m)];
        } else {
            e.score = move_is_tactical(m) ? mvv_lva(m) + 32500 : history_table[side_kind_to(l.side, m)];
        }
    }
}

void report_failed_hash_move(packed_move m, const position& p) {
    send_message(TO_DUMP, "trans move failed = %s\n", move_to_text(m));
    send_message(TO_DUMP, "from = %d, to = %d, pc = %d, capt = %d, prom = %d\n", move_from(m), move_to(m), move_kind(m),
                 move_captured(m), move_promo(m));
    char lock[24], entry_lock[24];
    std::snprintf(lock, sizeof lock, "%s", key_to_hex(p.key >> 32));
    const tt_entry* e = tt_probe(p.key);
    std::snprintf(entry_lock, sizeof entry_lock, "%s", e ? key_to_hex(e->lock) : "none");
    send_message(TO_DUMP, "hashlock = %s, transhashlock = %s\n", lock, entry_lock);
    dump_position(const_cast<position&>(p));
}

void fill_stage(picker& pk, int code, const position& p) {
    move_list& l = pk.list;
    l.count = 0;
    switch (code) {
        case STAGE_EVASIONS:
            generate_evasions(p, l);
            score_evasions(l, p);
            break;
        case STAGE_HASH:
            if (l.hash_move) l.moves[0] = {l.hash_move, 0}, l.count = 1;
            break;
        case STAGE_GOOD_CAPTURES:
            // deferred starts at 255 and loses one for each capture put aside in pk.deferred.
            l.deferred = 255;
            pk.deferred_count = 0;
            [[fallthrough]];
        case STAGE_CAPTURES:
        case STAGE_QS_CAPTURES:
            generate_captures(p, l);
            score_captures(l);
            break;
        case STAGE_BAD_CAPTURES:
            // Deferred captures come back with the MVV-LVA scores saved when they were put aside.
            for (int i = 0; i < pk.deferred_count; ++i) l.moves[i] = pk.deferred[i];
            l.count = pk.deferred_count;
            break;
        case STAGE_KILLERS:
            if (l.killer1) l.moves[l.count++] = {l.killer1, 32504};
            if (l.killer2) l.moves[l.count++] = {l.killer2, 32502};
            break;
        case STAGE_QUIETS:
            generate_quiets(l, p);
            score_history(l);
            break;
        case STAGE_SAFE_CHECKS:
        case STAGE_CHECKS:
            generate_quiet_checks(p, l);
            score_history(l);
            break;
        case STAGE_GAIN_QUIETS: {
            // Quiets that could lift the score are generated only when bound is at most 150 above
            // static_eval: bound 100 and eval 0 give margin 100 and generate, while eval -100
            // gives 200 and generates nothing.
            const i32 margin = l.bound - pk.static_eval;
            if (margin <= 150) {
                generate_gain_quiets(p, margin, l);
                score_history(l);
            }
            break;
        }
        default:
            break;
    }
}

// Whether the move just selected may be returned in this stage.
bool passes_stage(picker& pk, int code, packed_move m, const position& p) {
    move_list& l = pk.list;
    switch (code) {
        case STAGE_EVASIONS:
            return true;
        case STAGE_HASH:
            // Clearing hash_move stops later stages from filtering this move out, so it can still
            // come back in the stage that generates it.
            if (l.depth <= 0 && !move_is_tactical(m)) {
                l.hash_move = 0;
                return false;
            }
            // The hash move and killers do not come from this position's generation, so they need
            // the pseudo-legality test; generated moves only need move_is_legal.
            if (move_is_pseudo_legal(m, p, l.pinned)) return true;
            report_failed_hash_move(m, p);
            l.hash_move = 0;
            return false;
        case STAGE_CAPTURES:
            return m != l.hash_move && move_is_legal(m, p, l.pinned);
        case STAGE_GOOD_CAPTURES:
            if (m == l.hash_move) return false;
            if (is_good_capture(m, p)) return move_is_legal(m, p, l.pinned);
            // When there is room, the capture is saved for the bad-capture replay with its MVV-LVA
            // score.
            if (pk.deferred_count < MAX_MOVES) pk.deferred[pk.deferred_count++] = {m, mvv_lva(m)};
            --l.deferred;
            return false;
        case STAGE_QS_CAPTURES:
            if (m == l.hash_move || is_underpromotion(m)) return false;
            // Quiescence captures are never deferred: underpromotions and captures failing
            // is_good_capture are simply dropped.
            return is_good_capture(m, p) && move_is_legal(m, p, l.pinned);
        case STAGE_BAD_CAPTURES:
            return move_is_legal(m, p, l.pinned);
        case STAGE_KILLERS:
            return m != l.hash_move && move_is_pseudo_legal(m, p, l.pinned);
        case STAGE_QUIETS:
            return m != l.hash_move && m != l.killer1 && m != l.killer2 && move_is_legal(m, p, l.pinned);
        case STAGE_SAFE_CHECKS:
            return m != l.hash_move && static_exchange(m, p) >= 0 && move_is_legal(m, p, l.pinned);
        case STAGE_CHECKS:
            return m != l.hash_move && move_is_legal(m, p, l.pinned);
        case STAGE_GAIN_QUIETS:
            return m != l.hash_move && !move_gives_check(p, m, pk.check_candidates) && move_is_legal(m, p, l.pinned);
        default:
            return false;
    }
}

// Each call is one selection-sort step: the highest score from next onward is swapped to next,
// ties keep the earliest entry, and next advances past it.
packed_move select_best(move_list& l) {
    int best = l.next;
    for (int i = l.next + 1; i < l.count; ++i)
        if (l.moves[i].score > l.moves[best].score) best = i;
    const move_entry chosen = l.moves[best];
    l.moves[best] = l.moves[l.next];
    l.moves[l.next++] = chosen;
    return chosen.move;
}

}  // namespace

void picker_start(picker& pk, int list_start, packed_move hash_move, packed_move killer1, packed_move killer2,
                  i32 bound, int ply, int depth, int side, u64 pinned, u64 check_candidates, i32 static_eval) {
    move_list& l = pk.list;
    l.stage = list_start;
    l.hash_move = hash_move;
    l.killer1 = killer1;
    l.killer2 = killer2;
    l.bound = bound;
    l.ply = ply;
    l.depth = depth;
    l.side = side;
    l.next = l.count = 0;
    l.deferred = 255;
    l.pinned = pinned;
    pk.check_candidates = check_candidates;
    pk.static_eval = static_eval;
    pk.deferred_count = 0;
}

int picker_stage(const picker& pk) { return stage_table[pk.list.stage]; }

packed_move next_move(picker& pk, const position& p) {
    move_list& l = pk.list;
    for (;;) {
        while (l.next >= l.count) {
            // 28 is the table's last index; once stage reaches it, every later call returns 0.
            if (l.stage >= 28) return 0;
            ++l.stage;
            l.next = 0;
            l.count = 0;
            const int code = stage_table[l.stage];
            if (code < 1 || code > 13) {
                --l.stage;   // stay on the end marker
                return 0;
            }
            fill_stage(pk, code, p);
        }
        const packed_move m = select_best(l);
        // A rejected move stays consumed, since select_best already advanced next, so the loop
        // takes the next one.
        if (passes_stage(pk, stage_table[l.stage], m, p)) return m;
    }
}

// Root order: the hash move gets 97500, tactical moves get MVV-LVA plus 32500, and quiet moves get
// 0.
void score_root_moves(move_list& l) {
    for (int i = 0; i < l.count; ++i) {
        const packed_move m = l.moves[i].move;
        l.moves[i].score = m == l.hash_move ? 97500 : move_is_tactical(m) ? mvv_lva(m) + 32500 : 0;
    }
}

// Returns 0 once every move has been picked; no legality or stage filter is applied here.
packed_move pick_root_move(move_list& l) {
    if (l.next >= l.count) return 0;
    return select_best(l);
}

}  // namespace ostrevan
