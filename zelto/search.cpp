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
    // `occ` is the occupancy after the move, so slider attacks from `to` see through the vacated
    // square.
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
            // A rook or queen qualifies when `to` opens a new rook line, not the one it moved
            // along, onto the enemy king zone.
            if ((type == ROOK || type == QUEEN) && (kingZone & rookLines[to] & ~line[from][to]) &&
                (rookAttacks(to, occ) & kingZone))
                return true;
            const Bitboard lines = type == BISHOP ? bishopLines[to] : type == ROOK ? rookLines[to] : queenLines[to];
            // A slider that lines up with the enemy king with at most one occupied square between
            // them also counts.
            if ((lines & squareMask[k]) && popCount(between[to][k] & occ) <= 1) return true;
            break;
        }
    }
    // Queen moves skip the discovered-attack test below.
    if (type == QUEEN) return false;
    // Discovered attacks on the king.
    const Board::Side& own = b.sides[us];
    const Bitboard vacated = b.occupied & ~squareMask[from];
    // When the move leaves a diagonal through the enemy king, each own bishop or queen on that
    // diagonal with at most one occupied square left between it and the king marks the move.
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

// Indexed by remaining depth 1 to 5; futilityScore adds it to the static evaluation.
const int futilityMargin[6] = {0, 50, 50, 250, 550, 1150};

}  // namespace

// Row ply becomes the move followed by row ply + 1, zero-terminated, and is never longer than
// MAX_PLY.
void SearchThread::copyPv(int ply, Move move) {
    pv[ply][0] = move;
    int i = 0;
    if (ply + 1 < MAX_PLY)
        for (; i + 1 < MAX_PLY - 1 && pv[ply + 1][i]; ++i) pv[ply][i + 1] = pv[ply + 1][i];
    pv[ply][i + 1] = 0;
}

// The score is adjusted for the ply by scoreToTt, and depth and evaluation are narrowed to 16
// bits.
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

// search calls this once every 256 nodes; it only sets abort, and each node checks that flag.
void SearchThread::poll() {
    const TimeControl& tc = TimeControl::instance();
    const i64 limit = tc.nodeLimit();
    if (tc.timeUp() || (limit != 0 && static_cast<i64>(stats.total()) >= limit))
        abort.store(true, std::memory_order_relaxed);
}

// Returns a draw score of 0 in any of four cases. First, with beta at most 0 and p at least 3,
// when the mover's move two plies back was A to B and its last move was B to A, with the
// opponent's move in between neither castling nor passing over A; the opponent's move reversed is
// then recorded as the refutation. Second, after 100 reversible plies. Third, when the material of
// both sides is small. Fourth, on a repetition.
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
    // Looks only at positions with the same side to move since the last irreversible ply. Beyond
    // ply 3 one repetition is enough; at ply 3 or less a second, earlier repetition is needed.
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

// An entry that is deep enough cuts by its bound as usual. A shallower entry cuts only with a
// mate-range score whose bound is on the cutting side; for example, a score of 3500 that is not an
// upper bound cuts when 3500 >= b.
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

// The working state of one interior node, shared by the steps of search().
struct SearchThread::Node {
    // a and b are the window at entry, while alpha is the running bound, so the stored bound can
    // be judged against the entry alpha.
    int p, d, a, b;
    u32 f;
    bool inCheck;
    Move previous;  // the opponent's last move
    int us;
    int staticEval = 0;
    Move hashMove = 0;
    Move threat = 0;  // the refutation of passing, from the null move
    Board::State state{};
    int best = -MATE, alpha = 0;
    Move bestMove = 0, skip = 0;
};

// On a miss, the static evaluation is computed. On a hit in a non-PV node whose entry cuts, a
// quiet lower-bound move becomes a killer. Otherwise the stored evaluation and move are taken for
// the node.
bool SearchThread::probeNode(Node& n, int& score) {
    ++stats.ttProbes;
    Tt::Entry entry;
    if (!Tt::instance().probe(board, entry)) {
        n.staticEval = eval.evaluate();
        return false;
    }
    ++stats.ttHits;
    if (!pvNode(n.f) && ttCut(entry, n.p, n.d, n.a, n.b, score)) {
        if (entry.bound == BOUND_LOWER && entry.move && isQuiet(entry.move) && !n.inCheck) updateKillers(n.p, entry.move);
        ++stats.ttCuts;
        cutPv(n.p, entry.move);
        return true;
    }
    n.staticEval = entry.eval;
    n.hashMove = entry.move;
    return false;
}

