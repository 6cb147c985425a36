/*
 * Quiescence search with zero-window and PV entry points, each with an in-check variant. Each
 * entry point returns early on the ply limit, a stop or a mate-distance bound, then runs its body
 * inside a try block. The bodies not in check stand pat on the evaluation; every body searches the
 * targets the futility mask allows, then checks and, in PV nodes, some quiet moves. Each stores a
 * lower bound on a fail high and an upper bound or PV entry otherwise. search_move recurses into
 * the variant that fits the child and throws Stopped after undoing its move, so each node unwinds
 * to its own entry point, which returns 0.
 */
#include "search/qsearch.h"

#include "board/check_gen.h"
#include "board/check_info.h"
#include "search/move_picker.h"
#include "board/movegen.h"
#include "search/node_helpers.h"
#include "search/search_control.h"
#include "search/search_node.h"
#include "board/see.h"

namespace pelmoth {
namespace {

// Bit 30 of a score, set on the hash move so that pick_best, comparing scores as unsigned, takes
// it before entries whose scores stay below it.
constexpr u32 HASH_FIRST = 1u << 30;

// Set when the child searches must unwind.
struct Stopped {};

// Per-node view: the key's low part selects the table bucket, and its high part must match an
// entry's check field. ply is the search ply when the node starts.
struct QNode {
    SearchContext& ctx;
    Position& pos;
    SearchStackEntry* ss;
    int ply;
    u32 keyLow, keyHigh;
};

QNode make_node(SearchContext& ctx, SearchStackEntry* ss) {
    Position& pos = ctx.position;
    return QNode{ctx, pos, ss, pos.searchPly, key_low(pos.state->key), key_high(pos.state->key)};
}

// Stop test, node count and poll; true when the node must return 0.
bool enter(SearchContext& ctx) { return thread_should_stop(ctx) || count_node_and_poll(ctx); }

// Result of the table probe: a score that ends the node, or the hash move.
struct QProbe {
    bool cut = false;
    int score = 0;
    Move hashMove = 0;
};

// `pv`: exact entries end the node and the hash move is the move of the
// deepest lower bound; otherwise the last matching entry's move is kept.
// `limit` is beta for the zero-window variants, alpha for the PV ones.
QProbe probe(const QNode& n, int beta, int limit, bool pv, bool lastMove) {
    // Matching entries of the four in the bucket are tested in order. The first one that settles
    // the node wins, and a cut returns no hash move.
    QProbe r;
    int bestDepth = -1;
    const TtEntry* bucket = tt_bucket(n.keyLow);
    for (int i = 0; i < 4; ++i) {
        const TtEntry e = read_entry(bucket + i);
        if (e.check != n.keyHigh) continue;
        if (pv && (e.flags & TT_EXACT)) {
            n.ss->move = e.move;
            return QProbe{true, tt_score_from_table(e.lower, n.ply), 0};
        }
        if (e.lowerDepth) {
            const int v = tt_score_from_table(e.lower, n.ply);
            if (v >= beta) {
                n.ss->move = e.move;
                return QProbe{true, v, 0};
            }
        }
        if (e.upperDepth) {
            const int v = tt_score_from_table(e.upper, n.ply);
            if (v < limit) {
                if (pv) n.ss->move = 0;
                return QProbe{true, v, 0};
            }
        }
        // With lastMove, the hash move is that of the last matching entry, even when it is 0.
        // Otherwise it is the nonzero move with the largest lower-bound depth, so an entry with
        // lowerDepth 0 still beats none, because bestDepth starts at -1.
        if (lastMove) {
            r.hashMove = e.move;
        } else if (e.move && e.lowerDepth > bestDepth) {
            r.hashMove = e.move;
            bestDepth = e.lowerDepth;
        }
    }
    return r;
}

// The capture targets after futility: whole classes of enemy pieces that
// cannot lift `v` to `limit` leave the mask; `best` rises to what capturing an
// attacked one of them would at least give.
Bitboard futile_targets(const Position& pos, int v, int limit, int& best) {
    const u32 them = pos.otherSide;
    const Bitboard attacked = pos.state->attacked[pos.sideToMove];
    const i32* row = margin_row(*pos.state);
    Bitboard mask = pos.pieces[them];
    // Each step drops one class only when even its margin falls short. For example, if v + row[0]
    // < limit but v + row[2] >= limit, only the pawns off enemy_seventh_rank leave. Queens, kings
    // and pawns on that rank always stay.
    if (v + row[0] >= limit) return mask;
    const Bitboard pawns = pos.pieces[make_piece(PAWN, them)] & ~enemy_seventh_rank(pos);
    mask &= ~pawns;
    // `best` is raised only when a piece of the dropped class stands on a square in
    // attacked[sideToMove].
    if (attacked & pawns) best = std::max(best, v + row[1]);
    if (v + row[2] >= limit) return mask;
    const Bitboard minors = pos.pieces[make_piece(KNIGHT, them)] | pos.pieces[make_piece(BISHOP, them)];
    mask &= ~minors;
    if (attacked & minors) best = std::max(best, v + row[3]);
    if (v + row[4] >= limit) return mask;
    const Bitboard rooks = pos.pieces[make_piece(ROOK, them)];
    mask &= ~rooks;
    if (attacked & rooks) best = std::max(best, v + row[5]);
    return mask;
}

bool discovers(const Position& pos, Move m) {
    return (pos.state->blockers[pos.sideToMove] & square_bb(move_from(m))) != 0;
}

// A capture or check worth searching: it uncovers a check, the king moves, or
// the exchange does not lose.
bool worth_trying(const Position& pos, Move m) { return discovers(pos, m) || is_king_move(m) || see(pos, m); }

// Makes the move, evaluates the child and searches it with the variant that
// fits: zero-window (window beta - 1, beta) or PV; throws Stopped when the
// thread must unwind.
int search_move(QNode& n, Move m, int depth, int alpha, int beta, bool pv) {
    // Recorded before the child runs, so the stack holds the line being searched; the root reads
    // the child's entry back as the reply.
    n.ss->move = m;
    PositionState st;
    int v;
    // When make_and_evaluate returns true, the child is not searched and its negated evaluation is
    // the score. The zero-window child gets beta 1 - beta. For beta = 50 it tests -49, so a child
    // result of -49 or more means v <= 49, a fail low here.
    if (make_and_evaluate(n.ctx, m, st, (pv ? alpha : beta) - 384, beta + 384))
        v = -st.eval;
    else if (pv)
        v = st.checkers ? -qsearch_pv_evasions(n.ctx, n.ss + 1, depth - 1, -beta, -alpha)
                        : -qsearch_pv(n.ctx, n.ss + 1, depth - 1, -beta, -alpha);
    else
        v = st.checkers ? -qsearch_evasions(n.ctx, n.ss + 1, depth - 1, 1 - beta)
                        : -qsearch(n.ctx, n.ss + 1, depth - 1, 1 - beta);
    undo_move(n.pos, m);
    // Checked after the undo, so the board is restored before Stopped unwinds to this node's entry
    // point.
    if (stopping(n.ctx)) throw Stopped{};
    return v;
}

int search_zw_move(QNode& n, Move m, int depth, int beta) { return search_move(n, m, depth, beta - 1, beta, false); }
int search_pv_move(QNode& n, Move m, int depth, int alpha, int beta) { return search_move(n, m, depth, alpha, beta, true); }

// Generates the evasions into `mask` and scores them: the hash move first, the
// rest by capture order. Returns their number.
int scored_evasions(const Position& pos, MoveEntry* list, Bitboard mask, Move hashMove) {
    const int count = generate_evasions_stm(pos, list, mask);
    for (MoveEntry* e = list; e->move; ++e) e->score = e->move == hashMove ? HASH_FIRST : capture_order_byte(e->move);
    return count;
}

// In check: the static evaluation far below the limit keeps only captures of
// pieces that can make up the difference, and bounds the result from below.
Bitboard evasion_targets(const Position& pos, int e, int limit, int margin, int ply, int& best) {
    // Example: e = -200 with margin 26 and limit 0 gives -174 < 0, so best starts at -174 and only
    // the targets futility keeps are generated. Otherwise every square is a target, and best
    // starts at being mated here, ply - MATE.
    if (e + margin < limit) {
        best = e + margin;
        return futile_targets(pos, e, limit, best);
    }
    best = ply - MATE;
    return ~0ULL;
}

// Bookkeeping of a zero-window result; true on a fail high (stored already).
struct ZwWindow {
    int beta, best;

