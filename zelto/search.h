// The search as the front end sees it: the worker thread slot, the root moves,
// iterative deepening with aspiration windows, the stop rules and the reports.
#pragma once

#include <atomic>
#include <memory>

#include "board.h"
#include "searchlistener.h"
#include "searchthread.h"

namespace zelto {

class Search {
public:
    struct RootMove {
        Move move;
        u64 key;  // exchange value + 1000 while built, then nodes of the last iteration
        i32 score;
    };

    static Search& instance();

    // Front end (main thread).
    void startThreads();
    // Without a root (the front end holds no position) the search reports no
    // move at once.
    void start(bool hasRoot = true);
    void stop();
    void waitIdle();
    void ponderhit();
    void shutdown();
    Board& rootBoard() { return worker_->board; }
    SearchThread& worker() { return *worker_; }
    void setListener(SearchListener* l) { listener_ = l; }
    SearchListener* listener() const { return listener_; }
    void setQuiet(bool q);

    // Results, valid while the worker is idle.
    Move bestMove() const { return rootMoves_[0].move; }
    Move ponderMove() const { return pv_[0] ? pv_[1] : 0; }
    const Move* variation() const { return pv_; }
    int rootCount() const { return rootCount_; }
    int iterationDepth() const { return iterationDepth_.load(std::memory_order_relaxed); }

    // Worker side.
    void think();
    void newSearch();
    void iterate();
    int searchRoot(int depth, int alpha, int beta);
    int generateRootMoves(Board& board);
    void sortRootMoves(int from);
    void swapRootMoves(int i, int j);
    void reportPv(int score);
    void printLine(int score, const char* text) const;
    void setStop() { stop_.store(true, std::memory_order_relaxed); }
    bool checkStop();

private:
    Search();
    void writePvToTt(int depth, int score);

    std::unique_ptr<SearchThread> worker_;
    SearchListener* listener_ = nullptr;
    RootMove rootMoves_[MAX_MOVES];
    int rootCount_ = 0;
    bool hasRoot_ = true;  // written before the worker is started
    std::atomic<int> sharedRootCount_{0};  // read by ponderhit on the main thread
    Move pv_[MAX_PLY + 1];
    std::atomic<bool> stop_{false};
    bool quiet_ = false;
    std::atomic<int> iterationDepth_{0};
    int threadCount_ = 0;
};

}  // namespace zelto
