#include "interface/console_tools.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "eval/debug_views.h"
#include "eval/derived_tables.h"
#include "interface/fitting.h"
#include "eval/params.h"
#include "interface/epd_tools.h"
#include "base/gui_output.h"
#include "base/text_util.h"
#include "interface/engine.h"
#include "interface/console_commands.h"
#include "search/table_memory.h"

namespace dravona {

namespace {

// The next word of the text as a file name; false when there is none or it
// is longer than a token holds (a cut name would name another file).
bool file_word(const char** text, char* name) {
    const char* s = skipblanks(*text);
    const char* end = jmp2blanks(s);
    if (end == s || static_cast<std::size_t>(end - s) >= TOKEN_SIZE) return false;
    *text = parsetoken(s, name);
    return true;
}

// A file-name argument, or the row's error report.
bool file_argument(command_args a, char* name) {
    const char* s = a.rest;
    if (file_word(&s, name)) return true;
    command_error(a.error_text);
    return false;
}

// A word whose one argument is a file: nothing while the engine works.
int file_tool(command_args a, void (*run)(const char* name)) {
    char name[TOKEN_SIZE];
    if (!idle() || !file_argument(a, name)) return 0;
    run(name);
    return 0;
}

void save_parameters(const char* name) {
    xbsnd_printf("Undocumented command to save parameters: %s\n", name);
    saveevp_var(name);
}

void load_parameters(const char* name) {
    xbsnd_printf("Undocumented command to load parameters from: %s\n", name);
    if (loadevp_var(name)) {
        EV_N = evp_var2vector();
        xbsnd_printf("\nParameters succesfully loaded from: %s\n", name);
    } else {
        xbsnd_printf("\nParameters could not be loaded from: %s\n", name);
        evp_default();
    }
    post_loading_init();
    // Scores cached under the old values would outlive the change.
    eval_tab_clear();
}

}  // namespace

int cmd_epdtest(command_args a) {
    if (!idle()) return 0;
    char name[TOKEN_SIZE] = "";
    const char* s = a.rest;
    file_word(&s, name);   // no name: the file that cannot be opened
    epdtest(a.pos, a.sheet, a.limits, name);
    return 0;
}

int cmd_evaltest(command_args a) {
    if (!idle()) return 0;
    char name[TOKEN_SIZE] = "";
    const char* s = a.rest;
    file_word(&s, name);
    epdeval(a.pos, name);
    return 0;
}

int cmd_items(command_args a) {
    if (!idle()) return 0;
    xbsnd_block([&](std::FILE* f) { eval_print_items(f, a.pos); });
    return 0;
}

int cmd_hidden(command_args a) {
    if (!idle()) return 0;
    xbsnd_printf("Undocumented command to show some internal functions in development!\n");
    show_passers_candidates_helpers_tacklers(a.pos);
    show_internals(a.pos);
    return 0;
}

int cmd_parfit(command_args a) { return file_tool(a, parfit_command); }

int cmd_evalfens(command_args a) {
    if (!idle()) return 0;
    char input[TOKEN_SIZE], output[TOKEN_SIZE];
    const char* s = a.rest;
    if (!file_word(&s, input) || !file_word(&s, output)) {
        command_error(a.error_text);
        return 0;
    }
    evalfens_command(input, output);
    return 0;
}

int cmd_hiddenepd(command_args a) {
    if (!idle()) {
        xbsnd_printf("Cannot process epd during search\n");
        return 0;
    }
    char name[TOKEN_SIZE];
    if (!file_argument(a, name)) return 0;
    xbsnd_printf("Undocumented command to process epd\n");
    epd_process(name, EPD_FILTER_OUT);
    return 0;
}

int cmd_parsave(command_args a) { return file_tool(a, save_parameters); }

int cmd_parload(command_args a) { return file_tool(a, load_parameters); }

int cmd_pardev(command_args a) { return file_tool(a, pardev_command); }

int cmd_damping(command_args a) {
    int v;
    if (!leading_int(a.rest, INT_MIN, INT_MAX, &v)) {
        command_error(a.error_text);
        return 0;
    }
    damping_command(v);
    return 0;
}

}  // namespace dravona