    // A fail high stores a lower bound at table depth 1 with the move. A quiet move becomes a
    // killer only when the caller asks, as the check stages do.
    bool take(const QNode& n, Move m, int v, bool killer) {
        if (v > best) best = v;
        if (v < beta) return false;
        if (killer && is_quiet(m)) store_killer(*n.ss, m);
        tt_store_lower(n.keyLow, n.keyHigh, 1, v, n.ply, m);
        return true;
    }
};

int qsearch_body(QNode& n, int depth, int beta) {
    Position& pos = n.pos;
    const PositionState& st = *pos.state;
    // With limit beta, an upper bound below beta also ends the node.
    const QProbe pr = probe(n, beta, beta, false, true);
    if (pr.cut) return pr.score;
    // Stand pat: eval plus tempo at or above beta fails high at once, without a table store.
    const int s = st.eval + st.tempo;
    if (s >= beta) return s;
    ZwWindow w{beta, s};
    Move hashMove = pr.hashMove;
    // Only a non-quiet hash move is tried before generation. One that is not possible or legal
    // here is cleared and not searched.
    if (hashMove && !is_quiet(hashMove)) {
        if (move_is_possible(pos, hashMove) && move_is_legal(pos, hashMove)) {
            if (w.take(n, hashMove, search_zw_move(n, hashMove, depth, beta), false)) return w.best;
        } else {
            hashMove = 0;
        }
    }
    Bitboard mask = pos.pieces[pos.otherSide];
    // Futility trims the targets only when the mover's count is above zero; otherwise every enemy
    // piece may be captured.
    if (pos.count[pos.sideToMove] > 0) mask = futile_targets(pos, s, beta, w.best);
    MoveEntry list[MAX_MOVES];
    generate_captures_stm(pos, list, mask);
    // pick_best returns 0 at the terminator, which ends the loop; each step moves the best
    // remaining entry into the cursor's slot.
    for (MoveEntry* cur = list; const Move m = pick_best(cur); ++cur) {
        if (m == hashMove || !move_is_legal(pos, m) || !worth_trying(pos, m)) continue;
        if (w.take(n, m, search_zw_move(n, m, depth, beta), false)) return w.best;
    }
    // Checks are tried only near the horizon and when stand pat is within reach. Depth 0 needs s +
    // 736 >= beta and depth -1 needs s + 496 >= beta. The depth >= -1 test keeps the shift count
    // at 3 or more.
    if (depth >= -1 && s + 256 + (30 << (depth + 4)) >= beta) {
        generate_checks(pos, list, mask);
        for (const MoveEntry* e = list; e->move; ++e) {
            const Move m = e->move;
            if (m == hashMove || !move_is_legal(pos, m) || walks_back(pos, n.ss, m, beta)) continue;
            if (!discovers(pos, m) && !see(pos, m)) continue;
            if (w.take(n, m, search_zw_move(n, m, depth, beta), true)) return w.best;
        }
    }
    // No move reached beta, so the node's best, stand pat included, is stored as an upper bound.
    n.ss->move = 0;
    tt_store_upper(n.keyLow, n.keyHigh, 1, w.best, n.ply);
    return w.best;
}

int qsearch_evasions_body(QNode& n, int depth, int beta) {
    Position& pos = n.pos;
    const PositionState& st = *pos.state;
    // The hash move here is the move of the deepest lower bound.
    const QProbe pr = probe(n, beta, beta, false, false);
    if (pr.cut) return pr.score;
    const Move hashMove = pr.hashMove;
    const int e = st.eval;
    ZwWindow w{beta, 0};
    const Bitboard mask = evasion_targets(pos, e, beta, 26, n.ply, w.best);
    MoveEntry list[MAX_MOVES];
    // When generation yields a single evasion, it is searched one ply deeper.
    if (scored_evasions(pos, list, mask, hashMove) == 1) ++depth;
    const bool material = pos.count[pos.sideToMove] > 0;
    int pruned = 0;
    for (MoveEntry* cur = list; const Move m = pick_best(cur); ++cur) {
        if (!evasion_is_legal(pos, m)) continue;
        // Pruning touches only quiet moves other than the hash move, and only when beta is above
        // -MATE_BOUND.
        if (is_quiet(m) && m != hashMove && beta > -MATE_BOUND) {
            if (walks_back(pos, n.ss, m, beta)) {
                // A quiet evasion that walks back is not searched; the other side's draw value is
                // credited to best instead.
                w.best = std::max(w.best, static_cast<int>(draw_value[pos.otherSide]));
                continue;
            }
            // Pruned: a non-king evasion that loses the exchange, or, when the mover has material,
            // one whose gain leaves the evaluation under beta + 64.
            if ((!is_king_move(m) && !see(pos, m)) || (material && e + gain_of(m) < beta + 64)) {
                ++pruned;
                continue;
            }
        }
        if (w.take(n, m, search_zw_move(n, m, depth, beta), false)) return w.best;
    }
    // While pruned moves stay unsearched, best may be a mate score those moves would escape; beta
    // - 1 claims only the fail low.
    const int result = pruned ? beta - 1 : w.best;
    tt_store_upper(n.keyLow, n.keyHigh, 1, result, n.ply);
    n.ss->move = 0;
    return result;
}

// Bookkeeping of a PV-window result; true on a fail high (stored already).
struct PvWindow {
    int alpha, beta, best;
    Move bestMove = 0;

