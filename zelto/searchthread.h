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

    Search* owner_;
    std::thread thread_;
    std::atomic<bool> quit_{false};
    Event go_, idle_;
};

}  // namespace zelto
