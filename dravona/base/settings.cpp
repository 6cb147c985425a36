/*
 * Holds the storage of the shared settings and their starting values; each value stays in force
 * until a command handler, the ini file or a GUI option writes another.
 */
#include "base/settings.h"

namespace dravona {

std::atomic<int> GUI_mode{MODE_XBOARD};
std::atomic<int> Accepted_SAN{0};
std::atomic<int> Analysis_mode{0};
std::atomic<int> PAUSE{0};
std::atomic<int> Periodic_update{0};
std::atomic<int> Ponder{0};
// Log 0 and cpus 1: no Log option asked for, and one core until the command loop sets a count.
request_block Request{0, 1};

std::atomic<int> SMP_DEPTH_MIN{4};
std::atomic<int> SMP_WIDTH_MIN{1};
std::atomic<int> NULLMOVE_ON{1};
std::atomic<int> TR_use{1};
std::atomic<int> USE_LEARNED{0};
std::atomic<int> Learn{0};
char Learn_filename[FILENAME_SIZE] = "learn.epd";

// u64{8} << 20 is 8 × 1,048,576 = 8,388,608 bytes, 8 MiB; the shifts below give 1 MiB, 1 MiB, 512
// KiB and 1 MiB.
u64 Tr_table_mem = u64{8} << 20;
u64 Learn_table_mem = u64{1} << 20;
u64 Pawn_table_mem = u64{1} << 20;
u64 Material_table_mem = u64{512} << 10;
u64 Eval_table_mem = u64{1} << 20;
// Unlike the byte counts above, this one counts MiB.
std::atomic<int> Total_allocation_mem{16};

std::atomic<int> Mutelevel{1};
std::atomic<int> Quietlevel{1};
std::atomic<int> Rootupdates{0};
std::atomic<int> TRACE_ROOT{0};
std::atomic<int> KIBITZ_ON{0};

std::atomic<int> TB_pouncing_mode{0};
std::atomic<int> RESIGN_ON{0};
std::atomic<int> WAIT_MODE{0};
std::atomic<int> FORCED_SN{0};
std::atomic<int> CONSIDER_LAG{1};

// Value-initialized, so both move counts are zero and no root move is included or excluded.
inex_list INEX{};

std::atomic<int> testsuite_on{0};
// Null while no test position has a "bm" or "am" operand.
const char* TEST_correct_ones = nullptr;
const char* TEST_wrong_ones = nullptr;
std::atomic<int> TEST_bailout{2};

int PONDER_STYLE = 2;
int Hard_easy = 1;
int SAN_mode = 0;
int Allow_memory_override = 1;
std::atomic<int> TB_long_output{0};
std::atomic<int> ALERT_NPS{20000};
int BT_threshold = -100;
int BT_length = 6;
int Match_report_on = 0;
int TB_cache_size_MiB = 8;
int UCI_initialization_pending = 0;

char Input_filename[FILENAME_SIZE] = "";
char Param_filename[FILENAME_SIZE] = "";
char Book_file1[FILENAME_SIZE] = "";
char Book_file2[FILENAME_SIZE] = "";

}  // namespace dravona