    // Raises alpha and records the move only on a strict improvement. A fail high gets the same
    // lower-bound store as ZwWindow.
    bool take(const QNode& n, Move m, int v, bool killer) {
        if (v > best) best = v;
        if (v > alpha) {
            alpha = v;
            bestMove = m;
        }
        if (v < beta) return false;
        if (killer && is_quiet(m)) store_killer(*n.ss, m);
        tt_store_lower(n.keyLow, n.keyHigh, 1, v, n.ply, m);
        return true;
    }

    // The node's move becomes the best move, which is 0 if nothing beat alpha. A best move gives a
    // PV entry; otherwise best is stored as an upper bound.
    int finish(const QNode& n) const {
        n.ss->move = bestMove;
        if (bestMove)
            store_pv_entry(n.keyLow, n.keyHigh, 1, best, n.ply, bestMove);
        else
            tt_store_upper(n.keyLow, n.keyHigh, 1, best, n.ply);
        return best;
    }
};

int qsearch_pv_body(QNode& n, int depth, int alpha, int beta) {
    Position& pos = n.pos;
    const PositionState& st = *pos.state;
    // With limit alpha, an upper bound below alpha ends the node.
    const QProbe pr = probe(n, beta, alpha, true, false);
    if (pr.cut) return pr.score;
    const Move hashMove = pr.hashMove;
    const int s = st.eval + st.tempo;
    if (s >= beta) return s;
    // Stand pat lifts alpha, and the futility test below measures against this raised alpha.
    PvWindow w{std::max(alpha, s), beta, s};
    Bitboard mask = pos.pieces[pos.otherSide];
    if (pos.count[pos.sideToMove] > 0) mask = futile_targets(pos, s, w.alpha, w.best);
    MoveEntry list[MAX_MOVES];
    MoveEntry deferred[MAX_MOVES];
    int deferredCount = 0;
    generate_captures_stm(pos, list, mask);
    for (MoveEntry* e = list; e->move; ++e)
        if (e->move == hashMove) e->score |= HASH_FIRST;
    for (MoveEntry* cur = list; const Move m = pick_best(cur); ++cur) {
        if (!move_is_legal(pos, m)) continue;
        // Captures that fail worth_trying are set aside instead of searched. Only nodes at depth 1
        // or more try them, after the other captures.
        if (m != hashMove && !worth_trying(pos, m)) {
            deferred[deferredCount++] = MoveEntry{m, 0};
            continue;
        }
        if (w.take(n, m, search_pv_move(n, m, depth, w.alpha, beta), false)) return w.best;
    }
    // From depth -3 down, only captures are searched. This also keeps the shift count below at
    // depth + 5 >= 3.
    if (depth <= -3) return w.finish(n);
    if (depth >= 1) {
        for (int i = 0; i < deferredCount; ++i) {
            const Move m = deferred[i].move;
            if (w.take(n, m, search_pv_move(n, m, depth, w.alpha, beta), false)) return w.best;
        }
    }
    // Example: at depth 0 checks are tried while alpha <= s + 1216, and at depth -2 while alpha <=
    // s + 496.
    if (w.alpha <= s + 256 + (30 << (depth + 5))) {
        generate_checks(pos, list, mask);
        for (const MoveEntry* e = list; e->move; ++e) {
            const Move m = e->move;
            if (!move_is_legal(pos, m) || (!discovers(pos, m) && !see(pos, m))) continue;
            if (w.take(n, m, search_pv_move(n, m, depth, w.alpha, beta), true)) return w.best;
        }
    }
    if (depth >= 0 && w.alpha <= s + 384) {
        // Quiet extras are generated from the gap between alpha and stand pat, then sorted. Moves
        // that give check are skipped, so each child is searched with the not-in-check variant.
        generate_qsearch_extras(pos, list, w.alpha - s);
        sort_move_list(list);
        for (const MoveEntry* e = list; e->move; ++e) {
            const Move m = e->move;
            if (!move_is_legal(pos, m) || move_gives_check(pos, m)) continue;
            n.ss->move = m;
            PositionState child;
            int v;
            // A child that make_and_evaluate does not settle is dropped unsearched when its
            // negated evaluation is already below alpha.
            if (make_and_evaluate(n.ctx, m, child, w.alpha - 384, beta + 384)) {
                v = -child.eval;
            } else if (-child.eval < w.alpha) {
                undo_move(pos, m);
                continue;
            } else {
                v = -qsearch_pv(n.ctx, n.ss + 1, depth - 1, -beta, -w.alpha);
            }
            undo_move(pos, m);
            if (stopping(n.ctx)) throw Stopped{};
            if (w.take(n, m, v, true)) return w.best;
        }
    }
    return w.finish(n);
}

int qsearch_pv_evasions_body(QNode& n, int depth, int alpha, int beta) {
    Position& pos = n.pos;
    const QProbe pr = probe(n, beta, alpha, true, false);
    if (pr.cut) return pr.score;
    int best;
    // Margin 25 here, tested against alpha instead of beta; best starts at the bound
    // evasion_targets sets. The PV variant prunes no evasion.
    const Bitboard mask = evasion_targets(pos, pos.state->eval, alpha, 25, n.ply, best);
    PvWindow w{alpha, beta, best};
    MoveEntry list[MAX_MOVES];
    if (scored_evasions(pos, list, mask, pr.hashMove) == 1) ++depth;
    for (MoveEntry* cur = list; const Move m = pick_best(cur); ++cur) {
        if (!evasion_is_legal(pos, m)) continue;
        if (w.take(n, m, search_pv_move(n, m, depth, w.alpha, beta), false)) return w.best;
    }
    return w.finish(n);
}

// Past the deepest ply the stack allows, the static evaluation stands.
bool too_deep(const Position& pos) { return pos.searchPly >= MAX_SEARCH_PLY; }

}  // namespace

int qsearch(SearchContext& ctx, SearchStackEntry* ss, int depth, int beta) {
    // At the ply limit the static evaluation is returned before any stop test or node count.
    if (too_deep(ctx.position)) return ctx.position.state->eval;
    if (enter(ctx)) return 0;
    ss->move = 0;
    QNode n = make_node(ctx, ss);
    // Mate-distance bounds: above MATE - ply no score here can reach beta, so beta - 1 fails low,
    // and at or below ply - MATE every score reaches it. Example at ply 4: beta = MATE - 3 returns
    // MATE - 4.
    if (beta > MATE - n.ply) return beta - 1;
    if (beta <= n.ply - MATE) return beta;
    try {
        return qsearch_body(n, depth, beta);
    } catch (Stopped) {
        return 0;
    }
}

int qsearch_evasions(SearchContext& ctx, SearchStackEntry* ss, int depth, int beta) {
    if (too_deep(ctx.position)) return ctx.position.state->eval;
    if (enter(ctx)) return 0;
    ss->move = 0;
    QNode n = make_node(ctx, ss);
    if (beta <= n.ply - MATE) return beta;
    if (beta >= MATE - n.ply) return beta - 1;
    try {
        return qsearch_evasions_body(n, depth, beta);
    } catch (Stopped) {
        return 0;
    }
}

int qsearch_pv(SearchContext& ctx, SearchStackEntry* ss, int depth, int alpha, int beta) {
    if (too_deep(ctx.position)) return ctx.position.state->eval;
    if (enter(ctx)) return 0;
    QNode n = make_node(ctx, ss);
    if (alpha > MATE - n.ply) return alpha;
    if (beta <= n.ply - MATE) return beta;
    try {
        return qsearch_pv_body(n, depth, alpha, beta);
    } catch (Stopped) {
        return 0;
    }
}

int qsearch_pv_evasions(SearchContext& ctx, SearchStackEntry* ss, int depth, int alpha, int beta) {
    if (too_deep(ctx.position)) return ctx.position.state->eval;
    if (enter(ctx)) return 0;
    ss->move = 0;
    QNode n = make_node(ctx, ss);
    if (beta <= n.ply - MATE) return beta;
    if (alpha > MATE - n.ply) return alpha;
    // Alpha is floored at being mated at this ply, the same floor evasion_targets gives best.
    alpha = std::max(alpha, n.ply - MATE);
    try {
        return qsearch_pv_evasions_body(n, depth, alpha, beta);
    } catch (Stopped) {
        return 0;
    }
}

}  // namespace pelmoth