bool SearchThread::nullMove(Node& n, int& score) {
    Board& bd = board;
    // A pass is tried only out of check, after a real previous move, with NODE_NULL set, with
    // enough material, and when the static evaluation is at least beta + 8.
    if (n.inCheck || n.previous == 0 || !(n.f & NODE_NULL) || !(bd.sides[n.us].material & 0x0FFF0000u) ||
        n.staticEval - 8 < n.b)
        return false;
    bd.makeNullMove();
    bd.updateAttacks();
    ++stats.nullTries;
    const u64 before = stats.total();
    ++stats.nullLevel;
    // The pass is searched five plies shallower, and the flag XOR swaps ALL and CUT for the child.
    const int v = -search(n.p + 1, n.d - 5, -n.b, -n.a, n.f ^ (NODE_ALL | NODE_CUT));
    if (--stats.nullLevel == 0) stats.nullNodes += stats.total() - before;
    // The child's best reply to the pass becomes the threat that orderMoves boosts.
    n.threat = n.p + 1 < MAX_PLY ? pv[n.p + 1][0] : 0;
    bd.unmakeNullMove(n.state);
    score = 0;
    if (abort.load(std::memory_order_relaxed)) return true;
    // Mate scores found after a pass are not trusted for a cut.
    if (v > 2999) return false;
    if (v >= n.b) {
        // With three pieces or fewer, unless the node is shallow and deep in the tree, the null
        // result is checked by a real search at depth max(d - 6, 1) before it is accepted.
        bool accept = piecesOf(bd.sides[n.us].material) > 3 || (n.d < 7 && n.p > 2);
        if (!accept) {
            accept = search(n.p, n.d - 6 > 1 ? n.d - 6 : 1, n.a, n.b, NODE_CUT) >= n.b;
            if (abort.load(std::memory_order_relaxed)) return true;
        }
        if (accept) {
            pv[n.p][0] = 0;
            storeTt(n.d, n.p, v, 0, n.staticEval);
            ++stats.nullCuts;
            score = v;
            return true;
        }
    }
    // When passing gets this side mated in the next reply at a reduced node, -MATE is returned so
    // that the reducing parent sees a score above alpha and searches the move again at full depth.
    if ((n.f & NODE_REDUCED) && n.threat && v == n.p - 29998) {
        score = -MATE;
        return true;
    }
    return false;
}

bool SearchThread::deepenForHashMove(Node& n, int& score) {
    // Runs only without a hash move, with depth above 1, at PV or CUT nodes; it searches the same
    // node two plies shallower and takes that search's best move.
    if (n.hashMove || n.d == 1 || !(n.f & (NODE_PV | NODE_CUT))) return false;
    const u64 before = stats.total();
    ++stats.iidLevel;
    const int v = search(n.p, n.d - 2, n.a, n.b, n.f);
    if (--stats.iidLevel == 0) stats.iidNodes += stats.total() - before;
    score = 0;
    if (abort.load(std::memory_order_relaxed)) return true;
    n.hashMove = pv[n.p][0];
    score = v;
    // A mate-range result beyond the window is final, so it is returned at once.
    if ((v >= n.b && v > 29000) || (v < n.a && v < -29000)) return true;
    if (n.hashMove && !board.isPseudoLegal(n.hashMove & ~MOVE_MARKS)) n.hashMove = 0;
    return false;
}

// A recapture on the square of the opponent's last capture gains one ply when it wins material,
// the depth is above 3, and the move was not already extended.
bool SearchThread::recaptures(const Node& n, Move m, int childDepth) {
    return childDepth < n.d && n.d > 3 && n.previous && moveCaptured(n.previous) && moveTo(m) == moveTo(n.previous) &&
           board.see(m) >= 1;
}

