// Settings that the command handlers and the ini file set and that the board,
// search and evaluation read. They sit at the bottom layer: this header
// includes nothing of the engine but its basic types.
//
// Flags that the main thread may change while a search runs are atomics; the
// rest change only while the engine is idle.
#pragma once

#include <atomic>
#include <cstddef>

#include "base/types.h"

namespace dravona {

// 0 console, 1 xboard, 2 adapter, 3 UCI.
enum : int { MODE_CONSOLE = 0, MODE_XBOARD = 1, MODE_ADAPTER = 2, MODE_UCI = 3 };
extern std::atomic<int> GUI_mode;

extern std::atomic<int> Accepted_SAN;     // the GUI takes SAN moves
extern std::atomic<int> Analysis_mode;    // xboard analysis loop running
extern std::atomic<int> PAUSE;            // "pause" holds the search
extern std::atomic<int> Periodic_update;  // an analysis status line is asked for
extern std::atomic<int> Ponder;           // pondering setting

// Asked for by options and applied later: the "Log" option and the cores.
struct request_block {
    int log;
    std::atomic<int> cpus;  // set by the command loop, read as a search starts
};
extern request_block Request;

extern std::atomic<int> SMP_DEPTH_MIN;    // default 4
extern std::atomic<int> SMP_WIDTH_MIN;    // default 1
extern std::atomic<int> NULLMOVE_ON;      // default 1
extern std::atomic<int> TR_use;           // default 1
extern std::atomic<int> USE_LEARNED;      // ini "use_learned"
extern std::atomic<int> Learn;            // ini "learn"

constexpr std::size_t FILENAME_SIZE = 256;   // 255 characters and the terminator
extern char Learn_filename[FILENAME_SIZE];   // ini "learn_file", "learn.epd"

// Table sizes in bytes (ini keys in quotes), turned into entry exponents
// when the tables are allocated.
extern u64 Tr_table_mem;         // "hashmem"
extern u64 Learn_table_mem;      // "learn_table"
extern u64 Pawn_table_mem;       // "pawn_table"
extern u64 Material_table_mem;   // "material_table"
extern u64 Eval_table_mem;       // "eval_table"
extern std::atomic<int> Total_allocation_mem;   // UCI "Hash" in MiB, 16

// Output levels of the thinking lines.
extern std::atomic<int> Mutelevel;     // ini "mute_plies"
extern std::atomic<int> Quietlevel;    // ini "terse_plies"
extern std::atomic<int> Rootupdates;   // ini "root_updates"
extern std::atomic<int> TRACE_ROOT;
extern std::atomic<int> KIBITZ_ON;     // ini "kibitz"

extern std::atomic<int> TB_pouncing_mode;   // ini "tb_pouncing_mode"
extern std::atomic<int> RESIGN_ON;          // ini "resign_mode"
extern std::atomic<int> WAIT_MODE;          // console "wait"/"nowait"
extern std::atomic<int> FORCED_SN;          // ini "forced_sn", 0
extern std::atomic<int> CONSIDER_LAG;       // ini "consider_lag", 1

// Root-move restriction of the console commands "include" and "exclude":
// the root key they belong to and the moves listed.
constexpr u32 INEX_MOVES = 256;
struct inex_list {
    u64 key;
    u32 n_include;
    u32 n_exclude;
    u32 include[INEX_MOVES];
    u32 exclude[INEX_MOVES];
};
extern inex_list INEX;

// While an EPD suite runs: the "bm" and "am" operands of the current test
// position (null when absent) and how many repeated solutions end a search.
extern std::atomic<int> testsuite_on;
extern const char* TEST_correct_ones;
extern const char* TEST_wrong_ones;
extern std::atomic<int> TEST_bailout;   // 2

// Further settings of the ini file and the GUI options.
extern int PONDER_STYLE;            // ini "ponder": 0 never, 1 always, 2 as the GUI says
extern int Hard_easy;               // pondering is left to the GUI ("hard"/"easy")
extern int SAN_mode;                // ini "SAN": "feature san=1"
extern int Allow_memory_override;   // ini "allow_memory_override_by_gui"
extern std::atomic<int> TB_long_output;   // ini "tb_long_output"
extern std::atomic<int> ALERT_NPS;        // ini "alert_nps", 20000
extern int BT_threshold;            // ini "bt_threshold", centipawns, -100
extern int BT_length;               // ini "bt_length", 6
extern int Match_report_on;         // ini "Match_report"
extern int TB_cache_size_MiB;       // UCI "DravonaTbCache", 8
extern int UCI_initialization_pending;   // memory to be sized at the next "isready"

extern char Input_filename[FILENAME_SIZE];   // command script ("script_file", "-i")
extern char Param_filename[FILENAME_SIZE];   // evaluation parameters ("param_file")
extern char Book_file1[FILENAME_SIZE];       // "book_file"
extern char Book_file2[FILENAME_SIZE];       // "book_file2", the learning book

}  // namespace dravona
