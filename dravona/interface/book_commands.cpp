/*
 * Console handlers for building books and removing duplicate games from PGN files. Each parses its
 * arguments with sscanf, checks the engine's state, and hands the work to the build or dedup
 * functions. They always return 0, so the command loop keeps reading commands after them.
 */
#include "interface/book_commands.h"

#include <cstdio>

#include "interface/book_build.h"
#include "base/gui_output.h"
#include "interface/console_commands.h"
#include "interface/pgn_dups.h"
#include "interface/engine.h"

namespace dravona {

namespace {

// While the engine thinks, or sends the move it chose, the build commands do
// nothing.
bool busy() {
    const i32 state = ENGINE_STATE.load();
    return state == ENGINE_THINKING || state == ENGINE_MOVING;
}

// Book building takes the hash tables' memory, so a pondering search has to
// end first.
bool engine_quiet() {
    if (is_pondering()) stop_pondering();
    return ENGINE_STATE.load() == ENGINE_IDLE;
}

}  // namespace

int cmd_bookpgn(command_args a) {
    // Checked before parsing, so a busy engine gets no error message and ponders on.
    if (busy()) return 0;
    int plies;
    char pgn[256], book[256];
    if (std::sscanf(a.rest, "%d %255s %255s", &plies, pgn, book) != 3) {
        say(a.error_text);
        return 0;
    }
    // Called only after the arguments parsed, so a malformed line never stops a pondering search.
    if (!engine_quiet()) return 0;
    // A failed build leaves the old book file in place.
    if (!create_book(plies, pgn, book)) say("Error when trying to build a book");
    return 0;
}

int cmd_bookpgnwb(command_args a) {
    if (busy()) return 0;
    int plies;
    char white[256], black[256], book[256];
    if (std::sscanf(a.rest, "%d %255s %255s %255s", &plies, white, black, book) != 4) {
        say(a.error_text);
        return 0;
    }
    if (!engine_quiet()) return 0;
    if (!create_bookwb(plies, white, black, book)) say("Error when trying to build a book");
    return 0;
}

int cmd_enddups(command_args a) {
    if (ENGINE_STATE.load() != ENGINE_IDLE) return 0;
    char input[256], out_new[256], out_dups[256];
    long megabytes;
    // The megabyte count must lie between 1 and ENDDUPS_MEGABYTES_MAX; any other value is refused
    // with the row's error text.
    if (std::sscanf(a.rest, "%255s %255s %255s %ld", input, out_new, out_dups, &megabytes) != 4 || megabytes < 1 ||
        megabytes > ENDDUPS_MEGABYTES_MAX) {
        command_error(a.error_text);
        return 0;
    }
    xbsnd_printf("Command to process a pgn file and remove duplicates\n");
    xbsnd_printf("fr: %s\n", input);
    xbsnd_printf("to: %s\n", out_new);
    enddups(input, out_new, out_dups, megabytes);
    return 0;
}

}  // namespace dravona