bool SearchThread::searchHashMove(Node& n, int& score) {
    Board& bd = board;
    const Move m = n.hashMove & ~MOVE_MARKS;
    bd.makeMove(m);
    Tt::instance().prefetch(bd);
    bd.updateAttacks();
    // The top two bits of a stored move hold its extension: 0 for a normal move, 1 for an evasion,
    // and 2 for a single evasion, as written by searchMoves.
    int childDepth = n.d - 1 + static_cast<int>(n.hashMove >> 30);
    if (recaptures(n, m, childDepth)) ++childDepth;
    const int v = -search(n.p + 1, childDepth, -n.b, -n.a, n.f ^ (NODE_ALL | NODE_CUT));
    bd.unmakeMove(m, n.state);
    score = 0;
    if (abort.load(std::memory_order_relaxed)) return true;
    if (v >= n.b) {
        if (!n.inCheck && isQuiet(m)) updateKillers(n.p, m);
        cutPv(n.p, n.hashMove);
        storeTt(n.d, n.p, v, n.hashMove, n.staticEval);
        ++stats.betaCuts;
        ++stats.firstMoveCuts;
        score = v;
        return true;
    }
    if (v > n.a) {
        ++stats.alphaRaises;
        copyPv(n.p, n.hashMove);
        n.alpha = v;
    }
    n.best = v;
    n.bestMove = n.hashMove;
    // skip lets searchMoves pass over the hash move when the list is generated.
    n.skip = m;
    return false;
}

// In check, it generates evasions, returns mate if there are none, and sets the child depth to d +
// 1 for a single evasion or d otherwise; all evasions then count as late. Out of check, no moves
// means stalemate (0), and the child depth is d - 1.
Move* SearchThread::generateNodeMoves(Node& n, Move* list, Move*& good, int& base, int& score) {
    Board& bd = board;
    Move* end;
    if (n.inCheck) {
        end = bd.generateEvasions(list);
        if (end == list) {
            ++stats.noMoveNodes;
            score = n.p - MATE;
            return nullptr;
        }
        base = end - list == 1 ? n.d + 1 : n.d;
        scoreMoves(list, end, n.skip);
        good = list;
    } else {
        end = bd.generateMoves(list);
        if (end == list) {
            ++stats.noMoveNodes;
            score = 0;
            return nullptr;
        }
        base = n.d - 1;
        good = orderMoves(n.p, list, end, n.threat, n.skip);
    }
    return end;
}

void SearchThread::markQuietMoves(const Node& n, const Move* list, int count, bool* marked) const {
    // The further alpha lies above the static evaluation, the fewer pieces count as targets. For
    // example, a margin of 600 adds queens and rooks but not bishops.
    const int margin = n.alpha - n.staticEval;
    const Board::Side& opp = board.sides[n.us ^ 1];
    const Bitboard kingZone = kingAttacks[opp.kingSquare];
    Bitboard targets = kingZone | squareMask[opp.kingSquare];
    if (margin < 1100) targets |= opp.pieces[QUEEN];
    if (margin < 700) targets |= opp.pieces[ROOK];
    if (margin < 500) targets |= opp.pieces[BISHOP];
    for (int i = 0; i < count; ++i)
        if (isQuiet(list[i])) marked[i] = marksQuietMove(board, list[i], targets, kingZone);
}

// MATE disables pruning because alpha can never exceed it. For depth 3 with heavy pieces on both
// sides the value is staticEval + 250.
int SearchThread::futilityScore(const Node& n) const {
    const MaterialSignature w = board.sides[WHITE].material, bl = board.sides[BLACK].material;
    const bool bothHeavy = (w & 0x0FF00000u) && (bl & 0x0FF00000u);
    return (n.inCheck || n.d > 5 || !bothHeavy) ? MATE : n.staticEval + futilityMargin[n.d];
}

