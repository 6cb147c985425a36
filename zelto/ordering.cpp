// Move ordering, killers and statistics of a search thread.
#include <cstring>

#include "log.h"
#include "movesort.h"
#include "searchthread.h"

namespace zelto {

namespace {

// Indexed by square and chosen when the opponent's material, as counted by materialOf, is above
// 12; scoreMoves scores a king move as table[to] - table[from], so a king move from square 1 (20)
// to square 10 (12) scores -8.
const int kingTableMg[64] = {
    20, 20, 16, 12, 12, 16, 20, 20,
    16, 14, 12, 10, 10, 12, 14, 16,
    14, 12, 10, 8, 8, 10, 12, 14,
    12, 10, 8, 6, 6, 8, 10, 12,
    12, 10, 8, 6, 6, 8, 10, 12,
    14, 12, 10, 8, 8, 10, 12, 14,
    16, 14, 12, 10, 10, 12, 14, 16,
    20, 20, 16, 12, 12, 16, 20, 20};
// The table used when the opponent's material is 12 or less; values rise toward the middle
// squares, so a king move from square 0 (-2) to square 9 (4) scores +6.
const int kingTableEg[64] = {
    -2, 0, 0, 1, 1, 0, 0, -2,
    -1, 4, 4, 4, 4, 4, 4, -1,
    0, 4, 7, 7, 7, 7, 4, 0,
    0, 4, 7, 8, 8, 7, 4, 0,
    0, 4, 7, 8, 8, 7, 4, 0,
    0, 4, 7, 7, 7, 7, 4, 0,
    -1, 4, 4, 4, 4, 4, 4, -1,
    -2, 0, 0, 1, 1, 0, 0, -2};
// Indexed by the low three bits of the moving piece's code; scoreMoves gives a quiet move this
// value only when the target square is covered by one of the mover's own pawns.
const int pawnSupport[8] = {0, 64, 32, 32, 0, -128, 0, 0};

}  // namespace

// Scores each move and then selection-sorts the whole list in place. The hash move gets 32767 and
// outranks every quiet move. A capture scores victim value * 256 minus mover value, so the victim
// decides the order and, between equal victims, the cheaper mover comes first. A king move scores
// by the king table, and any other move scores by pawnSupport or 0.
void SearchThread::scoreMoves(Move* begin, Move* end, Move hashMove) const {
    const Board& b = board;
    const int s = b.sideToMove;
    const int* table = materialOf(b.sides[s ^ 1].material) > 12 ? kingTableMg : kingTableEg;
    const Bitboard ownPawns = b.sides[s].pieces[PAWN];
    int scores[MAX_MOVES];
    const int n = static_cast<int>(end - begin);
    for (int i = 0; i < n; ++i) {
        // Mark bits are stripped so that a move matches the hash move whether or not either one
        // carries marks.
        const Move m = begin[i] & ~MOVE_MARKS;
        const int from = moveFrom(m), to = moveTo(m);
        if (m == (hashMove & ~MOVE_MARKS)) scores[i] = 32767;
        else if (moveCaptured(m)) scores[i] = seeValue[b.mailbox[to] & 7] * 256 - seeValue[b.mailbox[from] & 7];
        else if (from == b.sides[s].kingSquare) scores[i] = table[to] - table[from];
        else scores[i] = (pawnAttacks[s ^ 1][to] & ownPawns) ? pawnSupport[b.mailbox[from] & 7] : 0;
    }
    selectSort(begin, scores, n, n);
}

// Scores the moves, sorts only the eight best to the front, and returns a pointer past the moves
// it counted as good: the hash move, the first killer of this ply, captures whose exchange does
// not lose, and pawn moves to ranks 0, 1, 6 or 7. The caller treats every move from that pointer
// on as late. If more than eight moves are good, those past the eighth keep generation order.
Move* SearchThread::orderMoves(int ply, Move* begin, Move* end, Move threat, Move hashMove) const {
    const Board& b = board;
    const int n = static_cast<int>(end - begin);
    int scores[MAX_MOVES];
    int good = 0;
    hashMove &= ~MOVE_MARKS;
    for (int i = 0; i < n; ++i) {
        const Move m = begin[i] & ~MOVE_MARKS;
        const int from = moveFrom(m), to = moveTo(m);
        const int mover = b.mailbox[from] & 7;
        if (m == hashMove) {
            scores[i] = 32767;
            ++good;
            continue;
        }
        // Killer matches rank just below the hash move: 1024 and 1023 for this ply, 1022 and 1021
        // for two plies earlier, and 1018 and 1017 for two plies later. Only this ply's first
        // killer counts as good.
        if (m == killers[ply][0]) {
            scores[i] = 1024;
            ++good;
            continue;
        }
        if (m == killers[ply][1]) {
            scores[i] = 1023;
            continue;
        }
        // The ply bounds keep the ply - 2 and ply + 2 rows within the killer rows this code reads.
        if (ply > 2 && m == killers[ply - 2][0]) {
            scores[i] = 1022;
            continue;
        }
        if (ply > 2 && m == killers[ply - 2][1]) {
            scores[i] = 1021;
            continue;
        }
        if (ply < 62 && m == killers[ply + 2][0]) {
            scores[i] = 1018;
            continue;
        }
        if (ply < 62 && m == killers[ply + 2][1]) {
            scores[i] = 1017;
            continue;
        }
        int score = 0;
        if (m & 0x07FF0000u) {
            const int s = b.see(m);
            // A losing exchange scores (victim - 512) * 16, which puts it below every non-losing
            // capture's victim * 16 + 4096. It gains 512 when it lands on the square the threat
            // move starts from.
            if (s < 0) {
                score = (seeValue[b.mailbox[to] & 7] - 512) * 16;
                if (threat && to == moveFrom(threat)) score += 512;
            } else {
                score = seeValue[b.mailbox[to] & 7] * 16 + 4096;
                ++good;
            }
        }
        // Moving a piece off a square in the attacked set adds its value plus one, and moving it
        // onto such a square subtracts its value, so a move between two attacked squares nets +1.
        if (b.attacked & squareMask[from]) score += seeValue[mover] + 1;
        if (b.attacked & squareMask[to]) score -= seeValue[mover];
        if (mover == PAWN && (rankOf(to) <= 1 || rankOf(to) >= 6)) {
            score += 768;
            ++good;
        } else if (isQuiet(m) && mover == KNIGHT) {
            score += 10;
        }
        scores[i] = score;
    }
    // Only the first eight places are sorted. The rest stay in generation order and are reached
    // only after the front moves have been searched.
    selectSort(begin, scores, n, 8);
    return begin + (good < n ? good : n);
}

// Makes the move the first killer of this ply. If it was the second killer, the old first killer
// drops into the second slot. If it was neither, the second slot keeps its move and the old first
// killer is lost. Plies at or past MAX_PLY are ignored.
void SearchThread::updateKillers(int ply, Move move) {
    const Move m = move & ~MOVE_MARKS;
    if (ply >= MAX_PLY) return;
    if (m == killers[ply][1]) killers[ply][1] = killers[ply][0];
    killers[ply][0] = m;
}

// Clears the abort flag, the evaluator's counter, all statistics and every killer. run calls it
// before each search, and newSearch calls it as well.
void SearchThread::resetStats() {
    abort.store(false, std::memory_order_seq_cst);
    eval.resetCount();
    stats = SearchStats{};
    std::memset(killers, 0, sizeof(killers));
}

// Every counter but the maximum ply, which is not a count.
void SearchStats::add(const SearchStats& o) {
    qnodes += o.qnodes;
    futilityPrunes += o.futilityPrunes;
    nodes += o.nodes;
    qsearchEntries += o.qsearchEntries;
    exactNodes += o.exactNodes;
    betaCuts += o.betaCuts;
    upperNodes += o.upperNodes;
    noMoveNodes += o.noMoveNodes;
    ttProbes += o.ttProbes;
    ttHits += o.ttHits;
    ttCuts += o.ttCuts;
    ttUpdates += o.ttUpdates;
    ttNewSlots += o.ttNewSlots;
    ttDisplaced += o.ttDisplaced;
    nullNodes += o.nullNodes;
    iidNodes += o.iidNodes;
    nullLevel += o.nullLevel;
    nullCuts += o.nullCuts;
    nullTries += o.nullTries;
    iidLevel += o.iidLevel;
    firstMoveCuts += o.firstMoveCuts;
    alphaRaises += o.alphaRaises;
    reductions += o.reductions;
    reSearches += o.reSearches;
    killerHits += o.killerHits;
    killerTries += o.killerTries;
}

namespace {
// A denominator of zero or less yields 0 instead of a division.
double pct(double a, double b) { return b > 0 ? 100.0 * a / b : 0.0; }
// Divides by 1024 until the value is at most 99999, at most four times, and picks the unit letter
// by the number of divisions. For example, 5,000,000 becomes about 4882.8 with unit 'k'.
void scaled(double v, double& out, char& unit) {
    static const char units[] = " kmgt";
    int u = 0;
    while (v > 99999 && u < 4) {
        v /= 1024;
        ++u;
    }
    out = v;
    unit = units[u];
}
}  // namespace

// Writes one summary per area. Node shares are taken against total(), interior-node kinds against
// nodes, and table fill as new slots minus displaced ones over ttEntries.
void SearchStats::print(u32 ttEntries, double seconds) const {
    const double total = static_cast<double>(this->total());
    double v;
    char unit;
    scaled(seconds > 0 ? total / seconds : 0, v, unit);
    // The q share counts qnodes minus qsearchEntries.
    logInfo("nodes  : i=%5.2f%%, f=%5.2f%%, q=%5.2f%%, p=%5.2f%%, nps=%i%c\n", pct(nodes, total),
            pct(qsearchEntries, total), pct(static_cast<double>(qnodes) - qsearchEntries, total),
            pct(futilityPrunes, total), static_cast<int>(v), unit);
    // The cut share joins ordinary beta cuts and null-move cuts.
    logInfo("inodes : pv=%5.2f%%, cut=%5.2f%%, all=%5.2f%%, end=%5.2f%%\n", pct(exactNodes, nodes),
            pct(betaCuts + nullCuts, nodes), pct(upperNodes, nodes), pct(noMoveNodes, nodes));
    scaled(static_cast<double>(ttProbes), v, unit);
    logInfo("tt     : probes=%i%c, hits=%5.2f%%, cuts=%5.2f%%, upd=%5.2f%%, full=%5.2f%%\n", static_cast<int>(v), unit,
            pct(ttHits, ttProbes), pct(ttCuts, ttProbes), pct(ttUpdates, ttUpdates + ttNewSlots),
            pct(static_cast<double>(ttNewSlots) - ttDisplaced, ttEntries));
    logInfo("order  : 1stpv=%5.2f%%, 1stcut=%5.2f%%\n", pct(alphaRaises, exactNodes), pct(firstMoveCuts, betaCuts));
    logInfo("killers: %5.2f%%, #=%i/%i, killed=%5.2f%%\n", pct(killerHits, nodes), killerTries, killerHits,
            pct(killerTries, nodes));
    logInfo("null   : %5.2f%%, cuts=%5.2f%%\n", pct(nullNodes, total), pct(nullCuts, nullTries));
    logInfo("iid    : %5.2f%%\n", pct(iidNodes, total));
    scaled(reductions, v, unit);
    logInfo("reduce :  tries=%i%c", static_cast<int>(v), unit);
    logInfo(", fail=%5.2f%%\n", pct(reSearches, reductions));
}

}  // namespace zelto
