/*
 * Starts the engine and shuts it down, and holds the main position, the two pondering positions
 * and the game record. constant_tables_init fills position-independent tables once per process,
 * guarded by Tables_ready. dravona_initialization runs it and then, in order: sets up the
 * positions, reads the ini file and saved options, derives table sizes, opens the log, allocates
 * memory, builds bitbases, starts tablebases and book, and loads learning and parameters.
 * dravona_done releases these and clears DRAVONA_INITIALIZED, so initialization can run again
 * while the constant tables stay built. The warning helpers report by GUI mode.
 */
#include "interface/startup.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/geometry.h"
#include "base/sysport.h"
#include "board/zobrist.h"
#include "eval/derived_tables.h"
#include "eval/endgame.h"
#include "eval/material.h"
#include "eval/params.h"
#include "interface/book.h"
#include "base/gui_output.h"
#include "interface/ini_file.h"
#include "base/log.h"
#include "interface/options.h"
#include "board/position_text.h"
#include "base/program_info.h"
#include "base/settings.h"
#include "base/counters.h"
#include "search/history.h"
#include "search/iterate.h"
#include "search/parallel.h"
#include "search/score_sheet.h"
#include "search/table_memory.h"
#include "search/time_control.h"
#include "search/transposition.h"
#include "search/variation.h"
#include "tablebases/tb_glue.h"
#include "tablebases/tb_settings.h"

