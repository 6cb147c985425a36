// The tablebase view of a position for the user, and the self test of the
// installed tables against the longest mates of each endgame.
#pragma once

#include <cstdio>
#include <string>

#include "board/position.h"
#include "tablebases/tb_types.h"

namespace dravona {

// Whether result a is better than result b for the side to move (0 White).
bool dtb_first_isbetter(u32 side, u32 code_a, u32 plies_a, u32 code_b, u32 plies_b);
// Prints the position's result and every legal move's; true when the position
// and every successor probed were found.
bool dtb_info(position_record* pos, std::FILE* out);

// The report as the commands send it: the whole text when the position and
// every successor were found, else false and nothing.
bool dtb_info_text(position_record* pos, std::string* text);

struct longest_mate_row {
    const char* name;   // upper case, White's pieces first; null ends the table
    i64 moves;
    const char* fen;    // empty while no position is known
};
extern const longest_mate_row longest_mate_tests[];

bool tb_test_longest(int max_men, bool verbose, int* right, int* wrong);
bool tb_testselect(int max_men);

// The principal variation from the tables: at most TBPV_MOVES moves written,
// then a 0 (the array holds TBPV_MOVES + 1).
constexpr int TBPV_MOVES = 1024;
int collect_tbpv(position_record* pos, u32* moves);

}  // namespace dravona
