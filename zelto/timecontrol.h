// The time and node budget of a search. Limits are worked out in advance for
// five phases; the search runs in phase 2 (normal), moves to 3 while a new
// best root move is verified and to 4 after its score drops. Phase 1 holds the
// soft limits that iterative deepening checks between iterations.
#pragma once

#include <atomic>

#include "bitboard.h"

namespace zelto {

class TimeControl {
public:
    static TimeControl& instance();

    void reset();
    void restart();
    void setNodes(i64 n);
    void setMoveTime(i32 t);
    void setDepth(i32 d) { iterationDepth_.store(d, std::memory_order_relaxed); }
    void allocate(i32 movesToGo, i32 timeLeft, i32 increment);
    void allocateNodes();
    void recompute() { allocate(movesToGo_, timeLeft_, increment_); }
    void panic();
    void extend();
    void endExtend();
    void endPanic();
    void setScore(i32 score);
    void checkScoreDrop(i32 score);
    bool scoreDropped(i32 score) const;
    void setPhase(int p) { switchTo(p); }
    void ponderhit();

    // Milliseconds since the start and the test against the allotted time
    // (-1 never expires). The tests count microseconds, so that a budget of a
    // few milliseconds is kept to the fraction; the first iteration is always
    // finished, so that every answer is a searched move.
    u32 elapsed() const;
    bool timeUp() const;
    // More than `ms` milliseconds since the start (-1: never).
    bool past(i32 ms) const;

    i32 allotted() const { return allotted_.load(std::memory_order_relaxed); }
    u32 start() const { return start_.load(std::memory_order_relaxed); }
    i64 nodeLimit() const { return nodeLimit_.load(std::memory_order_relaxed); }
    int phase() const { return phase_.load(std::memory_order_relaxed); }
    i32 phaseTime(int p) const { return phaseTimes_[p].load(std::memory_order_relaxed); }
    i64 phaseNodes(int p) const { return phaseNodes_[p].load(std::memory_order_relaxed); }
    bool infinite() const { return infinite_.load(std::memory_order_relaxed); }
    void setInfinite(bool on) { infinite_.store(on, std::memory_order_relaxed); }
    bool ponder() const { return ponder_.load(std::memory_order_relaxed); }
    void setPonder(bool on) { ponder_.store(on, std::memory_order_relaxed); }
    i32 maxDepth() const { return maxDepth_.load(std::memory_order_relaxed); }
    void setMaxDepth(i32 d) { maxDepth_.store(d, std::memory_order_relaxed); }
    void setReserve(i32 r) { reserve_ = r; }
    i32 movesToGo() const { return movesToGo_; }
    void setMovesToGo(i32 m) { movesToGo_ = m; }
    void setOutOfBook(i32 n) { outOfBook_ = n; }
    i32 iterationDepth() const { return iterationDepth_.load(std::memory_order_relaxed); }

private:
    void switchTo(int p);

    std::atomic<i32> allotted_{-1};
    std::atomic<u32> start_{0};
    std::atomic<u64> startMicros_{0};
    i32 increment_ = 0;
    i32 timeLeft_ = 0;
    i32 reserve_ = 0;
    i32 movesToGo_ = 0;
    i32 outOfBook_ = 0;
    float factors_[5] = {0.1f, 0.6f, 2.0f, 3.0f, 8.0f};
    std::atomic<i32> phaseTimes_[5];
    std::atomic<i64> phaseNodes_[5];
    std::atomic<int> phase_{2};
    std::atomic<bool> infinite_{false};
    std::atomic<bool> ponder_{false};
    std::atomic<i32> maxDepth_{0};
    std::atomic<i64> nodeLimit_{0};
    std::atomic<i32> lastScore_{0}, previousScore_{0};
    std::atomic<i32> iterationDepth_{0};
};

}  // namespace zelto
