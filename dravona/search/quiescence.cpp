/*
 * Searches captures and promotions below the main search, with a separate node type for positions
 * in check that tries every move the pool yields. quies_search stands pat on the static
 * evaluation, picks a pool mode from how far the bound lies above that evaluation, and filters
 * moves through passed_over. Both node types share move_loop, which makes each move, recurses into
 * quies_search with the window negated, tracks the best move and its line, and frees the pool.
 * From quiescence ply 2 on, bounds pass through mate_frame on entry and results through adjust_out
 * on exit.
 */
#include "search/quiescence.h"

#include "board/attacks.h"
#include "board/geometry.h"
#include "board/makemove.h"
#include "search/move_pool.h"
#include "board/movegen.h"
#include "board/see.h"
#include "eval/evaluation.h"
#include "eval/material.h"
#include "base/counters.h"
#include "search/node_common.h"
#include "search/time_control.h"

namespace dravona {

namespace {

void count_node(const position_record* pos) {
    counter_inc(pos->thread_id, CNT_NODES);
    counter_inc(pos->thread_id, CNT_QNODES);
}

void count_cut(const position_record* pos, i32 searched) {
    counter_inc(pos->thread_id, CNT_QCUTS);
    counter_add(pos->thread_id, CNT_QCUT_MOVES, static_cast<u64>(searched));
}

// Whether a knight on the square attacks the king of the other side.
bool knight_checks(const position_record* pos, u32 sq, u32 side) {
    return (Reach[KNIGHT][sq] & pos->pieces[side ^ 1].bb[KING]) != 0;
}

// Moves the quiescence search passes over before making them.
bool passed_over(position_record* pos, u32 move, i32 margin, i32 gap, bool recaptures_only) {
    // With recaptures_only set, only moves landing on the square the previous move went to are
    // kept.
    if (recaptures_only && mv_to(move) != mv_to(current_undo(*pos).last_move)) return true;
    if (mv_kind(move) == MV_PROMO) {
        const u32 p = mv_promo(move);
        // Queen promotions are always searched, and a knight promotion only when the new knight
        // gives check; other promotions are passed over.
        if (p == QUEEN) return false;
        return !(p == KNIGHT && knight_checks(pos, mv_to(move), side_to_move(*pos)));
    }
    // Example: with gap 300 and margin 256, any capture whose SEE is below 44 is skipped.
    // Non-captures, en passant and castling are never passed over.
    if (mv_kind(move) == MV_NORMAL && mv_captured(move)) return see_forced(pos, move) + margin < gap;
    return false;
}

// The move loop of a quiescence node, shared by the quiet and the in-check
// node: the window, the best move so far with its line, and the moves searched.
struct move_loop {
    enum step { SKIPPED, SEARCHED, RAISED, STOPPED };

    position_record* pos;
    i32 plies, qply, recaptures_only, a, beta;
    i32* stop;
    variation* line;
    move_pool pool;
    node_lines lines;
    u32 best_move = 0;
    i32 searched = 0;

    move_loop(position_record* p, i32 pick_mode, i32 pl, i32 q, i32 recaptures, i32 alpha, i32 b, i32* st,
              variation* ln)
        : pos(p), plies(pl), qply(q), recaptures_only(recaptures), a(alpha), beta(b), stop(st), line(ln) {
        pool_init(&pool, pos, pick_mode, 0, plies);
        if (line) lines.take(pos);
    }

    bool next(u32* move) { return pool_pick(move, &pool, pos, plies) != 0; }

    // Makes the move, searches it a ply deeper and takes it back. A score
    // above the lower bound raises it and makes the move the best.
    step search(u32 move) {
        // A move that fails verification is not counted and leaves the bound and best move
        // unchanged.
        if (!makemovepseudo_verify(pos, move)) return SKIPPED;
        ++searched;
        count_node(pos);
        // The child gets the window (-beta, -a) and writes its line into lines.child; swap
        // promotes that line when the move raises the bound.
        const i32 v = -quies_search(pos, plies + 1, -beta, -a, lines.child, stop, qply + 1, recaptures_only);
        lazy_unmakemove(pos, move);
        if (*stop) return STOPPED;
        if (v <= a) return SEARCHED;
        a = v;
        best_move = move;
        if (line) lines.swap();
        return RAISED;
    }

    // Ends the loop at a cutoff, counted with the moves it took.
    void cut() { count_cut(pos, searched); }