namespace dravona {

position_record main_pos;
position_record pondering_pos[2];
score_sheet scoresheet;
int DRAVONA_INITIALIZED = 0;

namespace {

int Tables_ready = 0;

void read_ini_file(ini_entry* table) {
    warning_inistart();
    // An ini file that cannot be opened is passed over without a warning.
    if (!inifile_init(INI_FILENAME)) return;
    ini_entry* own = table;
    ini_entry scratch[INI_KEYS + 1];
    if (!own) {
        // Without a caller's table, a copy of cmdlist is processed. This needs cmdlist to hold at
        // least INI_KEYS + 1 entries.
        std::memcpy(scratch, cmdlist, sizeof scratch);
        own = scratch;
    }
    if (!inifile_process(own)) warning_initialization();
    inifile_done();
}

// The saved options decide the "Log" setting; "cores" goes through the
// request block like the other requested settings.
void restore_saved_options() {
    // The request is preset to the current values, so a saved file without "Log" or "cores" leaves
    // them as they are. Only the log setting is copied back here.
    Request.log = LOG_ON;
    Request.cpus = CPU_USAGE.load();
    option_restorethem();
    LOG_ON = Request.log;
}

ram_sizes table_sizes() {
    const u64 group = 64;   // one group of four transposition or learning entries
    ram_sizes r;
    r.pawn = entries_2n(Pawn_table_mem / 64);
    r.learn = entries_2n(Learn_table_mem / group);
    // For example, 64 MB of transposition memory gives 2^26 / 64 = 1048576 groups passed to
    // entries_2n.
    r.tr = entries_2n(Tr_table_mem / group);
    r.material = entries_2n(Material_table_mem / 8);
    r.eval = entries_2n(Eval_table_mem / 8);
    return r;
}

void open_log() {
    if (!LOG_ON) return;
    if (!log_open(LOGPATH, Max_logs)) {
        // With logging off, dravona_done does not call log_done.
        LOG_ON = 0;
        std::fprintf(stderr, "Error trying to open log\n");
    }
}

void build_bitbase() {
    if (GUI_mode == MODE_CONSOLE) xbsnd_printf("\nInitialize Internal bitbases --> ");
    kpk_build_bbt();
    if (GUI_mode == MODE_CONSOLE) xbsnd_printf("done\n");
    // A decoding scheme outside 0..9 is reported only to xboard.
    if (GUI_mode == MODE_XBOARD && (TB_decoding_scheme < 0 || TB_decoding_scheme > 9))
        xbsnd_printf("tellusererror Wrong \"TB_decoding_scheme\", Failure from file %s\n", INI_FILENAME);
}

void load_learning() {
    if (!USE_LEARNED) return;
    if (learn_fromfile(Learn_filename)) {
        log_string("\nlearning succesfully loaded from: ");
        log_string(Learn_filename);
        log_string("\n");
    } else {
        xbsnd_printf("tellusererror Can't load learning file or not specified in %s\n", INI_FILENAME);
    }
}

void load_parameters() {
    // Without a parameter file, the defaults are used, as they are when loading fails.
    if (!Param_filename[0]) {
        evp_default();
        return;
    }
    if (loadevp_var(Param_filename)) {
        evp_var2vector();
        log_string("\nParameters succesfully loaded from: ");
        log_string(Param_filename);
        log_string("\n");
    } else {
        log_string("\nParameters could not be loaded from: ");
        log_string(Param_filename);
        log_string("\n");
        xbsnd_printf("tellusererror Cannot load parameters file specified in %s\n", INI_FILENAME);
        evp_default();
    }
}

}  // namespace

void constant_tables_init() {
    // A second call does nothing, also after dravona_done.
    if (Tables_ready) return;
    hash_rnd_init();
    sq_noblockers_init();
    evp_default();
    reach_init();
    sheet_system_init();
    rand_table_init();
    timer_param_init();
    attack_maps_init();
    material_values_init();
    post_loading_init();
    histheur_table_init();
    stepfromdiff_build();
    variation_manager_init();
    material_sig_init();
    parameters_default();
    redukt_init();
    center_tropic_init();
    h1a8_tropic_init();
    Tables_ready = 1;
}

void dravona_initialization(ini_entry* ini_table, const char* script) {
    // A second call does nothing until dravona_done clears the flag.
    if (DRAVONA_INITIALIZED) return;
    constant_tables_init();
    position_init(&main_pos, 0);
    position_init(&pondering_pos[0], 0);
    position_init(&pondering_pos[1], 1);
    read_ini_file(ini_table);
    restore_saved_options();
    // A ponder failure is reported, and start-up continues.
    if (!ponder_style(PONDER_STYLE))
        xbsnd_printf("tellusererror Initialization failure from file %s\nWrong ponder settings\n",
                    INI_FILENAME);
    // Sizes are taken after the ini file and saved options have been read.
    const ram_sizes sizes = table_sizes();
    // A longer script name is cut to the buffer.
    if (script) std::snprintf(Input_filename, sizeof Input_filename, "%s", script);
    open_log();
    NC_init();
    // RAM takes the sizes before the allocation reads them.
    RAM = sizes;
    RAM_alloc(&RAM_size, RAM);
    build_bitbase();
    dtb_begin(&RAM_allocated_tbc);
    // A missing book is reported only when the book is switched on.
    if (!booksystem_start() && BOOK_ON) warning_nobook();
    load_learning();
    load_parameters();
    // This runs again after parameters are loaded, since loading may replace the defaults.
    post_loading_init();
    RAM_report_total();
    global_counters_reset_all();
    // The flag is set last, so an early return above never marks the engine as ready.
    DRAVONA_INITIALIZED = 1;
}

void dravona_done() {
    if (!DRAVONA_INITIALIZED) return;
    log_string("\nDravona Engine Exits.\n");
    searchers_release();
    NC_tab_done();
    if (LOG_ON) log_done();
    RAM_free();
    booksystem_finish();
    position_done(&main_pos);
    position_done(&pondering_pos[0]);
    position_done(&pondering_pos[1]);
    histheur_table_done();
    dtb_end();
    variation_manager_done();
    sheet_system_done();
    // A later dravona_initialization runs in full again.
    DRAVONA_INITIALIZED = 0;
}

void load_position(position_record* pos, const char* fen) {
    int error = 0;
    if (!game_load_FEN(fen, pos, &error)) {
        std::fprintf(stderr, "Error loading FEN: %d\n%s\n", error, fen);
        // A FEN that cannot be loaded ends the process with status 1.
        std::exit(1);
    }
    if (GUI_mode == MODE_CONSOLE) {
        xbsnd_printf("\n# mode = screen\n# Position initialized, %s's ready.\n"
                     "# Type 'help' for a list of useful commands\n\n", proginfo_name());
    }
}

void warning_inistart() {
    if (GUI_mode == MODE_CONSOLE) xbsnd_printf("INITIALIZATION from %s...\n", INI_FILENAME);
}

void warning_initialization() {
    if (GUI_mode == MODE_CONSOLE)
        std::fprintf(stderr, "%s had an initialization failure from file %s\n", proginfo_name(),
                     INI_FILENAME);
    else if (GUI_mode == MODE_XBOARD)
        xbsnd_printf("tellusererror %s had an initialization failure from file %s\n", proginfo_name(),
                    INI_FILENAME);
}

void warning_nobook() {
    if (GUI_mode == MODE_CONSOLE)
        std::fprintf(stderr, "WARNING: No book\n");
    else if (GUI_mode == MODE_XBOARD)
        xbsnd_printf("tellusererror %s book set to \"on\" but file was not found: check %s\n",
                    proginfo_name(), INI_FILENAME);
}

}  // namespace dravona
