// The worker thread's loop, the root search and iterative deepening.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "log.h"
#include "search.h"
#include "timecontrol.h"

namespace zelto {

// Starts with an empty board, no killers, and every pv row terminated at its first slot.
SearchThread::SearchThread(Search* owner) : owner_(owner) {
    board.clear();
    std::memset(killers, 0, sizeof(killers));
    for (auto& row : pv) row[0] = 0;
}

// A running thread is first told to quit and woken, then joined, so destruction does not block on
// a thread that is waiting for go.
SearchThread::~SearchThread() {
    if (thread_.joinable()) quit(), join();
}

// Both events are reset before the thread starts, so run's first wait blocks until go() is called.
void SearchThread::create() {
    quit_.store(false);
    go_.reset();
    idle_.reset();
    thread_ = std::thread([this] { run(); });
}

// Each pass resets go, signals idle, and sleeps until woken. The quit flag is read only after
// waking, so quit() must set it before calling go(). Only the thread with index 0 runs the search.
void SearchThread::run() {
    for (;;) {
        go_.reset();
        idle_.set();
        go_.wait();
        if (quit_.load()) break;
        resetStats();
        if (index == 0) owner_->think();
    }
    // Idle is signalled once more on exit, so a waitIdle issued during shutdown does not hang.
    idle_.set();
}

// Idle is reset before go is set, so a waitIdle that follows go() waits for the search to finish.
void SearchThread::go() {
    idle_.reset();
    go_.set();
}

// The flag is set first and the thread is woken last, so run sees the flag as soon as it wakes.
void SearchThread::quit() {
    quit_.store(true);
    signalStop();
    go();
}

void SearchThread::join() {
    if (thread_.joinable()) thread_.join();
}

Search& Search::instance() {
    static Search search;
    return search;
}

Search::Search() : worker_(std::make_unique<SearchThread>(this)) {
    pv_[0] = 0;
    rootMoves_[0] = {0, 0, 0};
}

// Does nothing if the worker already runs. It sizes the pawn hash to 131072, starts the thread,
// and waits until the thread has reached its first idle wait before marking one thread as running.
void Search::startThreads() {
    if (threadCount_ > 0) return;
    worker_->index = 0;
    worker_->eval.pawnHash().resize(131072);
    worker_->create();
    worker_->waitIdle();
    threadCount_ = 1;
}

void Search::start(bool hasRoot) {
    hasRoot_ = hasRoot;
    worker_->board.keepHistoryRoom();
    newSearch();
    worker_->go();
}

// Sets the shared stop flag and the worker's abort signal, then blocks until the worker is idle
// again.
void Search::stop() {
    setStop();
    worker_->signalStop();
    waitIdle();
}

void Search::waitIdle() {
    if (threadCount_) worker_->waitIdle();
}

void Search::shutdown() {
    if (!threadCount_) return;
    stop();
    worker_->quit();
    worker_->join();
    threadCount_ = 0;
}

void Search::setQuiet(bool q) {
    quiet_ = q;
    logLevel.store(q ? 2 : 1);
}

// With a single root move and at least three finished iterations, a ponder hit stops the search at
// once; otherwise the time control is told to count the ponder hit.
void Search::ponderhit() {
    if (sharedRootCount_.load() == 1 && iterationDepth_.load() >= 3) {
        logInfo("ponderhit & single move!\n");
        setStop();
    } else {
        TimeControl::instance().ponderhit();
    }
}

void Search::newSearch() {
    stop_.store(false);
    iterationDepth_.store(0);
    pv_[0] = 0;
    worker_->resetStats();
    TimeControl::instance().restart();
    Tt::instance().newGeneration();
}

// The maximum ply is copied separately because add skips it.
void Search::think() {
    iterate();
    SearchStats sum{};
    sum.add(worker_->stats);
    sum.maxPly = worker_->stats.maxPly;
    sum.print(Tt::instance().entries(), TimeControl::instance().elapsed() / 1000.0);
}

// A node limit of 0 means there is no node limit. Once either the node limit or the time limit is
// reached, the stop flag stays set.
bool Search::checkStop() {
    const TimeControl& tc = TimeControl::instance();
    const i64 limit = tc.nodeLimit();
    if (limit != 0 && static_cast<i64>(worker_->stats.total()) >= limit) stop_.store(true, std::memory_order_relaxed);
    else if (tc.timeUp()) stop_.store(true, std::memory_order_relaxed);
    return stop_.load(std::memory_order_relaxed);
}

// Collects the legal moves with their exchange values, orders them by exchange value (key = see +
// 1000, so see -200 gives key 800) with a bubble sort, and then zeroes the keys. searchRoot later
// reuses the keys as node counts.
int Search::generateRootMoves(Board& board) {
    rootCount_ = 0;
    rootMoves_[0] = {0, 0, 0};
    Move list[MAX_MOVES];
    Move* end = board.generateLegal(list);
    for (Move* m = list; m < end; ++m) {
        const int s = board.see(*m);
        rootMoves_[rootCount_++] = {*m, static_cast<u64>(s + 1000), s};
    }
    for (int pass = 0; pass < rootCount_; ++pass)
        for (int i = 0; i + 1 < rootCount_; ++i)
            if (rootMoves_[i + 1].key > rootMoves_[i].key) swapRootMoves(i, i + 1);
    for (int i = 0; i < rootCount_; ++i) rootMoves_[i].key = 0;
    sharedRootCount_.store(rootCount_);
    return rootCount_;
}

void Search::swapRootMoves(int i, int j) {
    const RootMove t = rootMoves_[i];
    rootMoves_[i] = rootMoves_[j];
    rootMoves_[j] = t;
}

// Bubble-sorts the root moves from index `from` on by key, highest first; iterate passes 1, so the
// front move stays in place and the rest are ordered by the nodes they took in the last iteration.
void Search::sortRootMoves(int from) {
    for (int pass = 0; pass < rootCount_ - from; ++pass)
        for (int i = from; i + 1 < rootCount_; ++i)
            if (rootMoves_[i + 1].key > rootMoves_[i].key) swapRootMoves(i, i + 1);
}

// Searches the first move with the full window and each later move with a null window at alpha,
// re-searching with the full window when the null window fails high. It returns as soon as a move
// reaches beta. If the search is stopped, it returns alpha and leaves the current move's score
// untouched.
int Search::searchRoot(int depth, int alpha, int beta) {
    SearchThread& t = *worker_;
    Board& board = t.board;
    const Board::State state = board.saveState();
    const int rootEval = t.eval.evaluate();
    TimeControl& tc = TimeControl::instance();
    char text[32];
    for (int i = 0; i < rootCount_; ++i) {
        if (checkStop()) return alpha;
        const u64 before = t.stats.total();
        const Move m = board.makeMove(rootMoves_[i].move);
        board.updateAttacks();
        if (listener_) listener_->currmove(depth, i, m);
        int score;
        if (i == 0) {
            score = -t.search(1, depth - 1, -beta, -alpha, NODE_PV);
            // The first move failing low asks the time control for more time through panic().
            if (score <= alpha) tc.panic();
        } else {
            score = -t.search(1, depth - 1, -alpha - 1, -alpha, NODE_NULL | NODE_CUT);
            // A later move beating alpha extends time for the re-search. extend() is always paired
            // with endExtend() below.
            if (!checkStop() && score > alpha) {
                tc.extend();
                if (!quiet_) {
                    char line[64];
                    board.moveToString(m, text);
                    std::snprintf(line, sizeof(line), "++%i/%i %s\n", i + 1, rootCount_, text);
                    printLine(score, line);
                }
                score = -t.search(1, depth - 1, -beta, -alpha, NODE_PV);
                if (!checkStop() && score <= alpha && !quiet_) {
                    char line[64];
                    board.moveToString(m, text);
                    std::snprintf(line, sizeof(line), "--%s\n", text);
                    printLine(score, line);
                }
                tc.endExtend();
            }
        }
        board.unmakeMove(m, state);
        // The stop check comes after the unmake, so a move whose search was stopped never
        // overwrites its previous score or node count.
        if (checkStop()) return alpha;
        rootMoves_[i].score = score;
        // The key becomes the nodes spent on this move, which sortRootMoves uses to order the next
        // iteration.
        rootMoves_[i].key = t.stats.total() - before;
        if (i == 0) tc.checkScoreDrop(score);
        if (score > alpha) {
            // The new best move is swapped to the front, and the former first move takes its
            // place.
            if (i > 0) swapRootMoves(0, i);
            pv_[0] = m;
            int n = 1;
            // The line is this move followed by the child's line from pv row 1, cut off at
            // MAX_PLY.
            for (; n < MAX_PLY && t.pv[1][n - 1]; ++n) pv_[n] = t.pv[1][n - 1];
            pv_[n] = 0;
            t.storeTt(depth, 0, score, m, rootEval);
            reportPv(score);
            if (score >= beta) return score;
            alpha = score;
        }
    }
    return alpha;
}

// Replays the principal variation from the root and stores each position as an exact entry, with
// the score negated and the depth lowered by one at each ply. An existing exact entry that is
// deeper than the current depth raises the depth by one for the rest of the line. The replay stops
// at the first move that is not pseudo-legal, and all played moves are then undone.
void Search::writePvToTt(int depth, int score) {
    SearchThread& t = *worker_;
    Board& board = t.board;
    const Board::State state = board.saveState();
    int r = depth, s = score, plies = 0;
    for (int p = 0; p < MAX_PLY && pv_[p]; ++p) {
        const Move m = pv_[p] & ~MOVE_MARKS;
        board.updateAttacks();
        if (!board.isPseudoLegal(m)) break;
        Tt::Entry found;
        int staticEval;
        if (Tt::instance().probe(board, found)) {
            if (found.bound == BOUND_EXACT && found.depth > r) ++r;
            staticEval = found.eval;
            Tt::instance().remove(board);
        } else {
            staticEval = t.eval.evaluate();
        }
        t.storeEntry(r, p, s, pv_[p], staticEval, BOUND_EXACT);
        board.makeMove(m);
        Tt::instance().prefetch(board);
        ++plies;
        s = -s;
        --r;
    }
    board.unmakeMoves(plies, state);
    board.updateAttacks();
}

// Runs depths 1 to 3 with the full window and later depths with an aspiration window around the
// previous score. For example, with a previous score of 40 the window is 15..65; a result of 70
// widens beta to 40 + 75 = 115 and searches again, stepping through deltas until the result fits
// inside the window or the window reaches MATE.
void Search::iterate() {
    SearchThread& t = *worker_;
    Board& board = t.board;
    TimeControl& tc = TimeControl::instance();
    rootCount_ = 0;
    rootMoves_[0] = {0, 0, 0};
    sharedRootCount_.store(0);
    if (!hasRoot_ || !generateRootMoves(board)) {
        if (listener_) listener_->finished(0, 0, 0);
        return;
    }
    static const int deltas[7] = {25, 75, 150, 350, 550, 1150, 60000};
    u64 lastTotal = 0;
    int score = 0;
    for (int d = 1;; ++d) {
        iterationDepth_.store(d);
        tc.setDepth(d);
        tc.endPanic();
        if (d <= 3) {
            searchRoot(d, -MATE, MATE);
        } else {
            const int prev = rootMoves_[0].score;
            int lowIndex = 0, highIndex = 0;
            int alpha = prev - deltas[0], beta = prev + deltas[0];
            for (;;) {
                if (alpha < -MATE) alpha = -MATE;
                if (beta > MATE) beta = MATE;
                searchRoot(d, alpha, beta);
                if (stop_.load(std::memory_order_relaxed)) break;
                const int result = rootMoves_[0].score;
                // Once a bound reaches MATE it cannot widen any further, so the loop reaches the
                // final else and stops.
                if (result >= beta && beta < MATE) {
                    while (result >= beta && highIndex < 6) beta = prev + deltas[++highIndex];
                } else if (result <= alpha && alpha > -MATE) {
                    while (result <= alpha && lowIndex < 6) alpha = prev - deltas[++lowIndex];
                } else {
                    break;
                }
            }
        }
        score = rootMoves_[0].score;
        writePvToTt(d, score);
        if (checkStop()) {
            printLine(score, "stopped\n");
            break;
        }
        tc.setScore(score);
        if (!tc.infinite()) {
            const char* reason = nullptr;
            const int absScore = score < 0 ? -score : score;
            // The search ends early on a mate within d + 1 plies of the score's bound, on a single
            // legal move after depth 1, after the first phase time has passed, or after the first
            // phase node budget is used up.
            if (MATE - absScore <= d + 1) reason = "(optimal)\n";
            else if (d > 1 && rootCount_ == 1) reason = "single move\n";
            else if (tc.past(tc.phaseTime(1))) reason = "ok/stop\n";
            else if (tc.phaseNodes(1) != 0 && static_cast<i64>(t.stats.total()) > tc.phaseNodes(1)) reason = "ok/stopnodes\n";
            if (reason) {
                printLine(score, reason);
                break;
            }
        }
        printLine(score, "ok");
        const u64 total = t.stats.total();
        // Prints the ratio of this iteration's total nodes to the previous one, or 1.0 after the
        // first iteration.
        logInfo("/%2.1f\n", lastTotal ? static_cast<double>(total) / static_cast<double>(lastTotal) : 1.0);
        lastTotal = total;
        // The search ends at depth 120, or when a non-zero maximum depth would be passed by the
        // next iteration.
        if (d == 120 || (tc.maxDepth() != 0 && tc.maxDepth() < d + 1)) break;
        sortRootMoves(1);
    }
    if (listener_) listener_->finished(iterationDepth_.load(), rootMoves_[0].score, rootMoves_[0].move);
}

// The listener is told about every new best line. The SAN text is built only when logging is on,
// and the board is restored after the line is walked.
void Search::reportPv(int score) {
    if (listener_) listener_->pv(iterationDepth_.load(), score, pv_[0]);
    if (quiet_ || !logStream.load()) return;
    Board& board = worker_->board;
    const Board::State state = board.saveState();
    char text[1100];
    int n = 0, plies = 0;
    // Stopping at 1017 written characters keeps the next snprintf inside the 1100-byte buffer.
    for (int p = 0; p < MAX_PLY && pv_[p] && n < 1017; ++p) {
        const Move m = pv_[p] & ~MOVE_MARKS;
        board.updateAttacks();
        if (!board.isPseudoLegal(m)) break;
        const char* san = board.moveToSan(m);
        board.makeMove(m);
        board.updateAttacks();
        ++plies;
        n += std::snprintf(text + n, sizeof(text) - n, "%s%s ", san, board.inCheck() ? "+" : "");
    }
    board.unmakeMoves(plies, state);
    board.updateAttacks();
    if (n < static_cast<int>(sizeof(text)) - 2) {
        text[n++] = '\n';
        text[n] = 0;
    }
    printLine(score, text);
}

// Prints depth/max ply, elapsed time (h:mm:ss from one minute on), nodes divided by 1024 at most
// twice with unit k or m, and the score. A mate score is shown as moves to mate: 29995 gives
// (30001 - 29995) / 2 = +3#, and -29996 gives (-30000 + 29996) / 2 = -2#.
void Search::printLine(int score, const char* text) const {
    if (quiet_ || !logStream.load()) return;
    const int d = iterationDepth_.load();
    const int sel = worker_->stats.maxPly;
    logInfo("%s[%i/%i] %s", d < 10 ? "  " : " ", d, sel, sel < 10 ? " " : "");
    const double seconds = TimeControl::instance().elapsed() / 1000.0;
    if (seconds < 60) {
        logInfo("%8.3f", seconds);
    } else {
        const int s = static_cast<int>(seconds);
        logInfo("%2i:%02i:%02i", s / 3600, (s / 60) % 60, s % 60);
    }
    double nodes = static_cast<double>(worker_->stats.total());
    char unit = ' ';
    for (int i = 0; i < 2 && nodes > 99999; ++i) {
        nodes /= 1024;
        unit = i == 0 ? 'k' : 'm';
    }
    logInfo("%8i%c", static_cast<int>(nodes), unit);
    if (score < -28999 || score >= 29000)
        logInfo("     %+3i#", score > 0 ? (30001 - score) / 2 : (-30000 - score) / 2);
    else
        logInfo("%8i ", score);
    if (text) logInfo(" %s", text);
}

}  // namespace zelto