// A reduced move is searched at a null window at alpha, two plies less (one less if marked). Its
// fail-low is kept unless the move is marked and the child's reply is a quiet move. Otherwise the
// move gets a full search: the window (alpha, b) at non-PV nodes, the full window for the first PV
// move, and for later PV moves a null window with a re-search on a fail high.
SearchThread::MoveOutcome SearchThread::searchMove(Node& n, Move m, int childDepth, bool reduce, bool marked,
                                                   int& v) {
    Board& bd = board;
    bd.makeMove(m);
    Tt::instance().prefetch(bd);
    bd.updateAttacks();
    if (recaptures(n, m, childDepth)) ++childDepth;
    if (reduce) {
        ++stats.reductions;
        v = -search(n.p + 1, childDepth - (marked ? 1 : 2), -n.alpha - 1, -n.alpha, NODE_REDUCED | NODE_NULL | NODE_CUT);
        if (abort.load(std::memory_order_relaxed)) {
            bd.unmakeMove(m, n.state);
            return MoveOutcome::Aborted;
        }
        const Move reply = n.p + 1 < MAX_PLY ? pv[n.p + 1][0] : 0;
        if (v <= n.alpha && (!marked || !reply || moveCaptured(reply))) {
            if (v > n.best) {
                n.best = v;
                n.bestMove = m;
            }
            bd.unmakeMove(m, n.state);
            return MoveOutcome::FailedLow;
        }
        ++stats.reSearches;
    }
    if (!pvNode(n.f)) {
        v = -search(n.p + 1, childDepth, -n.b, -n.alpha, (n.f ^ (NODE_ALL | NODE_CUT)) | NODE_NULL);
    } else if (!n.bestMove) {
        v = -search(n.p + 1, childDepth, -n.b, -n.alpha, NODE_PV);
    } else {
        v = -search(n.p + 1, childDepth, -n.alpha - 1, -n.alpha, NODE_NULL | NODE_CUT);
        if (!abort.load(std::memory_order_relaxed) && v > n.alpha)
            v = -search(n.p + 1, childDepth, -n.b, -n.alpha, NODE_PV);
    }
    bd.unmakeMove(m, n.state);
    return abort.load(std::memory_order_relaxed) ? MoveOutcome::Aborted : MoveOutcome::Searched;
}

// A move reaching beta becomes a killer if it is quiet and out of check, is stored as a lower
// bound, and ends the node.
bool SearchThread::raiseBest(Node& n, Move withMarks, int v) {
    if (v >= n.b) {
        if (!n.inCheck && isQuiet(withMarks)) updateKillers(n.p, withMarks & ~MOVE_MARKS);
        cutPv(n.p, withMarks);
        storeTt(n.d, n.p, v, withMarks, n.staticEval);
        ++stats.betaCuts;
        if (!n.bestMove) ++stats.firstMoveCuts;
        return true;
    }
    n.best = v;
    n.bestMove = withMarks;
    if (v > n.alpha) {
        ++stats.alphaRaises;
        copyPv(n.p, withMarks);
        n.alpha = v;
    }
    return false;
}

int SearchThread::searchMoves(Node& n) {
    Move list[MAX_MOVES];
    Move* good;
    int base, score;
    Move* end = generateNodeMoves(n, list, good, base, score);
    if (!end) return score;
    const int count = static_cast<int>(end - list);
    const int goodCount = static_cast<int>(good - list);
    bool marked[MAX_MOVES] = {};
    if (n.staticEval <= n.alpha && !n.inCheck) markQuietMoves(n, list, count, marked);
    const int futility = futilityScore(n);
    // Reductions are allowed only when the square the opponent's last move landed on is outside
    // the opponent's kingBlockers set.
    const bool quietOpponent = !n.previous || !(board.kingBlockers[n.us ^ 1] & squareMask[moveTo(n.previous)]);

    for (int i = 0; i < count; ++i) {
        const Move m = list[i];
        if (m == n.skip) continue;
        if (abort.load(std::memory_order_relaxed)) return 0;
        // Once a non-PV node has a best move, its remaining moves are searched as an ALL node.
        if (!pvNode(n.f) && n.bestMove) n.f = (n.f & ~(NODE_PV | NODE_ALL | NODE_CUT)) | NODE_ALL;
        const bool late = i >= goodCount;
        // A late quiet move is pruned when alpha is above the futility score, unless it is marked
        // and its exchange does not lose. best is raised to the futility score so the node's
        // result does not fall below it.
        if (late && n.alpha > futility && isQuiet(m) && !(marked[i] && board.see(m) >= 0)) {
            if (n.best < futility) {
                n.best = futility;
                n.bestMove = m;
            }
            ++stats.futilityPrunes;
            continue;
        }
        int v;
        const MoveOutcome outcome = searchMove(n, m, base, late && !n.inCheck && quietOpponent, marked[i], v);
        if (outcome == MoveOutcome::Aborted) return 0;
        if (outcome == MoveOutcome::FailedLow || v <= n.best) continue;
        // base - d + 1 gives 0 normally, 1 for an evasion and 2 for a single evasion; these values
        // are stored in the move's top bits.
        const Move withMarks = m | static_cast<Move>((base - n.d + 1) & 3) << 30;
        if (raiseBest(n, withMarks, v)) return v;
    }
    if (n.best > n.a) ++stats.exactNodes;
    else ++stats.upperNodes;
    storeEntry(n.d, n.p, n.best, n.bestMove, n.staticEval, n.best > n.a ? BOUND_EXACT : BOUND_UPPER);
    return n.best;
}

