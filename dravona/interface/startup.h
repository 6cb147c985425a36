// Start-up and shut-down of the program.
#pragma once

#include "board/position.h"
#include "search/score_sheet.h"

namespace dravona {

struct ini_entry;

extern position_record main_pos;          // the game (thread 0)
extern position_record pondering_pos[2];  // threads 0 and 1
extern score_sheet scoresheet;            // the game record
extern int DRAVONA_INITIALIZED;

constexpr const char* START_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// The constant tables of the board, search and evaluation in their fixed order.
void constant_tables_init();
// One-time initialisation: the tables, the ini file, the saved options, the
// log, the memory, the bitbase, the tablebases, the books, the learning and
// parameter files. A second call does nothing.
void dravona_initialization(ini_entry* ini_table = nullptr, const char* script = nullptr);
void dravona_done();

// Loads the FEN into the position; a FEN that does not load ends the program.
void load_position(position_record* pos, const char* fen);

void warning_inistart();
void warning_initialization();
void warning_nobook();

}  // namespace dravona
