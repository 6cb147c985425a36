// The node searches: a fail-soft principal-variation alpha-beta search with
// null move, internal iterative deepening, extensions, futility pruning and
// late-move reductions, and the quiescence search.
#include "search.h"

#include "movesort.h"
#include "searchthread.h"
#include "timecontrol.h"

namespace zelto {

namespace {

inline bool pvNode(u32 f) { return (f & NODE_PV) != 0; }

// Quiet moves that may matter when the node is below alpha (threats to the
// king zone and to big pieces).
bool marksQuietMove(const Board& b, Move m, Bitboard targets, Bitboard kingZone) {
    const int us = b.sideToMove;
    const int from = moveFrom(m), to = moveTo(m);
    const int type = b.mailbox[from] & 7;
    const int k = b.sides[us ^ 1].kingSquare;
    const Bitboard occ = (b.occupied & ~squareMask[from]) | squareMask[to];
    const bool edgeRank = rankOf(to) <= 1 || rankOf(to) >= 6;
    switch (type) {
        case PAWN:
            if (edgeRank || (pawnAttacks[us][to] & targets)) return true;
            break;
        case KNIGHT:
            if (knightAttacks[to] & targets) return true;
            break;
        case KING:
            if (kingAttacks[to] & kingZone) return true;
            break;
        default: {
            if (edgeRank && (pawnAttacks[us ^ 1][to] & b.sides[us].pieces[PAWN])) return true;
            if ((type == BISHOP || type == QUEEN) && (bishopLines[to] & targets) && (bishopAttacks(to, occ) & targets))
                return true;
            if ((type == ROOK || type == QUEEN) && (kingZone & rookLines[to] & ~line[from][to]) &&
                (rookAttacks(to, occ) & kingZone))
                return true;
            const Bitboard lines = type == BISHOP ? bishopLines[to] : type == ROOK ? rookLines[to] : queenLines[to];
            if ((lines & squareMask[k]) && popCount(between[to][k] & occ) <= 1) return true;
            break;
        }
    }
    if (type == QUEEN) return false;
    // Discovered attacks on the king.
    const Board::Side& own = b.sides[us];
    const Bitboard vacated = b.occupied & ~squareMask[from];
    if ((bishopLines[k] & squareMask[from]) && !(bishopLines[k] & squareMask[to])) {
        for (Bitboard s = (own.pieces[BISHOP] | own.pieces[QUEEN]) & bishopLines[k]; s;)
            if (popCount(between[popLowest(s)][k] & vacated) <= 1) return true;
    }
    if ((rookLines[k] & squareMask[from]) && !(rookLines[k] & squareMask[to])) {
        for (Bitboard s = (own.pieces[ROOK] | own.pieces[QUEEN]) & rookLines[k]; s;)
            if (popCount(between[popLowest(s)][k] & vacated) <= 1) return true;
    }
    return false;
}

const int futilityMargin[6] = {0, 50, 50, 250, 550, 1150};

}  // namespace

void SearchThread::copyPv(int ply, Move move) {
    pv[ply][0] = move;
    int i = 0;
    if (ply + 1 < MAX_PLY)
        for (; i + 1 < MAX_PLY - 1 && pv[ply + 1][i]; ++i) pv[ply][i + 1] = pv[ply + 1][i];
    pv[ply][i + 1] = 0;
}

void SearchThread::storeEntry(int depth, int ply, int score, Move move, int staticEval, u8 bound) {
    Tt::Entry e{};
    e.move = move;
    e.score = static_cast<i16>(scoreToTt(score, ply));
    e.depth = static_cast<i16>(depth);
    e.eval = static_cast<i16>(staticEval);
    e.bound = bound;
    Tt::instance().store(board, e, &stats);
}

void SearchThread::storeTt(int depth, int ply, int score, Move move, int staticEval) {
    storeEntry(depth, ply, score, move, staticEval, BOUND_LOWER);
}

void SearchThread::poll() {
    const TimeControl& tc = TimeControl::instance();
    const i64 limit = tc.nodeLimit();
    if (tc.timeUp() || (limit != 0 && static_cast<i64>(stats.total()) >= limit))
        abort.store(true, std::memory_order_relaxed);
}

bool SearchThread::prologue(int p, int beta, int& score) {
    const Board& b = board;
    const int ply = b.ply;
    if (beta <= 0 && p >= 3 && ply - b.irreversiblePly > 2) {
        const Move m0 = b.moves[ply], m1 = b.moves[ply - 1], m2 = b.moves[ply - 2];
        if (m0 && m1 && m2 && moveFrom(m0) == moveTo(m2) && moveTo(m0) == moveFrom(m2) && !(m1 & MOVE_CASTLE) &&
            !(between[moveFrom(m1)][moveTo(m1)] & squareMask[moveFrom(m2)])) {
            cutPv(p, makeMoveCode(moveTo(m1), moveFrom(m1)));
            score = 0;
            return true;
        }
    }
    if (ply - b.irreversiblePly > 99) {
        score = 0;
        return true;
    }
    const MaterialSignature w = b.sides[WHITE].material, bl = b.sides[BLACK].material;
    if (!((w | bl) & 0x0FF00F00u) && materialOf(w) < 5 && materialOf(bl) < 5) {
        score = 0;
        return true;
    }
    for (int j = ply - 4; j >= b.irreversiblePly && j >= 0; j -= 2) {
        if (b.keys[j] != b.key) continue;
        if (p > 3) {
            score = 0;
            return true;
        }
        for (int k = j - 4; k >= b.irreversiblePly && k >= 0; k -= 2)
            if (b.keys[k] == b.key) {
                score = 0;
                return true;
            }
        break;
    }
    return false;
}

bool SearchThread::ttCut(const Tt::Entry& e, int p, int d, int a, int b, int& score) const {
    const int s = scoreFromTt(e.score, p);
    bool cut = false;
    if (e.depth >= d) {
        cut = e.bound == BOUND_EXACT || (e.bound == BOUND_LOWER && s >= b) || (e.bound == BOUND_UPPER && s <= a);
    } else {
        cut = (s < -2999 && e.bound != BOUND_LOWER && s < a) || (s >= 3000 && e.bound != BOUND_UPPER && s >= b);
    }
    score = s;
    return cut;
}

int SearchThread::search(int p, int d, int a, int b, u32 f) {
    if (abort.load(std::memory_order_relaxed)) return 0;
    if (d < 1) {
        ++stats.qsearchEntries;
        return qsearch(p, 2, a, b, f | NODE_QROOT);
    }
    if ((++stats.nodes & 255) == 0) poll();
    if (p > stats.maxPly) stats.maxPly = p;
    pv[p][0] = 0;
    int score;
    if (prologue(p, b, score)) return score;

    Board& bd = board;
    const bool inCheck = bd.inCheck();
    const Move previous = bd.moves[bd.ply];
    ++stats.ttProbes;
    Tt::Entry entry;
    Move hashMove = 0;
    int staticEval;
    if (Tt::instance().probe(bd, entry)) {
        ++stats.ttHits;
        if (!pvNode(f) && ttCut(entry, p, d, a, b, score)) {
            if (entry.bound == BOUND_LOWER && entry.move && isQuiet(entry.move) && !inCheck) updateKillers(p, entry.move);
            ++stats.ttCuts;
            cutPv(p, entry.move);
            return score;
        }
        staticEval = entry.eval;
        hashMove = entry.move;
    } else {
        staticEval = eval.evaluate();
    }
    if (p > 119) return staticEval;
    if (a > 3000 && a >= 29999 - p) return a;
    if (b < -3000 && p - MATE + (inCheck ? 0 : 2) >= b) return b;

    const Board::State state = bd.saveState();
    Move threat = 0;
    const int us = bd.sideToMove;

    // Null move.
    if (!inCheck && previous != 0 && (f & NODE_NULL) && (bd.sides[us].material & 0x0FFF0000u) && staticEval - 8 >= b) {
        bd.makeNullMove();
        bd.updateAttacks();
        ++stats.nullTries;
        const u64 before = stats.total();
        ++stats.nullLevel;
        const int v = -search(p + 1, d - 5, -b, -a, f ^ (NODE_ALL | NODE_CUT));
        if (--stats.nullLevel == 0) stats.nullNodes += stats.total() - before;
        threat = p + 1 < MAX_PLY ? pv[p + 1][0] : 0;
        bd.unmakeNullMove(state);
        if (abort.load(std::memory_order_relaxed)) return 0;
        if (v <= 2999) {
            if (v >= b) {
                bool accept = piecesOf(bd.sides[us].material) > 3 || (d < 7 && p > 2);
                if (!accept) {
                    accept = search(p, d - 6 > 1 ? d - 6 : 1, a, b, NODE_CUT) >= b;
                    if (abort.load(std::memory_order_relaxed)) return 0;
                }
                if (accept) {
                    pv[p][0] = 0;
                    storeTt(d, p, v, 0, staticEval);
                    ++stats.nullCuts;
                    return v;
                }
            }
            if ((f & NODE_REDUCED) && threat && v == p - 29998) return -MATE;
        }
    }
    f &= ~NODE_REDUCED;

    // Internal iterative deepening.
    if (!hashMove && d != 1 && (f & (NODE_PV | NODE_CUT))) {
        const u64 before = stats.total();
        ++stats.iidLevel;
        const int v = search(p, d - 2, a, b, f);
        if (--stats.iidLevel == 0) stats.iidNodes += stats.total() - before;
        if (abort.load(std::memory_order_relaxed)) return 0;
        hashMove = pv[p][0];
        if ((v >= b && v > 29000) || (v < a && v < -29000)) return v;
        if (hashMove && !bd.isPseudoLegal(hashMove & ~MOVE_MARKS)) hashMove = 0;
    }

    int best = -MATE, alpha = a;
    Move bestMove = 0, skip = 0;
    auto recapture = [&](Move m, int childDepth) {
        return childDepth < d && d > 3 && previous && moveCaptured(previous) && moveTo(m) == moveTo(previous) &&
               bd.see(m) >= 1;
    };
    if (hashMove) {
        const Move m = hashMove & ~MOVE_MARKS;
        bd.makeMove(m);
        Tt::instance().prefetch(bd);
        bd.updateAttacks();
        int childDepth = d - 1 + static_cast<int>(hashMove >> 30);
        if (recapture(m, childDepth)) ++childDepth;
        const int v = -search(p + 1, childDepth, -b, -a, f ^ (NODE_ALL | NODE_CUT));
        bd.unmakeMove(m, state);
        if (abort.load(std::memory_order_relaxed)) return 0;
        if (v >= b) {
            if (!inCheck && isQuiet(m)) updateKillers(p, m);
            cutPv(p, hashMove);
            storeTt(d, p, v, hashMove, staticEval);
            ++stats.betaCuts;
            ++stats.firstMoveCuts;
            return v;
        }
        if (v > a) {
            ++stats.alphaRaises;
            copyPv(p, hashMove);
            alpha = v;
        }
        best = v;
        bestMove = hashMove;
        skip = m;
    }

    Move list[MAX_MOVES];
    Move* end;
    Move* good;
    int base;
    if (inCheck) {
        end = bd.generateEvasions(list);
        if (end == list) {
            ++stats.noMoveNodes;
            return p - MATE;
        }
        base = end - list == 1 ? d + 1 : d;
        scoreMoves(list, end, skip);
        good = list;
    } else {
        end = bd.generateMoves(list);
        if (end == list) {
            ++stats.noMoveNodes;
            return 0;
        }
        base = d - 1;
        good = orderMoves(p, list, end, threat, skip);
    }
    const int n = static_cast<int>(end - list);
    const int goodCount = static_cast<int>(good - list);

    bool marked[MAX_MOVES] = {};
    if (staticEval <= alpha && !inCheck) {
        const int margin = alpha - staticEval;
        const Board::Side& opp = bd.sides[us ^ 1];
        const Bitboard kingZone = kingAttacks[opp.kingSquare];
        Bitboard targets = kingZone | squareMask[opp.kingSquare];
        if (margin < 1100) targets |= opp.pieces[QUEEN];
        if (margin < 700) targets |= opp.pieces[ROOK];
        if (margin < 500) targets |= opp.pieces[BISHOP];
        for (int i = 0; i < n; ++i)
            if (isQuiet(list[i])) marked[i] = marksQuietMove(bd, list[i], targets, kingZone);
    }
    const MaterialSignature w = bd.sides[WHITE].material, bl = bd.sides[BLACK].material;
    const bool bothHeavy = (w & 0x0FF00000u) && (bl & 0x0FF00000u);
    const int futility = (inCheck || d > 5 || !bothHeavy) ? MATE : staticEval + futilityMargin[d];
    const bool quietOpponent = !previous || !(bd.kingBlockers[us ^ 1] & squareMask[moveTo(previous)]);

    for (int i = 0; i < n; ++i) {
        const Move m = list[i];
        if (m == skip) continue;
        if (abort.load(std::memory_order_relaxed)) return 0;
        if (!pvNode(f) && bestMove) f = (f & ~(NODE_PV | NODE_ALL | NODE_CUT)) | NODE_ALL;
        const bool late = i >= goodCount;
        if (late && alpha > futility && isQuiet(m) && !(marked[i] && bd.see(m) >= 0)) {
            if (best < futility) {
                best = futility;
                bestMove = m;
            }
            ++stats.futilityPrunes;
            continue;
        }
        bd.makeMove(m);
        Tt::instance().prefetch(bd);
        bd.updateAttacks();
        int childDepth = base;
        if (recapture(m, childDepth)) ++childDepth;
        int v;
        if (late && !inCheck && quietOpponent) {
            const int R = marked[i] ? 1 : 2;
            ++stats.reductions;
            v = -search(p + 1, childDepth - R, -alpha - 1, -alpha, NODE_REDUCED | NODE_NULL | NODE_CUT);
            if (abort.load(std::memory_order_relaxed)) {
                bd.unmakeMove(m, state);
                return 0;
            }
            const Move reply = p + 1 < MAX_PLY ? pv[p + 1][0] : 0;
            if (v <= alpha && (!marked[i] || !reply || moveCaptured(reply))) {
                if (v > best) {
                    best = v;
                    bestMove = m;
                }
                bd.unmakeMove(m, state);
                continue;
            }
            ++stats.reSearches;
        }
        if (!pvNode(f)) {
            v = -search(p + 1, childDepth, -b, -alpha, (f ^ (NODE_ALL | NODE_CUT)) | NODE_NULL);
        } else if (!bestMove) {
            v = -search(p + 1, childDepth, -b, -alpha, NODE_PV);
        } else {
            v = -search(p + 1, childDepth, -alpha - 1, -alpha, NODE_NULL | NODE_CUT);
            if (!abort.load(std::memory_order_relaxed) && v > alpha) v = -search(p + 1, childDepth, -b, -alpha, NODE_PV);
        }
        bd.unmakeMove(m, state);
        if (abort.load(std::memory_order_relaxed)) return 0;
        if (v > best) {
            const Move marks = static_cast<Move>((base - d + 1) & 3) << 30;
            const Move withMarks = m | marks;
            if (v >= b) {
                if (!inCheck && isQuiet(m)) updateKillers(p, m);
                cutPv(p, withMarks);
                storeTt(d, p, v, withMarks, staticEval);
                ++stats.betaCuts;
                if (!bestMove) ++stats.firstMoveCuts;
                return v;
            }
            best = v;
            bestMove = withMarks;
            if (v > alpha) {
                ++stats.alphaRaises;
                copyPv(p, withMarks);
                alpha = v;
            }
        }
    }
    if (best > a) ++stats.exactNodes;
    else ++stats.upperNodes;
    storeEntry(d, p, best, bestMove, staticEval, best > a ? BOUND_EXACT : BOUND_UPPER);
    return best;
}

namespace {

// A side with only king and pawns, a boxed-in king and no pawn move.
bool stalemated(const Board& b) {
    const int us = b.sideToMove;
    const Board::Side& own = b.sides[us];
    if (piecesOf(own.material)) return false;
    if (kingAttacks[own.kingSquare] & ~own.pieces[0] & ~b.attacked) return false;
    const Bitboard pawns = own.pieces[PAWN] & ~b.kingBlockers[us];
    const Bitboard pushes = (us == WHITE ? pawns << 8 : pawns >> 8) & ~b.occupied;
    if (pushes) return false;
    const Bitboard enemy = b.sides[us ^ 1].pieces[0];
    for (Bitboard p = pawns; p;)
        if (pawnAttacks[us][popLowest(p)] & enemy) return false;
    return true;
}

}  // namespace

int SearchThread::qsearch(int p, int q, int a, int b, u32 f) {
    if (abort.load(std::memory_order_relaxed)) return 0;
    ++stats.qnodes;
    pv[p][0] = 0;
    int score;
    if (prologue(p, b, score)) return score;
    if (a > 3000 && a >= 29999 - p) return a;

    Board& bd = board;
    Tt::Entry entry;
    Move hashMove = 0;
    int staticEval;
    if (Tt::instance().probe(bd, entry)) {
        if (!pvNode(f) && ttCut(entry, p, q - 2, a, b, score)) {
            cutPv(p, entry.move);
            return score;
        }
        hashMove = entry.move & ~MOVE_MARKS;
        staticEval = entry.eval;
    } else {
        staticEval = eval.evaluate();
    }
    if (p > 119) return staticEval;

    const int us = bd.sideToMove;
    Move list[MAX_MOVES];
    Move* end = list;
    int best = -MATE, alpha = a;
    Move bestMove = 0;
    int threshold = 0;
    bool checksWanted = false;
    const bool inCheck = bd.inCheck();
    if (inCheck) {
        end = bd.generateEvasions(list);
        if (end == list) {
            ++stats.noMoveNodes;
            return p - MATE;
        }
        const int generated = static_cast<int>(end - list);
        if (!pvNode(f)) {
            const int threat = bd.threats(us ^ 1);
            if (!bd.findMateInOne(us ^ 1) && a > staticEval + threat + 50) {
                Move* out = list;
                for (Move* m = list; m < end; ++m)
                    if (!isQuiet(*m) || *m == hashMove) *out++ = *m;
                const bool removed = out != end;
                end = out;
                best = removed ? staticEval + threat : -MATE;
            }
        }
        scoreMoves(list, end, hashMove);
        const Move mark = generated == 1 ? (1u << 31) : (1u << 30);
        for (Move* m = list; m < end; ++m) *m |= mark;
        if (q < 2) q = generated == 1 ? 1 : generated == 2 ? q : 0;
    } else {
        if (stalemated(bd)) return 0;
        if (piecesOf(bd.sides[us ^ 1].material) >= 2 && (bd.sides[us].material & 0x0FF00000u)) {
            int t = (a - staticEval) / 100;
            if (t < 0) t = 0;
            if (t >= 4) t -= 2;
            threshold = t;
        }
        int threat = 0;
        Move mate = 0;
        checksWanted = q != 0;
        bool fullWidth = false;
        if (staticEval > a) {
            threat = bd.threats(us);
            mate = bd.findMateInOne(us);
            fullWidth = q != 0 && !((threat == 0 || a < staticEval - threat) && !mate);
        }
        if (fullWidth) {
            end = bd.generateLegal(list);
            if (end == list) return 0;
            orderMoves(p, list, end, 0, hashMove);
            checksWanted = false;
            q /= 2;
        } else {
            if (pvNode(f) && (p & 1)) best = staticEval;
            else if (mate) {
                best = -2000;
                threshold = 0;
            } else best = staticEval - threat;
            if (best >= b) return best;
            if (threshold) best = a - 150 + (best - a + 1000 < 0 ? best - a + 1000 : 0);
            if (best > alpha) alpha = best;
            if (threshold <= 10) {
                end = bd.generateCaptures(list, threshold);
                int scores[MAX_MOVES];
                Move* out = list;
                bool hashFound = false;
                for (Move* m = list; m < end; ++m) {
                    const int from = moveFrom(*m), to = moveTo(*m);
                    const int mover = seeValue[bd.mailbox[from] & 7];
                    const int victim = seeValue[bd.mailbox[to] & 7];
                    int s;
                    if (*m == hashMove) {
                        s = 32767;
                        hashFound = true;
                    } else {
                        const int x = victim > mover ? victim : bd.see(*m);
                        if (x < 0) continue;
                        s = (moveCaptured(*m) ? victim * 16 : 0) + (movePromotion(*m) ? 120 : 0) +
                            ((bd.attacked & squareMask[from]) ? mover : 0) - ((bd.attacked & squareMask[to]) ? mover : 0);
                    }
                    scores[out - list] = s;
                    *out++ = *m;
                }
                end = out;
                if (hashMove && !hashFound) {
                    scores[end - list] = 32766;
                    *end++ = hashMove;
                }
                selectSort(list, scores, static_cast<int>(end - list), static_cast<int>(end - list));
            }
            q /= 2;
        }
    }
    if (b < -3000 && b <= p - 29998) return b;
    const Board::State state = bd.saveState();

    if (!inCheck) {
        const Move last = bd.moves[bd.ply];
        const bool skipMate = !(f & NODE_QROOT) && last && !moveCaptured(last) &&
                              bd.mailbox[moveTo(last)] == (KING | (8 << (us ^ 1)));
        if (!skipMate) {
            const Move m = bd.findMateInOne(us ^ 1);
            if (m) {
                if (b < 29001 && !pvNode(f)) {
                    cutPv(p, m);
                    storeTt(q - 2, p, 29000, m, staticEval);
                    return 29000;
                }
                bd.makeMove(m);
                bd.updateAttacks();
                const int v = -qsearch(p + 1, 0, -b, -alpha, NODE_PV);
                bd.unmakeMove(m, state);
                if (abort.load(std::memory_order_relaxed)) return 0;
                if (v >= b) {
                    cutPv(p, m);
                    storeTt(q - 2, p, v, m, staticEval);
                    return v;
                }
                if (v > best) {
                    copyPv(p, m);
                    if (v > alpha) alpha = v;
                    best = v;
                    bestMove = m;
                }
            }
        }
    }

    for (int pass = 0; pass < 2; ++pass) {
        for (Move* it = list; it < end; ++it) {
            if (abort.load(std::memory_order_relaxed)) return 0;
            const Move m = *it;
            bd.makeMove(m);
            Tt::instance().prefetch(bd);
            bd.updateAttacks();
            int v;
            if (!pvNode(f)) {
                v = -qsearch(p + 1, q, -b, -alpha, f ^ (NODE_ALL | NODE_CUT));
            } else if (!bestMove) {
                v = -qsearch(p + 1, q, -b, -alpha, (f & NODE_QROOT) | NODE_PV);
            } else {
                v = -qsearch(p + 1, q, -alpha - 1, -alpha, (f & NODE_QROOT) | NODE_CUT);
                if (!abort.load(std::memory_order_relaxed) && v > alpha)
                    v = -qsearch(p + 1, q, -b, -alpha, (f & NODE_QROOT) | NODE_PV);
            }
            bd.unmakeMove(m, state);
            if (abort.load(std::memory_order_relaxed)) return 0;
            if (v > best) {
                if (v >= b) {
                    cutPv(p, m);
                    storeTt(q - 2, p, v, m, staticEval);
                    return v;
                }
                best = v;
                bestMove = m;
                if (v > alpha) {
                    ++stats.alphaRaises;
                    copyPv(p, m);
                    alpha = v;
                }
            }
        }
        if (pass == 0 && checksWanted) {
            end = bd.generateChecks(list, threshold);
            continue;
        }
        break;
    }
    storeEntry(q - 2, p, best, bestMove, staticEval, best > a ? BOUND_EXACT : BOUND_UPPER);
    return best;
}

}  // namespace zelto
