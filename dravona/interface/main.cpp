/*
 * Starts the engine. It copies the ini key table, makes stdin and stdout unbuffered and picks the
 * protocol from the first argument. It then initialises the engine, sets up the start position and
 * hands control to the UCI or xboard loop. When that loop returns, it shuts down in reverse order.
 */
#include <cstdio>
#include <cstring>

#include "board/position.h"
#include "interface/command_loop.h"
#include "base/gui_output.h"
#include "interface/ini_file.h"
#include "base/program_info.h"
#include "interface/protocols.h"
#include "base/settings.h"
#include "interface/startup.h"
#include "interface/engine.h"
#include "search/score_sheet.h"

using namespace dravona;

namespace {

void print_banner() {
    xbsnd_printf("%s\nCopyright (C) 2000-%s the Dravona developers\nThere is NO WARRANTY of any kind\n", Program_name,
                 proginfo_current_year());
    if (GUI_mode == MODE_XBOARD) {
        xbsnd_printf("# mode = winboard/xboard\n# Type 'screen' for a better output in console mode\n"
                     "# Type 'help' for a list of useful commands\n\n");
    }
}

}  // namespace

int main(int argc, char** argv) {
    ini_entry ini_table[INI_KEYS + 1];
    // A writable copy is needed because processing sets each entry's flag, while cmdlist is const.
    std::memcpy(ini_table, cmdlist, sizeof ini_table);
    // With no buffering, each character read or written passes at once rather than waiting for a
    // buffer to fill.
    std::setvbuf(stdin, nullptr, _IONBF, 0);
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    guioutput_init();
    stop_ponder_key_init();
    block_bestmove_key_init();
    think_exit_sem_init();

    GUI_mode = MODE_XBOARD;
    const char* script = nullptr;
    if (argc > 1) {
        const char* sw = argv[1];
        // -v prints the name and version and exits before any initialisation.
        if (std::strcmp(sw, "-v") == 0) {
            xbsnd_printf("%s %s\n", proginfo_name(), proginfo_version());
            return 0;
        }
        if (std::strcmp(sw, "-x") == 0) {
            GUI_mode = MODE_XBOARD;
            UCI_blocked = 1;
        } else if (std::strcmp(sw, "-s") == 0) {
            GUI_mode = MODE_CONSOLE;
        } else if (std::strcmp(sw, "-u") == 0) {
            GUI_mode = MODE_UCI;
        } else if (std::strcmp(sw, "-i") == 0 && argc == 3) {
            script = argv[2];
        }
    }
    program_name_init();
    if (GUI_mode != MODE_UCI) print_banner();

    dravona_initialization(ini_table, script);
    xb_new(&main_pos, &scoresheet);
    load_position(&main_pos, START_FEN);
    build_allinfo(&main_pos);
    position_setcheckinfo(&main_pos);
    extinput_init(Input_filename);

    if (GUI_mode == MODE_UCI) uci(&main_pos, &scoresheet);
    else xboard(&main_pos, &scoresheet);

    extinput_done();
    dravona_done();
    guioutput_done();
    return 0;
}