    // Frees the pool and hands the best line up; whether the pool overflowed.
    bool finish() {
        // overflow is read before pool_done runs on the pool.
        const bool overflow = pool.overflow != 0;
        pool_done(&pool, pos);
        if (best_move && line) {
            variation_append(lines.best, best_move);
            variation_copy(line, lines.best);
        }
        lines.release();
        return overflow;
    }
};

}  // namespace

i32 quies_adjust_out(i32 s, i32 qply) { return qply < 2 ? s : adjust_out(s); }

i32 quies_margin(const position_record* pos) {
    const u32 pieces = pieces_on_board(pos);
    // Fewer than 8 men in all, or no pieces, gives the full QUEEN_VALUE. Otherwise the margin is
    // 256 plus 33 for each piece below 14: 10 pieces give 256 + 132 = 388.
    if (pos->pieces[0].men + pos->pieces[1].men < 8 || pieces == 0) return QUEEN_VALUE;
    return 256 + 33 * std::max<i32>(0, 14 - static_cast<i32>(pieces));
}

i32 quies_pick_mode(i32 gap, i32 margin, i32 qply) {
    const i32 d = gap - margin;
    // d sorts the excess of the gap over the margin into five classes, from 0 (above QUEEN_VALUE)
    // to 4 (PAWN_VALUE or less). Quiescence ply 1 uses the second five entries of Picks.
    const i32 cls = d > QUEEN_VALUE ? 0 : d > ROOK_VALUE ? 1 : d > KNIGHT_VALUE ? 2 : d > PAWN_VALUE ? 3 : 4;
    return Picks[qply == 1 ? cls + 5 : cls];
}

i32 quies_search(position_record* pos, i32 plies, i32 alpha, i32 beta, variation* line, i32* stop, i32 qply,
                 i32 recaptures_only) {
    const i32 M = quies_margin(pos);
    if (qply >= 2) {
        alpha = mate_frame(alpha);
        beta = mate_frame(beta);
    }
    if (line) line->n = 0;
    if (node_stop_test(pos, stop)) return SCORE_STOPPED;
    // Bounds already at mate-score level end the node without looking at the position.
    if (alpha >= 32099) return quies_adjust_out(alpha, qply);
    const bool in_check = position_isincheck(pos);
    if (beta <= -32098 && !in_check) return quies_adjust_out(beta, qply);
    if (plies >= PLY_LIMIT) return quies_adjust_out(evaluation(pos, alpha, beta), qply);
    // In check there is no stand-pat: quies_check_evasion searches the evasions, and a stop score
    // is passed up unadjusted.
    if (in_check) {
        node_clock_untick();
        const i32 v = quies_check_evasion(pos, plies, alpha, beta, line, stop, qply, recaptures_only);
        return v == SCORE_STOPPED ? v : quies_adjust_out(v, qply);
    }
    const i32 e = static_eval(pos, alpha - QUEEN_VALUE - M, beta);
    i32 a = std::max(alpha, e);
    if (a >= beta) return quies_adjust_out(beta, qply);
    // Since a = max(alpha, e), gap is max(0, alpha - e): zero when the evaluation beat alpha,
    // otherwise how far the evaluation falls short of the bound.
    const i32 gap = a - e;

    // From quiescence ply 7 on, only recaptures are searched.
    if (qply >= 7) recaptures_only = 1;
    move_loop loop(pos, quies_pick_mode(gap, M, qply), plies, qply, recaptures_only, a, beta, stop, line);
    u32 move = 0;
    while (loop.next(&move)) {
        if (passed_over(pos, move, M, gap, recaptures_only)) continue;
        const move_loop::step s = loop.search(move);
        if (s == move_loop::STOPPED) break;
        if (s == move_loop::RAISED && loop.a >= beta) {
            loop.cut();
            break;
        }
    }
    const bool overflow = loop.finish();
    if (*stop) return SCORE_STOPPED;
    a = loop.a;
    // With no move searched, a negative bound, no overflow and no legal move, the node scores 0.
    if (loop.searched == 0 && a < 0 && !overflow && !legal_avail_fast(pos)) return 0;
    return quies_adjust_out(std::min(a, beta), qply);
}

i32 quies_check_evasion(position_record* pos, i32 plies, i32 alpha, i32 beta, variation* line, i32* stop, i32 qply,
                        i32 recaptures_only) {
    if (line) line->n = 0;
    if (node_stop_test(pos, stop)) return SCORE_STOPPED;
    if (plies >= PLY_LIMIT) return evaluation(pos, alpha, beta);
    move_loop loop(pos, PICK_REGULAR, plies, qply, recaptures_only, alpha, beta, stop, line);
    u32 move = 0;
    while (loop.next(&move)) {
        const move_loop::step s = loop.search(move);
        if (s == move_loop::STOPPED) break;
        // Any searched move counts here, not only one that raised the bound, so with alpha at or
        // above beta the loop stops after the first legal move.
        if (s != move_loop::SKIPPED && loop.a >= beta) {
            loop.cut();
            break;
        }
    }
    const bool overflow = loop.finish();
    if (*stop) return SCORE_STOPPED;
    // With moves searched the lower bound already holds the best score.
    if (loop.searched > 0) return std::min(loop.a, beta);
    // With no move searched, the score is eval_dead, or a plain evaluation when the pool
    // overflowed and its phases came back empty; it is then clamped into the window.
    const i32 best = overflow ? evaluation(pos, alpha, beta) : eval_dead(pos);
    return std::min(std::max(best, alpha), beta);
}

}  // namespace dravona
