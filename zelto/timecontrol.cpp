/*
 * Keeps one shared budget for the running search. Limits for five phases are worked out ahead of
 * time in phaseTimes_ and phaseNodes_. switchTo copies the current phase's pair into allotted_ and
 * nodeLimit_, which timeUp and readers of nodeLimit use. allocate or allocateNodes fills the
 * tables from a clock or a node total, and panic, extend, setScore and checkScoreDrop move the
 * search between phases as it runs. Shared fields are relaxed atomics, so each value is read on
 * its own, with no ordering against the others.
 */
#include "timecontrol.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "log.h"

namespace zelto {

namespace {
constexpr std::memory_order relaxed = std::memory_order_relaxed;

u64 nowMicros() {
    return static_cast<u64>(
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}
}

TimeControl& TimeControl::instance() {
    static TimeControl tc;
    // The static initializer runs reset once, on the first call, under the language's thread-safe
    // static initialization.
    static const bool ready = (tc.reset(), true);
    (void)ready;
    return tc;
}

void TimeControl::switchTo(int p) {
    phase_.store(p, relaxed);
    // An infinite search gets allotted -1, which past treats as unreachable; the node limit is
    // then left as it was.
    if (infinite_.load(relaxed)) {
        allotted_.store(-1, relaxed);
    } else {
        allotted_.store(phaseTimes_[p].load(relaxed), relaxed);
        nodeLimit_.store(phaseNodes_[p].load(relaxed), relaxed);
    }
}

void TimeControl::reset() {
    allotted_.store(-1, relaxed);
    start_.store(0, relaxed);
    infinite_.store(false, relaxed);
    nodeLimit_.store(0, relaxed);
    maxDepth_.store(0, relaxed);
    phase_.store(2, relaxed);
    reserve_ = 0;
    outOfBook_ = 0;
    for (int i = 0; i < 5; ++i) {
        phaseTimes_[i].store(5000, relaxed);
        phaseNodes_[i].store(0, relaxed);
    }
    // infinite_ was cleared just above, so this always sets allotted_ to the default of 5000 ms.
    if (!infinite_.load(relaxed)) allotted_.store(5000, relaxed);
    nodeLimit_.store(phaseNodes_[2].load(relaxed), relaxed);
    // Both clocks restart: elapsed counts milliseconds from start_, past counts microseconds from
    // startMicros_.
    start_.store(currentMillis(), relaxed);
    startMicros_.store(nowMicros(), relaxed);
    iterationDepth_.store(0, relaxed);
    lastScore_.store(0, relaxed);
    previousScore_.store(0, relaxed);
}

// Keeps the phase tables and only returns to phase 2, restarts both clocks and forgets the
// previous iteration's depth and scores.
void TimeControl::restart() {
    switchTo(2);
    start_.store(currentMillis(), relaxed);
    startMicros_.store(nowMicros(), relaxed);
    iterationDepth_.store(0, relaxed);
    lastScore_.store(0, relaxed);
    previousScore_.store(0, relaxed);
}

void TimeControl::setNodes(i64 n) {
    nodeLimit_.store(n, relaxed);
    for (auto& p : phaseNodes_) p.store(n, relaxed);
}

void TimeControl::setMoveTime(i32 t) {
    for (auto& p : phaseTimes_) p.store(t, relaxed);
}

void TimeControl::allocate(i32 movesToGo, i32 timeLeft, i32 increment) {
    timeLeft_ = timeLeft;
    movesToGo_ = movesToGo;
    increment_ = increment;
    const float f[5] = {0.1f, 0.6f, 2.0f, 3.0f, 8.0f};
    for (int i = 0; i < 5; ++i) factors_[i] = f[i];
    // The reserve is at most 3/10 of the clock: below 10 s it shrinks with
    // the clock instead of eating all of it, so every move keeps a share of
    // what is left.
    const i64 clock = timeLeft > 0 ? timeLeft : 0;
    // Example: reserve_ 20000 and clock 60000 give a cap of 18000, so reserve is 18000 and avail
    // is 42000. With movesToGo 0 the divisor is 44, so base is 42000/44 = 954 plus the increment.
    const i64 reserve = reserve_ < clock * 3 / 10 ? reserve_ : clock * 3 / 10;
    const i64 avail = clock - reserve;
    const i64 divisor = movesToGo > 0 ? movesToGo + 4 : 44;
    i64 base = avail / divisor + increment;
    // The first search out of book (outOfBook_ 1) gets extra = base, doubling its budget.
    if (outOfBook_ == 1) {
        const i64 extra = base * (2 - outOfBook_);
        base += extra;
        logInfo("extra time for out of book: %5.3fxbase=%ums, total=%ums\n", static_cast<double>(2 - outOfBook_),
                static_cast<unsigned>(extra), static_cast<unsigned>(base));
    }
    // With pondering enabled every phase gets 30% more time.
    if (ponder_.load(relaxed)) base = static_cast<i64>(static_cast<float>(base) * 1.3f);
    // The increment is only spent when the clock holds it: no phase ever
    // asks for more than the share of the clock that is available.
    const i64 cap = avail;
    for (int i = 0; i < 5; ++i) {
        i64 t = static_cast<i64>(factors_[i] * static_cast<float>(base));
        // Example: base 1954 gives phase 2 a budget of 3908 ms, and phase 4 a budget of 15632 ms,
        // unless avail is smaller.
        if (t > cap) t = cap;
        phaseTimes_[i].store(static_cast<i32>(t), relaxed);
    }
}

void TimeControl::allocateNodes() {
    const float f[5] = {0.1f, 0.6f, 2.0f, 3.0f, 8.0f};
    for (int i = 0; i < 5; ++i) factors_[i] = f[i];
    i64 total = nodeLimit_.load(relaxed);
    // A negative total is treated as 100 nodes.
    if (total < 0) total = 100;
    // Example: total 100000 and movesToGo_ 36 give per = 2500, so phase 2 allows 5000 nodes.
    i64 per = total / (movesToGo_ + 4);
    if (outOfBook_ == 1) per += per * (2 - outOfBook_);
    if (per < 11 || per > 100000) std::printf("nodes=%i\n", static_cast<int>(per));
    if (ponder_.load(relaxed)) per = static_cast<i64>(static_cast<float>(per) * 1.3f);
    phase_.store(2, relaxed);
    for (int i = 0; i < 5; ++i) {
        i64 n = static_cast<i64>(factors_[i] * static_cast<float>(per));
        if (n > total) n = total;
        // Every phase is kept between 1 node and the whole total.
        if (n < 1) n = 1;
        phaseNodes_[i].store(n, relaxed);
    }
    if (infinite_.load(relaxed)) {
        allotted_.store(-1, relaxed);
    } else {
        // The time table is not rebuilt here, so allotted_ takes whatever phase 2 time is already
        // stored.
        allotted_.store(phaseTimes_[2].load(relaxed), relaxed);
        nodeLimit_.store(phaseNodes_[2].load(relaxed), relaxed);
    }
}

void TimeControl::panic() {
    // Works only after the first iteration and only from phases below 3, so a panic does not take
    // over a running extension.
    if (iterationDepth_.load(relaxed) != 0 && phase_.load(relaxed) < 3) switchTo(4);
}

void TimeControl::extend() {
    if (iterationDepth_.load(relaxed) != 0 && phase_.load(relaxed) < 3) switchTo(3);
}

void TimeControl::endExtend() {
    // Each end call returns to phase 2 only from its own phase.
    if (iterationDepth_.load(relaxed) != 0 && phase_.load(relaxed) == 3) switchTo(2);
}

void TimeControl::endPanic() {
    if (iterationDepth_.load(relaxed) != 0 && phase_.load(relaxed) == 4) switchTo(2);
}

void TimeControl::setScore(i32 score) {
    // A completed score returns the search to normal time before the score history shifts.
    if (phase_.load(relaxed) != 2) switchTo(2);
    previousScore_.store(lastScore_.load(relaxed), relaxed);
    lastScore_.store(score, relaxed);
}

// Example: last 30 and score -25 gives 25 < 30, so it counts as a drop of more than 50. Last 30
// and score 15 is a drop of 15, more than 10, and counts because a score lies within 99 of zero.
bool TimeControl::scoreDropped(i32 score) const {
    const i32 last = lastScore_.load(relaxed);
    if (score + 50 < last) return true;
    if (last <= score + 10) return false;
    return std::abs(last) <= 99 || std::abs(score) <= 99;
}

void TimeControl::checkScoreDrop(i32 score) {
    // Ignored while already panicking and during the first two iterations.
    if (phase_.load(relaxed) == 4 || iterationDepth_.load(relaxed) < 3) return;
    if (scoreDropped(score)) switchTo(4);
}

void TimeControl::ponderhit() {
    infinite_.store(false, relaxed);
    // Another thread may switch phase while this reads; the loop repeats until the phase is the
    // same before and after, so allotted_ matches the current phase. infinite_ is cleared first,
    // so a concurrent switchTo stores real times rather than -1.
    for (;;) {
        const int p = phase_.load(relaxed);
        allotted_.store(phaseTimes_[p].load(relaxed), relaxed);
        const int now = phase_.load(relaxed);
        if (now == p) break;
        logInfo("TimeControl: ponderhit detected phase change from %i to %i\n", p, now);
    }
    infinite_.store(false, relaxed);
}

u32 TimeControl::elapsed() const { return currentMillis() - start_.load(relaxed); }

bool TimeControl::past(i32 ms) const {
    // The cast turns -1 into 4294967295 ms, about 49 days, so that budget does not run out in
    // practice; the product is computed in 64 bits.
    return nowMicros() - startMicros_.load(relaxed) > static_cast<u64>(static_cast<u32>(ms)) * 1000;
}

// The first iteration is never cut off by time.
bool TimeControl::timeUp() const { return iterationDepth_.load(relaxed) > 1 && past(allotted_.load(relaxed)); }

}  // namespace zelto
