/*
 * Keeps a ring of the latest 128 root reports and judges moves against the current EPD test. The
 * ring always satisfies next == (oldest + used) mod 128. Adding to a full ring drops the oldest
 * entry, while popping takes the newest and leaves oldest unchanged.
 */
#include "search/testlog.h"

#include <cstring>

#include "board/move_text.h"
#include "base/settings.h"

namespace dravona {

testlog_ring glob_testlog{};

void testlog_clear(testlog_ring* log) { *log = testlog_ring{}; }

void testlog_add(testlog_ring* log, double seconds, u32 move, u32 completed, u32 kind) {
    log->e[log->next] = testlog_entry{seconds, move, completed, kind};
    log->next = (log->next + 1) % TESTLOG_ENTRIES;
    if (log->used == TESTLOG_ENTRIES) log->oldest = (log->oldest + 1) % TESTLOG_ENTRIES;
    else ++log->used;
}

bool testlog_pop(testlog_ring* log, testlog_entry* out) {
    if (log->used == 0) {
        *out = testlog_entry{};
        return false;
    }
    log->next = (log->next + TESTLOG_ENTRIES - 1) % TESTLOG_ENTRIES;
    --log->used;
    *out = log->e[log->next];
    return true;
}

// Walks from oldest to newest, counting only end-of-iteration entries.
int testlog_iterations(const testlog_ring* log) {
    int n = 0;
    for (u32 i = 0; i < log->used; ++i)
        if (log->e[(log->oldest + i) % TESTLOG_ENTRIES].completed == 1) ++n;
    return n;
}

// Walks back from the newest entry. Non-iteration and bound entries are skipped, and the count
// stops at the first exact one whose move does not solve.
int testlog_repeated_solutions(position_record* pos, const testlog_ring* log) {
    int n = 0;
    for (u32 i = 1; i <= log->used; ++i) {
        const testlog_entry& r = log->e[(log->next + TESTLOG_ENTRIES - i) % TESTLOG_ENTRIES];
        if (r.completed != 1 || r.kind != 1) continue;
        if (!epd_move_solves(pos, r.move)) break;
        ++n;
    }
    return n;
}

bool epd_move_solves(position_record* pos, u32 move) {
    const char* best = TEST_correct_ones;
    const char* avoid = TEST_wrong_ones;
    // Without either text nothing solves. Both checks are plain substring searches on the move's
    // SAN.
    if (!best && !avoid) return false;
    if (!is_regular_move(move)) return false;
    char san[MOVE_TEXT_SIZE];
    move2SAN(pos, san, move);
    if (best) return std::strstr(best, san) != nullptr;
    return std::strstr(avoid, san) == nullptr;
}

}  // namespace dravona