// The order matters. Draws and table cuts come first, then mate-distance bounds, the null move,
// the shallower search for a hash move, the hash move itself, and finally the remaining moves.
// NODE_REDUCED is cleared after the null move, so only that step reads it.
int SearchThread::search(int p, int d, int a, int b, u32 f) {
    if (abort.load(std::memory_order_relaxed)) return 0;
    if (d < 1) {
        ++stats.qsearchEntries;
        // A depth below 1 enters quiescence with a budget of 2 and NODE_QROOT set.
        return qsearch(p, 2, a, b, f | NODE_QROOT);
    }
    if ((++stats.nodes & 255) == 0) poll();
    if (p > stats.maxPly) stats.maxPly = p;
    pv[p][0] = 0;
    int score;
    if (prologue(p, b, score)) return score;

    Node n;
    n.p = p, n.d = d, n.a = a, n.b = b, n.f = f;
    n.inCheck = board.inCheck();
    n.previous = board.moves[board.ply];
    n.us = board.sideToMove;
    if (probeNode(n, score)) return score;
    if (p > 119) return n.staticEval;
    // Mate-distance bound: at p = 5, alpha 29995 is at least 29994, so no line from here can beat
    // it.
    if (a > 3000 && a >= 29999 - p) return a;
    if (b < -3000 && p - MATE + (n.inCheck ? 0 : 2) >= b) return b;

    n.state = board.saveState();
    if (nullMove(n, score)) return score;
    n.f &= ~NODE_REDUCED;
    if (deepenForHashMove(n, score)) return score;
    n.alpha = a;
    if (n.hashMove && searchHashMove(n, score)) return score;
    return searchMoves(n);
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

// The working state of one quiescence node, shared by the steps of qsearch().
struct SearchThread::QNode {
    // q is the quiescence budget, which is halved each level and decides whether checks and
    // full-width moves are searched.
    int p, q, a, b;
    u32 f;
    bool inCheck;
    int us;
    int staticEval = 0;
    Move hashMove = 0;
    Board::State state{};
    int best = -MATE, alpha = 0;
    Move bestMove = 0;
    int threshold = 0;        // least victim value of the captures searched
    bool checksWanted = false;  // quiet checks after the list
};

bool SearchThread::probeQNode(QNode& n, int& score) {
    Tt::Entry entry;
    if (!Tt::instance().probe(board, entry)) {
        n.staticEval = eval.evaluate();
        return false;
    }
    // The depth is q - 2, matching what qsearch stores, so a budget of 2 maps to depth 0.
    if (!pvNode(n.f) && ttCut(entry, n.p, n.q - 2, n.a, n.b, score)) {
        cutPv(n.p, entry.move);
        return true;
    }
    n.hashMove = entry.move & ~MOVE_MARKS;
    n.staticEval = entry.eval;
    return false;
}

// Out of PV, when no mate in one is found and alpha is more than 50 above the evaluation plus the
// threat value, quiet evasions other than the hash move are dropped. best then starts at
// evaluation plus threat if any move was removed. Each evasion carries 2 in its top bits when it
// is the only one and 1 otherwise. A budget below 2 becomes 1 with one evasion, stays as it is
// with two, and becomes 0 with more.
Move* SearchThread::qEvasions(QNode& n, Move* list, int& score) {
    Board& bd = board;
    Move* end = bd.generateEvasions(list);
    if (end == list) {
        ++stats.noMoveNodes;
        score = n.p - MATE;
        return nullptr;
    }
    const int generated = static_cast<int>(end - list);
    if (!pvNode(n.f)) {
        const int threat = bd.threats(n.us ^ 1);
        if (!bd.findMateInOne(n.us ^ 1) && n.a > n.staticEval + threat + 50) {
            Move* out = list;
            for (Move* m = list; m < end; ++m)
                if (!isQuiet(*m) || *m == n.hashMove) *out++ = *m;
            const bool removed = out != end;
            end = out;
            n.best = removed ? n.staticEval + threat : -MATE;
        }
    }
    scoreMoves(list, end, n.hashMove);
    const Move mark = generated == 1 ? (1u << 31) : (1u << 30);
    for (Move* m = list; m < end; ++m) *m |= mark;
    if (n.q < 2) n.q = generated == 1 ? 1 : generated == 2 ? n.q : 0;
    return end;
}

Move* SearchThread::qCaptures(const QNode& n, Move* list) const {
    const Board& bd = board;
    Move* end = bd.generateCaptures(list, n.threshold);
    int scores[MAX_MOVES];
    Move* out = list;
    bool hashFound = false;
    for (Move* m = list; m < end; ++m) {
        const int from = moveFrom(*m), to = moveTo(*m);
        const int mover = seeValue[bd.mailbox[from] & 7];
        const int victim = seeValue[bd.mailbox[to] & 7];
        int s;
        if (*m == n.hashMove) {
            s = 32767;
            hashFound = true;
        } else {
            // A capture of a more valuable piece skips the exchange test, and one with a negative
            // exchange is dropped.
            const int x = victim > mover ? victim : bd.see(*m);
            if (x < 0) continue;
            s = (moveCaptured(*m) ? victim * 16 : 0) + (movePromotion(*m) ? 120 : 0) +
                ((bd.attacked & squareMask[from]) ? mover : 0) - ((bd.attacked & squareMask[to]) ? mover : 0);
        }
        scores[out - list] = s;
        *out++ = *m;
    }
    end = out;
    // A hash move that was not generated is appended with 32766 so it is searched right after any
    // higher-scored one.
    if (n.hashMove && !hashFound) {
        scores[end - list] = 32766;
        *end++ = n.hashMove;
    }
    selectSort(list, scores, static_cast<int>(end - list), static_cast<int>(end - list));
    return end;
}

// A stalemate returns 0. The capture threshold is (alpha - eval) / 100, floored at 0 and lowered
// by 2 from 4 up; for example, 550 gives 5, then 3. With the evaluation above alpha, a budget left
// and either a mate in one found or alpha at or below eval - threat with a threat present, all
// legal moves are searched. Otherwise it stands pat, returns on reaching beta, and searches
// captures only while the threshold is at most 10.
Move* SearchThread::qMovesOrStandPat(QNode& n, Move* list, int& score) {
    Board& bd = board;
    if (stalemated(bd)) {
        score = 0;
        return nullptr;
    }
    if (piecesOf(bd.sides[n.us ^ 1].material) >= 2 && (bd.sides[n.us].material & 0x0FF00000u)) {
        int t = (n.a - n.staticEval) / 100;
        if (t < 0) t = 0;
        if (t >= 4) t -= 2;
        n.threshold = t;
    }
    int threat = 0;
    Move mate = 0;
    n.checksWanted = n.q != 0;
    bool fullWidth = false;
    if (n.staticEval > n.a) {
        threat = bd.threats(n.us);
        mate = bd.findMateInOne(n.us);
        fullWidth = n.q != 0 && !((threat == 0 || n.a < n.staticEval - threat) && !mate);
    }
    if (fullWidth) {
        Move* end = bd.generateLegal(list);
        if (end == list) {
            score = 0;
            return nullptr;
        }
        orderMoves(n.p, list, end, 0, n.hashMove);
        n.checksWanted = false;
        n.q /= 2;
        return end;
    }
    // Stand pat.
    if (pvNode(n.f) && (n.p & 1)) n.best = n.staticEval;
    else if (mate) {
        n.best = -2000;
        n.threshold = 0;
    } else n.best = n.staticEval - threat;
    if (n.best >= n.b) {
        score = n.best;
        return nullptr;
    }
    // With a threshold set, best becomes alpha - 150, lowered further by however far best + 1000
    // lies below alpha. For alpha 100 and best -1000, that gives 100 - 150 - 100 = -150.
    if (n.threshold) n.best = n.a - 150 + (n.best - n.a + 1000 < 0 ? n.best - n.a + 1000 : 0);
    if (n.best > n.alpha) n.alpha = n.best;
    Move* end = n.threshold <= 10 ? qCaptures(n, list) : list;
    n.q /= 2;
    return end;
}

bool SearchThread::qMateInOne(QNode& n, int& score) {
    Board& bd = board;
    const Move last = bd.moves[bd.ply];
    const bool skipMate =
        !(n.f & NODE_QROOT) && last && !moveCaptured(last) && bd.mailbox[moveTo(last)] == (KING | (8 << (n.us ^ 1)));
    if (skipMate) return false;
    const Move m = bd.findMateInOne(n.us ^ 1);
    if (!m) return false;
    // Out of PV with beta below 29001, a mate in one is scored 29000 without being played.
    // Otherwise it is played and searched with a budget of 0.
    if (n.b < 29001 && !pvNode(n.f)) {
        cutPv(n.p, m);
        storeTt(n.q - 2, n.p, 29000, m, n.staticEval);
        score = 29000;
        return true;
    }
    bd.makeMove(m);
    bd.updateAttacks();
    const int v = -qsearch(n.p + 1, 0, -n.b, -n.alpha, NODE_PV);
    bd.unmakeMove(m, n.state);
    score = 0;
    if (abort.load(std::memory_order_relaxed)) return true;
    if (v >= n.b) {
        cutPv(n.p, m);
        storeTt(n.q - 2, n.p, v, m, n.staticEval);
        score = v;
        return true;
    }
    if (v > n.best) {
        copyPv(n.p, m);
        if (v > n.alpha) n.alpha = v;
        n.best = v;
        n.bestMove = m;
    }
    return false;
}

// Searches each move in principal-variation style like searchMove. A beta cut stores a lower bound
// at depth q - 2 and ends the node.
bool SearchThread::qSearchList(QNode& n, const Move* list, const Move* end, int& score) {
    Board& bd = board;
    for (const Move* it = list; it < end; ++it) {
        score = 0;
        if (abort.load(std::memory_order_relaxed)) return true;
        const Move m = *it;
        bd.makeMove(m);
        Tt::instance().prefetch(bd);
        bd.updateAttacks();
        int v;
        if (!pvNode(n.f)) {
            v = -qsearch(n.p + 1, n.q, -n.b, -n.alpha, n.f ^ (NODE_ALL | NODE_CUT));
        } else if (!n.bestMove) {
            v = -qsearch(n.p + 1, n.q, -n.b, -n.alpha, (n.f & NODE_QROOT) | NODE_PV);
        } else {
            v = -qsearch(n.p + 1, n.q, -n.alpha - 1, -n.alpha, (n.f & NODE_QROOT) | NODE_CUT);
            if (!abort.load(std::memory_order_relaxed) && v > n.alpha)
                v = -qsearch(n.p + 1, n.q, -n.b, -n.alpha, (n.f & NODE_QROOT) | NODE_PV);
        }
        bd.unmakeMove(m, n.state);
        if (abort.load(std::memory_order_relaxed)) return true;
        if (v <= n.best) continue;
        if (v >= n.b) {
            cutPv(n.p, m);
            storeTt(n.q - 2, n.p, v, m, n.staticEval);
            score = v;
            return true;
        }
        n.best = v;
        n.bestMove = m;
        if (v > n.alpha) {
            ++stats.alphaRaises;
            copyPv(n.p, m);
            n.alpha = v;
        }
    }
    return false;
}

int SearchThread::qsearch(int p, int q, int a, int b, u32 f) {
    if (abort.load(std::memory_order_relaxed)) return 0;
    ++stats.qnodes;
    pv[p][0] = 0;
    int score;
    if (prologue(p, b, score)) return score;
    if (a > 3000 && a >= 29999 - p) return a;

    QNode n;
    n.p = p, n.q = q, n.a = a, n.b = b, n.f = f;
    n.us = board.sideToMove;
    n.alpha = a;
    if (probeQNode(n, score)) return score;
    if (p > 119) return n.staticEval;

    Move list[MAX_MOVES];
    n.inCheck = board.inCheck();
    Move* end = n.inCheck ? qEvasions(n, list, score) : qMovesOrStandPat(n, list, score);
    if (!end) return score;
    // Mate-distance bound: no line from here can score above p - 29998.
    if (b < -3000 && b <= p - 29998) return b;
    n.state = board.saveState();
    if (!n.inCheck && qMateInOne(n, score)) return score;

    if (qSearchList(n, list, end, score)) return score;
    if (n.checksWanted) {
        end = board.generateChecks(list, n.threshold);
        if (qSearchList(n, list, end, score)) return score;
    }
    // The result is stored as exact only when it rose above the entry alpha.
    storeEntry(n.q - 2, p, n.best, n.bestMove, n.staticEval, n.best > a ? BOUND_EXACT : BOUND_UPPER);
    return n.best;
}

}  // namespace zelto
