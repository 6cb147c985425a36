/*
 * Keeps a fixed ring of timed test entries: adding writes at next and, once full, drops the
 * oldest; counting walks the used entries from oldest.
 */
#include "interface/testlog.h"

namespace dravona {

testlog_ring glob_testlog{};

void testlog_clear(testlog_ring* log) { *log = testlog_ring{}; }

void testlog_add(testlog_ring* log, double seconds, u32 move, u32 completed, u32 kind) {
    log->e[log->next] = testlog_entry{seconds, move, completed, kind};
    log->next = (log->next + 1) % TESTLOG_ENTRIES;
    // When full, next equals oldest, so the write replaced the oldest entry and oldest moves on
    // with next.
    if (log->used == TESTLOG_ENTRIES) log->oldest = (log->oldest + 1) % TESTLOG_ENTRIES;
    else ++log->used;
}

int testlog_iterations(const testlog_ring* log) {
    int n = 0;
    for (u32 i = 0; i < log->used; ++i)
        if (log->e[(log->oldest + i) % TESTLOG_ENTRIES].completed == 1) ++n;
    return n;
}

int testlog_repeated_solutions(position_record*, const testlog_ring*) { return 0; }

}  // namespace dravona
