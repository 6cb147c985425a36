// The ring of the last 128 reported root lines, read by the EPD test tools,
// and the judgement of a move against the current test position.
// Only the engine thread writes the ring while a search runs.
#pragma once

#include "base/types.h"

namespace dravona {

struct position_record;

constexpr u32 TESTLOG_ENTRIES = 128;

struct testlog_entry {
    double seconds;
    u32 move;
    u32 completed;   // 1 when written at the end of an iteration
    u32 kind;        // 1 exact, 2 lower bound, 3 upper bound
};

struct testlog_ring {
    testlog_entry e[TESTLOG_ENTRIES];
    u32 used;
    u32 oldest;
    u32 next;
};

extern testlog_ring glob_testlog;

void testlog_clear(testlog_ring* log);
void testlog_add(testlog_ring* log, double seconds, u32 move, u32 completed, u32 kind);
// Takes the newest entry off the ring; false, with the entry zeroed, when the
// ring is empty.
bool testlog_pop(testlog_ring* log, testlog_entry* out);
// Entries written at the end of an iteration.
int testlog_iterations(const testlog_ring* log);
// How many of the newest exact iteration records, counted back without a
// gap, name a move that solves the current test.
int testlog_repeated_solutions(position_record* pos, const testlog_ring* log);

// Whether the move solves the current test: its SAN occurs in the "bm" text,
// or, without one, an "am" text exists and does not hold it.
bool epd_move_solves(position_record* pos, u32 move);

}  // namespace dravona
