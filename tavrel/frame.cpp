/*
 * Starts the engine and runs it until the process is ended. Standard input is made non-blocking,
 * and its original flags are restored at exit or when a terminating signal arrives. Command-line
 * switches are matched against a table whose rows name a target variable and how to fill it. After
 * parsing, the search settings are clamped and the keys, evaluation, random seed and hash table
 * are set up. Control then stays in a loop that polls UCI input and writes pending game-record
 * work only when no input has arrived for a whole pause.
 */
#include "frame.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <initializer_list>
#include <strings.h>
#include <unistd.h>

#include "book.h"
#include "eval.h"
#include "geometry.h"
#include "input.h"
#include "keys.h"
#include "output.h"
#include "random.h"
#include "settings.h"
#include "tt.h"

namespace tavrel {

// Each row's type decides how parse_command_line fills the target: 1 copies text, 2 reads an int
// and 4 stores 1. The row with the empty name ends the search.
command_line_switch switch_table[] = {
    {"log", log_file_name, 1},
    {"cpu", &cpu_time_flag, 2},
    {"pgn", &pgn_flag, 4},
    {"quiet", &quiet_flag, 4},
    {"help", &help_flag, 4},
    {"", nullptr, 0},
};

namespace {

// The flags standard input had before it was made non-blocking. The open file
// description may be shared with the user's shell, so they are put back however
// the process ends.
int saved_stdin_flags = -1;

void restore_stdin_flags() {
    if (saved_stdin_flags != -1) fcntl(0, F_SETFL, saved_stdin_flags);
}

// Putting back the default action and raising the signal again lets the process end the way that
// signal normally ends it, once the shared flags are back.
void restore_and_reraise(int sig) {
    restore_stdin_flags();
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

}  // namespace

// The saved flags are recorded only after the change succeeds, so the restore functions never
// write flags that were not read. If either fcntl call fails, the process exits with status 1.
void stdin_set_nonblocking() {
    const int flags = fcntl(0, F_GETFL);
    if (flags == -1 || fcntl(0, F_SETFL, flags | O_NONBLOCK) == -1) {
        std::fprintf(stderr, "Error with fcntl\n");
        std::exit(1);
    }
    saved_stdin_flags = flags;
    std::atexit(restore_stdin_flags);
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        // A signal the process was started with ignored (a background or nohup
        // start) stays ignored: catching it would let it end the engine.
        struct sigaction current {};
        if (sigaction(sig, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) continue;
        std::signal(sig, restore_and_reraise);
    }
}

void print_usage(const char* program_name) {
    std::fprintf(stderr, "\nusage: %s {options} \n\n", program_name);
    std::fprintf(stderr, "  -log FILE      log file name\n");
    std::fprintf(stderr, "  -cpu N         N not 0: time is counted in processor seconds\n");
    std::fprintf(stderr, "  -pgn           keep the game record in tavrel.pgn\n");
    std::fprintf(stderr, "  -quiet         no \"info currmove\" lines\n");
    std::fprintf(stderr, "  -help          display this help message\n");
    std::fprintf(stderr, "\n");
}

// Stops at the first bad argument and returns 1; otherwise returns 0. For example, "-CPU 5"
// matches "cpu" because case is ignored, and its type 2 makes the next argument set cpu_time_flag
// to 5. A type 0 row is matched but changes nothing.
int parse_command_line(int argc, char** argv, command_line_switch table[]) {
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (arg[0] != '-') {
            std::fprintf(stderr, "Error in command line processing.  option expected at argument %d\n", i);
            return 1;
        }
        command_line_switch* row = table;
        while (row->name[0] && strcasecmp(row->name, arg + 1) != 0) ++row;
        if (!row->name[0]) {
            std::fprintf(stderr, "Error. option %s not found.\n", arg);
            return 1;
        }
        // Types 0 to 4 pass this check; only types above 4 are refused.
        if (row->type > 4) {
            std::fprintf(stderr, "Error.  Do not understand command line switch.");
            return 1;
        }
        if (row->type >= 1 && row->type <= 3) {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "Error.  No argument.\n");
                return 1;
            }
            const char* value = argv[++i];
            if (row->type == 1) {
                // A longer name would silently open a different file.
                if (std::strlen(value) >= LOG_NAME_CAPACITY) {
                    std::fprintf(stderr, "Error.  Argument too long.\n");
                    return 1;
                }
                // The length check above leaves room for the terminating zero in the target
                // buffer.
                std::strcpy(static_cast<char*>(row->target), value);
            } else if (row->type == 2) {
                *static_cast<int*>(row->target) = static_cast<int>(std::strtol(value, nullptr, 10));
            } else {
                *static_cast<double*>(row->target) = std::strtod(value, nullptr);
            }
        } else if (row->type == 4) {
            *static_cast<int*>(row->target) = 1;
        }
    }
    return 0;
}

int tavrel_main(int argc, char** argv) {
    book_open();
    attack_tables_init();
    stdin_set_nonblocking();
    setvbuf(stdin, nullptr, _IONBF, 0);
    setvbuf(stdout, nullptr, _IONBF, 0);

    // This is cleared before parsing, so only a -log switch can make the log open below.
    log_file_name[0] = '\0';
    const char* program = argc > 0 ? argv[0] : "tavrel";
    if (parse_command_line(argc, argv, switch_table) == 1) {
        print_usage(program);
        return 255;
    }
    if (help_flag == 1) {
        print_usage(program);
        return 0;
    }
    // Both limits are capped at 14. A futility limit below 2 becomes 0, so 1 turns into 0 and 20
    // turns into 14.
    if (settings.futility_depth_limit > 14) settings.futility_depth_limit = 14;
    if (settings.pruning_depth_limit > 14) settings.pruning_depth_limit = 14;
    if (settings.futility_depth_limit < 2) settings.futility_depth_limit = 0;
    if (log_file_name[0]) log_open(log_file_name);

    zobrist_init();
    eval_init();
    mt_seed(static_cast<u32>(std::time(nullptr)));
    std::fprintf(stderr, "Tavrel version %s\n", VERSION);
    // With hash_mb set to 0, no table is allocated here.
    if (settings.hash_mb != 0) tt_alloc(tt, settings.hash_mb);

    for (;;) {
        uci_poll_input();
        // A whole pause without input: the GUI is not waiting on the engine,
        // so the file work of the game record costs no one's clock now.
        if (!wait_for_input(200)) pgn_write_pending();
    }
}

}  // namespace tavrel
