// Console tools over files of EPD positions: the test suite that searches
// each position and judges the move against its "bm" or "am" operation, the
// static evaluation of each position, and the filter of middle-game
// positions. They run on the command loop's thread with the engine idle.
#pragma once

#include <cstddef>

#include "base/types.h"

namespace dravona {

struct position_record;
struct score_sheet;
struct search_param;
struct testlog_ring;

// Output files of the tools, in the current directory: the suite's report,
// its solved and unsolved lines, the evaluations, the unique quiet positions
// and the filtered positions.
extern const char* const EPDTEST_REPORT;
extern const char* const EPDTEST_RIGHT;
extern const char* const EPDTEST_WRONG;
extern const char* const EVALTEST_OUT;
extern const char* const EVALTEST_UNIQUE;
extern const char* const EPD_FILTER_OUT;

// Searches every position of the file with the limits and writes the
// report, the solved and the unsolved lines.
void epdtest(position_record* pos, score_sheet* sheet, const search_param* limits, const char* file);
// Evaluates every position of the file; also keeps one copy of each quiet
// position (no capture as best move).
void epdeval(position_record* pos, const char* file);
// Copies the positions of 9 or 10 men with at least 4 that are not pawns.
void epd_process(const char* input, const char* output);

// The seconds to solution of a solved test: the time of the oldest record
// of the newest unbroken run of solving iterations (upper bounds passed
// over); the search's own seconds when there is no such record. Empties the
// log as far as it reads it.
double testlog_solution_time(position_record* pos, testlog_ring* log, double search_seconds);

// The quoted part of an operation such as id "name", cut to size; an
// unclosed quote runs to the end, and no quote gives an empty text.
void getid(char* buf, std::size_t size, const char* operation);

}  // namespace dravona
