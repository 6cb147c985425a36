/*
 * Runs the root of the search by iterative deepening. iterative_deepening prepares the search in
 * search_begin (root tablebase probe, ageing of killers and history, counters, helper searchers,
 * clock) and builds the root list in root_setup, then repeats search_pass and pass_outcome. Each
 * pass searches the previous line's first move with the full window, then the other moves best key
 * first with a null window, searching again any that beat alpha and widening beta while a move
 * fails high. pass_outcome centres a new window and deepens, or lowers alpha after a fail low and
 * repeats the depth. All of this shares one id_state. Once absearch sets stop, settle_result
 * answers from the last completed pass where needed.
 */
#include "search/iterate.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "board/attacks.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "eval/material.h"
#include "base/gui_output.h"
#include "base/log.h"
#include "board/move_text.h"
#include "base/settings.h"
#include "search/testlog.h"
#include "search/thinking.h"
#include "search/absearch.h"
#include "base/counters.h"
#include "search/engine_state.h"
#include "search/history.h"
#include "search/node_common.h"
#include "search/parallel.h"
#include "search/transposition.h"
#include "tablebases/tb_glue.h"
#include "tablebases/tb_probe.h"
#include "tablebases/tb_settings.h"

namespace dravona {

std::atomic<i32> TIMER_ALLOW_CHECK{0};
i32 TB_hit_at_root = 0;
std::atomic<i32> CPU_USAGE{1};
u64 Previous_position = 0;
u32 Previous_aging_id = 0;

namespace {

// The aspiration half-width after a completed pass, indexed by depth + 1. Depth 1 gives 300, depth
// 3 gives 160, depth 4 gives 120, and depth 5 and above give 100.
constexpr i32 Delta_dyn[24] = {1000, 1000, 300, 240, 160, 120, 100, 100, 100, 100, 100, 100,
                               100,  100,  100, 100, 100, 100, 100, 100, 100, 100, 100, 100};
// How many logged passes a test-suite search needs before a repeated solution may end it.
constexpr i32 TEST_iterations = 4;

[[noreturn]] void fatal_move_alloc() {
    const char* text = "Fatal error, memory cannot be allocated for root moves\n";
    log_string(text);
    std::fputs(text, stderr);
    std::exit(1);
}

// True only for a first move that is nonzero, not the null move and not a line-end marker.
bool real_first(const variation* v) {
    if (!v->n) return false;
    const u32 m = variation_firstmove(v);
    return m != 0 && m != NULL_MOVE && !(m >= LINE_END_TT && m <= LINE_END_RAISED);
}

// Reports a hard tablebase hit, and through is_draw whether the probed position is a draw.
int TB_willbehit(position_record* pos, u32* is_draw) {
    tb_piece_lists l;
    position_export_list(pos, &l);
    tb_info_code info = TBI_FORBIDDEN;
    u32 plies = 0;
    const bool found = tb_probe_hard(l.side, l.ep, l.castling, l.ws, l.bs, l.wp, l.bp, &info, &plies);
    *is_draw = found && info == TBI_DRAW;
    return found ? 1 : 0;
}

// The root is probed only with tablebases on and at most five men. Pouncing starts only on a drawn
// probe, with pouncing mode set and the side to move ahead in material.
void root_tablebase_probe(position_record* pos) {
    TB_hit_at_root = 0;
    TB_pouncing_state = 0;
    if (!TB_on || position_men_count(pos) > 5) return;
    u32 draw = 0;
    if (!TB_willbehit(pos, &draw)) return;
    TB_hit_at_root = 1;
    TB_pouncing_state = draw && TB_pouncing_mode && material_eval(pos, side_to_move(*pos)) > 0;
}

// Ages the killers and history by the plies since the previous search, or
// starts them afresh when that search is not in this game.
void age_ordering_tables(const position_record* pos, score_sheet* sheet) {
    // apart stays -1 unless the previous search's position is found earlier in this game's sheet.
    i32 apart = -1;
    if (sheet) {
        Enterlock();
        const i32 n = std::min(sheet->plies, SHEET_PLIES);
        // The loop runs down from the end, so cur is the latest occurrence of the current
        // position, or n if it has none. The previous position is then sought before cur.
        i32 cur = n;   // the position after the last ply, unless it occurred before
        for (i32 i = n - 1; i >= 0; --i)
            if (sheet->key[i] == pos->key) {
                cur = i;
                break;
            }
        for (i32 i = cur - 1; i >= 0; --i)
            if (sheet->key[i] == Previous_position) {
                apart = cur - i;
                break;
            }
        Leavelock();
    }
    if (apart > 0) {
        log_printf("Previous position was searched %d plies ago\n", apart);
        log_printf("Previous position has aging id: %u\n", Previous_aging_id);
        log_printf("Current  position has aging id: %u\n", tr_srch_id.load());
        // Each ply since the previous search shifts the killers once and quarters the history
        // once: 2 plies apart divides the counters by 16.
        for (i32 i = 0; i < apart; ++i) {
            killer_table_shift_all();
            histheur_table_reduce();
        }
        return;
    }
    log_printf("Previous position not found in score sheet\n");
    log_printf("Current  position has aging id: %u\n", tr_srch_id.load());
    // In a new game the killers are emptied. The history is cleared, except when pondering, where
    // it is quartered twice (divided by 16) instead.
    killer_table_clear_all();
    if (!Ponder) {
        histheur_table_clear();
    } else {
        histheur_table_reduce();
        histheur_table_reduce();
    }
}

void set_time_limits(const search_param& limits, score_sheet* sheet) {
    Remaining_time_at_start = static_cast<double>(remaining_time) / 100;
    log_printf("Remaining_time_at_start = %.3f\n", Remaining_time_at_start);
    char text[160];
    if (limits.infinite) {
        limits_set_infinite(&Limits);
        std::snprintf(text, sizeof text, "set timer to infinite\n");
        Hard_deadline_armed = 0;
    } else {
        double R = 0, T = 0;
        i32 maxd = 64;
        get_time_limits(&limits, sheet, &R, &T, &maxd);
        // The panic limit L equals T in time mode; otherwise it is at least half of R. For
        // example, T = 2 and R = 10 give L = 5.
        const double L = limits.mode == TC_MODE_TIME ? T : std::max(T, 0.5 * R);
        // With the node-rate mode on and a positive rate, the limits count nodes; otherwise they
        // are clock counts taken from now.
        if (const i64 rate = NODE_RATE.load(); NODE_RATE_enabled && rate > 0) {
            limits_set_time_nps(&Limits, &Clocktest, rate, T, L);
        } else {
            const i64 now = myclock();
            Limits.infinite = 0;
            Limits.start = now;
            Limits.first = now + static_cast<i64>(T * static_cast<double>(COUNTS_PER_SEC));
            Limits.last = now + static_cast<i64>(L * static_cast<double>(COUNTS_PER_SEC));
        }
        Limits.max_depth = maxd;
        std::snprintf(text, sizeof text, "set timer to %f , max_ply %d, panic time: %f\n", T, maxd, L);
        // The hard deadline is armed only in level or clocks mode, without node rate and when not
        // pondering.
        Hard_deadline_armed = (limits.mode == TC_MODE_LEVEL || limits.mode == TC_MODE_CLOCKS) && !NODE_RATE_enabled &&
                              !Ponder_flag;
    }
    log_printf("\nClocktest.n=%ld\n", static_cast<long>(Clocktest.count.load()));
    if (GUI_mode == MODE_CONSOLE) xbsnd_printf("%s", text);
    log_string(text);
}

// The restriction lists of the root, with their terminating zero.
struct root_restriction {
    // One slot more than INEX_MOVES, so a full list still ends with the zero that move_allowed
    // stops at.
    u32 ex[INEX_MOVES + 1];
    u32 in[INEX_MOVES + 1];
};

void set_restrictions(root_list* rl, const position_record* pos, root_restriction* r) {
    rl->excluded = rl->included = nullptr;
    // The restrictions apply only when INEX holds this position's key; longer lists are cut to
    // INEX_MOVES.
    if (INEX.key != pos->key) return;
    if (INEX.n_exclude) {
        const u32 n = std::min(INEX.n_exclude, INEX_MOVES);
        std::memcpy(r->ex, INEX.exclude, n * sizeof(u32));
        r->ex[n] = 0;
        rl->excluded = r->ex;
    }
    if (INEX.n_include) {
        const u32 n = std::min(INEX.n_include, INEX_MOVES);
        std::memcpy(r->in, INEX.include, n * sizeof(u32));
        r->in[n] = 0;
        rl->included = r->in;
    }
}

void trace_rootmove(position_record* pos, i32 depth, i32 number, u32 move, const root_entry* entry, const char* label) {
    if (TRACE_ROOT && GUI_mode == MODE_CONSOLE && log_active()) {
        char san[32];
        char key[24] = "";
        if (entry) std::snprintf(key, sizeof key, "%12lu", static_cast<unsigned long>(entry->key));
        std::fprintf(stdlog, "%s%10s %s %s sort:%s\n", entry ? "" : "\n", move2SAN(pos, san, move), "", label, key);
    }
    // UCI currmove lines are sent only with Rootupdates on, above Quietlevel and without a root
    // tablebase hit.
    if (GUI_mode == MODE_UCI && Rootupdates && depth > Quietlevel && !TB_hit_at_root) {
        char mv[16], line[64];
        std::snprintf(line, sizeof line, "info currmove %s currmovenumber %d\n", move_strcoor(mv, move), number);
        xbsnd_str(line);
    }
}

// Folds the live counters into the accumulated ones, as after every pass.
void fold_counters() {
    for (u32 t = 0; t < THREAD_SLOTS; ++t) {
        global_counters_accumulate(&globc_accum[t], &globc[t]);
        // Each live counter is zeroed after it is added, so the next pass starts from zero.
        for (u32 k = 0; k < COUNTERS_PER_BLOCK; ++k) globc[t].c[k].store(0, std::memory_order_relaxed);
    }
}

// Takes the untaken root entry with the highest key (the one nearer the top
// on a tie) to the top slot and shortens the list by one.
root_entry* take_root_entry(root_list* rl) {
    // Entries taken earlier sit above top, so each call selects among the rest. A strict > keeps
    // the entry nearer the top on a tie. pass_end resets top, so every pass sees all moves again.
    if (rl->top <= rl->base) return nullptr;
    root_entry* best = rl->top - 1;
    for (root_entry* e = rl->top - 1; e >= rl->base; --e)
        if (e->key > best->key) best = e;
    std::swap(*best, *(rl->top - 1));
    return --rl->top;
}

// One search; the state the passes share.
struct id_state {
    position_record* pos;
    score_sheet* sheet;
    variation* pv_out;
    i32 negate;
    search_param limits;
    root_list* rl;
    // The aspiration window; the first pass searches the full range.
    i32 alpha = -SCORE_INF, beta = SCORE_INF;
    i32 depth = 1;
    // depth in 1/64-ply units: 64 per completed depth.
    draft root_draft = 64;
    i32 plies_completed = 0;
    // 1 is a resolved pass, 2 is a stop with the score at or above beta, and 3 is a fail low;
    // settle_result and the log read it.
    i32 last_failing = 1;
    i32 halfwidth = 100;
    i32 prev_score = -SCORE_INF;
    u32 prev_move = 0;
    variation* follow = nullptr;
    // saved holds the line of the last completed pass; follow is the line the next pass starts
    // from.
    variation* saved = nullptr;
    // The pass in progress.
    i32 stop = 0;
    i32 best_score = -SCORE_INF;
    u32 best_move = 0;
    i32 alpha0 = -SCORE_INF;
    i32 pass_depth = 1;
    i32 reported = -SCORE_INF;
};

// Searches one root move again and again while it fails high, widening beta.
i32 widen_on_fail_high(id_state& s, u32 move, i32 score, variation* child, i32* fh_half) {
    position_record* pos = s.pos;
    // Each round raises the half-width to the next step (pawn, knight, queen, infinite) and puts
    // beta that far above the score. The loop ends on a stop, on a score below beta, or on a move
    // that fails verification.
    while (!s.stop && score >= s.beta) {
        logthought(2, child, pos, move, score, s.pass_depth, nodes_searched(), s.limits.post, s.negate);
        *fh_half = adjust_delta(*fh_half);
        s.beta = adjust_beta(score, s.beta, *fh_half);
        if (!makemovepseudo_verify(pos, move)) break;
        i32 draw = 0;
        score = -absearch(pos, s.root_draft - 64, 2, -s.beta, -s.alpha, child, nullptr, &s.stop, &draw, 0, 1, 0);
        unmakemove(pos, move);
    }
    return score;
}

// Readies the root and the state for a new pass.
void pass_begin(id_state& s) {
    position_record* pos = s.pos;
    root_list* rl = s.rl;
    // Set only once two passes have completed.
    TIMER_ALLOW_CHECK = s.plies_completed >= 2 ? 1 : 0;
    // After a fail low pv_out was emptied without being refilled, so the next pass follows the
    // saved line of the last completed pass.
    variation_copy(s.follow, s.last_failing == 3 ? s.saved : s.pv_out);
    rl->moves_searched = 0;
    pos->root_flag = 1;
    pos->root_alpha = s.alpha;
    pos->root_beta = s.beta;
    pos->current_ev = -SCORE_INF;
    rl->best = -SCORE_INF;
    s.best_score = -SCORE_INF;
    s.best_move = 0;
    s.alpha0 = s.alpha;
    s.pass_depth = s.depth;
    s.stop = 0;
}

// The move the previous pass's line starts with, or 0.
u32 take_pv_move(id_state& s) {
    if (!s.follow->n) return 0;
    const u32 m = variation_popfirst(s.follow);
    // An empty first entry or a line-end marker means there is no PV move to search first.
    if (!m || is_line_end(m)) return 0;
    trace_rootmove(s.pos, s.depth, 1, m, nullptr, "  <-- PV move\n");
    return m;
}

// Searches the previous pass's best move first, with the full window; the
// nodes it took.
u64 search_pv_move(id_state& s, u32 pv_move, node_lines& lines, i32* fh_half) {
    position_record* pos = s.pos;
    root_list* rl = s.rl;
    // No PV move, a restricted one or one that fails verification costs 0 nodes, and the other
    // moves carry the pass.
    if (!(pv_move && move_allowed(pv_move, rl) && makemove_verify(pos, pv_move))) return 0;
    rl->current = pv_move;
    counter_inc(pos->thread_id, CNT_NODES);
    const u64 noted = nodes_searched();
    i32 draw = 0;
    i32 score = -absearch(pos, s.root_draft - 64, 2, -s.beta, -s.alpha, lines.child, s.follow, &s.stop, &draw, 0, 1, 0);
    unmakemove(pos, pv_move);
    score = widen_on_fail_high(s, pv_move, score, lines.child, fh_half);
    const u64 pv_nodes = nodes_searched() - noted;
    if (s.stop) return pv_nodes;
    rl->moves_searched += 1;
    // A PV move at or below the root alpha marks the root as failing low.
    if (score <= rl->alpha) rl->fail_low = 1;
    if (score > -SCORE_INF) {
        s.best_score = score;
        s.best_move = pv_move;
    }
    // Logged as kind 3 when the move does not raise alpha, as kind 1 when it does. The score shown
    // is at least alpha.
    i32 kind = 3;
    if (s.best_score > s.alpha) {
        // The swap makes the child's line the pass's best line before the next move reuses the
        // child line.
        lines.swap();
        s.alpha = s.best_score;
        rl->best = s.best_score;
        kind = 1;
    }
    logthought(kind, lines.best, pos, pv_move, std::max(score, s.alpha), s.depth, nodes_searched(), s.limits.post,
               s.negate);
    return pv_nodes;
}

// The other root moves, best sort key first: a null window, then the full
// window for a move that beats alpha.
void search_other_moves(id_state& s, u32 pv_move, u64 pv_nodes, i32 number, node_lines& lines, i32* fh_half) {
    position_record* pos = s.pos;
    root_list* rl = s.rl;
    while (!s.stop) {
        root_entry* e = take_root_entry(rl);
        if (!e) break;
        const u32 move = e->move;
        if (move == pv_move) {
            // The PV move, already searched, is credited with its nodes and skipped here.
            e->key += static_cast<u32>(pv_nodes);
            continue;
        }
        if (!move_allowed(move, rl) || !makemovepseudo_verify(pos, move)) continue;
        ++number;
        trace_rootmove(pos, s.depth, number, move, e, "");
        counter_inc(pos->thread_id, CNT_NODES);
        rl->current = move;
        const u64 noted = nodes_searched();
        i32 draw = 0;
        // A null window just above alpha proves most moves worse cheaply. Only a move that beats
        // it, with no stop, is searched again with the full window.
        i32 score =
            -absearch(pos, s.root_draft - 64, 2, -s.alpha - 1, -s.alpha, lines.child, nullptr, &s.stop, &draw, 0, 1, 0);
        if (score > s.alpha && !s.stop)
            score = -absearch(pos, s.root_draft - 64, 2, -s.beta, -s.alpha, lines.child, nullptr, &s.stop, &draw, 0, 1, 0);
        unmakemove(pos, move);
        score = widen_on_fail_high(s, move, score, lines.child, fh_half);
        // Keys grow with the nodes a move took, so in the next pass the most expensive moves are
        // taken first.
        e->key += static_cast<u32>(nodes_searched() - noted);
        // A move interrupted by a stop is not counted and its score is dropped.
        if (s.stop) break;
        rl->moves_searched += 1;
        if (score > s.best_score) {
            s.best_score = score;
            s.best_move = move;
        }
        if (s.best_score > s.alpha) {
            lines.swap();
            s.alpha = s.best_score;
            rl->best = s.best_score;
            logthought(1, lines.best, pos, move, s.best_score, s.depth, nodes_searched(), s.limits.post, s.negate);
        }
    }
}

// Keeps the pass's line and its table entry, and leaves the root as it was.
void pass_end(id_state& s, node_lines& lines) {
    position_record* pos = s.pos;
    // The line and the history credit (non-captures, depth capped at 63) are kept only when the
    // pass raised alpha.
    if (s.alpha > s.alpha0 && s.best_move) {
        if (!mv_captured(s.best_move)) histheur_table_addmove(s.best_move, std::min(s.depth, 63));
        variation_append(lines.best, s.best_move);
        variation_copy(s.pv_out, lines.best);
    }
    lines.release();
    if (TR_use && !s.stop && s.depth < 64) {
        // A lower bound when alpha reached beta, exact when alpha rose, otherwise an upper bound.
        // A stopped pass is never stored.
        const u32 bound = s.alpha >= s.beta ? PEA_LOWER : s.alpha > s.alpha0 ? PEA_EXACT : PEA_UPPER;
        transref_store(pos, s.best_score, s.root_draft, bound, s.best_move);
    }
    pos->root_flag = 0;
    pos->root_alpha = -SCORE_INF;
    pos->root_beta = SCORE_INF;
    fold_counters();
    s.rl->top = s.rl->base + s.rl->count;
}

void search_pass(id_state& s) {
    pass_begin(s);
    const u32 pv_move = take_pv_move(s);
    // Emptied once the PV move has been taken from follow; only a pass that raises alpha fills it
    // again.
    s.pv_out->n = 0;
    node_lines lines;
    lines.take(s.pos);
    i32 fh_half = 100;
    const u64 pv_nodes = search_pv_move(s, pv_move, lines, &fh_half);
    // Move numbering starts after the PV move when there is one.
    search_other_moves(s, pv_move, pv_nodes, pv_move ? 1 : 0, lines, &fh_half);
    pass_end(s, lines);
}

// The window and depth after a pass.
void pass_outcome(id_state& s) {
    root_list* rl = s.rl;
    if (s.stop) {
        log_printf("\nTIME'S EXPIRED --> ");
        log_printf("curr part eval: %d, ", s.pos->current_ev);
        log_printf("alpha: %d, ", s.alpha);
        log_printf("moves searched: %d, ", rl->moves_searched);
        log_printf("returned eval: %d\n\n", s.best_score);
        const i32 ev = s.pos->current_ev;
        // A stopped pass counts as low when its searched moves never beat the root alpha, or when
        // none were searched and a known current_ev is not above it. Then settle_result falls back
        // to the saved line.
        const bool low = (rl->moves_searched > 0 && s.best_score <= rl->alpha) ||
                         (rl->moves_searched == 0 && ev <= rl->alpha && ev != -SCORE_INF);
        if (low) {
            log_string("Time's up --> failing: ***LOW***");
            if (log_active()) {
                char mv[16];
                std::fprintf(stdlog, "--> Returns previous iteration.\nmove: %s\n ev: %.2f\n plies_completed: %d\n",
                             move_convert(mv, s.prev_move), s.prev_score / 256.0, s.plies_completed);
            }
            s.last_failing = 3;
        } else {
            log_string("Time's up --> failing: NOT low... \n");
            s.last_failing = s.best_score < s.beta ? 1 : 2;
        }
        return;
    }
    if (s.best_score > s.alpha0) {
        // Example: depth 3 finishes at 50, so hw = Delta_dyn[4] = 160 and the window becomes
        // -110..210. Scores beyond ±31700 reopen the full window.
        const i32 hw = s.depth < 19 ? Delta_dyn[s.depth + 1] : 100;
        s.halfwidth = hw;
        rl->fail_low = 0;
        s.beta = s.best_score >= SCORE_INF - hw ? SCORE_INF : s.best_score + hw;
        s.alpha = s.best_score <= hw - SCORE_INF ? -SCORE_INF : s.best_score - hw;
        rl->alpha = s.alpha;
        if (s.best_score > 31700 || s.best_score < -31700) {
            s.alpha = -SCORE_INF;
            s.beta = SCORE_INF;
        }
        s.last_failing = 1;
        s.prev_move = variation_firstmove(s.pv_out);
        s.prev_score = s.best_score;
        variation_copy(s.saved, s.pv_out);
        s.depth += 1;
        s.root_draft += 64;
        s.plies_completed += 1;
        rl->plies_completed = s.plies_completed;
        return;
    }
    // After a fail low the half-width steps up and only alpha moves down to the score minus it.
    // The depth stays, so the pass repeats. If alpha0 was beyond a queen, alpha opens fully.
    s.halfwidth = adjust_delta(s.halfwidth);
    if (s.alpha0 > QUEEN_VALUE || s.alpha0 < -QUEEN_VALUE) s.alpha = -SCORE_INF;
    else s.alpha = s.best_score <= s.halfwidth - SCORE_INF ? -SCORE_INF : s.best_score - s.halfwidth;
    s.last_failing = 3;
}

void report_pass(id_state& s, double elapsed) {
    position_record* pos = s.pos;
    // On a fail low only the bound alpha0 is known, so it is what gets reported.
    s.reported = s.last_failing == 3 ? s.alpha0 : s.best_score;
    testlog_add(&glob_testlog, elapsed, variation_firstmove(s.pv_out), 1, static_cast<u32>(s.last_failing));
    const i32 d = s.pass_depth;
    // Without a root tablebase hit, passes are shown from Mutelevel on. With one, only below depth
    // 3, or from Mutelevel on while pouncing.
    const bool shown = (!TB_hit_at_root && d >= Mutelevel) ||
                       (TB_hit_at_root && (d < 3 || (TB_pouncing_state && d >= Mutelevel)));
    if (!shown) return;
    const i64 rate = NODE_RATE.load();
    const double shown_time = NODE_RATE_enabled && rate > 0
                                  ? static_cast<double>(nodes_searched()) / static_cast<double>(rate)
                                  : elapsed;
    const u64 nodes = nodes_searched();
    char san[VARIATION_TEXT_SIZE];
    san[0] = 0;
    soutput_pgn_variation(pos, s.pv_out, san, sizeof san);
    if (log_active()) {
        foutput_thinkline(stdlog, 0, d, s.last_failing, s.reported, san, shown_time, nodes);
        std::fflush(stdlog);
    }
    if (GUI_mode == MODE_CONSOLE) {
        xbsnd_block([&](std::FILE* f) { foutput_thinkline(f, 0, d, s.last_failing, s.reported, san, shown_time, nodes); });
        return;
    }
    char uci[VARIATION_TEXT_SIZE];
    const char* text = san;
    if (GUI_mode == MODE_UCI) {
        uci[0] = 0;
        soutput_uci_variation(uci, s.pv_out);
        text = uci;
    }
    if (s.limits.post) {
        tb_stats st{};
        tbstats_get(&st);
        const u64 hits = tb_count_value(st.wdl_easy_hits) + tb_count_value(st.dtm_easy_hits) +
                         tb_count_value(st.drive_hits);
        gui_post(text, s.reported, nodes, d, s.last_failing, hits, s.negate, shown_time);
    }
}

bool search_is_done(id_state& s) {
    if (s.plies_completed >= Limits.max_depth) return true;
    // A root without a move the search may play: nothing deeper to find
    // (without this, its passes would fail low for ever).
    if (s.rl->moves_searched == 0) return true;
    // A mate score ends the search once the completed plies reach the mate distance plus 2: a mate
    // 5 plies off (SCORE_MATE - score = 5) stops after 7. Analysis mode and failing passes keep
    // going.
    if (s.best_score > 31700 && !Analysis_mode && s.last_failing != 2 && s.last_failing != 3 &&
        s.plies_completed - 2 >= SCORE_MATE - s.best_score)
        return true;
    // A test position ends early when the line's first move solves it, at least 4 passes were
    // logged and the solution repeated TEST_bailout times.
    if (testsuite_on && s.pv_out->n) {
        const bool solved = epd_move_solves(s.pos, variation_firstmove(s.pv_out));
        if (solved && testlog_iterations(&glob_testlog) >= TEST_iterations &&
            testlog_repeated_solutions(s.pos, &glob_testlog) >= TEST_bailout)
            return true;
    }
    return false;
}

// The start of a search: the log, the root's tablebase probe, the ageing of
// the ordering tables, the counters, the helpers and the clock.
void search_begin(id_state& s) {
    position_record* pos = s.pos;
    Search_sheet = s.sheet;
    log_printf("Game Time: %f\n", game_clock());
    if (GUI_mode == MODE_CONSOLE) {
        // One call, so that an answer the command loop prints meanwhile
        // cannot land inside the line.
        xbsnd_printf("iterative deepening --> start, thread=%d\n", pos->thread_id);
    }
    log_printf("iterative deepening --> start, ");
    log_printf("thread=%d\n", pos->thread_id);
    root_tablebase_probe(pos);
    age_ordering_tables(pos, s.sheet);
    std::memset(pos->null_threat, 0, sizeof pos->null_threat);
    Previous_position = pos->key;
    Previous_aging_id = tr_srch_id.load();
    // The search id cycles through 0..7; the previous one is kept for the ageing log.
    tr_srch_id = (tr_srch_id.load() + 1) % 8;
    s.follow = variation_calloc(pos->thread_id);
    s.saved = variation_calloc(pos->thread_id);
    global_counters_reset_all();
    // The requested cores are clamped to 1..16.
    CPU_USAGE = std::clamp(Request.cpus.load(), 1, 16);
    s.pv_out->n = 0;
    testlog_clear(&glob_testlog);
    // One core never splits (no helper can be reserved), so helpers would
    // only cost their start and end.
    const i32 helpers = CPU_USAGE > 1 ? 2 * CPU_USAGE : 0;
    if (searchers_init(helpers) < helpers) log_string("WARNING: searchers not initialized properly\n");

    set_time_limits(s.limits, s.sheet);
    chessclock_reset();
    TC_hitstart = chessclock();
    log_printf("\n==> TC_hitstart & chessclock_reset()\n");
    log_game_clock();
}

// The root-move list of one search, with its restriction lists.
struct root_setup {
    // nothrow allocations yield null on failure; the constructor then ends the process through
    // fatal_move_alloc.
    root_entry* buffer = new (std::nothrow) root_entry[ROOT_LIST_ENTRIES];
    root_list* rl = new (std::nothrow) root_list{};
    root_restriction* restriction = new (std::nothrow) root_restriction;
    position_record* pos;
    explicit root_setup(id_state& s) : pos(s.pos) {
        if (!buffer || !rl || !restriction) fatal_move_alloc();
        s.rl = rl;
        rl->base = buffer;
        rl->count = 0;
        pos->rootlist = rl;
        root_generate(pos, rl);
        rl->moves_searched = 0;
        rl->plies_completed = 0;
        rl->current = 0;
        rl->alpha = -SCORE_INF;
        rl->best = -SCORE_INF;
        rl->fail_low = 0;
        set_restrictions(rl, pos, restriction);
    }
    // The position drops its root-list pointer before the list is freed. Nulling the members makes
    // the destructor's second release delete only nulls.
    void release() {
        pos->rootlist = nullptr;
        delete restriction;
        delete rl;
        delete[] buffer;
        restriction = nullptr;
        rl = nullptr;
        buffer = nullptr;
    }
    ~root_setup() { release(); }
};

// The score and line the search answers with: after a stop, the last
// completed pass unless the stopped one had a better move; never no move
// while one may be played.
i32 settle_result(id_state& s, i32 score) {
    root_list* rl = s.rl;
    variation* pv_out = s.pv_out;
    if (s.stop) {
        // A stopped pass that failed low or searched nothing answers with the saved line and
        // previous score. Nothing searched also clears the fail-low state and reports 1.
        if (s.last_failing == 3 || rl->moves_searched == 0) {
            variation_copy(pv_out, s.saved);
            score = s.prev_score;
            if (rl->moves_searched == 0) {
                rl->fail_low = 0;
                s.last_failing = 1;
            }
        } else {
            score = s.best_score;
        }
    }
    // An empty line, or one starting with a null move or a marker, falls back to the saved line.
    if (!real_first(pv_out)) {
        variation_copy(pv_out, s.saved);
        log_printf("~~ NO VARIATION, depth=%d, last_failing=%d, moves_searched=%d, time_expired=%d\n", s.depth,
             s.last_failing, rl->moves_searched, s.stop);
    }
    // A search stopped inside its first iteration still gets a move: the best
    // one found, else the first allowed root move.
    if (!real_first(pv_out)) {
        u32 m = s.best_move;
        // Without a best move, the list is scanned from its last entry down for the first allowed
        // move.
        for (i32 i = rl->count - 1; !m && i >= 0; --i)
            if (move_allowed(rl->base[i].move, rl)) m = rl->base[i].move;
        if (m) {
            pv_out->n = 0;
            variation_append(pv_out, m);
        }
    }
    return score;
}

// The statistics at the end of a search (log and console) and the kibitz line.
void report_search(id_state& s, i32 score, double elapsed) {
    global_counters_accumulate_blend_to_zero();
    if (log_active() || GUI_mode == MODE_CONSOLE) {
        auto counters = std::make_unique<global_counters>();
        // The statistics are printed from a copy of thread slot 0's accumulated counters.
        for (u32 k = 0; k < COUNTERS_PER_BLOCK; ++k)
            counters->c[k].store(globc_accum[0].c[k].load(std::memory_order_relaxed), std::memory_order_relaxed);
        if (log_active()) {
            log_game_clock();
            foutput_search_stats(stdlog, s.sheet, s.depth, score, counters.get(), elapsed);
            print_counters_info(stdlog);
            dtbcache_printstats(stdlog);
            profile_output_SMP(stdlog);
        }
        if (GUI_mode == MODE_CONSOLE)
            xbsnd_block([&](std::FILE* f) { foutput_search_stats(f, s.sheet, s.depth, score, counters.get(), elapsed); });
    }
    // Kibitzing only when not pondering.
    if (KIBITZ_ON && !Ponder_flag)
        xbsnd_block([&](std::FILE* f) {
            kibitz_thinkline(f, s.pos, s.depth, s.last_failing, score, s.pv_out, nodes_searched(), elapsed);
        });
}

}  // namespace

// Steps a half-width up to the next of pawn, knight and queen values, then to infinity.
i32 adjust_delta(i32 delta) {
    if (delta < PAWN_VALUE) return PAWN_VALUE;
    if (delta < KNIGHT_VALUE) return KNIGHT_VALUE;
    if (delta < QUEEN_VALUE) return QUEEN_VALUE;
    return SCORE_INF;
}

i32 adjust_beta(i32 score, i32 beta, i32 delta) {
    // A beta already beyond a queen either way opens to infinity. Otherwise beta is the score plus
    // delta, capped at SCORE_INF.
    if (beta > QUEEN_VALUE || beta < -QUEEN_VALUE) return SCORE_INF;
    return score < SCORE_INF - delta ? score + delta : SCORE_INF;
}

// A move must appear in the include list when one exists, and must not appear in the exclude list.
// Both lists end at a zero entry.
int move_allowed(u32 move, const root_list* list) {
    if (list->included) {
        bool found = false;
        for (const u32* m = list->included; *m; ++m) found |= *m == move;
        if (!found) return 0;
    }
    if (list->excluded)
        for (const u32* m = list->excluded; *m; ++m)
            if (*m == move) return 0;
    return 1;
}

id_result iterative_deepening(position_record* pos, score_sheet* sheet, variation* pv_out, search_effort* out,
                              i32 negate_score, search_param limits) {
    id_state s{pos, sheet, pv_out, negate_score, limits, nullptr};
    search_begin(s);
    root_setup root(s);
    smp_profile_reset();

    i32 score = -SCORE_INF;
    double elapsed = 0;
    // A stop ends the loop before the stopped pass can set the score or be reported.
    for (;;) {
        search_pass(s);
        pass_outcome(s);
        elapsed = chessclock();
        if (s.stop) break;
        score = s.last_failing == 3 ? s.alpha0 : s.best_score;
        // Only thread 0 reports passes.
        if (pos->thread_id == 0) report_pass(s, elapsed);
        if (search_is_done(s)) break;
    }
    score = settle_result(s, score);
    report_search(s, score, elapsed);

    update_threat_bb(pos);
    variation_free(pos->thread_id, s.saved);
    variation_free(pos->thread_id, s.follow);
    // The root list is freed before the helpers are released, and the restrictions go with it.
    root.release();
    Hard_deadline_armed = 0;
    TIMER_ALLOW_CHECK = 0;
    searchers_done();
    *out = {nodes_searched(), elapsed};
    return {score, s.plies_completed, s.last_failing};
}

}  // namespace dravona
