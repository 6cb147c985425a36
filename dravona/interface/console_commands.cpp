/*
 * Handlers for the console command table: each reads the words after the command from a.rest and
 * returns 0, so none of them ends the loop. Small helpers turn "on"/"off" and bounded integers
 * into settings, and each handler checks the engine's state (idle, thinking, or engine_is_off)
 * before it touches shared tables. Several handlers share one worker that differs only in its
 * arguments: the hash resizers pick a field of ram_sizes through a member pointer, and the
 * tablebase tools pass the subsystem function to run. perft and perftdiv count leaf nodes by
 * walking the move tree. console_rows binds each word to its handler, error text, help and
 * command_class, and it ends with the null-word row that the dispatcher treats as the default.
 */
#include "interface/console_commands.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "board/attacks.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/see.h"
#include "eval/derived_tables.h"
#include "eval/evaluation.h"
#include "eval/params.h"
#include "interface/book.h"
#include "interface/book_build.h"
#include "interface/book_commands.h"
#include "interface/console_tools.h"
#include "base/gui_output.h"
#include "base/log.h"
#include "board/move_text.h"
#include "board/notation.h"
#include "board/position_text.h"
#include "interface/protocols.h"
#include "base/settings.h"
#include "base/text_util.h"
#include "search/thinking.h"
#include "base/counters.h"
#include "interface/engine.h"
#include "search/parallel.h"
#include "search/iterate.h"
#include "search/table_memory.h"
#include "search/time_control.h"
#include "search/transposition.h"
#include "tablebases/tb_glue.h"
#include "tablebases/tb_info.h"
#include "tablebases/tb_validate.h"
#include "tablebases/tb_settings.h"

