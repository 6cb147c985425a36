// One search thread's state: its board, evaluation, statistics, killers and
// principal-variation table, the node searches and the move ordering.
#pragma once

#include <atomic>
#include <thread>

#include "board.h"
#include "eval.h"
#include "event.h"
#include "searchstats.h"
#include "tt.h"

namespace zelto {

constexpr int MATE = 30000;
constexpr int MAX_PLY = 128;
static_assert(GAME_PLY_LIMIT + 2 * MAX_PLY + 8 <= HISTORY, "a search must fit behind the longest kept game");

// Node flags.
constexpr u32 NODE_PV = 1, NODE_ALL = 2, NODE_CUT = 4, NODE_NULL = 8, NODE_REDUCED = 32, NODE_QROOT = 256;

class Search;

class SearchThread {
public:
    explicit SearchThread(Search* owner);
    ~SearchThread();
    SearchThread(const SearchThread&) = delete;
    SearchThread& operator=(const SearchThread&) = delete;

    int search(int ply, int depth, int alpha, int beta, u32 flags);
    int qsearch(int ply, int checks, int alpha, int beta, u32 flags);
    void scoreMoves(Move* begin, Move* end, Move hashMove) const;
    Move* orderMoves(int ply, Move* begin, Move* end, Move threat, Move hashMove) const;
    void resetStats();
    void storeTt(int depth, int ply, int score, Move move, int eval);
    void storeEntry(int depth, int ply, int score, Move move, int eval, u8 bound);
    void updateKillers(int ply, Move move);

    // Thread control.
    void create();
    void go();
    void signalStop() { abort.store(true, std::memory_order_seq_cst); }
    void quit();
    void join();
    void waitIdle() { idle_.wait(); }

    Board board;
    Eval eval{&board};
    SearchStats stats{};
    Move killers[MAX_PLY][2];
    Move pv[MAX_PLY][MAX_PLY];
    std::atomic<bool> abort{false};
    u32 index = 0;

private:
    void run();
    // Repetition, fifty-move and bare-minor draws; true when the node is decided.
    bool prologue(int ply, int beta, int& score);
    void poll();
    void copyPv(int ply, Move move);
    // The variation of a node that ends at its move (a cut-off).
    void cutPv(int ply, Move move) {
        pv[ply][0] = move;
        pv[ply][1] = 0;
    }
    bool ttCut(const Tt::Entry& e, int ply, int depth, int alpha, int beta, int& score) const;

    // The steps of the interior search. Those that return bool return true
    // when they decide the node, with its score in `score`.
    struct Node;
    enum class MoveOutcome { Searched, FailedLow, Aborted };
    bool probeNode(Node& n, int& score);
    bool nullMove(Node& n, int& score);
    bool deepenForHashMove(Node& n, int& score);
    bool recaptures(const Node& n, Move m, int childDepth);
    bool searchHashMove(Node& n, int& score);
    // The moves to search after the hash move; none (with the mate or
    // stalemate score) when there is no legal move.
    Move* generateNodeMoves(Node& n, Move* list, Move*& good, int& base, int& score);
    void markQuietMoves(const Node& n, const Move* list, int count, bool* marked) const;
    int futilityScore(const Node& n) const;
    // One move made, searched (reduced first when `reduce`) and taken back.
    MoveOutcome searchMove(Node& n, Move m, int childDepth, bool reduce, bool marked, int& v);
    // A better score: true on a cut-off, else best, alpha and the variation.
    bool raiseBest(Node& n, Move withMarks, int v);
    int searchMoves(Node& n);

    // The steps of the quiescence search, alike.
    struct QNode;
    bool probeQNode(QNode& n, int& score);
    Move* qEvasions(QNode& n, Move* list, int& score);
    Move* qMovesOrStandPat(QNode& n, Move* list, int& score);
    Move* qCaptures(const QNode& n, Move* list) const;
    bool qMateInOne(QNode& n, int& score);
    bool qSearchList(QNode& n, const Move* list, const Move* end, int& score);

    Search* owner_;
    std::thread thread_;
    std::atomic<bool> quit_{false};
    Event go_, idle_;
};

}  // namespace zelto