namespace dravona {

// True only in the idle state; the tools that need the whole engine stopped test this and either
// stay silent or report when it fails.
bool idle() { return ENGINE_STATE == ENGINE_IDLE; }

// Sends one line to the GUI output, appending the newline that the callers leave out.
void say(const char* text) { xbsnd_printf("%s\n", text); }

// Shared by the "display" and "d" rows, so both words show the same help.
const char* const DISPLAY_HELP = "d\ndisplay\nShows the current chessboard on the screen";

// A game command: the dispatcher holds the game lock, as the engine thread
// may be playing its move on the game right now.
int cmd_display(command_args a) {
    position_display(a.pos);
    return 0;
}

namespace {

// True only while the engine thinks on its own move; "learnf" and "set" return silently in that
// state, but they end a ponder search themselves.
bool thinking() { return ENGINE_STATE == ENGINE_THINKING; }

// "on"/"off" against the whole rest of the line; -1 for anything else.
int on_off(const char* rest) {
    // An exact comparison against the whole rest of the line, so "ON" or "on now" give -1 and the
    // caller reports the row's error.
    if (std::strcmp(rest, "on") == 0) return 1;
    if (std::strcmp(rest, "off") == 0) return 0;
    return -1;
}

// A leading integer in lo..hi.
bool read_range(const char* rest, long lo, long hi, long* out) {
    long v;
    // sscanf reads only the leading number and ignores what follows, so "4x" reads as 4; on
    // failure or out of range, *out is left unchanged. Example: with lo 3 and hi 5, "6" gives
    // false.
    if (std::sscanf(rest, "%ld", &v) != 1 || v < lo || v > hi) return false;
    *out = v;
    return true;
}

int cmd_reset(command_args a) {
    // Acts only in adapter mode and does nothing while the engine thinks on its own move; a ponder
    // search is stopped before the new game replaces the position.
    if (GUI_mode != MODE_ADAPTER || thinking()) return 0;
    stop_pondering();
    log_string("\n\nNEW_GAME\n\n");
    // After the new game, White is to move (1) and the engine is given Black (2), in the encoding
    // of command_args.
    xb_new(a.pos, a.sheet);
    *a.side_to_move = 1;
    *a.engine_side = 2;
    return 0;
}

int cmd_adjudicate(command_args a) {
    char word[TOKEN_SIZE];
    parsetoken(a.rest, word);
    // Echoes only the first word with the user tag, so "adjudicate 1-0 now" sends "1-0
    // {adjudication by user}"; the result is not checked.
    xbsnd_printf("%s {adjudication by user}\n", word);
    return 0;
}

int cmd_learnf(command_args a) {
    if (thinking()) return 0;
    if (is_pondering()) stop_pondering();   // the ponder search reads the learning table
    char name[TOKEN_SIZE];
    parsetoken(a.rest, name);
    // An empty name counts as failure without calling learn_fromfile, because && stops at the
    // empty first character.
    const int ok = name[0] && learn_fromfile(name);
    // Only the console gets a report; in other GUI modes the result is silent.
    if (GUI_mode == MODE_CONSOLE) say(ok ? "success in learning" : "error in learning");
    return 0;
}

int cmd_perft(command_args a) {
    int depth;
    // Without an idle engine or a leading depth the command is ignored with no message; the same
    // holds for perftdiv.
    if (!idle() || std::sscanf(a.rest, "%d", &depth) != 1) return 0;
    perft(a.pos, depth);
    return 0;
}

int cmd_perftdiv(command_args a) {
    int depth;
    if (!idle() || std::sscanf(a.rest, "%d", &depth) != 1) return 0;
    perftdiv(a.pos, depth);
    return 0;
}

int cmd_book(command_args a) {
    const int v = on_off(a.rest);
    // On a bad word BOOK_ON keeps its value and the row's "Wrong parameters" text is shown.
    if (v < 0) command_error(a.error_text);
    else BOOK_ON = v;
    return 0;
}

// What a command that needs an idle engine answers when it is not.
void say_not_idle() { say("Cannot execute command when engine is not idle"); }

int cmd_log(command_args a) {
    // The engine thread writes the log while it works: it may not be
    // closed, nor opened, under it.
    if (!engine_is_off()) {
        say_not_idle();
        return 0;
    }
    const int v = on_off(a.rest);
    if (v < 0) {
        command_error(a.error_text);
    } else if (v == 1 && !log_initialized) {
        if (log_open(LOGPATH, Max_logs)) LOG_ON = 1;
        else warn_user("", "Error trying to open log\n");
    } else if (v == 0 && log_initialized) {
        log_done();
    }
    return 0;
}

int cmd_wait(command_args) {
    // Sets the flag that the "wait" help describes: later commands wait for the previous one to
    // finish, which a script needs.
    WAIT_MODE = 1;
    return 0;
}

int cmd_nowait(command_args) {
    WAIT_MODE = 0;
    return 0;
}

int cmd_sn(command_args a) {
    unsigned long nodes;
    // A value that is not numeric reports the error and leaves the node limit unchanged.
    if (std::sscanf(a.rest, "%lu", &nodes) != 1) {
        command_error(a.error_text);
        return 0;
    }
    setparam_sn(a.limits, static_cast<i64>(nodes));
    // Every log write in this file checks both LOG_ON and log_initialized, so a switched-on flag
    // without an open stream never writes to stdlog.
    if (LOG_ON && log_initialized) {
        std::fprintf(stdlog, "sn --> max. nodes: %lu\n", nodes);
        std::fflush(stdlog);
    }
    return 0;
}

int cmd_script(command_args a) {
    // Refused silently unless idle; if the script file cannot be started, the row's error text is
    // printed.
    if (!idle()) return 0;
    char name[TOKEN_SIZE];
    parsetoken(a.rest, name);
    if (!extinput_init(name)) say(a.error_text);
    return 0;
}

int cmd_clearbrain(command_args a) {
    // When not idle, the row's "Can't be executed" text is the answer; clearlearn below follows
    // the same rule.
    if (!idle()) say(a.error_text);
    else clearbrain();
    return 0;
}

int cmd_clearlearn(command_args a) {
    if (!idle()) say(a.error_text);
    else clearlearn();
    return 0;
}

int cmd_score(command_args a) {
    if (!idle()) return 0;
    const ev_score s = evaluation(a.pos, -32161, 32161);
    // Printed twice: in pawns through pawnsv and as the raw integer score.
    xbsnd_printf("===> %.2f (%d)\n", pawnsv(s), static_cast<int>(s));
    return 0;
}

int cmd_hinfo(command_args a) {
    if (!idle()) return 0;
    char buf[512];
    // tra_show fills the 512-byte buffer, and its returned text is what gets printed.
    say(tra_show(buf, sizeof buf, a.pos));
    return 0;
}

int cmd_fen(command_args a) {
    if (!idle()) {
        say_not_idle();
        return 0;
    }
    char fen[FEN_TEXT_SIZE];
    say(position_export_FEN(a.pos, fen));
    return 0;
}

// Scales so that a knight is worth three pawns: a balance of KNIGHT_VALUE prints 3.00, and half of
// it prints 1.50. A zero KNIGHT_VALUE divides by 1 instead.
double in_pawns(i32 balance) { return static_cast<double>(balance) * 3 / (KNIGHT_VALUE ? KNIGHT_VALUE : 1); }

int cmd_see(command_args a) {
    char word[TOKEN_SIZE];
    parsetoken(a.rest, word);
    // Each report is one block: a thinking line may not come between its lines.
    if (const u32 m = SAN2move(a.pos, word)) {
        xbsnd_printf("%s interpreted as a legal move.\nbalance: %.2f pawns\n", word, in_pawns(see_forced(a.pos, m)));
    } else if (u32 sq; st2sq(word, &sq)) {
        // side_to_move gives 0 for White; the low three bits of the square's board entry go to
        // see_value along with the side.
        const u32 side = side_to_move(*a.pos);
        xbsnd_printf("%s interpreted as a square.\nturn: %s\nbalance: %.2f pawns\n", word,
                     side == 0 ? "White" : "Black", in_pawns(see_value(a.pos, sq, a.pos->board[sq] & 7, side)));
    } else {
        command_error(a.error_text);
    }
    return 0;
}

int cmd_cores(command_args a) {
    const bool console = GUI_mode == MODE_CONSOLE;
    // With no argument, console mode shows the current and the requested core counts; nothing
    // changes.
    if (isemptystring(a.rest)) {
        if (console) xbsnd_printf("Current cpu usage: %d\n        requested: %d\n", CPU_USAGE.load(), Request.cpus.load());
        return 0;
    }
    long n;
    if (std::sscanf(a.rest, "%ld", &n) != 1) {
        command_error(a.error_text);
        return 0;
    }
    // Values below 1 are ignored, and values above 16 are cut to 16: "cores 20" requests 16.
    if (n < 1) {
        if (console) xbsnd_printf("Valid range is from 1 to %d, command ignored\n", 16);
        return 0;
    }
    if (n > 16) {
        if (console) xbsnd_printf("Valid range is from 1 to %d, the maximum will be implemented\n", 16);
        n = 16;
    }
    Request.cpus = static_cast<int>(n);
    // The request is always stored, but CPU_USAGE changes at once only when idle; while a search
    // runs, only the request changes.
    if (idle()) CPU_USAGE = static_cast<i32>(n);
    return 0;
}

// "kibitz", "transp", "traceroot": off on any word but "on", an error unless "off".
int switch_setting(command_args a, std::atomic<int>* setting) {
    const int v = on_off(a.rest);
    *setting = v == 1 ? 1 : 0;
    if (v < 0) command_error(a.error_text);
    return 0;
}

int cmd_kibitz(command_args a) { return switch_setting(a, &KIBITZ_ON); }
int cmd_transp(command_args a) { return switch_setting(a, &TR_use); }
int cmd_traceroot(command_args a) { return switch_setting(a, &TRACE_ROOT); }

int cmd_testbail(command_args a) {
    long n;
    // Any count from 1 to 2147483647 is accepted; anything else shows the error followed by the
    // range text.
    if (!read_range(a.rest, 1, 2147483647L, &n)) {
        command_error(a.error_text);
        say("Valid range is 1 or bigger");
        return 0;
    }
    TEST_bailout = static_cast<int>(n);
    return 0;
}

// Fills one root-move list from coordinate moves; false at the first word
// that is no legal move.
bool fill_inex(position_record* pos, const char* rest, u32* list, u32* count) {
    char word[TOKEN_SIZE];
    const char* s = rest;
    while (*(s = skipblanks(s))) {
        s = parsetoken(s, word);
        // Coordinate text such as "e2e4" or "c7c8q" is matched against the legal moves of the
        // current position; the first failure rejects the whole line.
        const u32 m = findmove_fromstr(pos, word);
        if (!m) return false;
        if (*count < INEX_MOVES - 1) {
            list[(*count)++] = m;
            list[*count] = 0;
        }
    }
    return true;
}

int inex_command(command_args a, bool include) {
    // The search reads the lists as it starts: a refused command leaves
    // them as they are.
    if (!engine_is_off()) {
        command_error(a.error_text);
        return 0;
    }
    // Both lists are emptied first, so each include or exclude replaces everything set before, and
    // a refused command (engine not off) leaves the old lists in place.
    INEX = inex_list{};
    char word[TOKEN_SIZE];
    parsetoken(a.rest, word);
    // "include all" and "exclude none" stop here with both lists empty, which restricts nothing.
    if (std::strcmp(word, include ? "all" : "none") == 0) return 0;
    bool ok = include ? fill_inex(a.pos, a.rest, INEX.include, &INEX.n_include)
                      : fill_inex(a.pos, a.rest, INEX.exclude, &INEX.n_exclude);
    if (!ok) {
        // A bad move empties the lists again, so a partly filled list never stays behind.
        INEX = inex_list{};
        command_error(a.error_text);
        return 0;
    }
    // Records the position the lists were built for.
    INEX.key = a.pos->key;
    if (include) INEX.n_exclude = 0;
    return 0;
}

int cmd_exclude(command_args a) { return inex_command(a, false); }
int cmd_include(command_args a) { return inex_command(a, true); }

// A number in range into a setting, else the error and the range text.
template <class T>
int ranged(command_args a, long lo, long hi, T* setting, const char* range_text) {
    long n;
    if (!read_range(a.rest, lo, hi, &n)) {
        command_error(a.error_text);
        say(range_text);
        return 0;
    }
    *setting = static_cast<int>(n);
    return 0;
}

int cmd_screenwidth(command_args a) {
    // The width has a lower bound of 75 and no practical upper one.
    return ranged(a, 75, 2147483647L, &Screen_width, "Valid range is 75 or higher");
}
int cmd_smpwidth(command_args a) { return ranged(a, 0, 64, &SMP_WIDTH_MIN, "Valid range is 0 to 64"); }
int cmd_smpdepth(command_args a) { return ranged(a, 0, 64, &SMP_DEPTH_MIN, "Valid range is 0 to 64"); }
int cmd_bookpopmin(command_args a) {
    return ranged(a, 1, 30000, &BOOKPOPMIN, "Valid range is 1 or bigger up to 30000");
}

int cmd_stats(command_args) {
    // Every report goes to one stream inside a single block, so no thinking line can appear among
    // them; the thread counters are summed into all first.
    xbsnd_block([](std::FILE* f) {
        global_counters all{};
        counters_total(&all);
        foutput_node_stats(f, &all);
        print_counters_info(f);
        dtbcache_printstats(f);
        profile_output_SMP(f);
        tra_statreport(f);
        std::fprintf(f, "\nSMP PARAMETERS\n");
        std::fprintf(f, "  smp depth = %d\n", SMP_DEPTH_MIN.load());
        std::fprintf(f, "  smp width = %d\n", SMP_WIDTH_MIN.load());
    });
    return 0;
}

int cmd_set(command_args a) {
    // Same gate as "learnf": refused while thinking, and a ponder search is stopped because it
    // reads the parameters.
    if (thinking()) return 0;
    if (is_pondering()) stop_pondering();   // the ponder search reads the parameters
    char name[TOKEN_SIZE], value[TOKEN_SIZE];
    const char* s = parsetoken(a.rest, name);
    parsetoken(s, value);
    // Success needs both tokens and an accepted value. The derived tables are then rebuilt and the
    // evaluation table cleared, so no score cached under the old value is reused.
    if (name[0] && value[0] && set_parameter_value(name, value)) {
        post_loading_init();
        eval_tab_clear();
        if (LOG_ON && log_initialized) {
            std::fprintf(stdlog, "SET parameter, success: %s --> %s\n", name, value);
            std::fflush(stdlog);
        }
    } else {
        say(a.error_text);
        if (LOG_ON && log_initialized) {
            std::fprintf(stdlog, "SET parameter, FAILURE: %s --> %s\n", name, value);
            std::fflush(stdlog);
        }
    }
    return 0;
}

// "hashp", "hasha", "hashl": one table resized to 2^bits entries, the
// others kept. Bits beyond what a 64-bit size can hold are refused.
int resize_table(command_args a, u32 ram_sizes::*field, const char* log_format) {
    if (!idle()) {
        say_not_idle();
        return 0;
    }
    long bits;
    if (!read_range(a.rest, 0, 40, &bits)) {
        command_error(a.error_text);
        return 0;
    }
    ram_sizes wanted = RAM;
    wanted.*field = static_cast<u32>(bits);
    // If reallocation fails, only the message is shown; the log line below is still written with
    // the requested bits.
    if (!RAM_realloc(&RAM, &RAM_size, wanted)) {
        say("Cannot reallocate memory.");
    }
    if (LOG_ON && log_initialized) {
        std::fprintf(stdlog, log_format, static_cast<int>(bits));
        std::fflush(stdlog);
    }
    return 0;
}

int cmd_hashp(command_args a) { return resize_table(a, &ram_sizes::pawn, "hash pawn --> %d\n"); }
int cmd_hasha(command_args a) { return resize_table(a, &ram_sizes::tr, "hash main A --> %d\n"); }
int cmd_hashl(command_args a) { return resize_table(a, &ram_sizes::learn, "hash learning --> %d\n"); }

// The tablebase tools check their arguments and the engine's state; the
// work itself belongs to the tablebase subsystem.
int tb_men_command(command_args a, const char* busy, bool (*run)(int)) {
    if (!idle()) {
        say(busy);
        return 0;
    }
    long men;
    if (!read_range(a.rest, 3, 5, &men)) {
        command_error(a.error_text);
        say("Valid range is from 3 to 5");
        return 0;
    }
    run(static_cast<int>(men));
    return 0;
}

int cmd_tbgen(command_args a) {
    return tb_men_command(a, "Cannot generate tablebases during search", dtb_glue_buildselect);
}
int cmd_tbval(command_args a) {
    return tb_men_command(a, "Cannot validate tablebases during search", dtb_glue_confirmselect);
}
int cmd_tbtest(command_args a) {
    return tb_men_command(a, "Cannot validate tablebases during search", dtb_glue_testselect);
}

int cmd_tbvali(command_args a) {
    if (!idle()) {
        say("Cannot validate tablebases during search");
        return 0;
    }
    // An empty argument is an error; otherwise only the first word, a name such as kbpkp, is
    // validated.
    if (isemptystring(a.rest)) {
        command_error(a.error_text);
        return 0;
    }
    char name[TOKEN_SIZE];
    parsetoken(a.rest, name);
    tb_individual_validate(name);
    return 0;
}

int cmd_tb(command_args a) {
    std::string report;
    // The report is sent only when tablebases are on and info text was produced; otherwise the
    // fixed "No information available" line is sent.
    if (TB_on && dtb_info_text(a.pos, &report))
        xbsnd_str((report + "\n").c_str());
    else
        xbsnd_str(" No information available\n\n");
    return 0;
}

int cmd_tbuse(command_args a) {
    // Starting the tables (and their cache) while a search probes them
    // would pull them from under it.
    if (!engine_is_off()) {
        say_not_idle();
        return 0;
    }
    const int v = on_off(a.rest);
    if (v < 0) {
        command_error(a.error_text);
        return 0;
    }
    // Passes the on/off choice along with the record of the tablebase cache's allocation.
    dtb_use(v == 1, &RAM_allocated_tbc);
    return 0;
}


// Counts leaf nodes: depth 0 counts the position itself as 1, and a negative depth gives 0.
// Pseudo-legal moves are generated, and any that makemovepseudo_verify rejects are skipped without
// an unmake.
u64 count_leaves(position_record* pos, int depth, bool print) {
    if (depth < 0) return 0;
    if (depth == 0) return 1;
    u32 list[GEN_MOVES_MAX];
    u32* end = generate_plain(list, pos);
    u64 total = 0;
    for (u32* m = list; m < end; ++m) {
        if (!makemovepseudo_verify(pos, *m)) continue;
        const u64 n = count_leaves(pos, depth - 1, false);
        lazy_unmakemove(pos, *m);
        total += n;
        // Only the top call prints, because the recursion passes false, so perftdiv shows one
        // subtotal per root move.
        if (print) {
            char mv[MOVE_TEXT_SIZE];
            xbsnd_printf("   --> %8s  %10ld\n", move_strcoor(mv, *m), static_cast<long>(n));
        }
    }
    // Runs once after the loop has taken back every move with the lazy unmake, recomputing the
    // threat bitboards for the restored position.
    update_threat_bb(pos);
    return total;
}

// Processor time from std::clock, not wall time.
double cpu_seconds() { return static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

void print_rate(double seconds, u64 count) {
    // A zero time prints an nps of 0 rather than dividing by zero.
    xbsnd_printf("seconds: %.2f nps: %.2f \n", seconds, seconds > 0 ? static_cast<double>(count) / seconds : 0.0);
}

}  // namespace

// Runs a separate count for each depth from 0 up to depth. From the initial position, "perft 2"
// prints leaves 1, 20, 400 with accum 1, 21, 421; seconds keeps only the last depth's time.
void perft(position_record* pos, int depth) {
    if (depth < 0) return;
    u64 accum = 0;
    double seconds = 0;
    for (int d = 0; d <= depth; ++d) {
        const double t0 = cpu_seconds();
        const u64 n = count_leaves(pos, d, false);
        seconds = cpu_seconds() - t0;
        accum += n;
        xbsnd_printf("depth %d: leaves: %10ld accum: %10ld\n", d, static_cast<long>(n), static_cast<long>(accum));
    }
    print_rate(seconds, accum);
}

// A single count at the given depth, with one line per root move printed before the total.
void perftdiv(position_record* pos, int depth) {
    const double t0 = cpu_seconds();
    const u64 n = count_leaves(pos, depth, true);
    const double seconds = cpu_seconds() - t0;
    xbsnd_printf("depth %d: leaves: %10ld\n", depth, static_cast<long>(n));
    print_rate(seconds, n);
}

// Each row's class says how it meets the engine thread (command_class).
// Settings kept as atomics change at any time and the search takes them up
// at its next use; "see", "tb" and the board display read the game under the
// game lock; every tool that uses the tables, the position or the evaluation
// parameters the search uses waits for an idle engine or refuses.
const command_entry console_rows[] = {
    {"reset", cmd_reset, nullptr, "Utilized only to improve compatibility with WB adapters from Chessbase TM\n",
     command_class::refuses},
    {"adjudicate", cmd_adjudicate, nullptr,
     "adjudicate <result>\nUsed to end a game with the result <result>.\n"
     "To be effective, <result> should be either 1-0, 0-1 or 1/2-1/2\nfor instance,\nadjudicate 1/2-1/2\n"
     "declares the game as a draw under the discretion of the operator\n", command_class::any_time},
    {"learnf", cmd_learnf, nullptr, "learnf <filename>\nLoads learned information from <filename>.\n",
     command_class::refuses},
    {"display", cmd_display, nullptr, DISPLAY_HELP, command_class::game},
    {"d", cmd_display, nullptr, DISPLAY_HELP, command_class::game},
    {"bookpgn", cmd_bookpgn, "Wrong parameters",
     "bookpgn <ply_limit> <pgnfile_input> <bookfile_ouput>\ncreates a book with the name bookfile_output from the file\n"
     "pgnfile_input. The maximum length of the variations is limited\nby the number ply_limit\nFor example:\n"
     "bookpgn 30 games.pgn book.bin\nThe file book.bin will have to be registered in the ini file",
     command_class::refuses},
    {"bookpgnwb", cmd_bookpgnwb, "Wrong parameters",
     "bookpgnwb <ply_limit> <white_input> <black_input> <bookfile_ouput>\n"
     "creates a book with the name bookfile_output from the files\n"
     "white_input (white repertoire) and black_input (black repertoire).\n"
     "These two input files should be in pgn format. The maximum length\n"
     "the variations is limited by the number ply_limit\nFor example:\n"
     "bookpgnwb 30 white.pgn black.pgn book.bin\nAftewards, the file book.bin should be registered in the ini file",
     command_class::refuses},
    {"epdtest", cmd_epdtest, nullptr,
     "epdtest <epdfile>\nRuns a test using an epd file. Limits on the search are determined\n"
     "by the ones set previously with other commands, st, sd, sn etc.\nOutput files are:\n"
     "right.txt, wrong.txt (split the records on solved and unsolved positions)\n"
     "test.txt (contains a summarized information of the results)\n", command_class::refuses},
    {"evaltest", cmd_evaltest, nullptr,
     "evaltest <epdfile>\nGives the evaluation of positions contained in an epd file.\nOutput file is:\n"
     "evalout.txt\n", command_class::refuses},
    {"perft", cmd_perft, nullptr, nullptr, command_class::refuses},
    {"perftdiv", cmd_perftdiv, nullptr, nullptr, command_class::refuses},
    {"book", cmd_book, "Wrong parameters", "book <on/off>\nActivates or deactivates the opening book\n",
     command_class::any_time},
    {"log", cmd_log, "Wrong parameters", "log <on/off>\nOpen or Closes a log file\n", command_class::refuses},
    {"wait", cmd_wait, nullptr,
     "Uses no parameteres. Once \"wait\" is executed, further commands are executed\n"
     "serially and a new one has to wait for the previous (e.g. a search \n"
     "executed with \"go\") to be finished\n"
     "This command is useful to run a script, otherwise some commands would run\n"
     "in parallel. See \"nowait\"\n", command_class::any_time},
    {"nowait", cmd_nowait, nullptr,
     "Uses no parameteres. Once \"nowait\" is executed, each command is executed\n"
     "in parallel and a new command does _not_ have to wait for the previous.\n"
     "Default state of the program is nowait. See \"wait\"\n", command_class::any_time},
    {"sn", cmd_sn, "Wrong parameters", "sn <nodes>\nLimits the search to a maximum of <nodes> nodes\n",
     command_class::any_time},
    {"script", cmd_script, "Wrong parameters", "script <file>\nRuns a script file of commands.\n",
     command_class::refuses},
    {"clearbrain", cmd_clearbrain, "Can't be executed", "Clears hashtables, heuristic history and killer tables.\n",
     command_class::refuses},
    {"clearlearn", cmd_clearlearn, "Can't be executed", "Clears positional learn table loaded at start up\n",
     command_class::refuses},
    {"score", cmd_score, nullptr, "Static evaluation of the current position,\nrelative to the side to move\n",
     command_class::refuses},
    {"items", cmd_items, nullptr, "Items for the static evaluation of the current position,\nrelative to the side to move\n",
     command_class::refuses},
    {"hinfo", cmd_hinfo, nullptr, "Hash info of the current position\n", command_class::refuses},
    {"hashp", cmd_hashp, "Wrong parameters",
     "hashp <bits>\nModifies the size (entries) of the pawn hash table\nentries = 2^bits\n", command_class::refuses},
    {"hasha", cmd_hasha, "Wrong parameters",
     "hasha <bits>\nModifies the size (entries) of the primary (A) table \n"
     "of the transposition/refutation hash table\nentries = 2^bits\n", command_class::refuses},
    {"hashl", cmd_hashl, "Wrong parameters",
     "hashl <bits>\nModifies the size (entries) of the learning hash table\nentries = 2^bits\n",
     command_class::refuses},
    {"fen", cmd_fen, nullptr, "fen\nShows the FEN notation of the current position\n", command_class::refuses},
    {"see", cmd_see, "Wrong parameters",
     "see <square>\nsee <move>\nShows SEE (static exchange evaluation) value of a square or a move\n",
     command_class::game},
    {"cores", cmd_cores, "Invalid parameter", "cores <cores>\nSet the number of cores or cores used during search\n",
     command_class::any_time},
    {"tb", cmd_tb, nullptr, "tb\nShows the endgame tablebase information available\n", command_class::game},
    {"tbgen", cmd_tbgen, "Invalid parameter",
     "tbgen <pieces>\nGenerate endgame tablebases for a given number of <pieces>\n"
     "the parameter <pieces> could be 3, 4, or 5\n"
     "the number of cores used for the calculation are the ones determined\n"
     "by the command cores (type 'help cores' for more info)\n", command_class::refuses},
    {"tbval", cmd_tbval, "Invalid parameter",
     "tbval <pieces>\nValidate endgame tablebases of a given number of <pieces>\n"
     "the parameter <pieces> could be 3, 4, or 5\n"
     "tablebases files will be checked for correctness and validated\n"
     "to make sure they were generated properly and not corrupted\n", command_class::refuses},
    {"tbvali", cmd_tbvali, "Invalid parameter",
     "tbval <EGTB>\nValidate and endgame tablebase\nthe parameter <EGTB> should be of the format: kbpkp\n"
     "tablebases files will be checked for correctness and validated\n"
     "to make sure they were generated properly and not corrupted\n", command_class::refuses},
    {"tbtest", cmd_tbtest, "Invalid parameter",
     "tbtest <pieces>\nCheck selected positions (longest mates) of endgame tablebases\nof a given number of <pieces>\n",
     command_class::refuses},
    {"tbuse", cmd_tbuse, "Invalid parameter",
     "tbuse <on/off>\nActivates or deactivates the endgame tablebases for in analysis or thinking\n",
     command_class::refuses},
    {"kibitz", cmd_kibitz, "Invalid parameter",
     "kibitz <on/off>\nActivates or deactivates kibitzing on an internet chess server\n", command_class::any_time},
    {"transp", cmd_transp, "Invalid parameter", "transp <on/off>\nActivates or deactivates the transposition hash table\n",
     command_class::any_time},
    {"testbail", cmd_testbail, "Invalid parameter",
     "testbail <n>\nSet number of repeated iterations with the right solution before\n"
     "bailing out from a position in an epd test.\n", command_class::any_time},
    {"exclude", cmd_exclude, "Invalid parameter",
     "exclude <move1> <move2> etc.\nexclude none\nAll the different moves will be excluded from analysis\n"
     "all will be analyzed with the parameter 'none'\nmoves are in format e2e4, c7c8q etc.\nsee \"include\"\n",
     command_class::refuses},
    {"include", cmd_include, "Invalid parameter",
     "include <move1> <move2> etc.\ninclude all\nAll the different moves will be the only ones considered in analysis\n"
     "all will be analyzed with the parameter 'all'\nmoves are in format e2e4, c7c8q etc.\nsee \"exclude\"\n",
     command_class::refuses},
    {"traceroot", cmd_traceroot, "Invalid parameter",
     "traceroot <on/off>\nActivates or deactivates tracing the move analyzed at the root\n", command_class::any_time},
    {"enddups", cmd_enddups, "Invalid parameter",
     "enddups <pgn input> <output with no-duplicates> <output duplicates> <megabytes>\n"
     "Divides a pgn file into two pgn outputs.\n"
     "The first output contains the games from the input, but with no duplicates.\n"
     "The second output contains only the duplicates.\nDuplicates are determined only by positions at the end.\n"
     "<megabytes> is the number of megabytes reserved for this process.\n"
     "The more megabytes, the less chances there is to overlook a duplicate.\n"
     "Remember to set hash memory to a very low number so you can use\nmore for this process.\n",
     command_class::refuses},
    {"screenwidth", cmd_screenwidth, "Invalid parameter", "screenwidth <n>\nSet number columns used in the screen\n",
     command_class::any_time},
    {"smpwidth", cmd_smpwidth, "Invalid parameter",
     "smpwidth <n>\nbelow that distance from the PV, no parallel work will be performed\n", command_class::any_time},
    {"smpdepth", cmd_smpdepth, "Invalid parameter",
     "smpdepth <n>\nbelow that distance from leaves, no parallel work will be performed\n", command_class::any_time},
    {"bookpopmin", cmd_bookpopmin, "Invalid parameter",
     "bookpopmin <n>\nwhen a book is created from a pgn file,\n"
     "moves that are present less than <n> times will be purged during\nthe building process\n",
     command_class::any_time},
    {"stats", cmd_stats, nullptr, "stats\nShows several search statistics\n", command_class::any_time},
    {"set", cmd_set, "Wrong parameters", "set <PARAMETER> <value>\nset a given internal parameter to a value\n",
     command_class::refuses},
    {"_hidden", cmd_hidden, "Wrong parameters", nullptr, command_class::refuses},
    {"_parfit", cmd_parfit, "Wrong parameters", nullptr, command_class::refuses},
    {"_evalfens", cmd_evalfens, "Wrong parameters", nullptr, command_class::refuses},
    {"_hiddenepd", cmd_hiddenepd, "Wrong parameters", nullptr, command_class::refuses},
    {"_parsave", cmd_parsave, "Wrong parameters", nullptr, command_class::refuses},
    {"_parload", cmd_parload, "Wrong parameters", nullptr, command_class::refuses},
    {"_pardev", cmd_pardev, "Wrong parameters", nullptr, command_class::refuses},
    {"_damping", cmd_damping, "Wrong parameters", nullptr, command_class::any_time},
    {nullptr, nullptr, nullptr, nullptr, command_class::any_time},
};

}  // namespace dravona
